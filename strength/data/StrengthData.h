// CStrengthData: the strength part of a .QSW file, the curve record followed by
// the strength record with its test areas. Held by value in the document.
#pragma once

#include "strength/data/CurveRecord.h"
#include "strength/data/StrengthComponent.h"

class CArchive;

class CStrengthData
{
public:
    void Read(CArchive& ar, int nVersion, int nSlots);
    void Write(CArchive& ar) const;
    int CountCoredAreas() const { return m_Component.CountCoredAreas(); }

    CCurveRecord m_CurveRecord;
    CStrengthComponent m_Component;
};
