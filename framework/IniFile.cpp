#include "framework/IniFile.h"

#include <vector>

#include "framework/FileHelpers.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Codepage.h"

namespace framework::ini
{
namespace
{

// The device reads lines into a buffer of 260 characters.
constexpr std::size_t kLineChars = 259;

// One line as the device's line reader returns it: at most 259 characters, the
// line feed kept when it was reached, and where it lies in the file's bytes.
// The text lives in the walk's buffer and is valid only during the visit.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::u16string_view text;
};

bool IsGbkTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// The end of the GBK character (a byte, a lead and trail byte pair, or CR LF)
// that starts at `i` of a physical line ending at `stop`.
std::size_t SpanEnd(std::string_view bytes, std::size_t i, std::size_t stop)
{
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (i + 1 < stop) {
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if ((b == '\r' && next == '\n') || (b >= 0x81 && b <= 0xFE && IsGbkTrail(next))) return i + 2;
    }
    return i + 1;
}

bool IsSevenBit(std::string_view bytes)
{
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return false;
    return true;
}

// Hands the characters of one physical line to `visit` in reads of at most
// 259; `cuts` holds the byte offset at which each read starts. False when
// `visit` asked to stop.
template <class Visit>
bool Chunk(std::u16string_view units, const std::vector<std::size_t>& cuts, std::size_t lineEnd, Visit& visit)
{
    for (std::size_t c = 0, i = 0; i < units.size(); ++c, i += kLineChars) {
        Line line{cuts[c], c + 1 < cuts.size() ? cuts[c + 1] : lineEnd, units.substr(i, kLineChars)};
        if (!visit(line)) return false;
    }
    return true;
}

// UTF-16 little-endian read in binary mode: only LF ends a line.
template <class Visit> void ForEachUtf16Line(std::string_view bytes, Visit& visit)
{
    const std::size_t count = bytes.size() / 2;
    std::u16string units;
    std::vector<std::size_t> cuts;
    std::size_t first = 0;
    while (first < count) {
        units.clear();
        cuts.clear();
        std::size_t i = first;
        while (i < count) {
            auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
            if ((i - first) % kLineChars == 0) cuts.push_back(2 * i);
            units += c;
            ++i;
            if (c == u'\n') break;
        }
        if (!Chunk(units, cuts, 2 * i, visit)) return;
        first = i;
    }
}

// The first character of a read whose first byte is `b`, as far as a search
// needs it: the byte itself when it is seven-bit (a CR LF reads as LF, which
// no search looks for), else kNotSevenBit. A GBK character of two bytes, or a
// byte above 0x7F, is never seven-bit and never U+FEFF, except the '?' that
// stands for what cannot be decoded.
constexpr char16_t kNotSevenBit = 0xFFFF;

char16_t FirstOf(unsigned char b)
{
    return b < 0x80 ? static_cast<char16_t>(b) : kNotSevenBit;
}

// Whether a read whose first character is `first` (see FirstOf) may begin with `c`.
bool MayBegin(char16_t first, char16_t c)
{
    return first == kNotSevenBit ? c >= 0x80 || c == u'?' : first == c;
}

// GBK read in text mode: CR LF reads as one LF. LF is never a GBK trail byte,
// so a physical line can be cut at LF before decoding. `skips(first)` tells,
// from the first character of a read (see FirstOf), that the reader would pass
// over it; a line whose every read it passes over is not decoded at all.
template <class Visit, class Skips> void ForEachGbkLine(std::string_view bytes, Visit& visit, Skips& skips)
{
    // Kept from line to line, so that their room is made once.
    std::vector<std::size_t> cuts;
    std::string text;
    std::u16string units;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        const std::size_t stop = lf == std::string_view::npos ? bytes.size() : lf + 1;
        // Where every read of 259 characters starts: a line of no more bytes
        // than that is one read; a longer one has its characters counted.
        cuts.clear();
        std::size_t chars = 0;
        const bool counted = stop - pos > kLineChars;
        if (counted) {
            for (std::size_t i = pos; i < stop; i = SpanEnd(bytes, i, stop), ++chars)
                if (chars % kLineChars == 0) cuts.push_back(i);
        } else {
            cuts.push_back(pos);
        }
        bool wanted = false;
        for (std::size_t cut : cuts)
            wanted = wanted || !skips(FirstOf(static_cast<unsigned char>(bytes[cut])));
        if (!wanted) {
            pos = stop;
            continue;
        }
        // CR is never a trail byte, so a CR LF that ends the line is always a
        // character of its own.
        const bool crlf = stop - pos >= 2 && bytes[stop - 1] == '\n' && bytes[stop - 2] == '\r';
        if (IsSevenBit(bytes.substr(pos, stop - pos))) {
            // Seven-bit text decodes to itself, a character a byte.
            const std::size_t n = stop - pos - (crlf ? 1 : 0);
            units.resize(n);
            for (std::size_t k = 0; k < n; ++k)
                units[k] = static_cast<char16_t>(bytes[pos + k]);
            if (crlf) units.back() = u'\n';
        } else {
            if (!counted)
                for (std::size_t i = pos; i < stop; i = SpanEnd(bytes, i, stop))
                    ++chars;
            // Decode the line in one go; when a malformed sequence makes the
            // character count differ from the spans, decode span by span.
            text.assign(bytes.data() + pos, stop - pos - (crlf ? 1 : 0));
            if (crlf) text.back() = '\n';
            units = platform::text::GbkToWide(text);
            if (units.size() != chars) {
                units.clear();
                for (std::size_t i = pos; i < stop;) {
                    const std::size_t e = SpanEnd(bytes, i, stop);
                    std::u16string w = (e - i == 2 && bytes[i] == '\r')
                                           ? std::u16string(u"\n")
                                           : platform::text::GbkToWide(bytes.substr(i, e - i));
                    units += w.empty() ? u'?' : w[0];
                    i = e;
                }
            }
        }
        if (!Chunk(units, cuts, stop, visit)) return;
        pos = stop;
    }
}

