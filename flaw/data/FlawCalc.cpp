#include "flaw/data/FlawCalc.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "flaw/data/FlawResultSet.h"
#include "framework/SettingLimits.h"

namespace
{

// What the analysis stores is written into the component and must read back,
// and the reader refuses a number that is not finite. Finite readings can
// still overflow the statistics (a square above the float range, a spacing
// over a sound time near zero, an infinity less another): a result past the
// range saturates at its end and one with no value is 0. Results within the
// range are the float arithmetic's own, unchanged.
float Held(float value)
{
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return value;
}

} // namespace

CFlawCalc::SearchResult CFlawCalc::SearchSound(const float* x, int m, int nSuspect) const
{
    SearchResult r{m - nSuspect, 0.0f, 0.0f, 0.0f};
    float x0 = 0.0f;
    // The statistics of the first n values come from running sums, added in the
    // same order as MeanStdDev adds them, so each step costs the same whatever n
    // (every value abnormal steps n down one by one).
    std::vector<double> sums(m > 0 ? m + 1 : 1, 0.0), squares(m > 0 ? m + 1 : 1, 0.0);
    for (int i = 0; i < m; ++i) {
        sums[i + 1] = sums[i] + x[i];
        squares[i + 1] = squares[i] + static_cast<double>(x[i] * x[i]);
    }
    auto evaluate = [&] {
        r.fLambda1 = LookupLambda(r.n, 1);
        const int n = r.n < 0 ? 0 : r.n > m ? m : r.n;
        MeanStdDevOfSums(r.n, sums[n], squares[n], r.fMean, r.fStdDev, FALSE);
        r.fMean = Held(r.fMean);
        r.fStdDev = Held(r.fStdDev);
        x0 = Held(r.fMean - r.fLambda1 * r.fStdDev);
    };
    evaluate();
    if (r.n < 1) {
        // Nothing is taken as sound: no value is tested.
        r.n = 0;
        r.fMean = r.fStdDev = 0.0f;
        r.fLambda1 = LookupLambda(0, 1);
        return r;
    }
    if (x[r.n - 1] <= x0) {
        // The smallest value taken is itself abnormal: take fewer.
        while (r.n > 3) {
            --r.n;
            evaluate();
            if (x[r.n - 1] > x0) break;
        }
    } else {
        // Take more until the next value falls below its critical value.
        bool reachedEnd = false;
        while (true) {
            if (r.n >= m) {
                reachedEnd = true;
                break;
            }
            ++r.n;
            evaluate();
            if (x[r.n - 1] <= x0) break;
        }
        if (!reachedEnd) {
            --r.n;
            evaluate();
        }
    }
    return r;
}

void CFlawCalc::AnalyzeComponentSet(CFlawResultSet& set)
{
    const int count = set.HeldComponents();
    for (int i = 0; i < count; ++i)
        ComputePointVelocities(set.m_arrComponents[i]);
    if (set.m_nBatchFlag != 0) {
        for (int p = 0; p < PARAM_COUNT; ++p)
            FindBatchCriticalValues(set, p);
    } else {
        for (int i = 0; i < count; ++i)
            for (int p = 0; p < PARAM_COUNT; ++p)
                FindCriticalValues(set.m_arrComponents[i], p);
    }
    for (int i = 0; i < count; ++i) {
        for (int p = 0; p < PARAM_COUNT; ++p)
            MarkAbnormalPoints(set.m_arrComponents[i], p);
        MarkAbnormalNeighbours(set.m_arrComponents[i]);
    }
}

void CFlawCalc::ComputePointVelocities(CFlawComponent& component)
{
    for (int i = 0; i < component.HeldPoints(); ++i) {
        CFlawPoint& point = component.m_arrPoints[i];
        // A point without a reading keeps its record as it is.
        if (point.m_bNoReading) continue;
        if (point.IsValid() && point.m_fSoundTime > 0.0f)
            point.m_fVelocity = Held(point.m_fDistance / point.m_fSoundTime);
        else
            point.m_fVelocity = -1.0f;
    }
}

void CFlawCalc::FindCriticalValues(CFlawComponent& component, int nParam)
{
    std::vector<float> x;
    for (int i = 0; i < component.HeldPoints(); ++i)
        if (component.m_arrPoints[i].IsMeasured()) x.push_back(component.m_arrPoints[i].GetValue(nParam));
    const int m = static_cast<int>(x.size());
    SortFloats(x.data(), m, TRUE);

    int suspect = 2;
    if (component.m_nStartFlag != 0) {
        const double start = component.m_fStart[nParam < 0 || nParam > 2 ? 2 : nParam];
        int last = 0;
        for (int j = 0; j < m; ++j)
            if (std::fabs(static_cast<double>(x[j]) - start) < 0.001) last = j;
        suspect = m - last;
        if (suspect < 2) suspect = 2;
    }

    SearchResult r = SearchSound(x.data(), m, suspect);
    component.m_fLambda1 = r.fLambda1;
    component.m_fLambda2 = LookupLambda(r.n, 2);
    float mean = r.fMean;
    if (mean < 0.0f) mean = 0.0f;
    if (mean > 100.0f) mean = 100.0f;
    int p = nParam < 0 || nParam > 2 ? 2 : nParam;
    component.m_fMean[p] = mean;
    component.m_fStdDev[p] = r.fStdDev;
    // A word no row has is evaluated as the settings show it: computed.
    if (!settinglimits::ShownWithinRow(component.m_nUseReferenced, settinglimits::kFlawUseReferenced)) {
        component.Critical(p, 1) = Held(mean - component.m_fLambda1 * r.fStdDev);
        component.Critical(p, 2) = Held(mean - component.m_fLambda2 * r.fStdDev);
    }
}

