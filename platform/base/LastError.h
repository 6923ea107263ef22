// Per-thread last-error value, as the Win32 calls set it.
#pragma once

#include "platform/base/Win32Types.h"

DWORD GetLastError();
void SetLastError(DWORD code);
