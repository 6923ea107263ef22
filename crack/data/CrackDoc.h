// CCrackDoc: one crack component in memory (g_CrackDoc), stored as one .QCW
// file: the sampling half (header and one sampling record per record, with
// waveforms) followed by the result half (CCrackResultSet). Record i of both
// halves describes the same crack; index 0 is the NonCross record.
//
// Both arrays may hold one more record than is counted: a crack is added to
// the arrays when its number is entered and committed (counted) with its first
// point. Writers write exactly the counted records. The arrays move their
// elements when they grow, so callers keep indexes, never addresses.
//
// Load refuses a damaged file by throwing the archive's badIndex error: counts
// of the two halves that disagree, counts below 1 or negative, buffers over
// 4096 samples, records that do not fit the bytes left. UI thread only.
#pragma once

#include "crack/data/CrackRecords.h"
#include "records/ReadState.h"
#include "records/SonicFile.h"

class CArchive;
class CCrackPara;

class CCrackDoc
{
public:
    CCrackDoc();

    // A new component: header, one record pair, the NonCross record from the
    // block (its name by the UI language), current record 0.
    void NewDocument(const CCrackPara& para, int nLanguage);
    // Sampling half, then result half.
    void Save(CArchive& ar);
    // The caller starts a new document first. FALSE when the magic was
    // refused (state.m_nLoadError 5). Damage throws (see above).
    BOOL Load(CArchive& ar, CReadState& state);

    BOOL HasCurrentRecord() const;
    CSonicComponent& CurrentSampling() { return m_sonicFile.m_arrComponents[m_nCurrentCrack]; }
    CCrackRecord& CurrentRecord() { return m_resultSet.m_arrRecords[m_nCurrentCrack]; }
    // Both arrays hold at least `count` records (new ones default records).
    void GrowRecords(int count);
    // Counts the current record in both halves when it is not yet counted;
    // committing an earlier record never drops the later ones.
    void CommitCurrentRecord();

    CCrackResultSet m_resultSet;
    CSonicFile m_sonicFile;
    int m_nCurrentCrack;
};

// The crack program's reset of a sampling record: the shared reset with the
// block's values and channel; the distance stays as it was.
void ResetSamplingForCrack(CSonicComponent& component, const CCrackPara& para);
