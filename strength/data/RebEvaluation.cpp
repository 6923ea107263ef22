// CRebCurve: the rebound-method evaluation of a DUVFile: per area the rebound
// value, its corrections and the converted strength, per member the statistics
// and estimate, and for a batch of members the batch estimate.
#include <algorithm>
#include <cmath>

#include "base/NumericHelpers.h"
#include "platform/ui/MessageBoxApi.h"
#include "records/RecordIo.h"
#include "strength/data/DUVFile.h"
#include "strength/data/RebCurve.h"

namespace
{

// Multiplier of the standard deviation in the lower estimates mean − 1.645·s for a member and for
// a batch. With mean 30.0 and deviation 3.0, the lower value is 25.065.
constexpr float kNormalFactor = 1.645f;

// Region codes.
constexpr int kNational = 0;
constexpr int kJiangsu = 1;
constexpr int kShandong = 2;
constexpr int kShanghai = 3;
constexpr int kZhejiang = 4;

// Puts a depth on the 0.5 mm grid by doubling, rounding to a whole number and halving. For
// example, 1.3 gives 2.6, then 3, then 1.5; 0.7 gives 1.4, then 1, then 0.5.
float OnHalfMillimetreGrid(float depth)
{
    return RoundHalfEven(depth * 2.0f, 0) / 2.0f;
}

} // namespace

// The code is the index of the first of the five names equal to the stored text, matching the
// constants above. A name equal to none falls back to the national code 0. The lookup is repeated
// on every call.
int CRebCurve::RegionCode() const
{
    static const char16_t* const regions[] = {u"全国", u"江苏", u"山东", u"上海", u"浙江"};
    const CString name = recordio::GetText(m_szRegionName, sizeof m_szRegionName);
    for (int i = 0; i < 5; ++i)
        if (name == regions[i]) return i;
    return kNational;
}

// Members are evaluated in two passes because the project's core factor or amount is drawn from
// the uncorrected area strengths of every member. The first pass fills those strengths, the
// correction is chosen once, and the second pass applies it.
void CRebCurve::EvaluateAllMembers()
{
    DUVProject& project = m_pDataFile->m_Project;
    const int region = RegionCode();
    const int members = static_cast<int>(m_pDataFile->m_arrMembers.size());
    for (int i = 0; i < members; ++i)
        EvaluateMemberFirstPass(i);
    // With no correction asked for, factor 1 and amount 0 make the second pass change each
    // strength only by rounding it to one decimal. When cores are asked for but none is typed, the
    // stored factor and amount are applied as they are.
    if (project.m_nCorrection < 1) {
        project.m_fCoreFactor = 1.0f;
        project.m_fCoreAmount = 0.0f;
    } else if (m_pDataFile->CountCoredAreas() > 0) {
        // Shanghai takes the mean difference of cored areas, Shandong the spread test of mode 0,
        // and other regions amount or factor as the project says. A factor has three decimals in
        // Jiangsu and two elsewhere.
        if (region == kShanghai)
            CalcBatchCoreAmount(1);
        else if (region == kShandong)
            CalcBatchCoreAmount(0);
        else if (project.m_bUseAmount)
            CalcBatchCoreAmount(1);
        else
            CalcBatchCoreFactor(region == kJiangsu ? 3 : 2);
    }
    for (int i = 0; i < members; ++i)
        EvaluateMemberSecondPass(i);
    FlagOutOfRangeMembers();
}

// m_pMember is the current member that every helper reads, so it is set first. PrepareCarbonation
// must precede the areas because CalcAreaRebound reads the depths it leaves in m_arrCarbonation.
void CRebCurve::EvaluateMemberFirstPass(int nIndex)
{
    m_nMemberIndex = nIndex;
    m_pMember = &m_pDataFile->m_arrMembers[static_cast<std::size_t>(nIndex)];
    PrepareCarbonation();
    for (int k = 0; k < static_cast<int>(m_pMember->m_arrAreas.size()); ++k)
        CalcAreaRebound(k);
    CalcMemberStatistics(0);
}

