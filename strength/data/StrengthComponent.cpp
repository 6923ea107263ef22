#include "strength/data/StrengthComponent.h"

#include <cmath>

#include <algorithm>

#include <cstring>
#include <iterator>

#include "platform/files/Archive.h"
#include "records/RecordIo.h"
#include "strength/data/TestPara.h"

using namespace recordio;

namespace {

constexpr SHORT kAngles[] = {90, 60, 45, 30, 0, -30, -45, -60, -90};

// Instrument model, number, calibration certificate, tester, tester's certificate.
constexpr const char16_t* kCaptions[CStrengthComponent::kInstrumentTexts] = {
    u"仪器型号", u"仪器编号", u"仪器检定证号", u"测试人员", u"上岗证号",
};

void SetCaptions(char (&texts)[CStrengthComponent::kInstrumentTexts][20])
{
    for (int i = 0; i < CStrengthComponent::kInstrumentTexts; ++i) SetText(texts[i], sizeof texts[i], kCaptions[i]);
}

}  // namespace

CStrengthComponent::CStrengthComponent()
    : m_nSpare0(0), m_nSpare2(1), m_szName{}, m_nGrade(20), m_szDate{}, m_szDate2{}, m_nStepMode(0),
      m_szInstrument{}, m_nDistanceColumn(1), m_szInstrument2{}, m_bVelocityCorr(0), m_fVelocityFactor(1.0f),
      m_nAreaCount(0), m_nAngle(0), m_nSurface(0), m_nAngle2(0), m_nSurface2(0), m_nSpare328{}, m_nL1(50), m_nL2(50),
      m_fMeanCarbonation(0.0f), m_fMeanStrength(0.0f), m_fStdDev(0.0f), m_fMinStrength(0.0f), m_fEstStrength(0.0f),
      m_nSpare404(0), m_fEstByStat(0.0f), m_fEstByMin(0.0f), m_nCarbonatedAreas(0), m_fCarbonationRange(0.0f)
{
    std::strcpy(m_szName, "GJ-1");
    SetText(m_szDate, sizeof m_szDate, u"2003年01月01日");
    SetText(m_szDate2, sizeof m_szDate2, u"2003年01月01日");
    SetCaptions(m_szInstrument);
    SetCaptions(m_szInstrument2);
}

void CStrengthComponent::Read(CArchive& archive, int nVersion, int nSlots)
{
    RecordReader ar(archive);
    ar >> m_nSpare0 >> m_nSpare2;
    ReadText(ar, m_szName, sizeof m_szName);
    ar >> m_nGrade;
    ReadText(ar, m_szDate, sizeof m_szDate);
    ReadText(ar, m_szDate2, sizeof m_szDate2);
    ar >> m_nStepMode;
    for (auto& text : m_szInstrument) ReadText(ar, text, sizeof text);
    ar >> m_nDistanceColumn;
    for (auto& text : m_szInstrument2) ReadText(ar, text, sizeof text);
    SkipBytes(ar, 50);
    ar >> m_bVelocityCorr >> m_fVelocityFactor >> m_nAreaCount >> m_nAngle >> m_nSurface >> m_nAngle2 >> m_nSurface2;
    for (SHORT& spare : m_nSpare328) ar >> spare;
    ar >> m_nL1 >> m_nL2;
    SkipBytes(ar, 46);
    ar >> m_fMeanCarbonation >> m_fMeanStrength >> m_fStdDev >> m_fMinStrength >> m_fEstStrength >> m_nSpare404 >>
        m_fEstByStat >> m_fEstByMin;
    SkipBytes(ar, 40);

    // The count decides the allocation: it must describe bytes that are there.
    if (m_nAreaCount < 0) ThrowDamaged(ar);
    if (static_cast<ULONGLONG>(m_nAreaCount) * CTestArea::RecordSize(nSlots) > BytesLeft(ar)) ThrowDamaged(ar);

    m_arrAreas.RemoveAll();
    m_arrAreas.SetSize(m_nAreaCount);
    for (int i = 0; i < m_nAreaCount; ++i) {
        CTestArea& area = m_arrAreas[i];
        area.ResizeSlots(nSlots);
        area.m_nState = static_cast<SHORT>(nVersion);
        area.Read(ar);
    }
}

void CStrengthComponent::Write(CArchive& ar) const
{
    SHORT areaCount = m_nAreaCount < 0 ? 0 : m_nAreaCount;
    ar << m_nSpare0 << m_nSpare2;
    WriteText(ar, m_szName, sizeof m_szName);
    ar << m_nGrade;
    WriteText(ar, m_szDate, sizeof m_szDate);
    WriteText(ar, m_szDate2, sizeof m_szDate2);
    ar << m_nStepMode;
    for (const auto& text : m_szInstrument) WriteText(ar, text, sizeof text);
    ar << m_nDistanceColumn;
    for (const auto& text : m_szInstrument2) WriteText(ar, text, sizeof text);
    WriteZeros(ar, 50);
    ar << m_bVelocityCorr << m_fVelocityFactor << areaCount << m_nAngle << m_nSurface << m_nAngle2 << m_nSurface2;
    for (SHORT spare : m_nSpare328) ar << spare;
    ar << m_nL1 << m_nL2;
    WriteZeros(ar, 46);
    ar << m_fMeanCarbonation << m_fMeanStrength << m_fStdDev << m_fMinStrength << m_fEstStrength << m_nSpare404
       << m_fEstByStat << m_fEstByMin;
    WriteZeros(ar, 40);
    for (int i = 0; i < areaCount; ++i) m_arrAreas[i].Write(ar);
}

