/*
 * Recomputes crack depths for a result set. RecomputeCrackDepths fits a line of distance over time
 * to the valid points of the NonCross record. That fit's a and b go into this calculator and into
 * the header. Each counted record with m_nOrdinary above zero then gets a depth for every point,
 * followed by its phase-reversal depth and crack depth. ComputePointDepths reads the m_fA and m_fB
 * that FitNonCrossLine left, so the fit has to run first. Every per-point loop is bounded by
 * CountedPoints.
 */
#include "crack/data/CrackCalc.h"

#include <cmath>
#include <vector>

namespace
{

// Takes the smaller of the stored count and the array size, never below 0. For example, a count of
// 7 over 5 elements gives 5, and a count of -1 gives 0.
int CountedPoints(const CCrackRecord& record)
{
    int n = record.m_nPointCount;
    if (n > record.m_arrPoints.GetSize()) n = static_cast<int>(record.m_arrPoints.GetSize());
    return n < 0 ? 0 : n;
}

} // namespace

BOOL CCrackCalc::RecomputeCrackDepths(CCrackResultSet& set)
{
    // Without a NonCross record this returns before any field is written.
    int nonCross = set.FindNonCrossRecord();
    if (nonCross < 0) return FALSE;
    // Runs before the loop because ComputePointDepths reads the a and b this stores.
    FitNonCrossLine(set.m_arrRecords[nonCross], set.m_header);
    int count = set.m_header.m_nCount;
    // Bounds the header's count by the array, so a count larger than the array cannot index past
    // it.
    if (count > set.m_arrRecords.GetSize()) count = static_cast<int>(set.m_arrRecords.GetSize());
    for (int k = 0; k < count; ++k)
        if (set.m_arrRecords[k].m_nOrdinary > 0) ComputePointDepths(set.m_arrRecords[k]);
    return TRUE;
}

void CCrackCalc::FitNonCrossLine(const CCrackRecord& record, CCrackResultHeader& header)
{
    std::vector<float> times;
    std::vector<float> distances;
    int n = CountedPoints(record);
    for (int i = 0; i < n; ++i) {
        const CCrackPoint& point = record.m_arrPoints[i];
        if (point.m_nValid <= 0) continue;
        times.push_back(point.m_fTime);
        distances.push_back(point.m_fDistance);
    }
    // With every time equal, no line of distance over time exists. For example, times {10, 10}
    // take the zero branch below.
    bool timesDiffer = false;
    bool distancesDiffer = false;
    for (std::size_t i = 1; i < times.size(); ++i) {
        timesDiffer = timesDiffer || times[i] != times[0];
        distancesDiffer = distancesDiffer || distances[i] != distances[0];
    }
    if (times.size() < 2 || !timesDiffer) {
        m_fA = m_fB = m_fR = 0.0f;
    } else {
        FitLinear(times.data(), distances.data(), static_cast<int>(times.size()), 0);
        // When all distances are equal, r is set to 0, whatever FitLinear returned for it.
        if (!distancesDiffer) m_fR = 0.0f;
        // Times too close for single precision, or values too large for it,
        // leave no line: what is stored must read back.
        if (!std::isfinite(m_fA) || !std::isfinite(m_fB) || !std::isfinite(m_fR)) m_fA = m_fB = m_fR = 0.0f;
    }
    header.m_fA = m_fA;
    header.m_fB = m_fB;
    header.m_fR = m_fR;
}

