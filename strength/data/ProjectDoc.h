// CProjectDoc: the strength program's document, one component with its sampling
// and strength parts, stored as one .QSW file per component.
//
// The program keeps one document (g_ProjectDoc) for its whole life; it is read
// and written on the UI thread only, the acquisition reaching the current
// component under the frame lock. Save and Load neither open nor close anything:
// the caller brings the archive (8 MiB buffer) and handles its errors. A file
// that ends early throws the archive's end-of-file error, a damaged count its
// badIndex error; the document is then partly filled and the caller starts a
// new one.
#pragma once

#include "records/ReadState.h"
#include "records/SonicFile.h"
#include "strength/data/StrengthData.h"

class CArchive;
class CTestPara;

class CProjectDoc
{
public:
    // Version of the strength part of a current-magic file; any other accepted
    // magic gives 0.
    static constexpr int kCurrentVersion = 2;

    CProjectDoc();

    // Writes header, component, curve record and strength record as a file of
    // type 1 with one component and no backup. Every test area is widened to 16
    // slots first, so that a document read from an old-magic file reads back as
    // written under the current magic.
    void Save(CArchive& ar);
    // TRUE when the strength part was read. FALSE when the magic was refused
    // (state.m_nLoadError 5) or the header does not count exactly one component;
    // the caller refuses such a file. The caller starts a new document first.
    BOOL Load(CArchive& ar, CReadState& state);
    // Starts a new component from the parameter block.
    void NewDocument(const CTestPara& para);

    CSonicFile m_SonicFile;
    CStrengthData m_StrengthData;
    int m_nCurComponent;
};
