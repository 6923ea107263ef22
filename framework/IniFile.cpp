#include "framework/IniFile.h"

#include <vector>

#include "framework/FileHelpers.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Codepage.h"

namespace framework::ini {
namespace {

// The device reads lines into a buffer of 260 characters.
constexpr std::size_t kLineChars = 259;

// One line as the device's line reader returns it: at most 259 characters, the
// line feed kept when it was reached, and where it lies in the file's bytes.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::u16string text;
};

bool IsGbkTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Cuts the characters of one physical line into reads of at most 259.
void Chunk(const std::u16string& units, const std::vector<std::size_t>& starts, std::size_t lineEnd,
           std::vector<Line>& out)
{
    for (std::size_t i = 0; i < units.size(); i += kLineChars) {
        std::size_t n = std::min(kLineChars, units.size() - i);
        Line line;
        line.begin = starts[i];
        line.end = i + n < units.size() ? starts[i + n] : lineEnd;
        line.text = units.substr(i, n);
        out.push_back(std::move(line));
    }
}

// UTF-16 little-endian read in binary mode: only LF ends a line.
std::vector<Line> SplitUtf16(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t count = bytes.size() / 2;
    std::u16string units;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < count; ++i) {
        auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        units += c;
        starts.push_back(2 * i);
        if (c == u'\n') {
            Chunk(units, starts, 2 * i + 2, lines);
            units.clear();
            starts.clear();
        }
    }
    if (!units.empty()) Chunk(units, starts, 2 * count, lines);
    return lines;
}

// GBK read in text mode: CR LF reads as one LF. LF is never a GBK trail byte,
// so a physical line can be cut at LF before decoding.
std::vector<Line> SplitGbk(std::string_view bytes)
{
    std::vector<Line> lines;
    // Kept from line to line, so that their room is made once.
    std::vector<std::size_t> starts;
    std::string text;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t lf = bytes.find('\n', pos);
        std::size_t stop = lf == std::string_view::npos ? bytes.size() : lf + 1;
        // Character spans of the line.
        starts.clear();
        std::size_t i = pos;
        while (i < stop) {
            auto b = static_cast<unsigned char>(bytes[i]);
            starts.push_back(i);
            if (b == '\r' && i + 1 < stop && bytes[i + 1] == '\n') {
                i += 2;
            } else if (b >= 0x81 && b <= 0xFE && i + 1 < stop && IsGbkTrail(static_cast<unsigned char>(bytes[i + 1]))) {
                i += 2;
            } else {
                i += 1;
            }
        }
        // Decode the line in one go; when a malformed sequence makes the
        // character count differ from the spans, decode span by span.
        text.clear();
        for (std::size_t k = 0; k < starts.size(); ++k) {
            std::size_t s = starts[k];
            std::size_t e = k + 1 < starts.size() ? starts[k + 1] : stop;
            if (e - s == 2 && bytes[s] == '\r')
                text += '\n';
            else
                text.append(bytes.substr(s, e - s));
        }
        std::u16string units = platform::text::GbkToWide(text);
        if (units.size() != starts.size()) {
            units.clear();
            for (std::size_t k = 0; k < starts.size(); ++k) {
                std::size_t s = starts[k];
                std::size_t e = k + 1 < starts.size() ? starts[k + 1] : stop;
                std::u16string w = (e - s == 2 && bytes[s] == '\r') ? std::u16string(u"\n")
                                                                      : platform::text::GbkToWide(bytes.substr(s, e - s));
                units += w.empty() ? u'?' : w[0];
            }
        }
        Chunk(units, starts, stop, lines);
        pos = stop;
    }
    return lines;
}

std::vector<Line> Split(std::string_view bytes, bool utf16)
{
    return utf16 ? SplitUtf16(bytes) : SplitGbk(bytes);
}

// The part of a line that the matching looks at: comments and empty lines give
// nothing, the final line feed is dropped.
bool Examine(std::u16string& text, bool dropMark)
{
    if (dropMark && !text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);
    if (text.empty() || text[0] == u';') return false;
    if (text.back() == u'\n') text.pop_back();
    return !text.empty();
}

bool IsSectionLine(std::u16string_view text, std::u16string_view section)
{
    return text.size() >= section.size() + 2 && text[0] == u'[' && text[section.size() + 1] == u']' &&
           text.substr(1, section.size()) == section;
}

bool IsKeyLine(std::u16string_view text, std::u16string_view key)
{
    return text.size() >= key.size() + 1 && text[key.size()] == u'=' && text.substr(0, key.size()) == key;
}

bool HasLineBreak(const TCHAR* text)
{
    if (!text) return false;
    for (; *text; ++text)
        if (*text == u'\r' || *text == u'\n') return true;
    return false;
}

}  // namespace

