#include "strength/data/TestPara.h"

#include <cmath>
#include <cstring>

#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "framework/ParamImage.h"
#include "framework/SettingLimits.h"
#include "records/RecordIo.h"

using namespace recordio;
using namespace paramimage;
using namespace settinglimits;

// Writes or reads the image fields in file order, so that both directions share
// one list of the layout.
template <class Io> void CTestPara::TransferFields(Io& io)
{
    io.Word(m_nStorage, kStorage);
    io.Text(m_szFolder);
    io.Text(m_szProject);
    io.Text(m_szComponent);
    io.Word(m_nAreaCount, kStrengthAreas);
    io.Word(m_nPointsPerArea, kStrengthPointsPerArea);
    io.Float(m_fDistance, kStrengthDistance);
    io.Text(m_szDate);
    io.Reserved(50);
    io.Float(m_fInterval, kSamplingInterval);
    io.Word(m_nSampleLength, kSamplingLength);
    io.Word(m_nVoltage, kSamplingVoltage);
    io.Word(m_nTestMethod, kStrengthMethod);
    io.Word(m_bVelocityCorr, kStrengthVelocityCorr);
    io.Word(m_nReg08, kRegister8);
    io.Float(m_fZeroTime, kZeroTime);
    io.Word(m_nChannel, kChannel);
    io.Float(m_fZeroTime1, kZeroTime);
    io.Float(m_fZeroTime2, kZeroTime);
    io.Float(m_fL1, kStrengthLeg);
    io.Float(m_fL2, kStrengthLeg);
    io.Float(m_fDistance2, kStrengthDistance2);
    io.Reserved(32);
    io.Word(m_nRule, kStrengthRule);
    io.Text(m_szCurveFile);
    io.Word(m_nAggregate, kStrengthAggregate);
    io.Float(m_fCoefA, kStrengthCoefA);
    io.Float(m_fCoefB, kStrengthCoefB);
    io.Float(m_fCoefC, kStrengthCoefC);
    io.Float(m_fCoefD, kStrengthCoefD);
    io.Float(m_fVelocityFactor, kStrengthVelocityFactor);
    io.Word(m_nAngleIndex, kStrengthAngleIndex);
    io.Word(m_nSurface, kStrengthSurface);
    io.Word(m_nGradeIndex, kStrengthGradeIndex);
    io.Word(m_nOutlierFlag, kStrengthOutlierLevel);
    io.Float(m_fConfidence, kStrengthConfidence);
    io.Word(m_nModelClass, kModelClass);
    // Kept for the image; nothing reads it.
    io.Word(m_nSpare426, kFreeNumber);
    // The acquisition's measured offset of the samples, stored back as it
    // measured it: every value is one it can store.
    io.Word(m_nBaseline, kFreeNumber);
    io.Word(m_nCementType, kStrengthCementType);
    io.Reserved(42);
}

template void CTestPara::TransferFields(ImageWriter&);
template void CTestPara::TransferFields(ImageReader&);
template void CTestPara::TransferFields(FieldFollower&);
template void CTestPara::TransferFields(RowKeeper&);
template void CTestPara::TransferFields(RowLister&);

CTestPara::CTestPara(const CString& strDeviceType)
    : m_nStorage(0), m_szFolder{}, m_szProject{}, m_szComponent{}, m_nAreaCount(10), m_nPointsPerArea(3),
      m_fDistance(200.0f), m_szDate{}, m_fInterval(0.4f), m_nSampleLength(2048), m_nVoltage(500), m_nTestMethod(0),
      m_bVelocityCorr(0), m_nReg08(100), m_fZeroTime(10.0f), m_nChannel(1), m_fZeroTime1(10.0f), m_fZeroTime2(10.0f),
      m_fL1(50.0f), m_fL2(50.0f), m_fDistance2(450.0f), m_nRule(0), m_szCurveFile{}, m_nAggregate(0), m_fCoefA(0.0056f),
      m_fCoefB(1.439f), m_fCoefC(1.769f), m_fCoefD(0.0f), m_fVelocityFactor(1.0f), m_nAngleIndex(4), m_nSurface(0),
      m_nGradeIndex(7), m_nOutlierFlag(1), m_fConfidence(0.95f), m_nModelClass(0), m_nSpare426(1), m_nBaseline(0),
      m_nCementType(0), m_nWaveJudge(0), m_fDefaultRm(0.0f)
{
    SetAscii(m_szFolder, "Strength");
    SetAscii(m_szProject, "SITE");
    SetAscii(m_szComponent, "GJ-1");
    SetText(m_szDate, sizeof m_szDate, u"2012年01月01日");
    SetAscii(m_szCurveFile, "china.cve");
    ApplyModelTable(strDeviceType);
}