void CRebCurve::EvaluateMemberSecondPass(int nIndex)
{
    m_nMemberIndex = nIndex;
    m_pMember = &m_pDataFile->m_arrMembers[static_cast<std::size_t>(nIndex)];
    for (int k = 0; k < static_cast<int>(m_pMember->m_arrAreas.size()); ++k)
        ApplyMemberCorrection(k);
    CalcMemberStatistics(1);
}

void CRebCurve::PrepareCarbonation()
{
    m_arrCarbonation.assign(m_pMember->m_arrAreas.size(), 0.0f);
    for (std::size_t k = 0; k < m_arrCarbonation.size(); ++k) {
        const float depth = m_pMember->m_arrAreas[k].m_fCarbonation;
        m_arrCarbonation[k] = depth > 0.0f ? OnHalfMillimetreGrid(depth) : depth;
    }
    const BOOL allMeasured = m_pMember->CountCarbonatedAreas() == m_pMember->m_nAreaCount;
    m_pMember->m_fMeanCarbonation = MemberCarbonation(allMeasured);
}

// The mean is taken over the raw depths of measured areas (zero or above), then put on the grid;
// it is 0 when none was measured. When every area was measured, or in Zhejiang, each area keeps
// its own depth.
float CRebCurve::MemberCarbonation(BOOL bAllMeasured)
{
    double sum = 0.0;
    int measured = 0;
    for (const DUVArea& area : m_pMember->m_arrAreas)
        if (area.m_fCarbonation >= 0.0f) {
            sum += area.m_fCarbonation;
            ++measured;
        }
    const float mean = OnHalfMillimetreGrid(measured > 0 ? static_cast<float>(sum / measured) : 0.0f);
    const int region = RegionCode();
    if (bAllMeasured || region == kZhejiang) return mean;
    // Outside Jiangsu, a depth range of at most 2.0 gives the mean to every area. In Jiangsu, or
    // with a wider range, only unmeasured areas take it: measured 1.0 and 2.0 keep their depths
    // while an unmeasured area gets 1.5.
    const bool everyArea = region != kJiangsu && m_pMember->CarbonationRange() <= 2.0f;
    for (std::size_t k = 0; k < m_arrCarbonation.size(); ++k)
        if (everyArea || m_pMember->m_arrAreas[k].m_fCarbonation < 0.0f) m_arrCarbonation[k] = mean;
    return mean;
}

float CRebCurve::AreaMeanRebound(int nArea) const
{
    const DUVArea& area = m_pMember->m_arrAreas[static_cast<std::size_t>(nArea)];
    int readings[16];
    for (int i = 0; i < 16; ++i)
        readings[i] = area.m_nReading[i];
    return RoundHalfEven(MeanOfMiddleTen(readings), 1);
}

float CRebCurve::ReboundAngleCorrection(float fRm, int nAngle) const
{
    return m_tblAngle.LookupCorrection(fRm, static_cast<float>(nAngle));
}

float CRebCurve::ReboundSurfaceCorrection(float fR, int nSurface) const
{
    return m_tblSurface.LookupCorrection(fR, static_cast<float>(nSurface));
}

// Formula mode computes A·R^B·10^(C·d) in double: A = 0.025, B = 2.0, C = −0.035, R = 40 and d =
// 2.0 give about 34.0. Otherwise the table is read with R as row value and depth as column key, so
// a depth matching no key uses column 1.
float CRebCurve::ReboundToStrength(float fR, float fDepth) const
{
    if (m_bFormula)
        return static_cast<float>(static_cast<double>(m_fA) * std::pow(static_cast<double>(fR), m_fB) *
                                  std::pow(10.0, static_cast<double>(m_fC * fDepth)));
    return m_tblConversion.LookupCorrection(fR, fDepth);
}

float CRebCurve::ReboundPumpingCorrection(float fStrength, float fDepth) const
{
    return m_tblPumping.LookupCorrection(fStrength, fDepth);
}

