#include "framework/SysPara.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "framework/NotAFileText.h"
#include "framework/TextNumbers.h"
#include "platform/base/LastError.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/WindowApi.h"

namespace
{

constexpr const TCHAR* kHeaderLine = u"[System_Parameter]=******************";
constexpr std::u16string_view kHeaderKey = u"[System_Parameter]";
// The header key as a file saved with a byte-order mark has it at its start.
constexpr std::u16string_view kMarkedHeaderKey = u"\uFEFF[System_Parameter]";
constexpr const TCHAR* kInstallKey = u"Install";
constexpr const TCHAR* kDefaultWifiKeyValue = u"DefaultWifiKey";

// One line of the file. Exactly one of the two fields is set.
struct KeySpec {
    const TCHAR* key;
    int CSysPara::*number;
    CString CSysPara::*text;
    bool secret;
    bool inShortLayout;
};

// The full layout in file order; the short layout is the same list without the
// seven keys marked false.
const std::array<KeySpec, 33> kKeys = {{
    {u"m_nLanguage", &CSysPara::m_nLanguage, nullptr, false, true},
    {u"m_nWaveLineWidth", &CSysPara::m_nWaveLineWidth, nullptr, false, true},
    {u"m_nBtnPosition", &CSysPara::m_nBtnPosition, nullptr, false, true},
    {u"m_nSysColor", &CSysPara::m_nSysColor, nullptr, false, true},
    {u"m_bIsDisplayT", &CSysPara::m_bIsDisplayT, nullptr, false, true},
    {u"m_bIsDisplayV", &CSysPara::m_bIsDisplayV, nullptr, false, true},
    {u"m_bIsDisplayA", &CSysPara::m_bIsDisplayA, nullptr, false, true},
    {u"m_bIsDisplayF", &CSysPara::m_bIsDisplayF, nullptr, false, true},
    {u"m_bIsDisplayE", &CSysPara::m_bIsDisplayE, nullptr, false, true},
    {u"strProduceCompany", nullptr, &CSysPara::strProduceCompany, false, true},
    {u"strDeviceType", nullptr, &CSysPara::strDeviceType, false, true},
    {u"strDeviceSerialNum", nullptr, &CSysPara::strDeviceSerialNum, false, true},
    {u"strCertification", nullptr, &CSysPara::strCertification, false, true},
    {u"strTestMan", nullptr, &CSysPara::strTestMan, false, true},
    {u"strTestCard", nullptr, &CSysPara::strTestCard, false, true},
    {u"nCertificateDateYear", &CSysPara::nCertificateDateYear, nullptr, false, true},
    {u"nCertificateDateMonth", &CSysPara::nCertificateDateMonth, nullptr, false, true},
    {u"nCertificateDateDay", &CSysPara::nCertificateDateDay, nullptr, false, true},
    {u"nCertificateCycle", &CSysPara::nCertificateCycle, nullptr, false, true},
    {u"nScreenBrightness", &CSysPara::nScreenBrightness, nullptr, false, true},
    {u"strCertificateCode", nullptr, &CSysPara::strCertificateCode, false, true},
    {u"m_bAutoUploadFile", &CSysPara::m_bAutoUploadFile, nullptr, false, true},
    {u"m_nChannel", &CSysPara::m_nChannel, nullptr, false, true},
    {u"m_nSecurityMode", &CSysPara::m_nSecurityMode, nullptr, false, true},
    {u"m_strFtpAddress", nullptr, &CSysPara::m_strFtpAddress, false, false},
    {u"m_strPassword", nullptr, &CSysPara::m_strPassword, true, true},
    {u"m_strSSID", nullptr, &CSysPara::m_strSSID, false, true},
    {u"m_strKeyWord", nullptr, &CSysPara::m_strKeyWord, false, false},
    {u"m_bRemember", &CSysPara::m_bRemember, nullptr, false, false},
    {u"m_nSelSystem", &CSysPara::m_nSelSystem, nullptr, false, false},
    {u"bUpLoadByApp", &CSysPara::bUpLoadByApp, nullptr, false, false},
    {u"m_strUserName", nullptr, &CSysPara::m_strUserName, false, false},
    {u"m_strUserPwd", nullptr, &CSysPara::m_strUserPwd, true, false},
}};

bool Holds(CSysPara::Layout layout, const KeySpec& entry)
{
    return layout == CSysPara::FullLayout || entry.inShortLayout;
}

// Keys compared as bytes: the C library's compare instead of a loop per character.
struct SameKey {
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
};

// The table's entry of `key`, either layout; nullptr for any other key.
const KeySpec* FindKey(std::u16string_view key)
{
    using Map = std::unordered_map<std::u16string_view, const KeySpec*, std::hash<std::u16string_view>, SameKey>;
    static const Map byName = [] {
        Map map;
        for (const KeySpec& k : kKeys)
            map.emplace(k.key, &k);
        return map;
    }();
    auto it = byName.find(key);
    return it == byName.end() ? nullptr : it->second;
}

// The entry of `key` when the layout holds it.
const KeySpec* FindOwnKey(CSysPara::Layout layout, std::u16string_view key)
{
    const KeySpec* entry = FindKey(key);
    return entry && Holds(layout, *entry) ? entry : nullptr;
}

// A key whose value is stored protected, in either layout.
bool IsSecretKey(std::u16string_view key)
{
    const KeySpec* entry = FindKey(key);
    return entry && entry->secret;
}

// A stored secret without the protection marker: clear text of an older file.
bool IsClearSecret(const CString& stored)
{
    return !stored.IsEmpty() && !IsProtectedText(stored);
}

// A stored secret as it is written: a value left in clear by an older version
// goes out protected. One that cannot be protected now (no device key) is
// carried as the file held it, the file being no worse for it.
CString WrittenSecret(const CString& stored)
{
    if (!IsClearSecret(stored)) return stored;
    CString sealed = ProtectToText(stored);
    return sealed.IsEmpty() ? stored : sealed;
}

CString DecodeUtf16(const std::string& bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return CString(std::move(text));
}

const KeySpec& PasswordEntry()
{
    static const KeySpec& entry = *FindKey(u"m_strPassword");
    return entry;
}

// Which keys of the table a pass over the file has met.
using KeySet = std::array<bool, kKeys.size()>;

std::size_t IndexOf(const KeySpec& entry)
{
    return static_cast<std::size_t>(&entry - kKeys.data());
}

// The first `unit` at or after `pos` (npos if none). The C library's byte search
// finds the candidates, characters one of whose bytes is the unit's low byte;
// those that are another character are passed over.
std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t pos = 0)
{
    const auto* base = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t bytes = text.size() * sizeof(char16_t);
    std::size_t at = pos * sizeof(char16_t);
    while (at < bytes) {
        const void* hit = std::memchr(base + at, unit & 0xFF, bytes - at);
        if (!hit) break;
        const std::size_t offset = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - base);
        if (text[offset / sizeof(char16_t)] == unit) return offset / sizeof(char16_t);
        at = offset + 1;
    }
    return std::u16string_view::npos;
}