// Reads the lines one by one, as the device does, until `visit` returns false.
// `skips` may spare the decoding of lines the visit would pass over (GBK only).
template <class Visit, class Skips> void ForEachLine(std::string_view bytes, bool utf16, Visit&& visit, Skips&& skips)
{
    if (utf16)
        ForEachUtf16Line(bytes, visit);
    else
        ForEachGbkLine(bytes, visit, skips);
}

// The part of a line that the matching looks at: comments and empty lines give
// nothing, the final line feed is dropped.
bool Examine(std::u16string_view& text, bool dropMark)
{
    if (dropMark && !text.empty() && text[0] == u'\uFEFF') text.remove_prefix(1);
    if (text.empty() || text[0] == u';') return false;
    if (text.back() == u'\n') text.remove_suffix(1);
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

} // namespace

std::u16string LookUp(std::string_view bytes, bool utf16, std::u16string_view section, std::u16string_view key,
                      bool& found)
{
    found = false;
    bool inSection = false;
    std::u16string value;
    ForEachLine(
        bytes, utf16,
        [&](Line& line) {
            if (!Examine(line.text, true)) return true;
            if (!inSection) {
                inSection = IsSectionLine(line.text, section);
                return true;
            }
            if (line.text[0] == u'[') return false;
            if (!IsKeyLine(line.text, key)) return true;
            found = true;
            value = line.text.substr(key.size() + 1);
            return false;
        },
        [&](char16_t first) {
            // Before the section only its header counts; in it, a line that opens a
            // section or holds the key.
            return !MayBegin(first, u'[') && (!inSection || !MayBegin(first, key.empty() ? u'=' : key[0]));
        });
    return value;
}

Index::Index(std::string_view bytes, bool utf16)
{
    // LookUp searches only the first line that names a section, and in it the lines
    // up to the next line that opens with "[". For a name without "]" the header's
    // first "]" ends the name; for a key without "=" a line's first "=" ends the key.
    std::map<std::u16string, std::u16string, std::less<>>* current = nullptr;
    ForEachLine(
        bytes, utf16,
        [&](Line& line) {
            if (!Examine(line.text, true)) return true;
            const std::u16string_view text = line.text;
            if (text[0] == u'[') {
                current = nullptr;
                const std::size_t close = text.find(u']', 1);
                if (close == std::u16string_view::npos) return true;
                auto [section, added] = m_sections.try_emplace(std::u16string(text.substr(1, close - 1)));
                if (added) current = &section->second;
                return true;
            }
            if (!current) return true;
            const std::size_t eq = text.find(u'=');
            if (eq != std::u16string_view::npos)
                current->try_emplace(std::u16string(text.substr(0, eq)), text.substr(eq + 1));
            return true;
        },
        [&](char16_t first) { return !current && !MayBegin(first, u'['); });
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
    ForEachLine(
        bytes, false,
        [&](Line& line) {
            if (!Examine(line.text, false)) return true;
            if (sectionAt == kNone) {
                if (IsSectionLine(line.text, sec)) sectionAt = line.begin;
                return true;
            }
            if (line.text[0] == u'[') {
                nextSectionAt = line.begin;
                stopped = true;
                return false;
            }
            if (key && IsKeyLine(line.text, key)) {
                keyAt = line.begin;
                keyEnd = line.end;
                stopped = true;
                return false;
            }
            return true;
        },
        [&](char16_t first) {
            return !MayBegin(first, u'[') && (sectionAt == kNone || !key || !MayBegin(first, *key ? *key : u'='));
        });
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
    bytes.replace(from, to - from, insert);
    return true;
}

} // namespace framework::ini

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
