// CFlawPoint: the analysed values of one measuring point of the flaw program,
// the result-half twin of the CSonicPoint with the same index.
//
// On disk 58 bytes. Held by value in its component's point array; copies are
// plain. UI thread only.
#pragma once

#include <string>

#include "platform/base/Win32Types.h"

class CArchive;

// Abnormal flag of one parameter of a point.
enum : WORD {
    FLAG_NORMAL = 0,
    FLAG_ABNORMAL = 1,  // below critical value 1
    FLAG_NEIGHBOUR = 2, // next to an abnormal point and below critical value 2
};

// The parameters the analysis judges a point by.
enum {
    PARAM_VELOCITY = 0,
    PARAM_AMPLITUDE = 1,
    PARAM_FREQUENCY = 2,
    PARAM_COUNT = 3,
};

class CFlawPoint
{
public:
    static constexpr int kRecordSize = 58;

    CFlawPoint();
    virtual ~CFlawPoint() = default;
    CFlawPoint(const CFlawPoint&) = default;
    CFlawPoint& operator=(const CFlawPoint&) = default;

    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row
    // (records/RecordFields.h).
    template <class Io> void Fields(Io& io);

    // One row of the text report, appended as GBK to `out`: the specimen name
    // when bBySpecimen is set, else the number, then the values or a line of
    // hyphens for a point that was not measured.
    void WriteReportRow(std::string& out, BOOL bBySpecimen) const;

    // The value and the flag of a parameter (PARAM_*); any other index reads as
    // the frequency's. Flag gives the word to set; GetFlag reads it, a word
    // no flag has as normal.
    float GetValue(int nParam) const;
    WORD& Flag(int nParam);
    WORD GetFlag(int nParam) const;
    // "%03d-%02d" of line and point, cut to the field.
    void SetNumber(int nLine, int nPoint);
    // The words of the record as the grid, the map, the analysis, its
    // statistics and counts and the report all read them. A word outside its
    // row (a damaged card's valid word 2 or 7) stays in the record, so the
    // file keeps it, and reads as the record's default: valid, not marked,
    // normal.
    bool IsValid() const;
    bool IsWorkMarked() const;
    // Whether the point was measured, the one reading of it that the grid, the
    // map, the analysis, the counts, the settings' OK and the report take:
    // valid by this record's word and holding a reading by its sampling twin.
    // The twin's word alone would call a point measured that this record
    // leaves out (a card whose two words disagree); this word alone, one
    // counted blank or padded.
    bool IsMeasured() const { return IsValid() && !m_bNoReading; }

    char m_szNumber[8];
    float m_fSoundTime;   // µs
    float m_fArrivalTime; // µs
    float m_fVelocity;    // km/s; -1.0 when it cannot be computed
    WORD m_nVelocityFlag;
    float m_fAmplitude; // dB
    WORD m_nAmplitudeFlag;
    float m_fFrequency; // kHz
    WORD m_nFrequencyFlag;
    float m_fDistance; // mm
    WORD m_nValid;     // 1 valid, 0 not measured (read through IsValid)
    WORD m_nWorkFlag;  // 1: the grid map fills the point's cell (IsWorkMarked)
    char m_szSpecimen[8];

    // Not stored. Set by the document from the sampling twin
    // (CFlawDoc::NoteUnreadPoints, after a load, a growth of the lists and a
    // stored reading, and before the analysis and the settings take the
    // points): the twin holds no reading, as a point counted blank or one
    // padded to complete its line. This program stores such a record with
    // the valid word 0, but files written before kept the word 1 of a new
    // record, so the word alone cannot tell it from a measured point.
    bool m_bNoReading = false;
};