// The lines as the file is read: a mark before the first is skipped, LF ends a
// line and a CR before it is dropped. The views point into `text`.
template <class Visit> void ForEachFileLine(std::u16string_view text, Visit&& visit)
{
    std::size_t pos = (!text.empty() && text[0] == u'\uFEFF') ? 1 : 0;
    while (pos < text.size()) {
        std::size_t lf = FindUnit(text, u'\n', pos);
        std::size_t end = lf == std::u16string_view::npos ? text.size() : lf;
        std::size_t next = lf == std::u16string_view::npos ? text.size() : lf + 1;
        if (end > pos && lf != std::u16string_view::npos && text[end - 1] == u'\r') --end;
        visit(text.substr(pos, end - pos));
        pos = next;
    }
}

// A line's key and value, split at its first "=" (ReadValue without copies);
// false for a line without "=" (all key, no value).
bool SplitLine(std::u16string_view line, std::u16string_view& key, std::u16string_view& value)
{
    const std::size_t eq = FindUnit(line, u'=');
    key = line.substr(0, eq);
    value = eq == std::u16string_view::npos ? std::u16string_view() : line.substr(eq + 1);
    return eq != std::u16string_view::npos;
}

// "key=value" and a line end, as WriteValue gives it.
void AppendLine(std::u16string& out, std::u16string_view key, std::u16string_view value)
{
    out += key;
    out += u'=';
    out += value;
    out += u'\n';
}

std::string EncodeUtf16(const CString& text)
{
    std::string bytes;
    bytes.reserve(text.Str().size() * 2);
    for (char16_t c : text.Str()) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

} // namespace