CTestPara& CTestPara::operator=(const CTestPara& other)
{
    if (this == &other) return *this;
    m_nStorage = other.m_nStorage;
    std::memcpy(m_szFolder, other.m_szFolder, sizeof m_szFolder);
    std::memcpy(m_szProject, other.m_szProject, sizeof m_szProject);
    std::memcpy(m_szComponent, other.m_szComponent, sizeof m_szComponent);
    m_nAreaCount = other.m_nAreaCount;
    m_nPointsPerArea = other.m_nPointsPerArea;
    m_fDistance = other.m_fDistance;
    std::memcpy(m_szDate, other.m_szDate, sizeof m_szDate);
    m_fInterval = other.m_fInterval;
    m_nSampleLength = other.m_nSampleLength;
    m_nVoltage = other.m_nVoltage;
    m_nTestMethod = other.m_nTestMethod;
    m_bVelocityCorr = other.m_bVelocityCorr;
    m_nReg08 = other.m_nReg08;
    m_fZeroTime = other.m_fZeroTime;
    m_nChannel = other.m_nChannel;
    m_fZeroTime1 = other.m_fZeroTime1;
    m_fZeroTime2 = other.m_fZeroTime2;
    m_fDistance2 = other.m_fDistance2;
    m_nRule = other.m_nRule;
    std::memcpy(m_szCurveFile, other.m_szCurveFile, sizeof m_szCurveFile);
    m_nAggregate = other.m_nAggregate;
    m_fCoefA = other.m_fCoefA;
    m_fCoefB = other.m_fCoefB;
    m_fCoefC = other.m_fCoefC;
    m_fCoefD = other.m_fCoefD;
    m_fVelocityFactor = other.m_fVelocityFactor;
    m_nAngleIndex = other.m_nAngleIndex;
    m_nSurface = other.m_nSurface;
    m_nGradeIndex = other.m_nGradeIndex;
    m_nOutlierFlag = other.m_nOutlierFlag;
    m_fConfidence = other.m_fConfidence;
    m_nCementType = other.m_nCementType;
    m_fDefaultRm = other.m_fDefaultRm;
    m_nMethodOfOddWord = other.m_nMethodOfOddWord;
    return *this;
}

void CTestPara::ReadImage(const BYTE* data, std::size_t size, WORD nStorageSel)
{
    ParamFile::ReadImage(data, size);
    m_nStorage = nStorageSel;
}

void CTestPara::ClampNumbers()
{
    // Rule, type and coefficients are one curve: coefficients no curve of the
    // settings has give way to the default curve whole.
    if (!Holds(kStrengthCoefA, m_fCoefA) || !Holds(kStrengthCoefB, m_fCoefB) || !Holds(kStrengthCoefC, m_fCoefC) ||
        !Holds(kStrengthCoefD, m_fCoefD)) {
        const CTestPara defaults;
        m_nRule = defaults.m_nRule;
        std::memcpy(m_szCurveFile, defaults.m_szCurveFile, sizeof m_szCurveFile);
        m_nAggregate = defaults.m_nAggregate;
        m_fCoefA = defaults.m_fCoefA;
        m_fCoefB = defaults.m_fCoefB;
        m_fCoefC = defaults.m_fCoefC;
        m_fCoefD = defaults.m_fCoefD;
    }
    // Every other number by its row in the field list.
    KeepRows();
}

void CTestPara::ClampNames()
{
    KeepValidName(m_szProject, "SITE");
    KeepValidName(m_szComponent, "GJ-1");
    KeepValidName(m_szCurveFile, "china.cve");
}

void CTestPara::Reset(WORD nStorageSel)
{
    WORD modelClass = m_nModelClass;
    WORD baseline = m_nBaseline;
    *this = CTestPara();
    m_nStorage = nStorageSel;
    std::memset(m_szComponent, 0, sizeof m_szComponent);
    m_nSampleLength = 1024;
    CString date;
    AdjustDateText(date, 0);
    SetText(m_szDate, sizeof m_szDate, date);
    m_nModelClass = modelClass;
    m_nBaseline = baseline;
    m_fL1 = 50.0f;
    m_fL2 = 50.0f;
    m_nSpare426 = 1;
}

BOOL CTestPara::ParamsDiffer(const CTestPara& o) const
{
    bool same =
        SameText(m_szFolder, sizeof m_szFolder, o.m_szFolder, sizeof o.m_szFolder) &&
        SameText(m_szProject, sizeof m_szProject, o.m_szProject, sizeof o.m_szProject) &&
        SameText(m_szComponent, sizeof m_szComponent, o.m_szComponent, sizeof o.m_szComponent) &&
        m_nAreaCount == o.m_nAreaCount && m_nPointsPerArea == o.m_nPointsPerArea && m_fDistance == o.m_fDistance &&
        SameText(m_szDate, sizeof m_szDate, o.m_szDate, sizeof o.m_szDate) && m_fDistance2 == o.m_fDistance2 &&
        m_fInterval == o.m_fInterval && m_nSampleLength == o.m_nSampleLength && m_nVoltage == o.m_nVoltage &&
        m_nTestMethod == o.m_nTestMethod && m_nReg08 == o.m_nReg08 && m_fZeroTime == o.m_fZeroTime &&
        m_nRule == o.m_nRule &&
        SameText(m_szCurveFile, sizeof m_szCurveFile, o.m_szCurveFile, sizeof o.m_szCurveFile) &&
        m_nAggregate == o.m_nAggregate && m_fCoefA == o.m_fCoefA && m_fCoefB == o.m_fCoefB && m_fCoefC == o.m_fCoefC &&
        m_fCoefD == o.m_fCoefD && m_fVelocityFactor == o.m_fVelocityFactor && m_nAngleIndex == o.m_nAngleIndex &&
        m_nSurface == o.m_nSurface && m_nGradeIndex == o.m_nGradeIndex && m_nOutlierFlag == o.m_nOutlierFlag &&
        m_fConfidence == o.m_fConfidence && m_nCementType == o.m_nCementType;
    return same ? FALSE : TRUE;
}

float CTestPara::CornerDistance(float l1, float l2)
{
    const float squares = l1 * l1 + l2 * l2;
    return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}

bool CTestPara::LegsGiveDistance(float l1, float l2, float distance)
{
    // Cut to the tenth the page shows, or uncut.
    return l1 > 0.0f && l2 > 0.0f && std::fabs(CornerDistance(l1, l2) - distance) < 0.1f;
}
