// Win32 resource calls over the module tables of ResourceModule.h.
// FindResource types: RT_BITMAP, RT_ICON/RT_GROUP_ICON, RT_RCDATA, or a custom
// type by name (L"USER_DATA", L"BIN"). The data of a resource is its authored
// file byte for byte (for a bitmap the whole .bmp file, header included).
// A missing module or resource gives NULL with ERROR_RESOURCE_TYPE_NOT_FOUND
// or ERROR_RESOURCE_NAME_NOT_FOUND.
#pragma once

#include "platform/resources/ModuleState.h"

#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

HRSRC FindResource(HMODULE module, LPCTSTR name, LPCTSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Copies string resource `id` (truncated to bufferMax - 1 units); 0 when missing.
int LoadString(HINSTANCE module, UINT id, LPTSTR buffer, int bufferMax);
