#include "strength/data/StrengthComponent.h"

#include <cmath>

#include <algorithm>

#include <cstring>
#include <iterator>

#include "framework/SettingLimits.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"
#include "strength/data/TestPara.h"

using namespace recordio;

namespace
{

constexpr SHORT kAngles[] = {90, 60, 45, 30, 0, -30, -45, -60, -90};

// Instrument model, number, calibration certificate, tester, tester's certificate.
constexpr const char16_t* kCaptions[CStrengthComponent::kInstrumentTexts] = {
    u"仪器型号", u"仪器编号", u"仪器检定证号", u"测试人员", u"上岗证号",
};

using Captions = char[CStrengthComponent::kInstrumentTexts][20];

void SetCaptions(Captions& texts)
{
    // The same bytes at every reset: converted to GBK once.
    struct Converted {
        Captions texts{};
        Converted()
        {
            for (int i = 0; i < CStrengthComponent::kInstrumentTexts; ++i)
                SetText(texts[i], sizeof texts[i], kCaptions[i]);
        }
    };
    static const Converted converted;
    std::memcpy(texts, converted.texts, sizeof texts);
}

} // namespace

CStrengthComponent::CStrengthComponent()
    : m_nSpare0(0), m_nSpare2(1), m_szName{}, m_nGrade(20), m_szDate{}, m_szDate2{}, m_nStepMode(0), m_szInstrument{},
      m_nDistanceColumn(1), m_szInstrument2{}, m_bVelocityCorr(0), m_fVelocityFactor(1.0f), m_nAreaCount(0),
      m_nAngle(0), m_nSurface(0), m_nAngle2(0), m_nSurface2(0), m_nSpare328{}, m_nL1(50), m_nL2(50),
      m_fMeanCarbonation(0.0f), m_fMeanStrength(0.0f), m_fStdDev(0.0f), m_fMinStrength(0.0f), m_fEstStrength(0.0f),
      m_nSpare404(0), m_fEstByStat(0.0f), m_fEstByMin(0.0f), m_nCarbonatedAreas(0), m_fCarbonationRange(0.0f)
{
    std::strcpy(m_szName, "GJ-1");
    SetText(m_szDate, sizeof m_szDate, u"2003年01月01日");
    SetText(m_szDate2, sizeof m_szDate2, u"2003年01月01日");
    SetCaptions(m_szInstrument);
    SetCaptions(m_szInstrument2);
}

template <class Io> void CStrengthComponent::Fields(Io& io)
{
    using recordfields::Outside;
    using namespace settinglimits;
    // Spare words kept as the file holds them; nothing reads them.
    io.Num(m_nSpare0, kFreeNumber);
    io.Num(m_nSpare2, kFreeNumber);
    io.Text(m_szName, sizeof m_szName);
    io.Num(m_nGrade, kStrengthGrade, Outside::Shown);
    io.Text(m_szDate, sizeof m_szDate);
    io.Text(m_szDate2, sizeof m_szDate2);
    // The velocity step's selector: the correction takes every value (only 1
    // and 2 correct), as the instrument that measured set it.
    io.Num(m_nStepMode, kFreeNumber);
    for (auto& text : m_szInstrument)
        io.Text(text, sizeof text);
    // The distance table's column: the calculation holds it to the table's
    // four columns itself.
    io.Num(m_nDistanceColumn, kFreeNumber);
    for (auto& text : m_szInstrument2)
        io.Text(text, sizeof text);
    io.Skip(50);
    io.Num(m_bVelocityCorr, kStrengthVelocityCorr, Outside::Shown);
    io.Num(m_fVelocityFactor, kStrengthVelocityFactor, Outside::Shown);
    io.Written(m_nAreaCount, static_cast<SHORT>(m_nAreaCount < 0 ? 0 : m_nAreaCount), kRecordCount);
    io.Num(m_nAngle, kStrengthAngle, Outside::Shown);
    io.Num(m_nSurface, kStrengthSurface, Outside::Shown);
    io.Num(m_nAngle2, kStrengthAngle, Outside::Shown);
    io.Num(m_nSurface2, kStrengthSurface, Outside::Shown);
    for (SHORT& spare : m_nSpare328)
        io.Num(spare, kFreeNumber);
    io.Num(m_nL1, kStrengthLeg, Outside::Shown);
    io.Num(m_nL2, kStrengthLeg, Outside::Shown);
    io.Skip(46);
    // The component's results, which the next evaluation replaces.
    io.Num(m_fMeanCarbonation, kFreeNumber);
    io.Num(m_fMeanStrength, kFreeNumber);
    io.Num(m_fStdDev, kFreeNumber);
    io.Num(m_fMinStrength, kFreeNumber);
    io.Num(m_fEstStrength, kFreeNumber);
    io.Num(m_nSpare404, kFreeNumber);
    io.Num(m_fEstByStat, kFreeNumber);
    io.Num(m_fEstByMin, kFreeNumber);
    io.Skip(40);
}

template void CStrengthComponent::Fields(recordfields::Lister&);

void CStrengthComponent::Read(CArchive& archive, int nVersion, int nSlots)
{
    RecordReader ar(archive);
    recordfields::In in(archive);
    Fields(in);
    recordfields::RequireRows(archive, *this);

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
    recordfields::Out out(ar);
    const_cast<CStrengthComponent&>(*this).Fields(out);
    for (int i = 0; i < areaCount; ++i)
        m_arrAreas[i].Write(ar);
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