void CFlawCalc::FindBatchCriticalValues(CFlawResultSet& set, int nParam)
{
    std::vector<float> x;
    x.reserve(set.CountBatchValidPoints());
    for (int c = 0; c < set.HeldComponents(); ++c) {
        const CFlawComponent& component = set.m_arrComponents[c];
        if (component.m_nBatchFlag == 0) continue;
        for (int i = 0; i < component.HeldPoints(); ++i)
            if (component.m_arrPoints[i].IsMeasured()) x.push_back(component.m_arrPoints[i].GetValue(nParam));
    }
    const int m = static_cast<int>(x.size());
    SortFloats(x.data(), m, TRUE);
    SearchResult r = SearchSound(x.data(), m, 2);
    const float lambda2 = LookupLambda(r.n, 2);
    int p = nParam < 0 || nParam > 2 ? 2 : nParam;
    for (int c = 0; c < set.HeldComponents(); ++c) {
        CFlawComponent& component = set.m_arrComponents[c];
        if (component.m_nBatchFlag == 0) continue;
        component.m_nUseReferenced = 0;
        component.m_fLambda1 = r.fLambda1;
        component.m_fLambda2 = lambda2;
        component.m_fMean[p] = r.fMean;
        component.m_fStdDev[p] = r.fStdDev;
        component.Critical(p, 1) = Held(r.fMean - r.fLambda1 * r.fStdDev);
        component.Critical(p, 2) = Held(r.fMean - lambda2 * r.fStdDev);
    }
}

void CFlawCalc::MarkAbnormalPoints(CFlawComponent& component, int nParam)
{
    const float critical = component.ShownCritical(nParam, 1);
    for (int i = 0; i < component.HeldPoints(); ++i) {
        CFlawPoint& point = component.m_arrPoints[i];
        if (!point.IsMeasured()) continue;
        point.m_nWorkFlag = 0;
        point.Flag(nParam) = point.GetValue(nParam) < critical ? FLAG_ABNORMAL : FLAG_NORMAL;
    }
}

void CFlawCalc::GetNeighbourPoints(const CFlawComponent& component, int nIndex, int neighbours[4]) const
{
    for (int j = 0; j < 4; ++j)
        neighbours[j] = -1;
    const int rows = component.m_nRows;
    const int cols = component.m_nColumns;
    if (rows < 1 || cols < 1 || nIndex < 0 || nIndex >= rows * cols) return;
    int r, c;
    // An order no row has is evaluated as the settings show it: rows.
    switch (settinglimits::ShownWithinRow(component.m_nOrder, settinglimits::kFlawOrder)) {
    case ORDER_ROWS:
        r = nIndex / cols;
        c = nIndex % cols;
        break;
    case ORDER_SERPENTINE_ROWS:
        r = nIndex / cols;
        c = nIndex % cols;
        if (r % 2) c = cols - 1 - c;
        break;
    case ORDER_COLUMNS:
        c = nIndex / rows;
        r = nIndex % rows;
        break;
    case ORDER_SERPENTINE_COLUMNS:
        c = nIndex / rows;
        r = nIndex % rows;
        if (c % 2) r = rows - 1 - r;
        break;
    default:
        // No order places the point on the grid.
        return;
    }
    if (r >= 1) neighbours[0] = component.GetCellPoint(r - 1, c);
    if (r + 1 < rows) neighbours[1] = component.GetCellPoint(r + 1, c);
    if (c >= 1) neighbours[2] = component.GetCellPoint(r, c - 1);
    if (c + 1 < cols) neighbours[3] = component.GetCellPoint(r, c + 1);
}

void CFlawCalc::MarkAbnormalNeighbours(CFlawComponent& component)
{
    component.BuildGridIndex();
    float critical2[PARAM_COUNT];
    for (int p = 0; p < PARAM_COUNT; ++p)
        critical2[p] = component.ShownCritical(p, 2);
    const int held = component.HeldPoints();
    const int inGrid = component.m_nRows * component.m_nColumns;
    for (int i = 0; i < inGrid && i < held; ++i) {
        const CFlawPoint& point = component.m_arrPoints[i];
        if (!point.IsMeasured()) continue;
        int neighbours[4];
        GetNeighbourPoints(component, i, neighbours);
        for (int p = 0; p < PARAM_COUNT; ++p) {
            if (point.GetFlag(p) != FLAG_ABNORMAL) continue;
            for (int nb : neighbours) {
                if (nb < 0 || nb >= held) continue;
                CFlawPoint& other = component.m_arrPoints[nb];
                if (other.IsMeasured() && other.GetValue(p) < critical2[p] && other.GetFlag(p) == FLAG_NORMAL)
                    other.Flag(p) = FLAG_NEIGHBOUR;
            }
        }
    }
}
