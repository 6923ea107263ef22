#include "platform/devices/Backlight.h"

#include <cstring>
#include <sstream>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/devices/EventLog.h"

namespace platform::devices
{

std::shared_ptr<KernelObject> Backlight::Open()
{
    if (!bench::GetBool("power", "bkl_present", true)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return std::make_shared<Backlight>();
}

BOOL Backlight::IoControl(DWORD code, void* in, DWORD inSize, void*, DWORD, DWORD* returned)
{
    if (returned) *returned = 0;
    if (code != kIoctlSetLevel || !in || inSize != 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD level = 0, full = 0;
    std::memcpy(&level, in, 4);
    std::memcpy(&full, static_cast<const BYTE*>(in) + 4, 4);
    if (level > 100) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text = std::to_string(level) + " " + std::to_string(full);
    LogEvent("backlight", text);
    std::string dir = PlatformStateDir();
    if (!dir.empty()) {
        const std::string path = dir + "/backlight";
        EntryKind kind = EntryKind::Unknown;
        if (!OverwriteRegular(path, text + "\n", 0666, &kind) && kind == EntryKind::Other) NoteLeftAlone(path);
    }
    return TRUE;
}

int Backlight::Level()
{
    std::string dir = PlatformStateDir();
    if (dir.empty()) return -1;
    const std::string path = dir + "/backlight";
    std::string text;
    EntryKind kind = EntryKind::Unknown;
    if (!ReadRegular(path, text, &kind) && kind == EntryKind::Other) NoteLeftAlone(path);
    std::istringstream in(text);
    int level = -1;
    if (!(in >> level)) return -1;
    return level;
}

} // namespace platform::devices
