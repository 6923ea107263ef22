#include "records/SonicHeader.h"

#include <cstring>

#include "platform/files/Archive.h"
#include "records/RecordIo.h"

using namespace recordio;

namespace {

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

}  // namespace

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

    ar >> m_nFileType >> m_nComponentCount;
    ReadText(ar, m_szProjectName, sizeof m_szProjectName);
    for (auto& text : m_szSpareTexts) ReadText(ar, text, sizeof text);
    ReadText(ar, m_szSpareText20, sizeof m_szSpareText20);
    ReadText(ar, m_szDate, sizeof m_szDate);
    ReadText(ar, m_szDate2, sizeof m_szDate2);
    ReadText(ar, m_szSpareText50, sizeof m_szSpareText50);
    ReadText(ar, m_szSpareText20b, sizeof m_szSpareText20b);
    ReadText(ar, m_szSpareText20c, sizeof m_szSpareText20c);
    ar >> m_nBackupFlag >> m_nAmplitudeMode >> m_nMarker;
    SkipBytes(ar, 24);
}

void CSonicHeader::Write(CArchive& ar, const CSonicLayout& layout)
{
    if (layout.szFixedMagic)
        SetMagic(m_szMagic, layout.szFixedMagic);
    else
        SetMagic(m_szMagic, m_nFileType == 3 ? kFlawMagic : kStrengthMagic);
    m_nMarker = 1;

    WriteText(ar, m_szMagic, sizeof m_szMagic);
    ar << m_nFileType << m_nComponentCount;
    WriteText(ar, m_szProjectName, sizeof m_szProjectName);
    for (const auto& text : m_szSpareTexts) WriteText(ar, text, sizeof text);
    WriteText(ar, m_szSpareText20, sizeof m_szSpareText20);
    WriteText(ar, m_szDate, sizeof m_szDate);
    WriteText(ar, m_szDate2, sizeof m_szDate2);
    WriteText(ar, m_szSpareText50, sizeof m_szSpareText50);
    WriteText(ar, m_szSpareText20b, sizeof m_szSpareText20b);
    WriteText(ar, m_szSpareText20c, sizeof m_szSpareText20c);
    ar << m_nBackupFlag << m_nAmplitudeMode << m_nMarker;
    WriteZeros(ar, 24);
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
