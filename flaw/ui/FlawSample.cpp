#include "flaw/ui/FlawSample.h"

#include "flaw/data/FlawPara.h"
#include "records/SonicComponent.h"
#include "records/SonicPoint.h"

IMPLEMENT_DYNCREATE(CFlawSample, CSample)

namespace
{
// The wave start is the first sample walking back whose centred magnitude is
// below this, whatever the detection threshold.
constexpr int kWaveStartMagnitude = 3;
} // namespace

CFlawSample::CFlawSample()
{
    m_nGainLimit = kFlawGainLimit;
    m_nWaveStartBelow = kWaveStartMagnitude;
}

WORD CFlawSample::ModeNumber(WORD nTriggerMode, SHORT nTriggerOption)
{
    const bool second = nTriggerOption >= 1;
    switch (nTriggerMode) {
    case 1:
        return second ? 4 : 3;
    case 2:
    case 3:
        return second ? 2 : 1;
    default:
        return 0;
    }
}

void CFlawSample::PlaceOf(int nMeasured, int nLines, int nPerLine, int& nLine, int& nPoint)
{
    const int k = nPerLine > 0 ? nPerLine : 1;
    const int total = (nLines > 0 ? nLines : 1) * k;
    int i = nMeasured < total ? nMeasured : nMeasured - 1;
    if (i < 0) i = 0;
    nLine = i / k + 1;
    nPoint = i % k + 1;
}

void CFlawSample::NamePoint(CSonicPoint& p, int nMeasured, int nLines, int nPerLine)
{
    int line = 0, point = 0;
    PlaceOf(nMeasured, nLines, nPerLine, line, point);
    p.SetName(line, point);
}

SamplingSnapshot CFlawSample::ReadSamplingBlock()
{
    if (m_pFlawPara == nullptr) return SamplingSnapshot{};
    CSamplingBlockLock lock;
    return SnapshotOf(*m_pFlawPara, m_pFlawPara->m_nReg08,
                      ModeNumber(m_pFlawPara->m_nTriggerMode, static_cast<SHORT>(m_pFlawPara->m_nTriggerOption)));
}

void CFlawSample::StoreBlockBaseline(SHORT nBaseline)
{
    if (m_pFlawPara != nullptr) m_pFlawPara->m_nBaseline = static_cast<WORD>(nBaseline);
}

void CFlawSample::FillPointPlace(CSonicPoint& p, int nPointCounter, int)
{
    if (m_pFlawPara == nullptr) return;
    float fDistance = 0.0f;
    int nLines = 1, nPerLine = 1;
    {
        CSamplingBlockLock lock;
        fDistance = m_pFlawPara->m_fDistance;
        nLines = m_pFlawPara->m_nLines;
        nPerLine = m_pFlawPara->m_nPointsPerLine;
    }
    int line = 0, point = 0;
    PlaceOf(nPointCounter, nLines, nPerLine, line, point);
    NameShownPoint(p, line, point);
    p.m_fDistance = fDistance;
    p.m_fDistance2 = 0.0f;
}

void CFlawSample::FillComponentModes(CSonicComponent& c, const SamplingSnapshot& block)
{
    WORD nTriggerMode = 0;
    if (m_pFlawPara != nullptr) {
        CSamplingBlockLock lock;
        nTriggerMode = m_pFlawPara->m_nTriggerMode;
    }
    c.m_nAcqMode = nTriggerMode;
    c.m_nAcqFlag = block.nReg08;
}
