// CTestArea: one test area of a strength component: the ultrasonic readings of
// its point slots, the rebound readings, the carbonation depth and every value of
// the area's strength. 110 + 10n bytes on disk for n point slots.
//
// Each area keeps the slot count it was built with (16, or 5 for the areas of an
// old-magic file); reads, writes and copies never go past an area's own slots,
// and a copy takes the slot count of its source. Slot k belongs to point k + 1
// of the area. Held by value in CStrengthComponent; UI thread only.
#pragma once

#include "platform/base/CArray.h"
#include "platform/base/Win32Types.h"
#include "records/ReadState.h"

class CArchive;

class CTestArea
{
public:
    static constexpr int kFixedSize = 110;
    static constexpr int kSlotSize = 10;
    static constexpr int kReboundCount = 16;

    // nSlots is cut to 0..16; every slot starts with times 0 and valid 1.
    explicit CTestArea(int nSlots = kMaxAreaSlots);

    static int RecordSize(int nSlots) { return kFixedSize + kSlotSize * nSlots; }

    int GetSlotCount() const { return static_cast<int>(m_pValid.GetSize()); }
    // Reads or writes the record with this area's own slot count.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row
    // (records/RecordFields.h).
    template <class Io> void Fields(Io& io);
    // New slot arrays of nSlots slots (0..16), every slot with times 0 and
    // valid 1, the values of the slots both counts hold kept.
    void ResizeSlots(int nSlots);

    WORD m_nAreaNo;                // from 1
    CArray<float> m_pSoundTimes;   // µs, arrival time - zero time
    CArray<float> m_pArrivalTimes; // µs
    CArray<WORD> m_pValid;         // 1 valid
    float m_fDistance;             // mm
    SHORT m_nRebound[kReboundCount];
    float m_fCarbonation;    // mm; negative: not measured
    float m_fVelocity;       // km/s, result
    float m_fDistanceFactor; // result
    float m_fVelocityStep;   // result
    float m_fCorrVelocity;   // km/s, result
    float m_fRm;             // mean rebound; typed when no readings are given
    float m_fAngleCorr;      // result
    float m_fSurfaceCorr;    // result
    float m_fCorrRebound;    // result
    float m_fConvStrength;   // MPa, result
    float m_fStrengthOffset; // result, 0
    float m_fStrength;       // MPa, before the core correction
    float m_fCorrStrength;   // MPa, after the core correction
    float m_fCoreStrength;   // MPa typed; above 0 marks a cored area
    float m_fDistance2;      // mm
    // Not stored: 1 once the main dialog stored a point here, else the version
    // of the file the area was read from.
    SHORT m_nState;
};
