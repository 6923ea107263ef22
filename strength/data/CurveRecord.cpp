#include "strength/data/CurveRecord.h"

#include <cstring>

#include "base/SettingRows.h"
#include "framework/DataNames.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"
#include "strength/data/TestPara.h"

using namespace recordio;

CCurveRecord::CCurveRecord()
    : m_nComponentCount(0), m_nSpare2(0), m_nAggregate(0), m_nSpare6(0), m_nRule(0), m_szCurveFile{}, m_fCoefA(0.0f),
      m_fCoefB(0.0f), m_fCoefC(0.0f), m_fCoefD(0.0f), m_nCoreCount(0), m_fCoreFactor(1.0f), m_nCoreBasis(0),
      m_fCoreAmount(0.0f), m_fConfidence(0.95f), m_fSpare62(0.0f), m_nOutlierLevel(0), m_nSpare68(0), m_nCalcState(0),
      m_fRejectMean(0.0f), m_fRejectStdDev(0.0f), m_fSpare112(0.0f), m_fSpare116(0.0f), m_fSpare120(0.0f),
      m_nSpare124(0)
{
    std::strcpy(m_szCurveFile, kDefaultCurveFile);
}

template <class Io> void CCurveRecord::Fields(Io& io, int nVersion)
{
    using recordfields::Outside;
    using namespace settinglimits;
    // The strength components of the document: it holds one, and nothing
    // reads the word.
    io.Num(m_nComponentCount, kFreeNumber);
    io.Num(m_nSpare2, kFreeNumber);
    // The curve: kept as the file holds it; one no row has is shown and
    // evaluated as the default curve whole (ShownCurve).
    io.Num(m_nAggregate, kStrengthAggregate, Outside::Shown);
    // Every word has a meaning: 2 under the Shandong rule raises the upper
    // limit the result page names.
    io.Num(m_nSpare6, kFreeNumber);
    io.Num(m_nRule, kStrengthRule, Outside::Shown);
    io.Text(m_szCurveFile, sizeof m_szCurveFile);
    io.Num(m_fCoefA, kStrengthCoefA, Outside::Shown);
    io.Num(m_fCoefB, kStrengthCoefB, Outside::Shown);
    io.Num(m_fCoefC, kStrengthCoefC, Outside::Shown);
    io.Num(m_fCoefD, kStrengthCoefD, Outside::Shown);
    // The cores announced: every count has a meaning (below 1 none).
    io.Num(m_nCoreCount, kFreeNumber);
    // The core correction's results; the calculation replaces them when
    // areas carry cores, else keeps or clears them by the count.
    io.Num(m_fCoreFactor, kFreeNumber);
    if (nVersion < kCoreSettingsVersion) {
        // Files of the old format held other things here (Read gives the
        // fixed settings): passed over, whatever the bytes are.
        io.Skip(16);
    } else {
        io.Num(m_nCoreBasis, kFreeNumber);
        io.Num(m_fCoreAmount, kFreeNumber);
        // The settings take them back only within their rows; the
        // calculation reads neither (its factor is fixed, and the outlier
        // check has no caller).
        io.Num(m_fConfidence, kStrengthConfidence, Outside::Shown);
        io.Num(m_fSpare62, kFreeNumber);
        io.Num(m_nOutlierLevel, kStrengthOutlierLevel, Outside::Shown);
    }
    io.Num(m_nSpare68, kFreeNumber);
    io.Skip(32);
    // Cleared by every calculation; the outlier check's results; spares.
    io.Num(m_nCalcState, kFreeNumber);
    io.Num(m_fRejectMean, kFreeNumber);
    io.Num(m_fRejectStdDev, kFreeNumber);
    io.Num(m_fSpare112, kFreeNumber);
    io.Num(m_fSpare116, kFreeNumber);
    io.Num(m_fSpare120, kFreeNumber);
    io.Num(m_nSpare124, kFreeNumber);
    io.Skip(44);
}

