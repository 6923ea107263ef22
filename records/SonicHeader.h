// CSonicHeader: the 1096-byte header of every data file of the testing programs.
//
// The reader sets the read state (refused magic, point slots of the test areas);
// a refused magic stops it after the magic. UI thread only.
#pragma once

#include <cstddef>

#include "platform/base/Win32Types.h"
#include "records/ReadState.h"
#include "records/SonicLayout.h"

class CArchive;
class CFile;

class CSonicHeader
{
public:
    static constexpr int kRecordSize = 1096;
    static constexpr int kSpareTexts = 8;

    explicit CSonicHeader(const CSonicLayout& layout = g_StrengthLayout);

    void Read(CArchive& ar, const CSonicLayout& layout, CReadState& state);
    // Sets the magic by the layout and the marker to 1, then writes.
    void Write(CArchive& ar, const CSonicLayout& layout);
    // The header's fields in file order, each number with its row
    // (records/RecordFields.h): the magic, then the fields behind it, which
    // the reader reads only once the magic is taken.
    template <class Io> void Fields(Io& io);
    template <class Io> void FieldsBehindMagic(Io& io);

    // The raw header: the same fields straight on a file, without the backup
    // flag, amplitude mode and marker, then the layout's reserved block (1092
    // bytes, 1090 for the crack program). The texts are taken as they lie, the
    // magic included. ReadRaw returns FALSE, the header unchanged, when the file
    // ends before the whole header; WriteRaw writes the reserved bytes as zeros.
    static constexpr int kRawTextsSize = 1066;
    static int RawSize(const CSonicLayout& layout) { return kRawTextsSize + layout.nRawReserved; }
    BOOL ReadRaw(CFile& file, const CSonicLayout& layout);
    void WriteRaw(CFile& file, const CSonicLayout& layout) const;

    // The header of a new file of the layout's magic and type, one component,
    // the project name and both dates from the given fields; the marker keeps
    // its value.
    void InitForNewFile(const CSonicLayout& layout, const char* project, std::size_t projectWidth, const char* date,
                        std::size_t dateWidth);

    // TRUE when the magic is exactly the current strength magic: the strength
    // part of such a file has version 2, of any other accepted file version 0.
    BOOL IsCurrentStrengthMagic() const;

    char m_szMagic[20];
    WORD m_nFileType; // 1 strength, 2 crack, 3 flaw
    WORD m_nComponentCount;
    char m_szProjectName[100];
    // The last one carries the manufacturer text of a new component.
    char m_szSpareTexts[kSpareTexts][100];
    char m_szSpareText20[20];
    char m_szDate[16];
    char m_szDate2[16];
    char m_szSpareText50[50];
    char m_szSpareText20b[20];
    char m_szSpareText20c[20];
    WORD m_nBackupFlag;
    WORD m_nAmplitudeMode;
    WORD m_nMarker;
};
