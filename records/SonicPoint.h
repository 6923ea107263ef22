// CSonicPoint: one measuring point of a component with its waveform.
//
// On disk 104 bytes followed by the samples; the record carries no sample count,
// so a reader is told how many samples to take (the component's buffer length)
// and a writer is told how many to write. Held by value in the component's point
// array; copies are deep. UI thread only (the acquisition fills the shown point
// under the frame lock).
#pragma once

#include "platform/base/CArray.h"
#include "platform/base/Win32Types.h"

class CArchive;
struct CSonicLayout;

class CSonicPoint
{
public:
    static constexpr int kRecordSize = 104;
    // Sample value of an empty waveform, one below the zero line 2048.
    static constexpr WORD kBlankSample = 2047;

    CSonicPoint();

    // Reads the fixed part and then exactly m_nSampleCount samples (the caller
    // sets m_nSampleCount first).
    void Read(CArchive& ar, const CSonicLayout& layout);
    // The same for a point whose bytes a caller read in one go: the fixed part
    // (kRecordSize bytes) from memory by the same rules, the samples as they
    // were read into m_arrSamples; `ar` is the archive they came from (its file
    // is named in an error).
    void ReadPlaced(const BYTE* fixedPart, CArchive& ar, const CSonicLayout& layout);
    // Writes the fixed part and exactly nSamples samples: the point's own, cut
    // or padded with kBlankSample, so that every point of a component holds the
    // component's buffer length on disk.
    void Write(CArchive& ar, const CSonicLayout& layout, int nSamples) const;
    // The fixed part as Write writes it, into kRecordSize bytes of memory (for a
    // caller that writes many points' bytes in one go).
    void WritePlaced(BYTE* fixedPart, const CSonicLayout& layout) const;
    // The fixed part's fields in file order, each number with its row
    // (records/RecordFields.h); every read holds them to their rows.
    template <class Io> void Fields(Io& io, const CSonicLayout& layout);

    // The values of a point shown while a new component starts: nSampleLength
    // blank samples, name "000-00", not valid.
    void Reset(int nSampleLength);
    void ClearSamples();

    // "%03d-%02d" of area and point, cut to the 8-byte field when the numbers
    // are larger than the form allows.
    void SetName(int nArea, int nPoint);
    // The same form into any 8-byte number field of a point record.
    static void FormatName(char (&field)[8], int nGroup, int nPoint);

    char m_szName[8];
    float m_fSoundTime;   // µs, arrival time - zero time
    float m_fArrivalTime; // µs
    float m_fAmplitude;   // dB
    float m_fFrequency;   // always 0 from the strength program
    float m_fDistance;    // mm
    SHORT m_nValid;
    char m_szNote[8];
    float m_fDistance2; // mm; reserved bytes in the flaw and crack layouts
    WORD m_bManualPick;
    WORD m_nGain;
    WORD m_nOnset;
    SHORT m_nPeak; // ADC counts, signed
    WORD m_nPickIndex;
    WORD m_nPickAmplitude;
    SHORT m_nBaseline;
    SHORT m_nDelay; // sample points

    CArray<WORD> m_arrSamples; // 0..4095, 2048 is the zero line
    SHORT m_nSampleCount;
    WORD m_nSpare;

private:
    // The samples as read from a file (little-endian) put in the host's order.
    void SamplesToHostOrder();
};
