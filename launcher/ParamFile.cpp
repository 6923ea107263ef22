/*
 * Loads and saves CParamFile's numbers and texts in a UTF-16 profile file through two tables.
 * kNumbers ties each int member to its section and key, and kTexts ties each 8-bit text member to
 * its key in "System Parameter". Read parses the file's bytes once and looks every key up in them.
 * Write hands each key to WriteProfileValue, which rereads and replaces the whole file once per
 * key. SetDefaults, which the constructor also runs, supplies the values that a key missing from
 * the file keeps.
 */
#include "launcher/ParamFile.h"

#include <cstring>
#include <string>

#include "framework/FileHelpers.h"
#include "framework/TextNumbers.h"
#include "launcher/ProfileFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Codepage.h"

namespace
{

constexpr const TCHAR* kCommon = u"Common Parameter";
constexpr const TCHAR* kDisplay = u"Display Parameter";
constexpr const TCHAR* kSystem = u"System Parameter";

struct NumberKey {
    const TCHAR* section;
    const TCHAR* key;
    // A pointer to member, so one entry both reads and writes the int through this->*field.
    int CParamFile::*field;
};

struct TextKey {
    const TCHAR* key;
    // An accessor is used instead of a pointer to member because the arrays differ in size, so
    // their member pointers would differ in type; size carries each array's byte count.
    char* (*field)(CParamFile&);
    int size;
};

const NumberKey kNumbers[] = {
    {kCommon, u"Language", &CParamFile::m_nLanguage},      {kCommon, u"Workmode", &CParamFile::m_nWorkmode},
    {kCommon, u"Storage", &CParamFile::m_nStorage},        {kDisplay, u"TransitTm", &CParamFile::m_nTransitTm},
    {kDisplay, u"Volatility", &CParamFile::m_nVolatility}, {kDisplay, u"WaveSpeed", &CParamFile::m_nWaveSpeed},
    {kDisplay, u"Frequancy", &CParamFile::m_nFrequancy},   {kDisplay, u"ColorScheme", &CParamFile::m_nColorScheme},
    {kDisplay, u"LineWidth", &CParamFile::m_nLineWidth},   {kDisplay, u"BtnPos", &CParamFile::m_nBtnPos},
    {kDisplay, u"SysColor", &CParamFile::m_nSysColor},
};

// For Agency this yields the key u"Agency", a function returning p.m_szAgency, and size 100; the
// other texts get 20.
#define R8_TEXT_KEY(name)                                                                                              \
    {                                                                                                                  \
        u## #name, [](CParamFile& p) { return p.m_sz##name; }, sizeof(CParamFile::m_sz##name)                          \
    }
const TextKey kTexts[] = {
    R8_TEXT_KEY(Agency),       R8_TEXT_KEY(Model), R8_TEXT_KEY(Number),
    R8_TEXT_KEY(AgencyCerNum), R8_TEXT_KEY(Stuff), R8_TEXT_KEY(StuffCerNum),
};
#undef R8_TEXT_KEY

} // namespace

CParamFile::CParamFile()
{
    SetDefaults();
}

void CParamFile::SetDefaults()
{
    m_nLanguage = 0;
    m_nStorage = 0;
    m_nTransitTm = 1;
    m_nVolatility = 1;
    m_nWaveSpeed = 1;
    m_nFrequancy = 0;
    m_nColorScheme = 0;
    m_nLineWidth = 1;
    m_nBtnPos = 0;
    m_nSysColor = 0;
    for (const TextKey& t : kTexts)
        std::memset(t.field(*this), 0, static_cast<std::size_t>(t.size));
    std::strcpy(m_szModel, "V830A");
    m_nValue1 = 80;
    m_nValue2 = 100;
}

BOOL CParamFile::Read(LPCTSTR path)
{
    std::string bytes;
    // A file larger than kMaxProfileBytes is refused before any member changes, so FALSE leaves
    // the object as it was.
    if (!path || !ReadFileBytes(path, bytes) || bytes.size() > kMaxProfileBytes) return FALSE;
    for (const NumberKey& n : kNumbers) {
        bool found = false;
        std::u16string value = launcher::profile::LookUp(bytes, n.section, n.key, found);
        // Only a key that is found overwrites its member; the rest keep their SetDefaults or
        // earlier values.
        if (found) this->*n.field = TextToInt(CString(value));
    }
    for (const TextKey& t : kTexts) {
        bool found = false;
        std::u16string value = launcher::profile::LookUp(bytes, kSystem, t.key, found);
        // The untranslated reader leaves the line's CR in the value; a text
        // written as "V830A" must read back as "V830A".
        std::erase(value, u'\r');
        // StringToGbk receives the field's byte size, so the converted text is bounded by it.
        if (found) StringToGbk(CString(value), t.field(*this), t.size);
    }
    return TRUE;
}

BOOL CParamFile::Write(LPCTSTR path)
{
    if (!path) return FALSE;
    // WriteProfileValue never creates a file, so a missing one is first made holding only the
    // UTF-16 little-endian byte-order mark.
    if (!PathExists(path) && !ReplaceFileContents(path, std::string("\xFF\xFE", 2))) return FALSE;
    for (const NumberKey& n : kNumbers) {
        CString value;
        value.Format(u"%d", this->*n.field);
        // The first failing key ends the write; the keys before it are already in the file.
        if (!WriteProfileValue(n.section, n.key, value, path)) return FALSE;
    }
    for (const TextKey& t : kTexts) {
        const char* field = t.field(*this);
        // The field may be full to its last byte: never read past it.
        const std::string text(field, strnlen(field, static_cast<std::size_t>(t.size)));
        if (!WriteProfileValue(kSystem, t.key, CString(platform::text::GbkToWide(text)), path)) return FALSE;
    }
    return TRUE;
}
