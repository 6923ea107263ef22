// QVXDll: access to the acquisition board on USB through its stream driver
// "QVX1:". No state and no lock: the caller opens the driver, passes the handle
// to every other export and closes it; calls on one handle from several threads
// are the caller's to serialise. Every driver request is synchronous.
//
// Failure values: USBTransfer -1; QVX_USBInb 0xCC; QVX_GetFWVer, QVX_Debug and
// QVX_ReadI2C 0xFF; QVX_ReadAI 0 for a refused request (last error 0x80030057)
// and 1 with a count of 0 for a failed driver read: the caller checks the count.
// A missing pointer or an invalid handle is refused up front with these values.
#pragma once

#include "platform/base/Win32Types.h"

#define QVX_EXPORT extern "C" __attribute__((visibility("default")))

// The setup of a control transfer, little-endian as on the bus.
#pragma pack(push, 1)
struct UsbSetupPacket {
    BYTE bmRequestType;
    BYTE bRequest;
    WORD wValue;
    WORD wIndex;
    WORD wLength;
};
#pragma pack(pop)
static_assert(sizeof(UsbSetupPacket) == 8);

inline constexpr DWORD IOCTL_QVX_VENDOR_REQUEST = 0x222108;
inline constexpr DWORD IOCTL_QVX_READ_AI = 0x222111;
inline constexpr DWORD IOCTL_QVX_CANCEL_READ = 0x222114;
inline constexpr DWORD IOCTL_QVX_RESET = 0x222118;
// What QVX_ReadAI leaves as last error for a request it refuses.
inline constexpr DWORD QVX_ERROR_INVALID_ARGUMENT = 0x80030057;
inline constexpr DWORD QVX_MAX_READ_BYTES = 0x20000;

QVX_EXPORT HANDLE QVX_DeviceOpen();
QVX_EXPORT BOOL QVX_DeviceClose(HANDLE device);
QVX_EXPORT int USBTransfer(HANDLE device, UsbSetupPacket setup, void* data, DWORD* transferred);
QVX_EXPORT int QVX_USBOutb(HANDLE device, WORD reg, signed char value);
QVX_EXPORT BYTE QVX_USBInb(HANDLE device, WORD reg);
QVX_EXPORT int QVX_ReadAI(HANDLE device, void* buffer, DWORD* count, int flag);
QVX_EXPORT BOOL QVX_CancelRead(HANDLE device);
QVX_EXPORT BOOL QVX_Reset(HANDLE device);
QVX_EXPORT BYTE QVX_ReadI2C(HANDLE device, WORD reg);
QVX_EXPORT int QVX_WriteI2C(HANDLE device, WORD reg, BYTE value);
QVX_EXPORT BYTE QVX_GetFWVer(HANDLE device);
QVX_EXPORT BYTE QVX_Debug(HANDLE device);