// Each correction is looked up at the value already corrected: the angle correction at Rm, the
// surface correction at Rm plus the angle correction. Rm 36.2, angle −3.1 and surface 0.5 give R =
// 33.6, which is converted at the area's depth.
void CRebCurve::CalcAreaRebound(int nArea)
{
    DUVArea& area = m_pMember->m_arrAreas[static_cast<std::size_t>(nArea)];
    area.m_fRm = AreaMeanRebound(nArea);
    area.m_fAngleCorr = ReboundAngleCorrection(area.m_fRm, m_pMember->m_nAngle);
    area.m_fSurfaceCorr = ReboundSurfaceCorrection(area.m_fRm + area.m_fAngleCorr, m_pMember->m_nSurface);
    const float r = area.m_fRm + area.m_fAngleCorr + area.m_fSurfaceCorr;
    const float depth = m_arrCarbonation[static_cast<std::size_t>(nArea)];
    area.m_fConvStrength = ReboundToStrength(r, depth);
    // Only pumped members at depths up to 2.0 get a pumping correction; a negative depth kept in
    // Zhejiang also qualifies. The sum is not rounded here.
    area.m_fPumpingCorr =
        m_pMember->m_bPumped && depth <= 2.0f ? ReboundPumpingCorrection(area.m_fConvStrength, depth) : 0.0f;
    area.m_fStrength = area.m_fConvStrength + area.m_fPumpingCorr;
}

// Uses the same amount-or-factor test as the member and batch statistics. A strength of 32.4 with
// factor 1.12 gives 36.288, stored as 36.3. Because it reads m_fStrength and writes
// m_fFinalStrength, repeating the pass does not correct twice.
void CRebCurve::ApplyMemberCorrection(int nArea)
{
    const DUVProject& project = m_pDataFile->m_Project;
    DUVArea& area = m_pMember->m_arrAreas[static_cast<std::size_t>(nArea)];
    const int region = RegionCode();
    const bool byAmount = region >= kShandong || project.m_bUseAmount;
    area.m_fFinalStrength = RoundHalfEven(
        byAmount ? area.m_fStrength + project.m_fCoreAmount : area.m_fStrength * project.m_fCoreFactor, 1);
}

