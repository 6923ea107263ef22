// LocalAlloc / LocalFree: fixed blocks from the C heap. Blocks handed out by the
// layer for the caller to free (protected data, lists of the wireless service)
// come from LocalAlloc, so LocalFree is the one way to release them.
#pragma once

#include "platform/base/Win32Types.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// NULL with ERROR_NOT_ENOUGH_MEMORY when the heap refuses, ERROR_INVALID_PARAMETER
// for flags other than the two above (movable blocks are not offered).
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success (also for NULL).
HLOCAL LocalFree(HLOCAL block);
