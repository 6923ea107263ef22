// CStrengthCalc: the combined ultrasonic-rebound strength of a component.
#include "strength/data/StrengthCalc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/NumericHelpers.h"
#include "framework/SettingLimits.h"
#include "records/SonicFile.h"
#include "strength/data/CurveRecord.h"
#include "strength/data/RebCurve.h"
#include "strength/data/StrengthData.h"
#include "strength/data/StrengthTables.h"
#include "strength/data/TestArea.h"

namespace
{

// The estimate's multiplier, whatever confidence the record names.
constexpr float kEstimateK = 1.645f;
// Rule 11 takes e as the float constant of the original formula, not the double.
constexpr float kRule11E = 2.7182817f;

// Clamps x to the first and last row keys and returns the entry at an exact key. Otherwise it
// interpolates between the row below and the first row above, or keeps the last row's entry.
// Positive results are rounded to one decimal. The keys must ascend: std::clamp needs the first
// not above the last, and i − 1 is valid because x matches row 0 before any key exceeds it.
template <int Columns>
float LookupKeyedColumn(const CNumCalc& calc, const float* rowKeys, const float (*table)[Columns], int nRows, float x,
                        int column)
{
    // An empty table or a column outside the table gives 0.
    if (nRows <= 0 || column < 0 || column >= Columns) return 0.0f;
    x = std::clamp(x, rowKeys[0], rowKeys[nRows - 1]);
    float value = table[nRows - 1][column];
    for (int i = 0; i < nRows; ++i) {
        if (rowKeys[i] == x) {
            value = table[i][column];
            break;
        }
        if (rowKeys[i] > x) {
            value = calc.Interpolate(x, rowKeys[i - 1], table[i - 1][column], rowKeys[i], table[i][column]);
            break;
        }
    }
    return value > 0.0f ? calc.RoundToDigits(value, 1) : value;
}

} // namespace

// Without a rebound curve the angle, surface and pumping corrections are 0. Without a record, the
// data's own record is taken on the first calculation.
CStrengthCalc::CStrengthCalc() : m_pCurveRecord(nullptr), m_pRebCurve(nullptr), m_nAreaPoints(0) {}

CStrengthCalc::~CStrengthCalc() = default;

// The record's curve as the settings show it: a rule, type or coefficient no
// row has is evaluated as the default curve whole.
int CStrengthCalc::Rule() const
{
    return m_pCurveRecord ? m_pCurveRecord->ShownCurve().nRule : 0;
}

// The stored count is kept within the areas actually held: 12 over 10 held areas gives 10, and a
// negative count gives 0. Callers therefore never index past the array.
int CStrengthCalc::AreaCount(const CStrengthComponent& component)
{
    const int held = static_cast<int>(component.m_arrAreas.GetSize());
    return std::clamp(static_cast<int>(component.m_nAreaCount), 0, held);
}

namespace
{

// A crafted file can hold finite values whose results are not (a sound time of
// 1e-30 s gives an infinite velocity, a huge velocity an infinite strength). Such
// a result could be neither shown nor saved and read back: it counts as not
// computable, 0, as a strength outside the conversion table does.
void KeepFinite(std::initializer_list<float*> results)
{
    for (float* v : results)
        if (!std::isfinite(*v)) *v = 0.0f;
}

// Applied after each area in both passes, before the core factor and the statistics read the
// results.
void KeepAreaResultsFinite(CTestArea& a)
{
    KeepFinite({&a.m_fVelocity, &a.m_fCorrVelocity, &a.m_fDistanceFactor, &a.m_fVelocityStep, &a.m_fRm, &a.m_fAngleCorr,
                &a.m_fSurfaceCorr, &a.m_fCorrRebound, &a.m_fConvStrength, &a.m_fStrengthOffset, &a.m_fStrength,
                &a.m_fCorrStrength});
}

} // namespace