void CCrackCalc::ComputePointDepths(CCrackRecord& record) const
{
    // The magnitude of a is added to each point's distance, so a negative intercept lengthens the
    // path just as a positive one does.
    const float absA = static_cast<float>(std::fabs(static_cast<double>(m_fA)));
    int n = CountedPoints(record);
    for (int i = 0; i < n; ++i) {
        CCrackPoint& point = record.m_arrPoints[i];
        float depth = kNoDepth;
        if (point.m_nValid > 0) {
            float l = point.m_fDistance + absA;
            if (l != 0.0f) {
                // depth = l/2 · sqrt((t·b/l)² − 1). For example, l = 100 mm, b = 4 mm/µs and t =
                // 50 µs give q = 2 and u = 3, so the depth is about 86.6 mm. When q < 1, the time
                // is shorter than the straight path allows and the depth stays kNoDepth.
                float q = point.m_fTime * m_fB / l;
                float u = q * q - 1.0f;
                if (u >= 0.0f) depth = static_cast<float>(std::sqrt(static_cast<double>(u))) * l / 2.0f;
                if (!std::isfinite(depth)) depth = kNoDepth;
            }
        }
        point.m_fDepth = depth;
        // A negative depth marks the point MARK_REJECT_AUTO. A depth of zero or more leaves its
        // marker as it was.
        if (depth < 0.0f) point.m_nMarker = MARK_REJECT_AUTO;
    }
    // Both of these read the m_fDepth values just written, so they must come after the loop.
    ComputePhaseReversalDepth(record);
    ComputeCrackDepth(record);
}

void CCrackCalc::ComputePhaseReversalDepth(CCrackRecord& record) const
{
    int i = record.FindPhaseReversalPoint();
    if (i < 0) {
        record.m_fPhaseDepth = kNoDepth;
        return;
    }
    int n = CountedPoints(record);
    // The window is the reversal point and its two neighbours, clipped at the ends. With n = 5, i
    // = 0 averages points 0..1 and i = 4 averages points 3..4. Only depths of zero or more count.
    int first = i > 0 ? i - 1 : 0;
    int last = i + 1 < n ? i + 1 : n - 1;
    double sum = 0.0;
    int joined = 0;
    for (int k = first; k <= last; ++k) {
        float depth = record.m_arrPoints[k].m_fDepth;
        if (depth >= 0.0f) {
            sum += depth;
            ++joined;
        }
    }
    record.m_fPhaseDepth = joined > 0 ? static_cast<float>(sum / joined) : kNoDepth;
}

void CCrackCalc::ComputeCrackDepth(CCrackRecord& record) const
{
    int n = CountedPoints(record);
    double sum = 0.0;
    int joined = 0;
    // In manual mode the user's markers stand. Only points marked below MARK_REJECT_AUTO with a
    // positive depth are averaged.
    if (record.m_nManual != 0) {
        for (int i = 0; i < n; ++i) {
            const CCrackPoint& point = record.m_arrPoints[i];
            if (point.m_nMarker < MARK_REJECT_AUTO && point.m_fDepth > 0.0f) {
                sum += point.m_fDepth;
                ++joined;
            }
        }
        record.m_fCrackDepth = joined > 0 ? static_cast<float>(sum / joined) : kNoDepth;
        return;
    }

    // The first pass keeps valid points with a positive depth, and their mean sets the distance
    // band used below.
    for (int i = 0; i < n; ++i) {
        CCrackPoint& point = record.m_arrPoints[i];
        if (point.m_fDepth > 0.0f && point.m_nValid >= 1) {
            point.m_nMarker = MARK_RETAIN;
            sum += point.m_fDepth;
            ++joined;
        } else {
            point.m_nMarker = MARK_REJECT_AUTO;
        }
    }
    if (joined == 0) {
        record.m_fCrackDepth = kNoDepth;
        return;
    }
    float mean = static_cast<float>(sum / joined);
    sum = 0.0;
    joined = 0;
    for (int i = 0; i < n; ++i) {
        CCrackPoint& point = record.m_arrPoints[i];
        // The second pass re-marks every point. It keeps those whose distance lies within [mean,
        // 3·mean] of the first pass's mean depth. For example, a mean of 80 keeps distances from
        // 80 to 240.
        if (point.m_fDepth < 0.0f || point.m_fDistance < mean || point.m_fDistance > 3.0f * mean) {
            point.m_nMarker = MARK_REJECT_AUTO;
        } else {
            point.m_nMarker = MARK_RETAIN;
            sum += point.m_fDepth;
            ++joined;
        }
    }
    record.m_fCrackDepth = joined > 0 ? static_cast<float>(sum / joined) : kNoDepth;
}
