#include "records/SonicHeader.h"

#include <cstring>
#include <vector>

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"

using namespace recordio;

namespace
{

// Magics are compared on their first seven characters, whatever follows.
constexpr std::size_t kMagicPrefix = 7;

void SetMagic(char (&field)[20], const char* magic)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, magic, std::strlen(magic));
}

bool MagicIs(const char (&field)[20], const char* magic)
{
    return SameText(field, sizeof field, magic, std::strlen(magic));
}

// The texts of the raw header in file order, from the project name on.
template <class Header, class Visit> void ForEachRawText(Header& h, Visit visit)
{
    visit(h.m_szProjectName, sizeof h.m_szProjectName);
    for (auto& text : h.m_szSpareTexts)
        visit(text, sizeof text);
    visit(h.m_szSpareText20, sizeof h.m_szSpareText20);
    visit(h.m_szDate, sizeof h.m_szDate);
    visit(h.m_szDate2, sizeof h.m_szDate2);
    visit(h.m_szSpareText50, sizeof h.m_szSpareText50);
    visit(h.m_szSpareText20b, sizeof h.m_szSpareText20b);
    visit(h.m_szSpareText20c, sizeof h.m_szSpareText20c);
}

} // namespace

CSonicHeader::CSonicHeader(const CSonicLayout& layout)
    : m_szMagic{}, m_nFileType(layout.nInitialFileType), m_nComponentCount(0), m_szProjectName{}, m_szSpareTexts{},
      m_szSpareText20{}, m_szDate{}, m_szDate2{}, m_szSpareText50{}, m_szSpareText20b{}, m_szSpareText20c{},
      m_nBackupFlag(0), m_nAmplitudeMode(0), m_nMarker(1)
{
    SetMagic(m_szMagic, layout.szInitialMagic);
    SetText(m_szDate, sizeof m_szDate, u"2011年11月11日");
    SetText(m_szDate2, sizeof m_szDate2, u"2011年11月11日");
}

void CSonicHeader::Read(CArchive& ar, const CSonicLayout& layout, CReadState& state)
{
    ReadText(ar, m_szMagic, sizeof m_szMagic);
    // Set before the magic is judged: a refused file also leaves 16.
    state.m_nMaxAreaPoints = static_cast<SHORT>(MagicIs(m_szMagic, kOldStrengthMagic) ? kOldAreaSlots : kMaxAreaSlots);

    bool accepted = false;
    for (const char* magic : layout.szAccepted)
        if (magic && std::strncmp(m_szMagic, magic, kMagicPrefix) == 0) accepted = true;
    if (!accepted) {
        state.m_nLoadError = kLoadErrorMagic;
        return;
    }
    state.m_nLoadError = 0;

    recordfields::In in(ar);
    FieldsBehindMagic(in);
    recordfields::RequireRows(ar, *this);
}

template <class Io> void CSonicHeader::Fields(Io& io)
{
    io.Text(m_szMagic, sizeof m_szMagic);
    FieldsBehindMagic(io);
}

template <class Io> void CSonicHeader::FieldsBehindMagic(Io& io)
{
    using namespace settinglimits;
    // The type a program writes is its own (a strength or flaw file is always
    // written as one of its kind); a read one selects nothing, since no reader
    // reads a backup array.
    io.Num(m_nFileType, kFreeNumber);
    // The components that follow: the strength and flaw programs read a file
    // of one, the crack program every one counted within the bytes left.
    io.Num(m_nComponentCount, kRecordCount);
    io.Text(m_szProjectName, sizeof m_szProjectName);
    for (auto& text : m_szSpareTexts)
        io.Text(text, sizeof text);
    io.Text(m_szSpareText20, sizeof m_szSpareText20);
    io.Text(m_szDate, sizeof m_szDate);
    io.Text(m_szDate2, sizeof m_szDate2);
    io.Text(m_szSpareText50, sizeof m_szSpareText50);
    io.Text(m_szSpareText20b, sizeof m_szSpareText20b);
    io.Text(m_szSpareText20c, sizeof m_szSpareText20c);
    // No reader reads a backup array, and no program writes one.
    io.Num(m_nBackupFlag, kFreeNumber);
    // The formula of the file's amplitudes: every word names one (0 the older
    // formula, any other the acquisition's).
    io.Num(m_nAmplitudeMode, kFreeNumber);
    // Written as 1 whatever was read.
    io.Num(m_nMarker, kFreeNumber);
    io.Skip(24);
}

