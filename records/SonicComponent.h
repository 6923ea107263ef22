// CSonicComponent: the sampling record of one component and its points.
//
// On disk 102 bytes followed by m_nPointCount points of m_nBufferLength samples
// each. The reader checks every count against the bytes left in the file before
// it allocates anything: a damaged count throws CArchiveException (badIndex).
// Held by value in CSonicFile; copies are deep. UI thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/CArray.h"
#include "platform/base/Win32Types.h"
#include "records/SonicPoint.h"

class CArchive;
struct CSonicLayout;

class CSonicComponent
{
public:
    static constexpr int kRecordSize = 102;
    // Bounds of the samples stored per point; a stored length of 0 means this.
    static constexpr int kDefaultBufferLength = 512;
    static constexpr int kMaxBufferLength = 4096;

    CSonicComponent();

    // The fixed part is read, written and held to its rows through one list
    // (records/RecordFields.h); a number outside a row that refuses the file
    // throws the damaged-file error.
    void Read(CArchive& ar, const CSonicLayout& layout);
    void Write(CArchive& ar, const CSonicLayout& layout) const;
    // The fixed part's fields in file order, each number with its row.
    template <class Io> void Fields(Io& io, const CSonicLayout& layout);

    // The settings a program's reset hands over; the distances are each
    // program's own business.
    struct ResetValues {
        const char* name;
        std::size_t nameWidth;
        int pointsPerArea;
        float interval;
        WORD voltage;
        float zeroTime;
        WORD sampleLength;
        WORD channel;
    };
    // Empties the points and sets the shared reset values: number 0, no
    // points, buffer = sample length, setting word 55, register-8 value 100,
    // threshold 256, trigger mode and spares 0, amplitude mode 1. The emptied
    // points' sample arrays (up to kSpareSampleBytes) are kept for the next
    // Read, which fills them instead of new ones and frees what it does not
    // take; the next reset gives them back as well.
    void ResetSampling(const ResetValues& values);
    static constexpr std::size_t kSpareSampleBytes = 2u << 20;

    // The buffer length as a file carries it for every point: 0 stands for 512,
    // and a length outside 1..4096 is never written.
    int StoredBufferLength() const;
    // The two length words as Write stores them: as the file held them while
    // the component holds what the read made of them (a sample length above
    // the buffer length read as the buffer's, a buffer length of 0 as 512),
    // else the component's own.
    SHORT WrittenSampleLength() const;
    SHORT WrittenBufferLength() const;

    // Over the counted points (m_nPointCount, never more than the array holds);
    // 1000 when there are none.
    SHORT GetMinDelay() const;
    WORD GetMinGain() const;
    // The gain code at which the loudest counted point's amplitude reads as 256
    // counts; below 0 for a point louder than the gain range.
    SHORT GetGainForLoudest() const;
    // Naming, distances, spacing and the manual picks likewise touch only the
    // counted points: what lies in the array beyond them is no point of the
    // component and keeps its name, distance and picks.
    void RenumberPoints();
    void NumberPointsInLine(float fStart, float fStep);
    void NumberPointsInPairs(float fStart, float fStep, int nAscending);
    float GetPointSpacing(int nLast) const;
    void ClearManualPicks();

    WORD m_nSpare0;
    char m_szName[20];
    SHORT m_nPointCount;
    SHORT m_nPointsPerArea;
    float m_fDistance; // mm
    SHORT m_nSampleLength;
    SHORT m_nBufferLength;
    float m_fInterval; // µs
    WORD m_nVoltage;   // V
    DWORD m_nSpare40;
    float m_fZeroTime; // µs
    WORD m_nAcqMode;
    WORD m_nChannel;
    WORD m_nSpare52;
    WORD m_nThreshold; // ADC counts
    WORD m_nSpare56;
    WORD m_nAcqFlag;
    WORD m_nExtraParam;
    float m_fDistance2; // mm; reserved bytes in the flaw and crack layouts
    WORD m_nSpare66;    // reserved bytes in the flaw and crack layouts

    CArray<CSonicPoint> m_arrPoints;
    // Selector of the dB formula of the amplitudes: 1 for a component started
    // here, else the header's value of the file it came from. Not stored here.
    SHORT m_nAmplitudeMode;

private:
    // The points the component counts: m_nPointCount, within the array.
    INT_PTR CountedPoints() const;
    // Whether the lengths are still what the read made of the file's words.
    bool HoldsLengthsAsRead() const;

    // The length words as the last read found them in the file (its sample
    // length and buffer length fields), and what it made of them.
    struct ReadLengths {
        bool read = false;
        SHORT fileSample = 0;
        SHORT fileBuffer = 0;
        SHORT sample = 0;
        SHORT buffer = 0;
    };
    ReadLengths m_readLengths;

    // Sample arrays a reset took from its points, in their order. Not part of
    // the component: a copy gets none, and an assignment frees the target's.
    struct SpareSamples {
        std::vector<CArray<WORD>> arrays;
        SpareSamples() = default;
        SpareSamples(const SpareSamples&) {}
        SpareSamples(SpareSamples&&) noexcept = default;
        SpareSamples& operator=(const SpareSamples&)
        {
            arrays.clear();
            return *this;
        }
        SpareSamples& operator=(SpareSamples&&) noexcept = default;
    };
    SpareSamples m_spare;
};