void CStrengthCalc::CalcComponentStrength(CSonicFile& file, CStrengthData& data)
{
    // Once set, the record is kept for later calls, so another data object's record is not picked
    // up.
    if (!m_pCurveRecord) m_pCurveRecord = &data.m_CurveRecord;
    CCurveRecord& curve = *m_pCurveRecord;
    CStrengthComponent& component = data.m_Component;

    // 1
    curve.m_nCalcState = 0;

    // 2: the slots that take part; each area is further limited to its own slots.
    m_nAreaPoints = file.m_arrComponents.GetSize() > 0 ? file.m_arrComponents[0].m_nPointsPerArea : 0;
    // Negative counts become 0 and large ones kMaxAreaSlots; each area further limits this to its
    // own slot count. With no component in the file, no sound time is read.
    m_nAreaPoints = std::clamp(m_nAreaPoints, 0, kMaxAreaSlots);

    // 3
    CalcAllAreas(component, 0);

    // 4
    if (curve.m_nCoreCount < 1) {
        curve.m_fCoreFactor = 1.0f;
        curve.m_fCoreAmount = 0.0f;
    } else if (data.CountCoredAreas() > 0) {
        // Rules 2, 8 and 9 use the cored-area mean difference, rule 7 the spread test of mode 0,
        // and others the factor. ApplyCoreCorrection adds the amount only for rules 2 and 7 and
        // multiplies by the factor for every other rule.
        switch (Rule()) {
        case 2:
        case 8:
        case 9:
            CalcCoreAmount(data, 1);
            break;
        case 7:
            CalcCoreAmount(data, 0);
            break;
        default:
            CalcCoreFactor(data);
            break;
        }
    }
    // Cores announced but none typed yet: the factor and amount stay as stored.

    // 5
    CalcAllAreas(component, 1);

    // 6
    CalcComponentEstimate(component);
    // Runs after the estimate, so these component and record fields hold finite values when shown
    // or saved.
    KeepFinite({&component.m_fMeanCarbonation, &component.m_fCarbonationRange, &component.m_fMeanStrength,
                &component.m_fStdDev, &component.m_fMinStrength, &component.m_fEstStrength, &component.m_fEstByStat,
                &component.m_fEstByMin, &curve.m_fCoreFactor, &curve.m_fCoreAmount, &curve.m_fRejectMean,
                &curve.m_fRejectStdDev});
}

void CStrengthCalc::CalcAllAreas(CStrengthComponent& component, int nPass)
{
    // The mean depth is taken only in the first pass. The range and carbonated count are
    // recomputed in both passes and read by the rule-7 depth choice.
    if (nPass == 0) component.m_fMeanCarbonation = MeanCarbonation(component);
    component.m_fCarbonationRange = component.GetCarbonationRange();
    component.m_nCarbonatedAreas = static_cast<SHORT>(component.CountCarbonatedAreas());
    const int n = AreaCount(component);
    for (int i = 0; i < n; ++i) {
        CTestArea& area = component.m_arrAreas[i];
        if (nPass == 0)
            CalcAreaStrength(component, area);
        else
            ApplyCoreCorrection(area);
        KeepAreaResultsFinite(area);
    }
}

// Depths 1.0, 1.5 and 2.5 average 1.667, which doubles to 3.33, rounds to 3 and halves to 1.5.
// With no measured area the result is 0.
float CStrengthCalc::MeanCarbonation(CStrengthComponent& component)
{
    double sum = 0.0;
    int count = 0;
    const int n = AreaCount(component);
    for (int i = 0; i < n; ++i) {
        const float d = component.m_arrAreas[i].m_fCarbonation;
        if (d >= 0.0f) {
            sum += d;
            ++count;
        }
    }
    if (count == 0) return 0.0f;
    const float mean = static_cast<float>(sum / count);
    // On the 0.5 mm grid: doubled, rounded to a whole number (ties to even), halved.
    return RoundToDigits(mean * 2.0f, 0) / 2.0f;
}