CSysPara::CSysPara(Layout layout, WriteMode mode) : m_layout(layout), m_writeMode(mode)
{
    m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetConstructionValues();
}

CSysPara::~CSysPara() = default;

void CSysPara::SetConstructionValues()
{
    m_nLanguage = m_nWaveLineWidth = m_nBtnPosition = m_nSysColor = 0;
    m_bIsDisplayT = m_bIsDisplayV = m_bIsDisplayA = 1;
    m_bIsDisplayF = m_bIsDisplayE = 0;
    m_bAutoUploadFile = 1;
    m_nChannel = 0;
    m_nSecurityMode = 3;
    m_strPassword = DefaultPasswordValue();
}

void CSysPara::ClearStoredFields()
{
    for (const KeySpec& entry : kKeys) {
        if (!Holds(m_layout, entry)) continue;
        if (entry.number)
            this->*entry.number = 0;
        else
            (this->*entry.text).Empty();
    }
}

CString CSysPara::GetDefaultWifiKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
    CString value;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, kDefaultWifiKeyValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size >= sizeof(TCHAR) && size <= 512) {
        std::u16string buffer(size / sizeof(TCHAR), u'\0');
        if (RegQueryValueEx(key, kDefaultWifiKeyValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                            &size) == ERROR_SUCCESS) {
            buffer.resize(std::min<std::size_t>(buffer.size(), size / sizeof(TCHAR)));
            value = CString(buffer.c_str()); // up to the terminator
        }
    }
    RegCloseKey(key);
    return value;
}

CString CSysPara::DefaultPasswordValue() const
{
    CString key = GetDefaultWifiKey();
    if (m_writeMode == OwnKeysFirst || key.IsEmpty()) return key;
    return ProtectToText(key);
}

void CSysPara::ReadValue(const CString& line, CString& key, CString& value)
{
    int eq = line.Find(u'=');
    if (eq < 0) {
        key = line;
        value.Empty();
        return;
    }
    key = line.Left(eq);
    value = line.Mid(eq + 1);
}

int CSysPara::ReadInt(const CString& value)
{
    return TextToInt(value);
}

float CSysPara::ReadFloat(const CString& value)
{
    return TextToFloat(value);
}

double CSysPara::ReadDouble(const CString& value)
{
    return TextToDouble(value);
}

CString CSysPara::WriteValue(LPCTSTR key, const CString& value)
{
    return CString(key) + u"=" + value + u"\n";
}

CString CSysPara::WriteInt(LPCTSTR key, int value)
{
    return WriteValue(key, IntToText(value));
}

CString CSysPara::WriteFloat(LPCTSTR key, float value)
{
    CString text;
    text.Format(u"%1.3f", static_cast<double>(value));
    return WriteValue(key, text);
}

CString CSysPara::WriteDouble(LPCTSTR key, double value)
{
    CString text;
    text.Format(u"%1.5f", value);
    return WriteValue(key, text);
}

void CSysPara::LoadText(const CString& text)
{
    // In place, a key the file lacks takes the default of the table (a file
    // without "nScreenBrightness" keeps the screen lit).
    if (m_writeMode == InPlace)
        SetResetValues(); // the WiFi key's default after the lines, if none held it
    else
        ClearStoredFields();
    m_listOtherLines.RemoveAll();
    m_bSecretInClear = false;
    KeySet seen{};
    const Layout layout = m_layout;
    const WriteMode mode = m_writeMode;
    ForEachFileLine(text.Str(), [&](std::u16string_view line) {
        std::u16string_view key, value;
        if (!SplitLine(line, key, value)) return;
        if (key == kHeaderKey) return;
        const KeySpec* entry = FindOwnKey(layout, key);
        if (!entry) {
            // Another program's secret in clear (the strength program's account
            // in a short-layout file) is protected by this program's next write too.
            if (IsSecretKey(key) && IsClearSecret(CString(value))) m_bSecretInClear = true;
            m_listOtherLines.AddTail(CString(line));
            return;
        }
        if (seen[IndexOf(*entry)]) return; // the first occurrence counts
        seen[IndexOf(*entry)] = true;
        if (entry->number) {
            this->*entry->number = ReadInt(CString(value));
        } else if (entry->secret && mode == OwnKeysFirst) {
            CString clear;
            StoredSecret kind = ReadStoredSecret(CString(value), clear);
            if (kind == StoredSecret::Clear) m_bSecretInClear = true;
            if (kind == StoredSecret::Lost)
                OutputDebugString((CString(u"CSysPara: the stored ") + entry->key +
                                   u" cannot be unprotected on this device; it must be entered again\n")
                                      .GetString());
            this->*entry->text = clear;
        } else if (entry->secret) {
            // In place the stored form is held; one left in clear by an older
            // version is held (and so written) protected from now on.
            this->*entry->text = CString(value);
            if (IsClearSecret(this->*entry->text)) {
                m_bSecretInClear = true;
                this->*entry->text = WrittenSecret(this->*entry->text);
            }
        } else {
            this->*entry->text = CString(value);
        }
    });
    if (mode == InPlace && !seen[IndexOf(PasswordEntry())]) m_strPassword = DefaultPasswordValue();
}

