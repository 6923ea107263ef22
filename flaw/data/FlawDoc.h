// CFlawDoc: the flaw program's document, one component stored as one .QFW file:
// the sampling half (CSonicFile in the flaw layout: header, CSonicComponent and
// its CSonicPoint records with their waveforms) followed by the result half
// (CFlawResultSet). CSonicPoint i and CFlawPoint i are the same measurement.
//
// The program keeps one document (g_FlawDoc) for its whole life, read and
// written on the UI thread only. Save and Load neither open nor close anything:
// the caller brings the archive and handles its errors. A file that ends early
// throws the archive's end-of-file error and a damaged count its badIndex error;
// the document is then partly filled and the caller starts a new one.
#pragma once

#include "flaw/data/FlawResultSet.h"
#include "records/ReadState.h"
#include "records/SonicFile.h"

class CArchive;
class CFlawPara;

// The data-file extension of the flaw program.
inline constexpr const TCHAR* kFlawFileExtension = u".QFW";

class CFlawDoc
{
public:
    CFlawDoc();
    virtual ~CFlawDoc() = default;

    // A new document from the block: the header of a new file, the current
    // sampling and flaw records set up from the block, no points. The result
    // set's count and batch flag stay as they are.
    void NewDocument(const CFlawPara& para);
    // Header, sampling component, result set: a file of type 3 with one
    // component and no backup.
    void Save(CArchive& ar);
    // TRUE when the file is a flaw file with exactly one component in both
    // halves (the caller refuses any other with MSG_155). A refused magic sets
    // state.m_nLoadError to 5 and reads no further. Damaged counts (a point count
    // that is negative or does not fit the file, a buffer length above 4096, the
    // two halves' point counts differing, points per line 0 in both halves)
    // throw the archive's badIndex error. The caller starts a new document first.
    BOOL Load(CArchive& ar, CReadState& state);

    // The current records; nullptr when no component is current.
    CSonicComponent* CurrentSonic();
    CFlawComponent* CurrentFlaw();
    const CSonicComponent* CurrentSonic() const;
    const CFlawComponent* CurrentFlaw() const;

    // Grows both point lists of the current component to at least nTotal
    // entries (never shrinks them): a new sampling point is a reset point with
    // the component's buffer length of blank samples, a new flaw point a default
    // one with the valid word 0 (not measured, as its twin), both named
    // "%03d-%02d" by their own index i (i / k + 1, i % k + 1, k =
    // nPointsPerLine, below 1 counted as 1). The point counts are left alone.
    void GrowPointLists(int nTotal, int nPointsPerLine);
    // Completes the last measuring line: with n points and k points per line,
    // both lists grow to (q + 1) x k, q = (n - 1) / k (truncated, so 0 points
    // give one line), and both point counts become that. TRUE when the counts
    // grew; FALSE without a current component or when the last line was whole.
    BOOL PadToWholeLines(int nPointsPerLine);
    // Marks every flaw point of the current component whose sampling twin holds
    // no reading (valid word 0, or no twin): a point counted blank or padded to
    // a whole line, which the analysis and the settings leave as they are.
    // Load and GrowPointLists mark; so do the main screen after it stores a
    // reading, the analysis's caller and the settings' OK, since a point
    // measured over a blank record changes its twin.
    void NoteUnreadPoints();

    CSonicFile m_SonicFile;
    CFlawResultSet m_ResultSet;
    int m_nCurComponent;
};

// The flaw program's document; defined with the program's other globals.
extern CFlawDoc g_FlawDoc;