void CStrengthCalc::CalcAreaStrength(CStrengthComponent& component, CTestArea& area)
{
    // 1
    CalcCorrectedVelocity(component, area);
    CalcCorrectedRebound(component, area);

    // 2
    const float own = area.m_fCarbonation;
    const float mean = component.m_fMeanCarbonation;
    float d;
    // Rule 7 gives each area its own depth when all were measured. With a range above 2.0, a
    // measured area keeps its own and an unmeasured one takes the mean. With a narrower range,
    // every area takes the mean. Other rules use the own depth when measured.
    if (Rule() == 7) {
        if (component.m_nCarbonatedAreas >= component.m_nAreaCount)
            d = own;
        else if (component.m_fCarbonationRange > 2.0f)
            d = own >= 0.0f ? own : mean;
        else
            d = mean;
    } else {
        d = own >= 0.0f ? own : mean;
    }

    // 3, 4
    area.m_fConvStrength = ConvertStrength(area.m_fCorrVelocity, area.m_fCorrRebound, d);
    // The offset is always 0 here, so the strength is the converted strength rounded to one
    // decimal.
    area.m_fStrengthOffset = 0.0f;
    area.m_fStrength = RoundToDigits(area.m_fConvStrength + area.m_fStrengthOffset, 1);
}

// Each slot with a positive time and positive valid flag adds distance ÷ time, and the mean is
// rounded to two decimals. Distance 200 over times 50 and 48 gives 4.0 and 4.1667, mean 4.08.
float CStrengthCalc::CalcCorrectedVelocity(CStrengthComponent& component, CTestArea& area)
{
    const int rule = Rule();

    // 1: an area built with fewer slots than the points per area (an old file's
    // five) is read only as far as it goes.
    const int slots = std::min(m_nAreaPoints, area.GetSlotCount());
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < slots; ++i) {
        const float t = area.m_pSoundTimes[i];
        if (t > 0.0f && area.m_pValid[i] > 0) {
            const float distance = (rule == 11 && (i % 2) == 1) ? area.m_fDistance2 : area.m_fDistance;
            sum += distance / t;
            ++count;
        }
    }

    // 2
    float v = count > 0 ? static_cast<float>(sum / count) : 0.0f;
    v = RoundToDigits(v, 2);
    area.m_fVelocity = v;

    // 3
    // A factor no row has is evaluated as the settings show it: 1.
    if (component.m_bVelocityCorr == 1)
        v = RoundToDigits(
            v * settinglimits::ShownWithinRow(component.m_fVelocityFactor, settinglimits::kStrengthVelocityFactor), 2);

    // A surface code no row has is evaluated as the settings show it: side.
    const SHORT surface = settinglimits::ShownWithinRow(component.m_nSurface, settinglimits::kStrengthSurface);
    // Rule 5 multiplies by 1.03 on a surface code above 0, then applies the distance factor, then
    // adds the step correction, rounding after each step. Other non-zero rules multiply by 1.034
    // there: 4.20 becomes 4.3428, stored as 4.34. Rule 0 keeps the velocity.
    if (rule == 5) {
        // 4
        if (surface > 0) v = 1.03f * v;
        v = RoundToDigits(v, 2);
        // A column selector from a file outside the table's four columns takes the default.
        const int selector = (component.m_nDistanceColumn <= 3) ? static_cast<int>(component.m_nDistanceColumn) : 1;
        // Selectors 0 to 3 read table columns 1 to 4. A negative selector is clamped to column 1
        // by LookupDistanceFactor.
        const float k = LookupDistanceFactor(area.m_fDistance, selector + 1);
        area.m_fDistanceFactor = k;
        v = RoundToDigits(k * v, 2);
        const float s = VelocityStepCorrection(static_cast<SHORT>(component.m_nStepMode), v);
        area.m_fVelocityStep = s;
        v = RoundToDigits(v + s, 2);
    } else {
        // 5
        float k = 1.0f;
        if (rule != 0 && surface > 0) k = 1.034f;
        v = RoundToDigits(k * v, 2);
        area.m_fDistanceFactor = 1.0f;
        area.m_fVelocityStep = 0.0f;
    }

    // 6
    area.m_fCorrVelocity = v;
    return v;
}

