// CFlawCalc: the abnormal-value analysis of the flaw program. Values of each
// parameter (velocity, amplitude, frequency) are sorted from large to small; a
// mean and standard deviation over the values taken as sound and the lambda
// coefficient of their count give critical value 1 = mean - lambda1 x SD, below
// which a point is abnormal; grid neighbours of an abnormal point are judged
// against critical value 2 = mean - lambda2 x SD.
//
// A point without a reading (CFlawPoint::m_bNoReading: counted blank or
// padded to a whole line) takes no part: its velocity, flags and work flag stay
// as they are, and it is nobody's neighbour. Every step reads a point's valid
// word as CFlawPoint::IsValid does: a word other than 0 (a damaged card's 2
// or 7) is a valid point's, whose velocity is computed, which counts, is
// judged and can be marked as a neighbour, as the grid shows it.
//
// No state: built on the stack for one run, UI thread. Every loop runs over the
// elements actually held, whatever a stored count says.
#pragma once

#include "acquisition/NumCalc.h"

class CFlawComponent;
class CFlawResultSet;

class CFlawCalc : public CNumCalc
{
public:
    CFlawCalc() = default;
    ~CFlawCalc() override = default;

    // Velocities, critical values (per component, or pooled when the set's batch
    // flag is set), flags and neighbour flags of every component.
    void AnalyzeComponentSet(CFlawResultSet& set);

    void ComputePointVelocities(CFlawComponent& component);
    void FindCriticalValues(CFlawComponent& component, int nParam);
    void FindBatchCriticalValues(CFlawResultSet& set, int nParam);
    void MarkAbnormalPoints(CFlawComponent& component, int nParam);
    // Above, below, left, right of point i on the component's grid (built), -1
    // where there is none.
    void GetNeighbourPoints(const CFlawComponent& component, int nIndex, int neighbours[4]) const;
    void MarkAbnormalNeighbours(CFlawComponent& component);

    // The search of steps 3 to 6 over x[0..m-1] sorted descending, starting with
    // n = m - nSuspect: the final n with its lambda 1, mean and SD.
    struct SearchResult {
        int n;
        float fLambda1;
        float fMean;
        float fStdDev;
    };
    SearchResult SearchSound(const float* x, int m, int nSuspect) const;
};
