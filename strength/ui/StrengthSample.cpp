#include "strength/ui/StrengthSample.h"

#include "records/SonicPoint.h"
#include "strength/data/TestPara.h"

IMPLEMENT_DYNCREATE(CStrengthSample, CSample)

SamplingSnapshot CStrengthSample::ReadSamplingBlock()
{
    // Without a block the defaults stand; m_snapshot belongs to the acquisition
    // thread and is not read here, since the UI thread calls this too.
    if (m_pTestPara == nullptr) return SamplingSnapshot{};
    CSamplingBlockLock lock;
    return SnapshotOf(*m_pTestPara, m_pTestPara->m_nReg08, 0);
}

void CStrengthSample::StoreBlockBaseline(SHORT nBaseline)
{
    if (m_pTestPara != nullptr) m_pTestPara->m_nBaseline = static_cast<WORD>(nBaseline);
}

void CStrengthSample::FillPointPlace(CSonicPoint& p, int nPointCounter, int nRule)
{
    if (m_pTestPara == nullptr) return;
    const int nPerArea = m_pTestPara->m_nPointsPerArea > 0 ? m_pTestPara->m_nPointsPerArea : 1;
    const int nTotal = m_pTestPara->m_nAreaCount * nPerArea;
    // The point the next accepted reading becomes, or the last one when all are taken.
    int k = nPointCounter < nTotal ? nPointCounter : nPointCounter - 1;
    if (k < 0) k = 0;
    const int nPoint = k % nPerArea + 1;
    NameShownPoint(p, k / nPerArea + 1, nPoint);
    p.m_fDistance = m_pTestPara->m_fDistance;
    p.m_fDistance2 = m_pTestPara->m_fDistance2;
    // Rule 11 measures every second point of an area over the second distance.
    if (nRule == 11 && nPoint % 2 == 0) p.m_fDistance = m_pTestPara->m_fDistance2;
}