// The distance is clamped to the table's key range; a NaN takes the first key because the test is
// written as !(>=). An exact key returns its entry, anything else is interpolated, and the result
// has three decimals.
float CStrengthCalc::LookupDistanceFactor(float fDistance, int nColumn)
{
    nColumn = std::clamp(nColumn, 1, 4);
    const float first = g_DistanceFactorTable[0][0];
    const float last = g_DistanceFactorTable[kDistanceFactorRows - 1][0];
    if (!(fDistance >= first)) fDistance = first;
    if (fDistance > last) fDistance = last;
    float k = g_DistanceFactorTable[kDistanceFactorRows - 1][nColumn];
    for (int i = 0; i < kDistanceFactorRows; ++i) {
        const float key = g_DistanceFactorTable[i][0];
        if (key == fDistance) {
            k = g_DistanceFactorTable[i][nColumn];
            break;
        }
        if (key > fDistance) {
            k = Interpolate(fDistance, g_DistanceFactorTable[i - 1][0], g_DistanceFactorTable[i - 1][nColumn], key,
                            g_DistanceFactorTable[i][nColumn]);
            break;
        }
    }
    return RoundToDigits(k, 3);
}

// Values are clamped first. Mode 1 adds a positive step by band: 3.8 gives 0.42. Any mode other
// than 0 or 1 subtracts one: 5.0 gives −0.25.
float CStrengthCalc::VelocityStepCorrection(SHORT nMode, float v)
{
    if (nMode == 0) return 0.0f;
    if (nMode == 1) {
        v = std::clamp(v, 3.4f, 4.5f);
        if (v < 3.7f) return 0.43f;
        if (v < 3.9f) return 0.42f;
        if (v < 4.4f) return 0.40f;
        return 0.38f;
    }
    v = std::clamp(v, 4.2f, 5.46f);
    if (v < 4.6f) return -0.20f;
    if (v < 4.7f) return -0.23f;
    if (v < 5.05f) return -0.25f;
    if (v < 5.3f) return -0.30f;
    return -0.35f;
}

void CStrengthCalc::CalcCorrectedRebound(CStrengthComponent& component, CTestArea& area)
{
    // 1, 2: the middle ten of the sixteen readings.
    int readings[CTestArea::kReboundCount];
    for (int i = 0; i < CTestArea::kReboundCount; ++i)
        readings[i] = area.m_nRebound[i];
    // Summing indices 3 to 12 drops the three highest and three lowest readings whichever way the
    // sort runs. A sum of 384 gives Rm 38.4.
    SortInts(readings, CTestArea::kReboundCount, FALSE);
    int sum = 0;
    for (int i = 3; i <= 12; ++i)
        sum += readings[i];
    float rm = static_cast<float>(sum) / 10.0f;

    // 3: no readings: the value the operator typed.
    if (rm <= 0.001f) rm = area.m_fRm;

    // 4
    if (!(rm > 0.0f)) {
        // A non-positive or NaN mean, with no typed value to fall back on, clears every rebound
        // result.
        area.m_fRm = 0.0f;
        area.m_fAngleCorr = 0.0f;
        area.m_fSurfaceCorr = 0.0f;
        area.m_fCorrRebound = 0.0f;
        return;
    }

    // 5
    rm = RoundToDigits(rm, 1);
    area.m_fRm = rm;

    // 6
    // An angle no row has is evaluated as the settings show it: horizontal.
    const SHORT angle = settinglimits::ShownWithinRow(component.m_nAngle, settinglimits::kStrengthAngle);
    // Angle 0 and surface 0 skip their lookups. Rm 38.4 with angle correction −2.6 and surface
    // correction 0.4 gives 36.2.
    const float a = angle != 0 ? AngleCorrection(rm, angle) : 0.0f;
    area.m_fAngleCorr = a;
    float r = rm + a;

    // 7: the surface table is keyed by the angle-corrected value.
    // A surface code no row has is evaluated as the settings show it: side.
    const SHORT surface = settinglimits::ShownWithinRow(component.m_nSurface, settinglimits::kStrengthSurface);
    const float s = surface != 0 ? SurfaceCorrection(r, surface) : 0.0f;
    area.m_fSurfaceCorr = s;
    r = r + s;

    // 8
    area.m_fCorrRebound = r;
}

float CStrengthCalc::AngleCorrection(float R, SHORT nAngle)
{
    return m_pRebCurve ? m_pRebCurve->m_tblAngle.LookupCorrection(R, static_cast<float>(nAngle)) : 0.0f;
}

