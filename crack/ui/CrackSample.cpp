#include "crack/ui/CrackSample.h"

#include "crack/data/CrackPara.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"

IMPLEMENT_DYNCREATE(CCrackSample, CSample)

namespace
{
// The wave start is the first sample walking back whose centred magnitude is
// below this, whatever the detection threshold.
constexpr int kWaveStartMagnitude = 3;
// Register 8 of the crack program's board, whatever the block holds.
constexpr WORD kCrackReg08 = 100;
} // namespace

CCrackSample::CCrackSample()
{
    m_nWaveStartBelow = kWaveStartMagnitude;
}

SamplingSnapshot CCrackSample::ReadSamplingBlock()
{
    if (m_pCrackPara == nullptr) return SamplingSnapshot{};
    CSamplingBlockLock lock;
    return SnapshotOf(*m_pCrackPara, kCrackReg08, 0);
}

void CCrackSample::StoreBlockBaseline(SHORT nBaseline)
{
    if (m_pCrackPara != nullptr) m_pCrackPara->m_nBaseline = static_cast<WORD>(nBaseline);
}

void CCrackSample::FillPointPlace(CSonicPoint& p, int nPointCounter, int)
{
    if (m_pCrackPara == nullptr) return;
    float start = 0.0f, step = 0.0f;
    {
        CSamplingBlockLock lock;
        start = m_pCrackPara->m_fStart;
        step = m_pCrackPara->m_fStep;
    }
    NameShownPoint(p, m_nRecord + 1, nPointCounter + 1);
    p.m_fDistance = start + static_cast<float>(nPointCounter) * step;
    p.m_fDistance2 = 0.0f;
}