void CStrengthComponent::ResetFromParams(const CTestPara& para)
{
    m_arrAreas.RemoveAll();
    m_arrAreas.FreeExtra();

    m_nSpare0 = 0;
    m_nSpare2 = 1;
    CopyText(m_szName, sizeof m_szName, para.m_szComponent, sizeof para.m_szComponent);
    m_nGrade = static_cast<WORD>(para.m_nGradeIndex * 5 + 10);
    CopyText(m_szDate, sizeof m_szDate, para.m_szDate, sizeof para.m_szDate);
    CopyText(m_szDate2, sizeof m_szDate2, para.m_szDate, sizeof para.m_szDate);
    m_nStepMode = 0;
    SetCaptions(m_szInstrument);
    m_nDistanceColumn = 1;
    SetCaptions(m_szInstrument2);
    m_bVelocityCorr = para.m_bVelocityCorr;
    m_fVelocityFactor = para.m_fVelocityFactor;
    m_nAreaCount = 0;
    SHORT angle;
    if (AngleOfIndex(para.m_nAngleIndex, angle)) m_nAngle = m_nAngle2 = angle;
    m_nSurface = static_cast<SHORT>(para.m_nSurface);
    m_nSurface2 = 0;
    std::memset(m_nSpare328, 0, sizeof m_nSpare328);
    m_fMeanCarbonation = m_fMeanStrength = m_fStdDev = m_fMinStrength = m_fEstStrength = 0.0f;
    m_nSpare404 = 0;
    m_fEstByStat = m_fEstByMin = 0.0f;
}

// While measuring, the area array holds a record for every point in advance;
// only the first m_nAreaCount of them are the component's areas (the spare
// ones are zero and would win every minimum).
INT_PTR CStrengthComponent::HeldAreaCount() const
{
    return std::clamp<INT_PTR>(m_nAreaCount, 0, m_arrAreas.GetSize());
}

// The extremes start from the first area's own value, so that neither query
// reports its start value (a minimum of 1000, a maximum of 0 below negative
// corrected strengths) while areas are held; a value that is not finite never
// takes part. Without any value: 1000 and 0, as a component without areas.
float CStrengthComponent::GetMaxAreaStrength() const
{
    bool any = false;
    float largest = 0.0f;
    for (INT_PTR i = 0; i < HeldAreaCount(); ++i) {
        const float v = m_arrAreas[i].m_fCorrStrength;
        if (!std::isfinite(v)) continue;
        if (!any || v > largest) largest = v;
        any = true;
    }
    return largest;
}

float CStrengthComponent::GetMinAreaStrength() const
{
    bool any = false;
    float smallest = 1000.0f;
    for (INT_PTR i = 0; i < HeldAreaCount(); ++i) {
        const float v = m_arrAreas[i].m_fCorrStrength;
        if (!std::isfinite(v)) continue;
        if (!any || v < smallest) smallest = v;
        any = true;
    }
    return smallest;
}

int CStrengthComponent::CountCoredAreas() const
{
    int count = 0;
    for (INT_PTR i = 0; i < HeldAreaCount(); ++i)
        if (m_arrAreas[i].m_fCoreStrength > 0.0f) ++count;
    return count;
}

int CStrengthComponent::CountCarbonatedAreas() const
{
    int count = 0;
    for (INT_PTR i = 0; i < HeldAreaCount(); ++i)
        if (m_arrAreas[i].m_fCarbonation >= 0.0f) ++count;
    return count;
}

float CStrengthComponent::GetCarbonationRange() const
{
    // The smallest starts from 10.0, so depths all above 10 give a range
    // measured from 10 (12 and 14 give 4): kept as the instrument computes it.
    float largest = -1.0f;
    float smallest = 10.0f;
    bool any = false;
    for (INT_PTR i = 0; i < HeldAreaCount(); ++i) {
        float depth = m_arrAreas[i].m_fCarbonation;
        if (depth < 0.0f) continue;
        any = true;
        if (depth > largest) largest = depth;
        if (depth < smallest) smallest = depth;
    }
    return any ? largest - smallest : 0.0f;
}

int CStrengthComponent::CountRmAreas() const
{
    int count = 0;
    for (INT_PTR i = 0; i < HeldAreaCount(); ++i)
        if (m_arrAreas[i].m_fRm > 0.0f) ++count;
    return count;
}

BOOL CStrengthComponent::AngleOfIndex(int nIndex, SHORT& nAngle)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(std::size(kAngles))) return FALSE;
    nAngle = kAngles[nIndex];
    return TRUE;
}

int CStrengthComponent::IndexOfAngle(int nAngle)
{
    for (int i = 0; i < static_cast<int>(std::size(kAngles)); ++i)
        if (kAngles[i] == nAngle) return i;
    return -1;
}