float CStrengthCalc::SurfaceCorrection(float R, SHORT nSurface)
{
    return m_pRebCurve ? m_pRebCurve->m_tblSurface.LookupCorrection(R, static_cast<float>(nSurface)) : 0.0f;
}

// Rule 0 computes A·v^B·R^C in double, and rule 11 A·v^B·e^(C·R). Rules 5 and 7 add 10^(D·d), with
// each power rounded to float and multiplied in float; other rules drop the depth term. With A =
// 0.01, B = 1, C = 2, v = 4.0 and R = 40 the strength is 64.0.
float CStrengthCalc::ConvertStrength(float v, float R, float d)
{
    // The coefficients as the settings show them (ShownCurve); none without
    // a record.
    const CCurveRecord::Curve curve = m_pCurveRecord ? m_pCurveRecord->ShownCurve() : CCurveRecord::Curve{};
    const float A = curve.fCoefA;
    const float B = curve.fCoefB;
    const float C = curve.fCoefC;
    const float D = curve.fCoefD;
    float f;
    switch (Rule()) {
    case 0:
        f = static_cast<float>(static_cast<double>(A) * std::pow(static_cast<double>(v), static_cast<double>(B)) *
                               std::pow(static_cast<double>(R), static_cast<double>(C)));
        break;
    case 11: {
        const float cr = C * R;
        f = static_cast<float>(static_cast<double>(A) * std::pow(static_cast<double>(v), static_cast<double>(B)) *
                               std::pow(static_cast<double>(kRule11E), static_cast<double>(cr)));
        break;
    }
    case 5:
    case 7: {
        const float pv = static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(B)));
        const float pr = static_cast<float>(std::pow(static_cast<double>(R), static_cast<double>(C)));
        const float dd = D * d;
        const float pd = static_cast<float>(std::pow(10.0, static_cast<double>(dd)));
        f = A * pv;
        f = f * pr;
        f = f * pd;
        break;
    }
    default: {
        const float pv = static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(B)));
        const float pr = static_cast<float>(std::pow(static_cast<double>(R), static_cast<double>(C)));
        f = A * pv;
        f = f * pr;
        break;
    }
    }
    return RoundToDigits(f, 1);
}

// Averages the uncorrected strengths of all areas, or only of cored areas; 0 when no area counts.
float CStrengthCalc::MeanAreaStrength(CStrengthData& data, BOOL bCoredOnly)
{
    const CStrengthComponent& component = data.m_Component;
    double sum = 0.0;
    int count = 0;
    const int n = AreaCount(component);
    for (int i = 0; i < n; ++i) {
        const CTestArea& area = component.m_arrAreas[i];
        if (bCoredOnly && !(area.m_fCoreStrength > 0.0f)) continue;
        sum += area.m_fStrength;
        ++count;
    }
    if (count == 0) return 0.0f;
    return RoundToDigits(static_cast<float>(sum / count), 1);
}

// Cores of 33.0 over 30.0 and 26.0 over 20.0 give ratios 1.1 and 1.3 and a factor of 1.20. With no
// such pair the factor is 1.00. m_pCurveRecord must already be set.
void CStrengthCalc::CalcCoreFactor(CStrengthData& data)
{
    // The area strengths are those of the first pass, before any correction.
    const CStrengthComponent& component = data.m_Component;
    double sum = 0.0;
    int count = 0;
    const int n = AreaCount(component);
    for (int i = 0; i < n; ++i) {
        const CTestArea& area = component.m_arrAreas[i];
        if (area.m_fCoreStrength > 0.0f && area.m_fStrength > 0.0f) {
            sum += area.m_fCoreStrength / area.m_fStrength;
            ++count;
        }
    }
    const float factor = count > 0 ? static_cast<float>(sum / count) : 1.0f;
    m_pCurveRecord->m_fCoreFactor = RoundToDigits(factor, 2);
}

void CStrengthCalc::CoreStrengthStats(CStrengthData& data, float& mean, float& deviation)
{
    std::vector<float> cores;
    const CStrengthComponent& component = data.m_Component;
    const int n = AreaCount(component);
    for (int i = 0; i < n; ++i)
        if (component.m_arrAreas[i].m_fCoreStrength > 0.0f) cores.push_back(component.m_arrAreas[i].m_fCoreStrength);
    MeanStdDev(static_cast<int>(cores.size()), cores.data(), mean, deviation, TRUE);
}

