#include "crack/ui/CrackSample.h"

#include <cstdlib>

#include "crack/data/CrackPara.h"
#include "strength/data/SonicComponent.h"
#include "strength/data/SonicPoint.h"

IMPLEMENT_DYNCREATE(CCrackSample, CSample)

namespace {
// The wave start is the first sample walking back whose centred magnitude is
// below this, whatever the detection threshold.
constexpr int kWaveStartMagnitude = 3;
// Register 8 of the crack program's board, whatever the block holds.
constexpr WORD kCrackReg08 = 100;
}  // namespace

SamplingSnapshot CCrackSample::ReadSamplingBlock()
{
    SamplingSnapshot s;
    if (m_pCrackPara == nullptr) return s;
    CSamplingBlockLock lock;
    s.fInterval = m_pCrackPara->m_fInterval;
    s.nSampleLength = m_pCrackPara->m_nSampleLength;
    s.nVoltage = m_pCrackPara->m_nVoltage;
    s.nReg08 = kCrackReg08;
    s.nMode = 0;
    s.nChannel = m_pCrackPara->m_nChannel;
    s.nBaseline = static_cast<SHORT>(m_pCrackPara->m_nBaseline);
    s.fZeroTime = m_pCrackPara->m_fZeroTime;
    return s;
}

void CCrackSample::StoreBlockBaseline(SHORT nBaseline)
{
    if (m_pCrackPara != nullptr) m_pCrackPara->m_nBaseline = static_cast<WORD>(nBaseline);
}

BOOL CCrackSample::IsWaveStartSample(SHORT y) const
{
    return std::abs(static_cast<int>(y)) < kWaveStartMagnitude;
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
    p.SetName(m_nRecord + 1, nPointCounter + 1);
    p.m_fDistance = start + static_cast<float>(nPointCounter) * step;
    p.m_fDistance2 = 0.0f;
}
