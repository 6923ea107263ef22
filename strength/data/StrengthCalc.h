// CStrengthCalc: the strength of one component by the combined ultrasonic-rebound
// method: per test area the corrected velocity and rebound value, the carbonation
// depth and the conversion through the rule's curve; then the core (or cube)
// correction and the component's mean, deviation, minimum and estimate.
//
// Lifecycle: the main dialog builds one on its stack, sets m_pCurveRecord (the
// document's curve record) and m_pRebCurve (the curve loaded for this run), calls
// CalcComponentStrength once and drops it. Everything it produces lands in the
// records; the core factor and amount persist in the curve record between runs.
// UI thread only; nothing fails: odd inputs give zeros (see the .cpp).
//
// Each step keeps its own precision (f32 products, f64 powers narrowed) and
// results are rounded as they are produced with RoundToDigits.
#pragma once

#include "acquisition/NumCalc.h"
#include "platform/base/Win32Types.h"

class CCurveRecord;
class CRebCurve;
class CSonicFile;
class CStrengthComponent;
class CStrengthData;
class CTestArea;

class CStrengthCalc : public CNumCalc
{
public:
    CStrengthCalc();
    ~CStrengthCalc() override;

    void CalcComponentStrength(CSonicFile& file, CStrengthData& data);
    void CalcAllAreas(CStrengthComponent& component, int nPass);
    void CalcAreaStrength(CStrengthComponent& component, CTestArea& area);
    float CalcCorrectedVelocity(CStrengthComponent& component, CTestArea& area);
    void CalcCorrectedRebound(CStrengthComponent& component, CTestArea& area);
    float ConvertStrength(float v, float R, float d);
    float LookupDistanceFactor(float fDistance, int nColumn);
    float VelocityStepCorrection(SHORT nMode, float v);
    float AngleCorrection(float R, SHORT nAngle);
    float SurfaceCorrection(float R, SHORT nSurface);
    float MeanCarbonation(CStrengthComponent& component);
    float MeanAreaStrength(CStrengthData& data, BOOL bCoredOnly);
    void CalcCoreFactor(CStrengthData& data);
    void CoreStrengthStats(CStrengthData& data, float& mean, float& deviation);
    void CalcCoreAmount(CStrengthData& data, int nMode);
    void ApplyCoreCorrection(CTestArea& area);
    void CalcComponentEstimate(CStrengthComponent& component);

    // Helpers that no command reaches.
    int RejectOutliers(float* values, int n);
    float LookupAngleColumn(const float* rowKeys, const float (*table)[9], int nRows, float x, int nAngle);
    float LookupTableColumn(const float* rowKeys, const float (*table)[3], int nRows, float x, int nColumn);
    float PumpingCorrection(float x, float key);

    CCurveRecord* m_pCurveRecord;
    CRebCurve* m_pRebCurve;
    int m_nAreaPoints;

private:
    int Rule() const;
    // The areas the record counts, never more than it holds.
    static int AreaCount(const CStrengthComponent& component);
};