template void CSonicHeader::Fields(recordfields::Lister&);

void CSonicHeader::Write(CArchive& ar, const CSonicLayout& layout)
{
    if (layout.szFixedMagic)
        SetMagic(m_szMagic, layout.szFixedMagic);
    else
        SetMagic(m_szMagic, m_nFileType == 3 ? kFlawMagic : kStrengthMagic);
    m_nMarker = 1;

    recordfields::Out out(ar);
    Fields(out);
}

void CSonicHeader::InitForNewFile(const CSonicLayout& layout, const char* project, std::size_t projectWidth,
                                  const char* date, std::size_t dateWidth)
{
    SetMagic(m_szMagic, layout.szInitialMagic);
    m_nFileType = layout.nInitialFileType;
    m_nComponentCount = 1;
    CopyText(m_szProjectName, sizeof m_szProjectName, project, projectWidth);
    std::memset(m_szSpareTexts, 0, sizeof m_szSpareTexts);
    std::memset(m_szSpareText20, 0, sizeof m_szSpareText20);
    std::memset(m_szSpareText50, 0, sizeof m_szSpareText50);
    std::memset(m_szSpareText20b, 0, sizeof m_szSpareText20b);
    std::memset(m_szSpareText20c, 0, sizeof m_szSpareText20c);
    CopyText(m_szDate, sizeof m_szDate, date, dateWidth);
    CopyText(m_szDate2, sizeof m_szDate2, date, dateWidth);
    m_nBackupFlag = 0;
    m_nAmplitudeMode = 1;
}

BOOL CSonicHeader::IsCurrentStrengthMagic() const
{
    return MagicIs(m_szMagic, kStrengthMagic);
}

BOOL CSonicHeader::ReadRaw(CFile& file, const CSonicLayout& layout)
{
    const UINT size = static_cast<UINT>(RawSize(layout));
    std::vector<BYTE> block(size);
    UINT got = 0;
    // A file object may hand out fewer bytes than asked before its end.
    while (got < size) {
        const UINT n = file.Read(block.data() + got, size - got);
        if (n == 0) return FALSE;
        got += n;
    }
    const BYTE* in = block.data();
    std::memcpy(m_szMagic, in, sizeof m_szMagic);
    in += sizeof m_szMagic;
    m_nFileType = static_cast<WORD>(in[0] | in[1] << 8);
    m_nComponentCount = static_cast<WORD>(in[2] | in[3] << 8);
    in += 4;
    ForEachRawText(*this, [&in](char* field, std::size_t width) {
        std::memcpy(field, in, width);
        in += width;
    });
    return TRUE;
}

void CSonicHeader::WriteRaw(CFile& file, const CSonicLayout& layout) const
{
    std::vector<BYTE> block(static_cast<std::size_t>(RawSize(layout)), 0);
    BYTE* out = block.data();
    std::memcpy(out, m_szMagic, sizeof m_szMagic);
    out += sizeof m_szMagic;
    out[0] = static_cast<BYTE>(m_nFileType);
    out[1] = static_cast<BYTE>(m_nFileType >> 8);
    out[2] = static_cast<BYTE>(m_nComponentCount);
    out[3] = static_cast<BYTE>(m_nComponentCount >> 8);
    out += 4;
    ForEachRawText(*this, [&out](const char* field, std::size_t width) {
        std::memcpy(out, field, width);
        out += width;
    });
    file.Write(block.data(), static_cast<UINT>(block.size()));
}
