// Event objects behind HANDLE values, waited on with WaitForSingleObject. The
// system hands work between threads by posted messages and polled values; events
// are here for the few waits that need one.
//
// Events are unnamed: a name would promise sharing between processes, which this
// layer does not offer, so a named CreateEvent fails with ERROR_NOT_SUPPORTED.
#pragma once

#include "platform/base/KernelObject.h" // WaitForSingleObject and CloseHandle on events
#include "platform/base/Win32Types.h"

// A manual-reset event stays signalled until ResetEvent and releases every
// waiter; an auto-reset event releases one waiter and resets itself.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCTSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
