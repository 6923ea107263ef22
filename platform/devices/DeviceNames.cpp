#include "platform/devices/DeviceNames.h"

#include <memory>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/devices/Backlight.h"
#include "platform/devices/BatteryConverter.h"
#include "platform/devices/FpgaDriver.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/devices/NdisUioDriver.h"
#include "platform/devices/PowerSwitch.h"
#include "platform/devices/UsbFrontEnd.h"
#include "platform/devices/WirelessServiceDriver.h"

namespace platform::devices
{
namespace
{

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool IsLetter(char16_t c)
{
    c = Upper(c);
    return c >= u'A' && c <= u'Z';
}

struct Driver {
    std::u16string_view name;
    std::shared_ptr<KernelObject> (*open)(DWORD share);
};

// Every driver the instrument has. An open that returns NULL has set the last error.
constexpr Driver kDrivers[] = {
    {u"ADC1:", [](DWORD) { return BatteryConverter::Open(); }},
    {u"PKD1:", [](DWORD) { return PowerSwitch::Open(); }},
    {u"BKL1:", [](DWORD) { return Backlight::Open(); }},
    {u"FPG1:", &FpgaDriver::Open},
    {u"QVX1:", [](DWORD) { return UsbFrontEnd::Open(); }},
    {u"ZCF1:", [](DWORD) { return WirelessServiceDriver::Open(); }},
    {u"UIO1:", [](DWORD) { return NdisUioDriver::Open(); }},
};

} // namespace

bool IsDeviceName(std::u16string_view path)
{
    return path.size() == 5 && IsLetter(path[0]) && IsLetter(path[1]) && IsLetter(path[2]) && path[3] >= u'0' &&
           path[3] <= u'9' && path[4] == u':';
}

// The share mode counts for the acquisition board only ("FPG1:", FpgaDriver.h),
// which serves one process at a time; several opens of the other devices are
// normal (the launcher and a testing program hold "ADC1:" at once). Access rights
// are not checked; the drivers only offer what their callers use.
HANDLE OpenDevice(std::u16string_view name, DWORD, DWORD share)
{
    if (IsDeviceName(name)) {
        std::u16string upper(name);
        for (auto& c : upper)
            c = Upper(c);
        for (const auto& driver : kDrivers) {
            if (driver.name != upper) continue;
            RegisterImageProcess();
            std::shared_ptr<KernelObject> object = driver.open(share);
            if (!object) return INVALID_HANDLE_VALUE;
            return RegisterHandle(std::move(object));
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

} // namespace platform::devices