// Pass 0 takes mean, deviation and minimum from the uncorrected strengths and discards the
// maximum. Pass 1 corrects those stored values rather than recounting, so it must follow pass 0
// once. An amount leaves the deviation alone; a factor scales it.
void CRebCurve::CalcMemberStatistics(int nPass)
{
    DUVMember& member = *m_pMember;
    const DUVProject& project = m_pDataFile->m_Project;
    const int n = static_cast<int>(member.m_arrAreas.size());
    if (nPass == 0) {
        std::vector<float> strengths(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            strengths[k] = member.m_arrAreas[k].m_fStrength;
        float maximum = 0.0f;
        CalcMeanStdDev(n, strengths.data(), member.m_fMeanStrength, member.m_fStdDev, 0);
        FindMinMax(n, strengths.data(), member.m_fMinStrength, maximum);
    } else if (project.m_nCorrection < 1) {
        member.m_fMeanStrength = RoundHalfEven(member.m_fMeanStrength, 1);
        member.m_fStdDev = RoundHalfEven(member.m_fStdDev, 2);
        member.m_fMinStrength = RoundHalfEven(member.m_fMinStrength, 1);
    } else if (RegionCode() >= kShandong || project.m_bUseAmount) {
        member.m_fMeanStrength = RoundHalfEven(member.m_fMeanStrength + project.m_fCoreAmount, 1);
        member.m_fMinStrength = RoundHalfEven(member.m_fMinStrength + project.m_fCoreAmount, 1);
    } else {
        member.m_fMeanStrength = RoundHalfEven(member.m_fMeanStrength * project.m_fCoreFactor, 1);
        member.m_fStdDev = RoundHalfEven(member.m_fStdDev * project.m_fCoreFactor, 2);
        member.m_fMinStrength = RoundHalfEven(member.m_fMinStrength * project.m_fCoreFactor, 1);
    }
    member.m_fEstStrength =
        MemberEstimate(n, member.m_fMeanStrength, member.m_fStdDev, member.m_fMinStrength, member.MaxFinalStrength());
}

// With fewer than ten areas the estimate rests on the minimum, otherwise on mean − 1.645·s. Take
// 12 areas, mean 30.0, deviation 3.0 and minimum 25.3: the national estimate is 25.1 and Jiangsu's
// is 1.14 × 25.065, stored as 28.6. A minimum under 10 returns 9.9 unrounded, and Zhejiang returns
// 0.
float CRebCurve::MemberEstimate(int n, float fMean, float fStdDev, float fMin, float fMax) const
{
    const float lower = fMean - kNormalFactor * fStdDev;
    float estimate = 0.0f;
    switch (RegionCode()) {
    case kNational:
        if (fMin < 10.0f) return 9.9f;
        estimate = n < 10 ? fMin : lower;
        break;
    case kJiangsu:
        estimate = n < 10 ? 1.03f * fMin : 1.14f * std::min(lower, fMin);
        break;
    case kShandong:
        estimate = fMin;
        break;
    case kShanghai:
        if (fMin < 10.0f) return 9.9f;
        estimate = fMax > 70.0f ? fMax : n < 10 ? fMin : lower;
        break;
    default:
        estimate = 0.0f;
        break;
    }
    return RoundHalfEven(estimate, 1);
}

// A member with any final area strength below 10 or above 60 (70 in Shanghai) gets −1 as mean and
// deviation, and its minimum as estimate. These fields are never cleared here; the next full
// evaluation rewrites them first.
void CRebCurve::FlagOutOfRangeMembers()
{
    const float upper = RegionCode() == kShanghai ? 70.0f : 60.0f;
    for (DUVMember& member : m_pDataFile->m_arrMembers) {
        const bool outside = std::any_of(member.m_arrAreas.begin(), member.m_arrAreas.end(), [upper](const DUVArea& a) {
            return a.m_fFinalStrength > upper || a.m_fFinalStrength < 10.0f;
        });
        if (!outside) continue;
        member.m_fMeanStrength = -1.0f;
        member.m_fStdDev = -1.0f;
        member.m_fEstStrength = member.m_fMinStrength;
    }
}

float CRebCurve::MeanMemberStrength(BOOL bCoredOnly) const
{
    double sum = 0.0;
    int count = 0;
    for (const DUVMember& member : m_pDataFile->m_arrMembers)
        for (const DUVArea& area : member.m_arrAreas)
            if (!bCoredOnly || area.m_fCoreStrength > 0.0f) {
                sum += area.m_fStrength;
                ++count;
            }
    return count > 0 ? RoundHalfEven(static_cast<float>(sum / count), 1) : 0.0f;
}

// Each area with a positive core and a positive converted strength adds core ÷ strength. Cores of
// 33.0 over 30.0 and 26.0 over 20.0 give a factor of 1.2; with no such area the factor is 1.0.
void CRebCurve::CalcBatchCoreFactor(int nDecimals)
{
    double sum = 0.0;
    int count = 0;
    for (const DUVMember& member : m_pDataFile->m_arrMembers)
        for (const DUVArea& area : member.m_arrAreas)
            if (area.m_fCoreStrength > 0.0f && area.m_fConvStrength > 0.0f) {
                sum += area.m_fCoreStrength / area.m_fStrength;
                ++count;
            }
    m_pDataFile->m_Project.m_fCoreFactor = count > 0 ? RoundHalfEven(static_cast<float>(sum / count), nDecimals) : 1.0f;
}

void CRebCurve::BatchCoreStats(float& fMean, float& fStdDev) const
{
    std::vector<float> cores;
    for (const DUVMember& member : m_pDataFile->m_arrMembers)
        for (const DUVArea& area : member.m_arrAreas)
            if (area.m_fCoreStrength > 0.0f) cores.push_back(area.m_fCoreStrength);
    CalcMeanStdDev(static_cast<int>(cores.size()), cores.data(), fMean, fStdDev, 0);
}

// Mode 1 subtracts the mean strength of cored areas from the core mean. Mode 0 with three or more
// cores compares 2·t·s with the larger of a tenth of the core mean and 5. At core mean 40.0 and s
// = 2.0 the limit is 5, so t ≤ 1.25 subtracts the all-area mean (basis 0), otherwise the cored
// mean. Mode 1 leaves m_nCoreBasis unchanged.
void CRebCurve::CalcBatchCoreAmount(int nMode)
{
    DUVProject& project = m_pDataFile->m_Project;
    const int n = m_pDataFile->CountCoredAreas();
    if (n == 0) {
        project.m_fCoreAmount = 0.0f;
        return;
    }
    float coreMean = 0.0f, coreStdDev = 0.0f;
    BatchCoreStats(coreMean, coreStdDev);
    float amount = 0.0f;
    if (nMode == 1) {
        amount = coreMean - MeanMemberStrength(TRUE);
    } else if (n >= 3) {
        const float t = MeanConfidenceFactor(n);
        if (2.0f * t * coreStdDev <= std::max(0.1f * coreMean, 5.0f)) {
            project.m_nCoreBasis = 0;
            amount = coreMean - MeanMemberStrength(FALSE);
        } else {
            project.m_nCoreBasis = 1;
            amount = coreMean - MeanMemberStrength(TRUE);
        }
    } else {
        project.m_nCoreBasis = 1;
        amount = coreMean - MeanMemberStrength(TRUE);
    }
    project.m_fCoreAmount = RoundHalfEven(amount, 1);
}

// National and Shanghai need ten valid members; Jiangsu and Shandong need a hundred valid areas;
// Zhejiang always passes. A shortfall only shows a message, since EvaluateBatch ignores the
// result.
BOOL CRebCurve::CheckBatchSize() const
{
    const DUVProject& project = m_pDataFile->m_Project;
    const int region = RegionCode();
    bool enough = true;
    if (region == kNational || region == kShanghai)
        enough = project.m_nValidMembers >= 10;
    else if (region == kJiangsu || region == kShandong)
        enough = project.m_nValidAreas >= 100;
    if (!enough) AfxMessageBox(u"有效构件总数或测区总数太少，建议不进行批处理！", MB_OK);
    return enough;
}

// With fewer than two valid members every batch field stays as it was. The pooled strengths are
// uncorrected, but the minima are m_fMinStrength as the second pass left them, already corrected.
// m_nRetained feeds ToleranceFactorK in BatchEstimate.
BOOL CRebCurve::CalcBatchStatistics()
{
    DUVProject& project = m_pDataFile->m_Project;
    if (project.m_nValidMembers < 2) {
        AfxMessageBox(u"有效构件数不足，不能进行按批处理", MB_OK);
        return FALSE;
    }
    std::vector<float> strengths, minima;
    for (const DUVMember& member : m_pDataFile->m_arrMembers) {
        if (!member.m_bValid) continue;
        for (const DUVArea& area : member.m_arrAreas)
            strengths.push_back(area.m_fStrength);
        minima.push_back(member.m_fMinStrength);
    }
    if (RegionCode() == kShandong)
        m_nRetained = static_cast<WORD>(RejectBatchOutliers(strengths, project.m_fBatchMean, project.m_fBatchStdDev));
    else
        CalcMeanStdDev(static_cast<int>(strengths.size()), strengths.data(), project.m_fBatchMean,
                       project.m_fBatchStdDev, 0);
    float unused = 0.0f;
    CalcMeanStdDev(static_cast<int>(minima.size()), minima.data(), project.m_fBatchMinMean, unused, 0);
    project.m_fBatchMin = 100000.0f;
    for (float minimum : minima)
        project.m_fBatchMin = std::min(project.m_fBatchMin, minimum);
    return TRUE;
}

// Shandong limits s ÷ mean: mean 30.0 with s 5.0 gives 0.167, above the 0.15 allowed between 25
// and 50. Jiangsu and Zhejiang never exceed. The result only warns.
BOOL CRebCurve::CheckBatchDeviation(float fMean, float fStdDev) const
{
    bool exceeded = false;
    switch (RegionCode()) {
    case kNational:
        exceeded = fMean < 25.0f ? fStdDev > 4.5f : fStdDev > 5.5f;
        break;
    case kShandong: {
        const float ratio = fStdDev / fMean;
        exceeded = fMean <= 25.0f ? ratio > 0.20f : fMean < 50.0f ? ratio > 0.15f : ratio > 0.12f;
        break;
    }
    case kShanghai:
        exceeded = fMean < 25.0f ? fStdDev > 4.5f : fMean <= 50.0f ? fStdDev > 5.5f : fStdDev > 6.5f;
        break;
    default:
        break;
    }
    if (exceeded) AfxMessageBox(u"强度标准差超差，建议不进行批处理！", MB_OK);
    return !exceeded;
}

// Jiangsu takes 1.14 times the lesser of mean − 1.645·s and the mean of member minima. Shandong's
// multiplier depends on the retained count and the project confidence and is kept in m_fBatchK.
// Zhejiang gets 0.
void CRebCurve::BatchEstimate()
{
    DUVProject& project = m_pDataFile->m_Project;
    const float m = project.m_fBatchMean;
    const float s = project.m_fBatchStdDev;
    float estimate = 0.0f;
    switch (RegionCode()) {
    case kNational:
    case kShanghai:
        estimate = m - kNormalFactor * s;
        break;
    case kJiangsu:
        estimate = 1.14f * std::min(m - kNormalFactor * s, project.m_fBatchMinMean);
        break;
    case kShandong:
        project.m_fBatchK = ToleranceFactorK(m_nRetained, project.m_fBatchConfidence);
        estimate = m - project.m_fBatchK * s;
        break;
    default:
        estimate = 0.0f;
        break;
    }
    project.m_fBatchEstimate = RoundHalfEven(estimate, 1);
}

// Members are evaluated before pooling so the correction and minima are current. The pooled mean
// and deviation are then corrected by the member pass-1 rule. If pooling fails, results from an
// earlier run remain.
void CRebCurve::EvaluateBatch()
{
    DUVProject& project = m_pDataFile->m_Project;
    CheckBatchSize();
    EvaluateAllMembers();
    if (!CalcBatchStatistics()) return;
    if (project.m_nCorrection > 0) {
        if (RegionCode() >= kShandong || project.m_bUseAmount) {
            project.m_fBatchMean = RoundHalfEven(project.m_fBatchMean + project.m_fCoreAmount, 1);
        } else {
            project.m_fBatchMean = RoundHalfEven(project.m_fBatchMean * project.m_fCoreFactor, 1);
            project.m_fBatchStdDev = RoundHalfEven(project.m_fBatchStdDev * project.m_fCoreFactor, 2);
        }
    }
    CheckBatchDeviation(project.m_fBatchMean, project.m_fBatchStdDev);
    BatchEstimate();
}

// Repeatedly takes mean and deviation of the window of count values from first, and drops
// whichever extreme lies farther from the mean in deviations while it exceeds the critical value
// for the window size and level. It stops on a tie, zero deviation or fewer than three values.
// Reading the last value as largest relies on an ascending sort.
int CRebCurve::RejectBatchOutliers(std::vector<float>& values, float& fMean, float& fStdDev) const
{
    SortFloatArray(values.data(), static_cast<int>(values.size()), FALSE);
    const int level = m_pDataFile->m_Project.m_nOutlierLevel;
    std::size_t first = 0;
    std::size_t count = values.size();
    if (count < 3) CalcMeanStdDev(static_cast<int>(count), values.data(), fMean, fStdDev, 0);
    while (count >= 3) {
        CalcMeanStdDev(static_cast<int>(count), values.data() + first, fMean, fStdDev, 0);
        if (!(fStdDev > 0.0f)) break;
        const float high = (values[first + count - 1] - fMean) / fStdDev;
        const float low = (fMean - values[first]) / fStdDev;
        const float critical = GrubbsCriticalValue(static_cast<int>(count), level);
        if (high > low && high > critical) {
            --count;
        } else if (low > high && low > critical) {
            ++first;
            --count;
        } else {
            break;
        }
    }
    // When a rejection leaves fewer than three values, the returned mean and deviation are those
    // of the window before that rejection. The window is then moved to the front.
    if (first > 0) values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(first));
    values.resize(count);
    return static_cast<int>(count);
}
