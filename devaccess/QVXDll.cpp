#include "devaccess/QVXDll.h"

#include <cstring>
#include <new>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"

#ifndef FILE_FLAG_OVERLAPPED
#define FILE_FLAG_OVERLAPPED 0x40000000u
#endif

namespace
{

constexpr BYTE kHostToDevice = 0x40;
constexpr BYTE kDeviceToHost = 0xC0;
constexpr BYTE kWriteRequest = 1;
constexpr BYTE kReadRequest = 0;

// The board's read-type requests, by the selector in wIndex.
constexpr WORD kSelectRegister = 0;
constexpr WORD kSelectFirmware = 1;
constexpr WORD kSelectDebug = 2;
constexpr WORD kSelectI2CRead = 4;
constexpr WORD kSelectI2CWrite = 5;

bool ValidHandle(HANDLE device)
{
    return device && device != INVALID_HANDLE_VALUE;
}

// One read-type request answering a byte; false when the transfer failed.
bool ReadByte(HANDLE device, WORD value, WORD index, BYTE& answer)
{
    answer = 0;
    UsbSetupPacket setup{kDeviceToHost, kReadRequest, value, index, 1};
    return USBTransfer(device, setup, &answer, nullptr) == 0;
}

} // namespace

HANDLE QVX_DeviceOpen()
{
    return CreateFile(u"QVX1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
}

BOOL QVX_DeviceClose(HANDLE device)
{
    return CloseHandle(device);
}

int USBTransfer(HANDLE device, UsbSetupPacket setup, void* data, DWORD* transferred)
{
    if (!ValidHandle(device) || (setup.wLength > 0 && !data)) return -1;
    const DWORD n = static_cast<DWORD>(setup.wLength) + 8;
    BYTE* buffer = new (std::nothrow) BYTE[n];
    if (!buffer) return -1;
    std::memset(buffer, 0, n);
    std::memcpy(buffer, &setup, 8);
    if (setup.wLength > 0) std::memcpy(buffer + 8, data, setup.wLength);
    DWORD local = 0;
    DWORD* count = transferred ? transferred : &local;
    *count = 0;
    int result = -1;
    if (DeviceIoControl(device, IOCTL_QVX_VENDOR_REQUEST, buffer, n, buffer, n, count, nullptr)) {
        result = 0;
        if (setup.bmRequestType & 0x80) {
            const DWORD copy = *count < setup.wLength ? *count : setup.wLength;
            std::memcpy(data, buffer + 8, copy);
        }
    }
    delete[] buffer;
    return result;
}

int QVX_USBOutb(HANDLE device, WORD reg, signed char value)
{
    // The value travels sign-extended: 0x80 is sent as wIndex 0xFF80.
    const WORD index = static_cast<WORD>(static_cast<SHORT>(value));
    return USBTransfer(device, UsbSetupPacket{kHostToDevice, kWriteRequest, reg, index, 0}, nullptr, nullptr);
}

BYTE QVX_USBInb(HANDLE device, WORD reg)
{
    BYTE answer = 0;
    return ReadByte(device, reg, kSelectRegister, answer) ? answer : 0xCC;
}

int QVX_ReadAI(HANDLE device, void* buffer, DWORD* count, int flag)
{
    if (!buffer || !count || *count < 2 || *count > QVX_MAX_READ_BYTES || *count % 2 != 0 || flag == 0 ||
        !ValidHandle(device)) {
        SetLastError(QVX_ERROR_INVALID_ARGUMENT);
        return 0;
    }
    BYTE input[8] = {};
    DWORD returned = 0;
    if (DeviceIoControl(device, IOCTL_QVX_READ_AI, input, sizeof input, buffer, *count, &returned, nullptr)) {
        *count = returned;
        SetLastError(0);
    } else {
        *count = 0;
    }
    return 1;
}

BOOL QVX_CancelRead(HANDLE device)
{
    return DeviceIoControl(device, IOCTL_QVX_CANCEL_READ, nullptr, 0, nullptr, 0, nullptr, nullptr) ? TRUE : FALSE;
}

BOOL QVX_Reset(HANDLE device)
{
    return DeviceIoControl(device, IOCTL_QVX_RESET, nullptr, 0, nullptr, 0, nullptr, nullptr) ? TRUE : FALSE;
}

BYTE QVX_ReadI2C(HANDLE device, WORD reg)
{
    BYTE answer = 0;
    return ReadByte(device, reg, kSelectI2CRead, answer) ? answer : 0xFF;
}

int QVX_WriteI2C(HANDLE device, WORD reg, BYTE value)
{
    // The byte the request answers is the board's echo; it is dropped.
    BYTE echo = 0;
    const WORD index = static_cast<WORD>(value * 256 + kSelectI2CWrite);
    return USBTransfer(device, UsbSetupPacket{kDeviceToHost, kReadRequest, reg, index, 1}, &echo, nullptr);
}

BYTE QVX_GetFWVer(HANDLE device)
{
    BYTE answer = 0;
    return ReadByte(device, 0, kSelectFirmware, answer) ? answer : 0xFF;
}

BYTE QVX_Debug(HANDLE device)
{
    BYTE answer = 0;
    return ReadByte(device, 0, kSelectDebug, answer) ? answer : 0xFF;
}