std::u16string LookUp(std::string_view bytes, bool utf16, std::u16string_view section, std::u16string_view key,
                      bool& found)
{
    found = false;
    bool inSection = false;
    for (Line& line : Split(bytes, utf16)) {
        if (!Examine(line.text, true)) continue;
        if (!inSection) {
            inSection = IsSectionLine(line.text, section);
            continue;
        }
        if (line.text[0] == u'[') break;
        if (IsKeyLine(line.text, key)) {
            found = true;
            return line.text.substr(key.size() + 1);
        }
    }
    return std::u16string();
}

Index::Index(std::string_view bytes, bool utf16)
{
    std::vector<Line> lines = Split(bytes, utf16);
    std::vector<bool> keep(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) keep[i] = Examine(lines[i].text, true);
    // LookUp searches only the first line that names a section, and in it the lines
    // up to the next line that opens with "[". For a name without "]" the header's
    // first "]" ends the name; for a key without "=" a line's first "=" ends the key.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!keep[i] || lines[i].text[0] != u'[') continue;
        const std::u16string& header = lines[i].text;
        const std::size_t close = header.find(u']', 1);
        if (close == std::u16string::npos) continue;
        auto [section, added] = m_sections.try_emplace(header.substr(1, close - 1));
        if (!added) continue;
        for (std::size_t k = i + 1; k < lines.size(); ++k) {
            if (!keep[k]) continue;
            const std::u16string& text = lines[k].text;
            if (text[0] == u'[') break;
            const std::size_t eq = text.find(u'=');
            if (eq != std::u16string::npos) section->second.try_emplace(text.substr(0, eq), text.substr(eq + 1));
        }
    }
}

bool Index::Answers(std::u16string_view section, std::u16string_view key)
{
    return section.find(u']') == std::u16string_view::npos && key.find(u'=') == std::u16string_view::npos;
}

const std::u16string* Index::Find(std::u16string_view section, std::u16string_view key) const
{
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

bool ApplyWrite(std::string& bytes, const TCHAR* section, const TCHAR* key, const TCHAR* value)
{
    if (!section) return true;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    std::u16string_view sec(section);
    constexpr std::size_t kNone = std::string::npos;
    std::size_t sectionAt = kNone, nextSectionAt = kNone, keyAt = kNone, keyEnd = kNone;
    bool stopped = false;
    for (Line& line : Split(bytes, false)) {
        if (!Examine(line.text, false)) continue;
        if (sectionAt == kNone) {
            if (IsSectionLine(line.text, sec)) sectionAt = line.begin;
            continue;
        }
        if (line.text[0] == u'[') {
            nextSectionAt = line.begin;
            stopped = true;
            break;
        }
        if (key && IsKeyLine(line.text, key)) {
            keyAt = line.begin;
            keyEnd = line.end;
            stopped = true;
            break;
        }
    }
    // The device's writer appends a line end when its search ran to the end of
    // the file, before it knows whether anything changes.
    if (!stopped) bytes += "\r\n";
    const std::size_t end = bytes.size();
    if (nextSectionAt == kNone) nextSectionAt = end;

    auto gbk = [](const TCHAR* text) { return platform::text::WideToGbk(text); };
    std::size_t from = 0, to = 0;
    if (!key) {
        if (sectionAt == kNone) return true;
        from = sectionAt;
        to = nextSectionAt;
    } else if (!value) {
        if (keyAt == kNone) return true;
        from = keyAt;
        to = keyEnd;
    } else if (sectionAt == kNone) {
        bytes += "\r\n[" + gbk(section) + "]\r\n" + gbk(key) + "=" + gbk(value) + "\r\n";
        return true;
    } else if (keyAt == kNone) {
        from = to = nextSectionAt;
    } else {
        from = keyAt;
        to = keyEnd;
    }
    std::string insert = value && key ? gbk(key) + "=" + gbk(value) + "\r\n" : std::string();
    bytes = bytes.substr(0, from) + insert + bytes.substr(to);
    return true;
}

}  // namespace framework::ini

DWORD ReadIniValue(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, DWORD size, LPCTSTR path)
{
    std::u16string result = defaultValue ? defaultValue : u"";
    std::string bytes;
    if (section && key && path && ReadFileBytes(path, bytes)) {
        bool utf16 = std::u16string_view(path) == kSystemIniPath;
        bool found = false;
        std::u16string value = framework::ini::LookUp(bytes, utf16, section, key, found);
        if (found) result = std::move(value);
    }
    if (!buffer || size == 0) return 0;
    std::size_t n = std::min<std::size_t>(result.size(), size - 1);
    result.copy(buffer, n);
    buffer[n] = u'\0';
    return static_cast<DWORD>(n);
}

BOOL WriteIniValue(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR path)
{
    if (!section) return TRUE;
    if (!path) return FALSE;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return FALSE;
    std::string before = bytes;
    if (!framework::ini::ApplyWrite(bytes, section, key, value)) return FALSE;
    if (bytes == before) return TRUE;
    return ReplaceFileContents(path, bytes);
}