template void CCurveRecord::Fields(recordfields::Lister&, int);

void CCurveRecord::Read(CArchive& archive, int nVersion)
{
    recordfields::In in(archive);
    Fields(in, nVersion);
    recordfields::RequireRows(archive, *this, nVersion);
    if (nVersion < kCoreSettingsVersion) {
        m_nCoreBasis = 0;
        m_fCoreAmount = 0.0f;
        m_fConfidence = 0.95f;
        m_fSpare62 = 0.0f;
        m_nOutlierLevel = 0;
    }
}

void CCurveRecord::Write(CArchive& ar) const
{
    recordfields::Out out(ar);
    const_cast<CCurveRecord&>(*this).Fields(out);
}

CCurveRecord::Curve CCurveRecord::DefaultCurve()
{
    using namespace settinglimits;
    Curve curve{};
    curve.nRule = static_cast<SHORT>(LimitOf(kStrengthRule).fallback);
    curve.nAggregate = static_cast<WORD>(LimitOf(kStrengthAggregate).fallback);
    std::strcpy(curve.szCurveFile, kDefaultCurveFile);
    curve.fCoefA = static_cast<float>(LimitOf(kStrengthCoefA).fallback);
    curve.fCoefB = static_cast<float>(LimitOf(kStrengthCoefB).fallback);
    curve.fCoefC = static_cast<float>(LimitOf(kStrengthCoefC).fallback);
    curve.fCoefD = static_cast<float>(LimitOf(kStrengthCoefD).fallback);
    return curve;
}

BOOL CCurveRecord::HoldsOwnCurve() const
{
    using namespace settinglimits;
    return Holds(kStrengthRule, m_nRule) && Holds(kStrengthAggregate, m_nAggregate) &&
           IsValidDataName(m_szCurveFile, sizeof m_szCurveFile) && Holds(kStrengthCoefA, m_fCoefA) &&
           Holds(kStrengthCoefB, m_fCoefB) && Holds(kStrengthCoefC, m_fCoefC) && Holds(kStrengthCoefD, m_fCoefD);
}

CCurveRecord::Curve CCurveRecord::ShownCurve() const
{
    if (!HoldsOwnCurve()) return DefaultCurve();
    Curve curve{};
    curve.nRule = m_nRule;
    curve.nAggregate = m_nAggregate;
    std::memcpy(curve.szCurveFile, m_szCurveFile, sizeof curve.szCurveFile);
    curve.fCoefA = m_fCoefA;
    curve.fCoefB = m_fCoefB;
    curve.fCoefC = m_fCoefC;
    curve.fCoefD = m_fCoefD;
    return curve;
}

void CCurveRecord::ResetFromParams(const CTestPara& para)
{
    m_nComponentCount = 1;
    m_nSpare2 = 0;
    m_nAggregate = para.m_nRule == 11 ? para.m_nCementType : para.m_nAggregate;
    m_nSpare6 = 0;
    m_nRule = static_cast<SHORT>(para.m_nRule);
    CopyText(m_szCurveFile, sizeof m_szCurveFile, para.m_szCurveFile, sizeof para.m_szCurveFile);
    m_fCoefA = para.m_fCoefA;
    m_fCoefB = para.m_fCoefB;
    m_fCoefC = para.m_fCoefC;
    m_fCoefD = para.m_fCoefD;
    m_nCoreCount = 0;
    m_fCoreFactor = 1.0f;
    m_nCoreBasis = 0;
    m_fCoreAmount = 0.0f;
    m_fConfidence = para.m_fConfidence;
    m_fSpare62 = 0.0f;
    m_nOutlierLevel = para.m_nOutlierFlag;
    m_nCalcState = 0;
    m_fRejectMean = 0.0f;
    m_fRejectStdDev = 0.0f;
    m_fSpare112 = 0.0f;
    m_fSpare116 = 0.0f;
}
