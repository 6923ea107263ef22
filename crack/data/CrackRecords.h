// The result half of a crack component: one CCrackRecord per record (index 0
// the NonCross line, then the cracks), each with its CCrackPoints, and the
// result header with the NonCross line's fit. Stored after the sampling half
// of a .QCW file: 14-byte header, then every counted record (328 bytes)
// followed by its counted points (44 bytes each), little-endian, no tags.
//
// The readers check every count before they allocate: a count that is
// negative or describes more bytes than the file has left throws the
// archive's badIndex error, and so does a number that is no number (NaN, an
// infinity): the program never writes one. Texts are read within their widths;
// dates that are not valid date texts are replaced by today's. UI thread only.
#pragma once

#include <cstddef>

#include "platform/base/CArray.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CArchive;

// Reject markers of a crack point: 0 and 1 count as retained, 2 and 3 as rejected.
inline constexpr SHORT MARK_RETAIN = 0;
inline constexpr SHORT MARK_RETAIN_MANUAL = 1;
inline constexpr SHORT MARK_REJECT_AUTO = 2;
inline constexpr SHORT MARK_REJECT_MANUAL = 3;

// Records of a component: the NonCross record and 17 cracks.
inline constexpr int MAX_CRACK_RECORDS = 18;
// Points a crack is sized for while it is measured.
inline constexpr int MAX_CRACK_POINTS = 15;

// The depth of a point or a crack that has none.
inline constexpr float kNoDepth = -1.0f;

class CCrackPoint
{
public:
    static constexpr int kRecordSize = 44;

    CCrackPoint();
    virtual ~CCrackPoint() = default;
    CCrackPoint(const CCrackPoint&) = default;
    CCrackPoint& operator=(const CCrackPoint&) = default;

    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row
    // (records/RecordFields.h).
    template <class Io> void Fields(Io& io);

    char m_szName[8];       // "%03d-%02d": record number, point number
    float m_fTime;          // µs, arrival time less zero time
    float m_fRawTime;       // µs
    float m_fDistance;      // mm, transducer spacing
    SHORT m_nPhaseReversal; // 1: the first arrival is phase-reversed
    SHORT m_nMarker;        // MARK_*
    SHORT m_nValid;         // > 0 counts
    float m_fDepth;         // mm; kNoDepth none
};

class CCrackRecord
{
public:
    static constexpr int kRecordSize = 328;

    CCrackRecord();
    virtual ~CCrackRecord() = default;
    CCrackRecord(const CCrackRecord&) = default;
    CCrackRecord& operator=(const CCrackRecord&) = default;

    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    // The record's fields in file order, each number with its row.
    template <class Io> void Fields(Io& io);

    // Index of the first counted point flagged phase-reversed, or -1.
    int FindPhaseReversalPoint() const;
    // Empties the points and makes this the NonCross record of a new component:
    // its name by the language (0 Chinese), component name, start and step
    // from the parameter block's fields.
    void InitNonCrossRecord(const char* component, std::size_t componentWidth, float start, float step, int language);

    SHORT m_nKind;
    char m_szComponent[50];
    char m_szCrackName[20];
    SHORT m_nMaxPoints;
    char m_szCastDate[16];
    char m_szTestDate[16];
    char m_szInstrumentModel[20];
    char m_szInstrumentNumber[20];
    char m_szCalibrationCert[20];
    char m_szTester[20];
    char m_szTesterCert[20];
    SHORT m_nPointCount; // points taken; m_arrPoints holds at least as many
    SHORT m_nOrdinary;   // 0 the NonCross record, 1 a crack
    float m_fStart;      // mm
    float m_fStep;       // mm
    SHORT m_nManual;     // 1 once a point was marked by hand
    float m_fPhaseDepth; // mm; kNoDepth none
    float m_fCrackDepth; // mm; kNoDepth none
    CArray<CCrackPoint> m_arrPoints;

private:
    void SetDefaultTexts();
};

class CCrackResultHeader
{
public:
    static constexpr int kRecordSize = 14;

    CCrackResultHeader() = default;
    virtual ~CCrackResultHeader() = default;
    CCrackResultHeader(const CCrackResultHeader&) = default;
    CCrackResultHeader& operator=(const CCrackResultHeader&) = default;

    void Read(CArchive& ar);
    void Write(CArchive& ar) const;
    // The header's fields in file order, each number with its row; the writer
    // stores `written` as the count.
    template <class Io> void Fields(Io& io, SHORT written);
    // A new component: the NonCross record counted, no line.
    void Reset();

    SHORT m_nCount = 0; // committed records, NonCross record included
    float m_fA = 0.0f;  // mm, intercept of distance = a + b x time
    float m_fB = 0.0f;  // mm/µs
    float m_fR = 0.0f;
};

class CCrackResultSet
{
public:
    CCrackResultSet() = default;
    virtual ~CCrackResultSet() = default;
    CCrackResultSet(const CCrackResultSet&) = default;
    CCrackResultSet& operator=(const CCrackResultSet&) = default;

    // Header, then the counted records.
    void Read(CArchive& ar);
    void Write(CArchive& ar) const;

    // Index of the first counted record that is the NonCross line, or -1.
    int FindNonCrossRecord() const;

    CCrackResultHeader m_header;
    CArray<CCrackRecord> m_arrRecords;
};

// The number proposed for a new crack: the last counted record's name with its
// last character advanced (a..y, A..Y, 0..8) once a crack exists, otherwise
// "LF-" and the record count.
CString ProposeCrackName(const CCrackResultSet& set);
