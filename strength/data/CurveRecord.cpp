#include "strength/data/CurveRecord.h"

#include <cstring>

#include "platform/files/Archive.h"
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
    std::strcpy(m_szCurveFile, "china.cve");
}

void CCurveRecord::Read(CArchive& archive, int nVersion)
{
    RecordReader ar(archive);
    ar >> m_nComponentCount >> m_nSpare2 >> m_nAggregate >> m_nSpare6 >> m_nRule;
    ReadText(ar, m_szCurveFile, sizeof m_szCurveFile);
    ar >> m_fCoefA >> m_fCoefB >> m_fCoefC >> m_fCoefD >> m_nCoreCount >> m_fCoreFactor;
    if (nVersion < 2) {
        // Files of the old format held other things here; the settings are the
        // fixed ones whatever the bytes say.
        WORD basis;
        float amount, confidence, spare;
        WORD level;
        archive >> basis >> amount >> confidence >> spare >> level;
        m_nCoreBasis = 0;
        m_fCoreAmount = 0.0f;
        m_fConfidence = 0.95f;
        m_fSpare62 = 0.0f;
        m_nOutlierLevel = 0;
    } else {
        ar >> m_nCoreBasis >> m_fCoreAmount >> m_fConfidence >> m_fSpare62 >> m_nOutlierLevel;
    }
    ar >> m_nSpare68;
    SkipBytes(ar, 32);
    ar >> m_nCalcState >> m_fRejectMean >> m_fRejectStdDev >> m_fSpare112 >> m_fSpare116 >> m_fSpare120 >>
        m_nSpare124;
    SkipBytes(ar, 44);
}

void CCurveRecord::Write(CArchive& ar) const
{
    ar << m_nComponentCount << m_nSpare2 << m_nAggregate << m_nSpare6 << m_nRule;
    WriteText(ar, m_szCurveFile, sizeof m_szCurveFile);
    ar << m_fCoefA << m_fCoefB << m_fCoefC << m_fCoefD << m_nCoreCount << m_fCoreFactor << m_nCoreBasis
       << m_fCoreAmount << m_fConfidence << m_fSpare62 << m_nOutlierLevel << m_nSpare68;
    WriteZeros(ar, 32);
    ar << m_nCalcState << m_fRejectMean << m_fRejectStdDev << m_fSpare112 << m_fSpare116 << m_fSpare120
       << m_nSpare124;
    WriteZeros(ar, 44);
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
