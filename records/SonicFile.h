// CSonicFile: the header with the sampling records of a data file.
//
// The layout given at construction decides the program's differences (magic,
// stored second distances, number of components read). The strength program
// keeps exactly one component. UI thread only.
#pragma once

#include "platform/base/CArray.h"
#include "records/ReadState.h"
#include "records/SonicComponent.h"
#include "records/SonicHeader.h"
#include "records/SonicLayout.h"

class CArchive;

class CSonicFile
{
public:
    explicit CSonicFile(const CSonicLayout& layout = g_StrengthLayout);

    // Reads the header and, when the layout allows the header's count, the
    // components. A refused magic leaves state.m_nLoadError at 5 and reads on
    // no further.
    void Read(CArchive& ar, CReadState& state);
    void Write(CArchive& ar);
    // Writes a file of exactly one component and no backup, of `nFileType`,
    // whatever a refused file left in the header: another count would run the
    // writer past the components held, another type would write the file
    // under a magic the program's reader refuses.
    void WriteOneComponent(CArchive& ar, WORD nFileType);

    void BackupComponent(int nIndex);
    // Over the components the header counts and the array holds: a refused
    // file's header may count more than were read.
    void RebuildBackup();
    void ClearManualPicks();

    const CSonicLayout& Layout() const { return *m_pLayout; }

    CSonicHeader m_Header;
    CArray<CSonicComponent> m_arrComponents;
    CArray<CSonicComponent> m_arrBackup;

private:
    int HeldComponents() const;

    const CSonicLayout* m_pLayout;
};
