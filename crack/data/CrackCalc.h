// CCrackCalc: crack depths from the sound times of a component. The NonCross
// record's points (spacing over time) give the sound velocity of sound
// concrete as the slope of a fitted line; every point measured across a crack
// then gives the depth at which the sound path passes under the crack tip,
// and every crack a phase-reversal depth and a crack depth.
//
// Arithmetic is single precision as the stored values are, with the fit's
// sums in double. Built on the stack for one computation; UI thread only.
#pragma once

#include "acquisition/NumCalc.h"
#include "crack/data/CrackRecords.h"

class CCrackCalc : public CNumCalc
{
public:
    // The whole computation over the counted records. FALSE, and nothing
    // changed, when the set has no NonCross record (the caller says so).
    BOOL RecomputeCrackDepths(CCrackResultSet& set);

    // Fits distance = a + b x time over the valid points and stores a, b, r
    // here and in the header; no line (fewer than two points, all times
    // equal) gives zeros.
    void FitNonCrossLine(const CCrackRecord& record, CCrackResultHeader& header);
    // Point depths of one crack, then its phase-reversal and crack depths.
    void ComputePointDepths(CCrackRecord& record) const;
    void ComputePhaseReversalDepth(CCrackRecord& record) const;
    void ComputeCrackDepth(CCrackRecord& record) const;
};
