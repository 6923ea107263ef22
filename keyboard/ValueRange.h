// CValueRange: the lowest and highest value a caller accepts for one keyboard
// input, two 32-bit words passed by value. For the decimal input kinds (1, 2)
// they hold single-precision floats, for the integer kinds (3, 4) signed 32-bit
// integers; the keyboard library reads them by the input kind.
#pragma once

#include "platform/base/Win32Types.h"

// One 32-bit word of a range, read as the input kind says.
union KeyboardValue {
    FLOAT fValue; // input kinds 1 and 2
    INT nValue;   // input kinds 3 and 4
};
static_assert(sizeof(KeyboardValue) == 4);

class CValueRange
{
public:
    CValueRange()
    {
        m_min.nValue = 0;
        m_max.nValue = 0;
    }
    // Decimal input. Doubles are taken as the floats the block carries, so that
    // CValueRange(0.0, 1000.0) reads like the callers write it.
    CValueRange(FLOAT fMin, FLOAT fMax)
    {
        m_min.fValue = fMin;
        m_max.fValue = fMax;
    }
    CValueRange(double dMin, double dMax) : CValueRange(static_cast<FLOAT>(dMin), static_cast<FLOAT>(dMax)) {}
    // Integer input.
    CValueRange(INT nMin, INT nMax)
    {
        m_min.nValue = nMin;
        m_max.nValue = nMax;
    }

    KeyboardValue m_min;
    KeyboardValue m_max;
};
