// The stream drivers of the instrument, reached through CreateFile with a device
// name of three letters, a digit and a colon ("ADC1:", "PKD1:", "BKL1:", "FPG1:",
// "QVX1:", "ZCF1:", "UIO1:"). The file layer routes such names here.
#pragma once

#include <string_view>

#include "platform/base/Win32Types.h"

namespace platform::devices
{

// True for "XXXn:" (case-insensitive letters, one digit, a colon, nothing else).
bool IsDeviceName(std::u16string_view path);
// Opens a simulated driver: a handle whose ReadFile, WriteFile and
// DeviceIoControl reach it, or INVALID_HANDLE_VALUE with the last error set
// (ERROR_FILE_NOT_FOUND for an unknown device, or the fault the bench injects).
HANDLE OpenDevice(std::u16string_view name, DWORD access, DWORD share);

} // namespace platform::devices
