// CRITICAL_SECTION: a recursive lock living in the caller's memory. The owning
// thread may enter again (the UI thread holds the frame lock across a modal box
// whose nested loop dispatches another frame message that enters once more); it
// is released after as many leaves as enters.
//
// Misuse the device leaves undefined is made safe and, in debug builds, reported
// on stderr: entering or leaving a section that was never initialised or has been
// deleted, leaving a section the thread does not own, deleting a section that is
// held. A deleted section that is entered again comes back to life as a fresh
// lock, so late users still exclude each other; a section deleted while held
// keeps its lock alive, so the holder and its waiters are not left on freed memory.
#pragma once

#include "platform/base/Win32Types.h"

struct CRITICAL_SECTION {
    void* LockImpl; // the layer's lock, made by InitializeCriticalSection
    DWORD State;    // tells an initialised section from a deleted or never initialised one
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the section is now held by the caller (free, or already its own).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