namespace
{

// A value with a line break would inject lines, and the first occurrence of a
// key wins when the file is read: a value must stay on its own line.
bool FitsOneLine(const CString& value)
{
    for (char16_t c : value.Str())
        if (c == u'\r' || c == u'\n' || c == 0) return false;
    return true;
}

// Another program's line as it is written: its secret, if any, protected.
void AppendOtherLine(std::u16string& out, std::u16string_view line)
{
    std::u16string_view key, value;
    SplitLine(line, key, value);
    if (IsSecretKey(key) && IsClearSecret(CString(value)))
        AppendLine(out, key, WrittenSecret(CString(value)).Str());
    else
        (out += line) += u'\n';
}

} // namespace

CString CSysPara::MergeInto(const CString& current) const
{
    std::u16string text(kHeaderLine);
    text += u'\n';
    bool fits = true;
    auto appendValueLine = [&](const KeySpec& entry) {
        if (entry.number) {
            AppendLine(text, entry.key, IntToText(this->*entry.number).Str());
            return;
        }
        const CString& value = this->*entry.text;
        if (!FitsOneLine(value)) fits = false;
        AppendLine(text, entry.key, entry.secret ? WrittenSecret(value).Str() : value.Str());
    };
    KeySet present{};
    const Layout layout = m_layout;
    ForEachFileLine(current.Str(), [&](std::u16string_view line) {
        std::u16string_view key, value;
        if (!SplitLine(line, key, value)) {
            (text += line) += u'\n';
            return;
        }
        // Our own header goes first; a copy of it (with or without a mark) is left out.
        if (key == kHeaderKey || key == kMarkedHeaderKey) return;
        const KeySpec* entry = FindOwnKey(layout, key);
        if (!entry) {
            AppendOtherLine(text, line);
            return;
        }
        present[IndexOf(*entry)] = true;
        appendValueLine(*entry);
    });
    for (const KeySpec& entry : kKeys)
        if (Holds(m_layout, entry) && !present[IndexOf(entry)]) appendValueLine(entry);
    return fits ? CString(std::move(text)) : CString();
}

CString CSysPara::FormatFile() const
{
    std::u16string text(kHeaderLine);
    text += u'\n';
    for (const KeySpec& entry : kKeys) {
        if (!Holds(m_layout, entry)) continue;
        if (entry.number) {
            AppendLine(text, entry.key, IntToText(this->*entry.number).Str());
        } else if (entry.secret && !(this->*entry.text).IsEmpty()) {
            CString sealed = ProtectToText(this->*entry.text);
            if (sealed.IsEmpty()) return CString(); // never store a secret in clear
            AppendLine(text, entry.key, sealed.Str());
        } else {
            if (!FitsOneLine(this->*entry.text)) return CString();
            AppendLine(text, entry.key, (this->*entry.text).Str());
        }
    }
    POSITION pos = m_listOtherLines.GetHeadPosition();
    while (pos)
        AppendOtherLine(text, m_listOtherLines.GetNext(pos).Str());
    return CString(std::move(text));
}

BOOL CSysPara::Read()
{
    std::string bytes;
    if (!ReadFileBytes(kSystemIniPath, bytes)) {
        DWORD error = GetLastError();
        // Only a file that is not there is replaced by the defaults: a file that
        // exists but cannot be read now keeps identity, calibration and server
        // settings for the next start.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return FALSE;
        ResetDefaults();
        if (!ReadFileBytes(kSystemIniPath, bytes)) return FALSE;
    }
    LoadText(DecodeUtf16(bytes));
    // A secret left in clear by an older version is protected at once, not at the
    // next change of a setting (which a normal run never makes).
    if (m_bSecretInClear) Store();
    CreateFonts();
    m_rcScreen = CRect(0, 0, m_nScreenWidth, m_nScreenHeight);
    return TRUE;
}

