#include "strength/data/TestArea.h"

#include "platform/files/Archive.h"
#include "records/RecordIo.h"

using namespace recordio;

CTestArea::CTestArea(int nSlots)
    : m_nAreaNo(0), m_fDistance(0.0f), m_nRebound{}, m_fCarbonation(0.0f), m_fVelocity(0.0f),
      m_fDistanceFactor(1.0f), m_fVelocityStep(0.0f), m_fCorrVelocity(0.0f), m_fRm(0.0f), m_fAngleCorr(0.0f),
      m_fSurfaceCorr(0.0f), m_fCorrRebound(0.0f), m_fConvStrength(0.0f), m_fStrengthOffset(0.0f), m_fStrength(0.0f),
      m_fCorrStrength(0.0f), m_fCoreStrength(0.0f), m_fDistance2(0.0f), m_nState(0)
{
    ResizeSlots(nSlots);
}

void CTestArea::ResizeSlots(int nSlots)
{
    if (nSlots < 0) nSlots = 0;
    if (nSlots > kMaxAreaSlots) nSlots = kMaxAreaSlots;
    int kept = GetSlotCount();
    m_pSoundTimes.SetSize(nSlots);
    m_pArrivalTimes.SetSize(nSlots);
    m_pValid.SetSize(nSlots);
    for (int k = kept; k < nSlots; ++k) {
        m_pSoundTimes[k] = 0.0f;
        m_pArrivalTimes[k] = 0.0f;
        m_pValid[k] = 1;
    }
}

void CTestArea::Read(CArchive& archive)
{
    RecordReader ar(archive);
    int slots = GetSlotCount();
    ar >> m_nAreaNo;
    for (int k = 0; k < slots; ++k) ar >> m_pSoundTimes[k];
    for (int k = 0; k < slots; ++k) ar >> m_pArrivalTimes[k];
    for (int k = 0; k < slots; ++k) ar >> m_pValid[k];
    ar >> m_fDistance;
    for (SHORT& rebound : m_nRebound) ar >> rebound;
    ar >> m_fCarbonation >> m_fVelocity >> m_fDistanceFactor >> m_fVelocityStep >> m_fCorrVelocity >> m_fRm >>
        m_fAngleCorr >> m_fSurfaceCorr >> m_fCorrRebound >> m_fConvStrength >> m_fStrengthOffset >> m_fStrength >>
        m_fCorrStrength >> m_fCoreStrength >> m_fDistance2;
    SkipBytes(ar, 12);
}

void CTestArea::Write(CArchive& ar) const
{
    int slots = GetSlotCount();
    ar << m_nAreaNo;
    for (int k = 0; k < slots; ++k) ar << m_pSoundTimes[k];
    for (int k = 0; k < slots; ++k) ar << m_pArrivalTimes[k];
    for (int k = 0; k < slots; ++k) ar << m_pValid[k];
    ar << m_fDistance;
    for (SHORT rebound : m_nRebound) ar << rebound;
    ar << m_fCarbonation << m_fVelocity << m_fDistanceFactor << m_fVelocityStep << m_fCorrVelocity << m_fRm
       << m_fAngleCorr << m_fSurfaceCorr << m_fCorrRebound << m_fConvStrength << m_fStrengthOffset << m_fStrength
       << m_fCorrStrength << m_fCoreStrength << m_fDistance2;
    WriteZeros(ar, 12);
}
