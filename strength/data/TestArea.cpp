#include "strength/data/TestArea.h"

#include "base/SettingRows.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"

using namespace recordio;

CTestArea::CTestArea(int nSlots)
    : m_nAreaNo(0), m_fDistance(0.0f), m_nRebound{}, m_fCarbonation(0.0f), m_fVelocity(0.0f), m_fDistanceFactor(1.0f),
      m_fVelocityStep(0.0f), m_fCorrVelocity(0.0f), m_fRm(0.0f), m_fAngleCorr(0.0f), m_fSurfaceCorr(0.0f),
      m_fCorrRebound(0.0f), m_fConvStrength(0.0f), m_fStrengthOffset(0.0f), m_fStrength(0.0f), m_fCorrStrength(0.0f),
      m_fCoreStrength(0.0f), m_fDistance2(0.0f), m_nState(0)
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

template <class Io> void CTestArea::Fields(Io& io)
{
    using namespace settinglimits;
    const int slots = GetSlotCount();
    // The area's number: a label, its place in the record counts.
    io.Num(m_nAreaNo, kFreeNumber);
    // Measured: the times of every point slot.
    for (int k = 0; k < slots; ++k)
        io.Num(m_pSoundTimes[k], kFreeNumber);
    for (int k = 0; k < slots; ++k)
        io.Num(m_pArrivalTimes[k], kFreeNumber);
    for (int k = 0; k < slots; ++k)
        io.Num(m_pValid[k], kRecordFlag, recordfields::Outside::Kept);
    // Measured and typed readings (distance, rebounds, carbonation, the mean
    // rebound and core strength typed in their place), then the area's
    // results, which the next evaluation replaces.
    io.Num(m_fDistance, kFreeNumber);
    for (SHORT& rebound : m_nRebound)
        io.Num(rebound, kFreeNumber);
    for (float* v : {&m_fCarbonation, &m_fVelocity, &m_fDistanceFactor, &m_fVelocityStep, &m_fCorrVelocity, &m_fRm,
                     &m_fAngleCorr, &m_fSurfaceCorr, &m_fCorrRebound, &m_fConvStrength, &m_fStrengthOffset,
                     &m_fStrength, &m_fCorrStrength, &m_fCoreStrength, &m_fDistance2})
        io.Num(*v, kFreeNumber);
    io.Skip(12);
}

template void CTestArea::Fields(recordfields::Lister&);

void CTestArea::Read(CArchive& archive)
{
    recordfields::In in(archive);
    Fields(in);
    recordfields::RequireRows(archive, *this);
}

void CTestArea::Write(CArchive& ar) const
{
    recordfields::Out out(ar);
    const_cast<CTestArea&>(*this).Fields(out);
}