BOOL CSysPara::ReadStoredLanguage(int& language)
{
    std::string bytes;
    if (!platform::files::ReadWholeFileWithoutShareTable(kSystemIniPath, bytes, kMaxReadBytes)) return FALSE;
    bool found = false;
    ForEachFileLine(DecodeUtf16(bytes).Str(), [&](std::u16string_view line) {
        std::u16string_view key, value;
        // The first occurrence counts, as in Read.
        if (found || !SplitLine(line, key, value) || key != u"m_nLanguage") return;
        language = ReadInt(CString(value));
        found = true;
    });
    return found ? TRUE : FALSE;
}

BOOL CSysPara::ReadLanguageAlone()
{
    return ReadStoredLanguage(m_nLanguage);
}

BOOL CSysPara::Store()
{
    CString text;
    if (m_writeMode == InPlace) {
        std::string current;
        if (!ReadFileBytes(kSystemIniPath, current)) {
            // A file that is there but cannot be read is not replaced blind: the
            // other programs' lines would be lost.
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return FALSE;
            current.clear();
        }
        text = MergeInto(DecodeUtf16(current));
    } else {
        text = FormatFile();
    }
    if (text.IsEmpty()) {
        OutputDebugString(
            u"CSysPara::Write: a value holds a line break or the credentials cannot be protected; the system INI is "
            u"left as it was\n");
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (!ReplaceFileContents(kSystemIniPath, EncodeUtf16(text), true)) return FALSE;
    m_bSecretInClear = false;
    return TRUE;
}

BOOL CSysPara::Write()
{
    if (!Store()) {
        if (GetLastError() == ERROR_INVALID_DATA) return FALSE;
        // A folder or a pipe under the file's name is named, as at a program's
        // start: no retry writes past it.
        const bool english = m_nLanguage == 1;
        CString text = english ? u"Failed to save the system parameters!" : u"系统参数保存失败!";
        const CString inTheWay = NotAFileLine(english);
        if (!inTheWay.IsEmpty()) text += u"\n" + inTheWay;
        ::MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

BOOL CSysPara::ResetDefaults()
{
    SetResetValues();
    m_strPassword = DefaultPasswordValue();
    return Write();
}

void CSysPara::SetDefaults()
{
    const int language = m_nLanguage;
    const CString certificateCode = strCertificateCode;
    SetResetValues();
    m_strPassword = DefaultPasswordValue();
    m_nLanguage = language;
    strCertificateCode = certificateCode;
}

void CSysPara::SetResetValues()
{
    m_nLanguage = m_nWaveLineWidth = m_nBtnPosition = m_nSysColor = 0;
    m_bIsDisplayT = m_bIsDisplayV = m_bIsDisplayA = 1;
    m_bIsDisplayF = m_bIsDisplayE = 0;
    strProduceCompany = u" ";
    strDeviceType = u"D830";
    strDeviceSerialNum = u"00000001";
    strCertification = u"001";
    strTestMan = u"TestMan";
    strTestCard = u"TestManId";
    nCertificateDateYear = 2012;
    nCertificateDateMonth = 8;
    nCertificateDateDay = 8;
    nCertificateCycle = 1;
    nScreenBrightness = 100;
    strCertificateCode.Empty();
    m_bAutoUploadFile = 1;
    m_nChannel = 0;
    m_nSecurityMode = 3;
    m_strSSID.Empty();
    // The WiFi key's default is set by the caller: reading it costs a look into
    // the registry, wasted on a file that holds the key.
    // The server address, the key word, the login flags and the account keep
    // their values.
}

void CSysPara::CreateFonts()
{
    double scale = m_nScreenHeight / 480.0;
    if (scale < 1.0) scale = 1.0;
    const int heights[3] = {static_cast<int>(29 * scale), 30, 25};
    CFont* fonts[3] = {&m_fontNet1, &m_fontNet2, &m_fontNet3};
    for (int i = 0; i < 3; ++i) {
        fonts[i]->DeleteObject();
        fonts[i]->CreateFont(heights[i], 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 32, u"宋体");
    }
}
