#include "strength/data/StrengthData.h"

void CStrengthData::Read(CArchive& ar, int nVersion, int nSlots)
{
    m_CurveRecord.Read(ar, nVersion);
    m_Component.Read(ar, nVersion, nSlots);
}

void CStrengthData::Write(CArchive& ar) const
{
    m_CurveRecord.Write(ar);
    m_Component.Write(ar);
}
