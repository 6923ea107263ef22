// CRebCurve: one regional curve file (*.cve) in memory: names, the rebound-method
// formula and its four tables (conversion, angle, surface, pumping).
//
// The strength program builds one on the stack for each calculation, loads it
// with LoadCurveFile and drops it afterwards; nothing caches a curve. A file that
// cannot be opened or is damaged leaves the caller with "curve file cannot be
// opened" (MSG_87) and the previous results: loading never ends the program.
// UI thread only.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Object.h"
#include "platform/base/Win32Types.h"
#include "strength/data/RebTable.h"

class CArchive;
class CStdioFile;
class DUVFile;
class DUVMember;

class CRebCurve : public CObject
{
    DECLARE_DYNCREATE(CRebCurve)
public:
    // Where the curve files are installed; the system only reads them.
    static const TCHAR kCurveFolder[];
    static constexpr int kHeaderSize = 110;

    CRebCurve();
    ~CRebCurve() override;

    // The file stream: two 20-byte GBK names, the spare integer, the formula
    // switch, a, b, c, the 50-byte note, then the four tables in order. Loading
    // throws CArchiveException for a short or damaged file.
    void Serialize(CArchive& ar);

    // The curve as text: the rule name, two blanks and the region name on one
    // line, then the four tables in order (CRebTable::Dump).
    void Dump(CStdioFile& file) const;

    // Loads the curve file of that name from the curve folder (found whatever the
    // case of its name). FALSE when the name is not a plain file name, the file
    // does not open, or it is short or damaged; the curve is then unchanged.
    BOOL LoadCurveFile(const CString& strName);

    // The curve file of a regional rule; "China.cve" for a rule without its own.
    static CString CurveFileOfRule(int nRule);

    // The rebound-method evaluation of m_pDataFile, which the caller sets first
    // (the strength program never does). The region comes from the region name:
    // 0 national (also any unknown name), 1..4 the four provincial rules. Batch
    // checks that fail only show their message; the numbers are still computed,
    // except the batch statistics of fewer than two valid members.
    int RegionCode() const;
    void EvaluateAllMembers();
    void EvaluateBatch();

    // The steps of the evaluation, on the member made current by the first pass.
    void EvaluateMemberFirstPass(int nIndex);
    void EvaluateMemberSecondPass(int nIndex);
    void PrepareCarbonation();
    float MemberCarbonation(BOOL bAllMeasured);
    void CalcAreaRebound(int nArea);
    float AreaMeanRebound(int nArea) const;
    float ReboundAngleCorrection(float fRm, int nAngle) const;
    float ReboundSurfaceCorrection(float fR, int nSurface) const;
    float ReboundToStrength(float fR, float fDepth) const;
    float ReboundPumpingCorrection(float fStrength, float fDepth) const;
    void ApplyMemberCorrection(int nArea);
    void CalcMemberStatistics(int nPass);
    float MemberEstimate(int n, float fMean, float fStdDev, float fMin, float fMax) const;
    void FlagOutOfRangeMembers();
    float MeanMemberStrength(BOOL bCoredOnly) const;
    void CalcBatchCoreFactor(int nDecimals);
    void BatchCoreStats(float& fMean, float& fStdDev) const;
    void CalcBatchCoreAmount(int nMode);
    BOOL CheckBatchSize() const;
    BOOL CalcBatchStatistics();
    BOOL CheckBatchDeviation(float fMean, float fStdDev) const;
    void BatchEstimate();
    // Grubbs rejection on the sorted values; the retained count, with the last
    // mean and deviation.
    int RejectBatchOutliers(std::vector<float>& values, float& fMean, float& fStdDev) const;

    // Evaluation state of the rebound-method data file (not used by the strength
    // program, which leaves it empty).
    DUVFile* m_pDataFile;
    DUVMember* m_pMember;
    std::vector<float> m_arrCarbonation;
    int m_nMemberIndex;
    WORD m_nRetained;

    char m_szRuleName[20];
    char m_szRegionName[20];
    int m_nSpare;
    int m_bFormula; // non-zero: the rebound conversion uses a R^b 10^(c d), else table 1
    float m_fA;
    float m_fB;
    float m_fC;
    CRebTable m_tblConversion; // rows: rebound value; columns: carbonation depth
    CRebTable m_tblAngle;      // rows: mean rebound value; columns: test angle in degrees
    CRebTable m_tblSurface;    // rows: angle-corrected rebound value; columns: 1 top, 2 bottom
    CRebTable m_tblPumping;    // rows: converted strength; columns: carbonation depth
    char m_szNote[50];
};
