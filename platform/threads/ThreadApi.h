// Win32 thread calls: plain threads (the upload worker, the connection keeper,
// the socket receive thread), suspended start, priorities, the current thread.
//
// Every thread created here has its message queue from the moment CreateThread
// returns, suspended or not. Threads are never joined: at process end they are
// left running and the process leaves with _exit, so nothing they touch may be a
// destroyed global (the layer's own tables are never destroyed).
//
// The thread handle is signalled when the thread has ended (WaitForSingleObject
// then gives WAIT_OBJECT_0); CloseHandle on it only drops the handle, the thread
// keeps running, and a thread may close its own handle.
#pragma once

#include "platform/base/KernelObject.h" // WaitForSingleObject and CloseHandle on thread handles
#include "platform/base/Win32Types.h"

#define CREATE_SUSPENDED 0x00000004u
#define MAXIMUM_SUSPEND_COUNT 127u
#define ERROR_SIGNAL_REFRAINED 156L

// The device's priority levels (not the desktop's -15 ... 15). Accepted and kept,
// advisory on this host: every thread runs at the host's normal priority.
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// The stack size is a minimum: smaller requests get the host's default stack.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Both return the previous suspend count, or 0xFFFFFFFF with the last error set.
// A thread can be suspended before it first runs (CREATE_SUSPENDED or a further
// SuspendThread) and can suspend itself; suspending another running thread fails
// with ERROR_NOT_SUPPORTED.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
// The pseudo-handle meaning "the calling thread" to the calls that take a thread
// handle (not a handle in the table: CloseHandle and waits refuse it).
HANDLE GetCurrentThread();
// FALSE with ERROR_INVALID_PARAMETER for a value outside the device's 0 ... 7.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
