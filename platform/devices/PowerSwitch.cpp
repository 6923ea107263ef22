#include "platform/devices/PowerSwitch.h"

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/ImageProcesses.h"

namespace platform::devices
{

std::shared_ptr<KernelObject> PowerSwitch::Open()
{
    if (!bench::GetBool("power", "pkd_present", true)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<PowerSwitch>();
}

BOOL PowerSwitch::IoControl(DWORD code, void*, DWORD inSize, void*, DWORD outSize, DWORD* returned)
{
    if (returned) *returned = 0;
    if (code != kIoctlPowerOff || inSize != 0 || outSize != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string mode = bench::Get("power", "on_off", "exit");
    LogEvent("power-off", mode);
    if (mode == "record") return TRUE;
    std::string dir = PlatformStateDir();
    if (!dir.empty()) {
        const std::string path = dir + "/power.off";
        EntryKind kind = EntryKind::Unknown;
        if (!OverwriteRegular(path, "off\n", 0666, &kind) && kind == EntryKind::Other) NoteLeftAlone(path);
    }
    PowerOffImage();
}

} // namespace platform::devices
