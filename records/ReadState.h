// What reading a data-file header leaves behind for the rest of the load and for
// the caller: whether the magic was refused and how many point slots the test
// areas of this file hold. The program keeps these in its UI state; the readers
// take them by reference so that the records need no global.
#pragma once

#include "platform/base/Win32Types.h"

// Point slots of a test area in a current file and in an old-magic file.
inline constexpr int kMaxAreaSlots = 16;
inline constexpr int kOldAreaSlots = 5;

// Load error of a header whose magic belongs to another program.
inline constexpr int kLoadErrorMagic = 5;

struct CReadState {
    int m_nLoadError = 0;
    SHORT m_nMaxAreaPoints = kMaxAreaSlots;
};