// Mode 1, and fewer than three cores, subtract the cored-area mean. Otherwise the spread 2·t·s is
// compared with the larger of a tenth of the core mean and 5, choosing all areas (basis 0) or
// cored areas (basis 1). Mode 1 leaves m_nCoreBasis as stored.
void CStrengthCalc::CalcCoreAmount(CStrengthData& data, int nMode)
{
    const int cored = data.m_Component.CountCoredAreas();
    float coreMean = 0.0f, coreDev = 0.0f;
    CoreStrengthStats(data, coreMean, coreDev);
    const float coredMean = MeanAreaStrength(data, TRUE);
    const float allMean = MeanAreaStrength(data, FALSE);

    float amount;
    if (nMode == 1) {
        amount = coreMean - coredMean;
    } else if (cored < 3) {
        m_pCurveRecord->m_nCoreBasis = 1;
        amount = coreMean - coredMean;
    } else {
        // Three or four cores take the factor of five: the table starts there.
        const float t = MeanConfidenceFactor(cored);
        const float spread = 2.0f * t * coreDev;
        const float limit = std::max(0.1f * coreMean, 5.0f);
        if (spread <= limit) {
            m_pCurveRecord->m_nCoreBasis = 0;
            amount = coreMean - allMean;
        } else {
            m_pCurveRecord->m_nCoreBasis = 1;
            amount = coreMean - coredMean;
        }
    }
    m_pCurveRecord->m_fCoreAmount = RoundToDigits(amount, 1);
}

// Reads the untouched m_fStrength, so repeating the pass gives the same result: 32.4 with factor
// 1.12 stores 36.3.
void CStrengthCalc::ApplyCoreCorrection(CTestArea& area)
{
    const int rule = Rule();
    float corrected;
    if (rule == 2 || rule == 7)
        corrected = area.m_fStrength + m_pCurveRecord->m_fCoreAmount;
    else
        corrected = area.m_fStrength * m_pCurveRecord->m_fCoreFactor;
    area.m_fCorrStrength = RoundToDigits(corrected, 1);
}

// Mean and deviation come from uncorrected strengths and are corrected only when the record has
// cores, by the same amount-or-factor rule as ApplyCoreCorrection. The minimum and maximum come
// from the component's own getters.
void CStrengthCalc::CalcComponentEstimate(CStrengthComponent& component)
{
    const CCurveRecord& curve = *m_pCurveRecord;
    const CCurveRecord::Curve shown = curve.ShownCurve();
    const int rule = shown.nRule;

    // 1
    const int n = AreaCount(component);
    std::vector<float> strengths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        strengths[static_cast<size_t>(i)] = component.m_arrAreas[i].m_fStrength;
    float m = 0.0f, s = 0.0f;
    MeanStdDev(n, strengths.data(), m, s, TRUE);
    component.m_fMeanStrength = m;
    component.m_fStdDev = s;

    // 2
    const float minimum = component.GetMinAreaStrength();
    const float maximum = component.GetMaxAreaStrength();
    component.m_fMinStrength = minimum;

    // 3
    if (curve.m_nCoreCount > 0) {
        if (rule == 7 || rule == 2) {
            m = RoundToDigits(m + curve.m_fCoreAmount, 1);
        } else {
            m = RoundToDigits(m * curve.m_fCoreFactor, 1);
            s = RoundToDigits(s * curve.m_fCoreFactor, 2);
        }
        component.m_fMeanStrength = m;
        component.m_fStdDev = s;
    }

    // 4
    const float byStat = m - kEstimateK * s;
    float estimate;
    switch (rule) {
    case 0:
        // Rule 0 falls back to the minimum when the minimum is under 10, the maximum is above 70,
        // or there are fewer than ten areas. Rules 1, 4, 7 and 8 ignore the maximum.
        estimate = (minimum < 10.0f || maximum > 70.0f || n < 10) ? minimum : byStat;
        break;
    case 1:
    case 4:
    case 7:
    case 8:
        estimate = (minimum < 10.0f || n < 10) ? minimum : byStat;
        break;
    // Checked in order: a minimum under 10 gives the minimum, a maximum above 70 gives the
    // maximum, then fewer than ten areas gives the minimum.
    case 2:
        if (minimum < 10.0f)
            estimate = minimum;
        else if (maximum > 70.0f)
            estimate = maximum;
        else if (n < 10)
            estimate = minimum;
        else
            estimate = byStat;
        break;
    case 5:
        estimate = n < 10 ? 1.03f * minimum : 1.14f * std::min(byStat, minimum);
        break;
    case 9:
        estimate = (minimum < 15.0f || n < 10) ? minimum : byStat;
        break;
    case 11:
        // With 20 areas, mean 35.0, deviation 3.0 and minimum 31.0: k′ is 1.65 and the lower value
        // 30.05. By statistics that gives 35.46 and by minimum 36.58, so the estimate is 35.5.
        if (n < 10) {
            component.m_fEstByStat = minimum;
            component.m_fEstByMin = minimum;
            estimate = minimum;
        } else {
            const float kPrime = (n >= 15 && n <= 24) ? 1.65f : 1.60f;
            const float lower = m - kPrime * s;
            component.m_fEstByStat = static_cast<float>(1.18 * static_cast<double>(lower));
            component.m_fEstByMin = static_cast<float>(1.18 * static_cast<double>(minimum));
            estimate = std::min(component.m_fEstByStat, component.m_fEstByMin);
        }
        break;
    // From ten areas on, aggregate 0 sets the minimum threshold at 10 and any other aggregate at
    // 60.
    case 12:
        if (n < 10)
            estimate = minimum;
        else if (shown.nAggregate == 0)
            estimate = minimum < 10.0f ? minimum : byStat;
        else
            estimate = minimum < 60.0f ? minimum : byStat;
        break;
    default:
        estimate = minimum;
        break;
    }

    // 5
    component.m_fEstStrength = RoundToDigits(estimate, 1);
}

// Sorts in place and, while an extreme exceeds the critical value, drops the one lying farther
// from the mean: the highest by shortening n, the lowest by shifting the rest left. The last
// computed mean and deviation go to the record; with fewer than three values both are 0.
int CStrengthCalc::RejectOutliers(float* values, int n)
{
    SortFloats(values, n, FALSE);
    float m = 0.0f, s = 0.0f;
    while (n >= 3) {
        MeanStdDev(n, values, m, s, TRUE);
        if (!(s > 0.0f)) break;
        const float high = (values[n - 1] - m) / s;
        const float low = (m - values[0]) / s;
        const float critical = GrubbsCriticalValue(n, m_pCurveRecord ? m_pCurveRecord->m_nOutlierLevel : 0);
        if (high > low) {
            if (high <= critical) break;
            --n;
        } else if (low > high) {
            if (low <= critical) break;
            for (int i = 1; i < n; ++i)
                values[i - 1] = values[i];
            --n;
        } else {
            break;
        }
    }
    if (m_pCurveRecord) {
        m_pCurveRecord->m_fRejectMean = m;
        m_pCurveRecord->m_fRejectStdDev = s;
    }
    return n;
}

// The column is the position of nAngle among the nine entries of g_AngleList. An angle not listed
// uses column 0.
float CStrengthCalc::LookupAngleColumn(const float* rowKeys, const float (*table)[9], int nRows, float x, int nAngle)
{
    int column = 0;
    for (int i = 0; i < 9; ++i) {
        if (g_AngleList[i] == nAngle) {
            column = i;
            break;
        }
    }
    return LookupKeyedColumn<9>(*this, rowKeys, table, nRows, x, column);
}

float CStrengthCalc::LookupTableColumn(const float* rowKeys, const float (*table)[3], int nRows, float x, int nColumn)
{
    return LookupKeyedColumn<3>(*this, rowKeys, table, nRows, x, nColumn);
}

float CStrengthCalc::PumpingCorrection(float x, float key)
{
    return m_pRebCurve ? m_pRebCurve->m_tblPumping.LookupCorrection(x, key) : 0.0f;
}
