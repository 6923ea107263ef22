/*
 * Parses a line-oriented resource script into dialogs, strings and references to embedded files.
 * LineReader splits one line into words, numbers, quoted strings and '|'. Parser consumes those
 * tokens, keeps only the first error and then refuses further work. ParseResourceScript picks a
 * statement by each line's first word. Between DIALOG and END, lines go to the dialog's own
 * statements. Style words in flag lists resolve through kStyles, and the first failing line stops
 * the parse and reports its number.
 */
#include "platform/resources/ResourceScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "platform/resources/DialogStyles.h"
#include "platform/text/Codepage.h"

namespace platform::res
{
namespace
{

struct StyleName {
    const char* name;
    DWORD value;
};

// Pairs each style macro's spelling with its value, so a script can write "WS_CHILD | WS_VISIBLE"
// as in the platform's headers.
#define R8_STYLE(n)                                                                                                    \
    {                                                                                                                  \
#n, static_cast < DWORD>(n)                                                                                    \
    }
const StyleName kStyles[] = {
    R8_STYLE(WS_OVERLAPPED),
    R8_STYLE(WS_POPUP),
    R8_STYLE(WS_CHILD),
    R8_STYLE(WS_VISIBLE),
    R8_STYLE(WS_DISABLED),
    R8_STYLE(WS_CLIPSIBLINGS),
    R8_STYLE(WS_CLIPCHILDREN),
    R8_STYLE(WS_CAPTION),
    R8_STYLE(WS_BORDER),
    R8_STYLE(WS_DLGFRAME),
    R8_STYLE(WS_VSCROLL),
    R8_STYLE(WS_HSCROLL),
    R8_STYLE(WS_SYSMENU),
    R8_STYLE(WS_THICKFRAME),
    R8_STYLE(WS_GROUP),
    R8_STYLE(WS_TABSTOP),
    R8_STYLE(WS_EX_DLGMODALFRAME),
    R8_STYLE(WS_EX_TOPMOST),
    R8_STYLE(WS_EX_TRANSPARENT),
    R8_STYLE(WS_EX_TOOLWINDOW),
    R8_STYLE(WS_EX_WINDOWEDGE),
    R8_STYLE(WS_EX_CLIENTEDGE),
    R8_STYLE(WS_EX_CONTROLPARENT),
    R8_STYLE(WS_EX_STATICEDGE),
    R8_STYLE(DS_ABSALIGN),
    R8_STYLE(DS_SYSMODAL),
    R8_STYLE(DS_LOCALEDIT),
    R8_STYLE(DS_SETFONT),
    R8_STYLE(DS_MODALFRAME),
    R8_STYLE(DS_NOIDLEMSG),
    R8_STYLE(DS_SETFOREGROUND),
    R8_STYLE(DS_CONTROL),
    R8_STYLE(DS_CENTER),
    R8_STYLE(BS_PUSHBUTTON),
    R8_STYLE(BS_DEFPUSHBUTTON),
    R8_STYLE(BS_CHECKBOX),
    R8_STYLE(BS_AUTOCHECKBOX),
    R8_STYLE(BS_RADIOBUTTON),
    R8_STYLE(BS_3STATE),
    R8_STYLE(BS_AUTO3STATE),
    R8_STYLE(BS_GROUPBOX),
    R8_STYLE(BS_AUTORADIOBUTTON),
    R8_STYLE(BS_OWNERDRAW),
    R8_STYLE(BS_LEFTTEXT),
    R8_STYLE(BS_LEFT),
    R8_STYLE(BS_RIGHT),
    R8_STYLE(BS_CENTER),
    R8_STYLE(BS_TOP),
    R8_STYLE(BS_BOTTOM),
    R8_STYLE(BS_VCENTER),
    R8_STYLE(BS_PUSHLIKE),
    R8_STYLE(BS_MULTILINE),
    R8_STYLE(BS_NOTIFY),
    R8_STYLE(BS_FLAT),
    R8_STYLE(ES_LEFT),
    R8_STYLE(ES_CENTER),
    R8_STYLE(ES_RIGHT),
    R8_STYLE(ES_MULTILINE),
    R8_STYLE(ES_UPPERCASE),
    R8_STYLE(ES_LOWERCASE),
    R8_STYLE(ES_PASSWORD),
    R8_STYLE(ES_AUTOVSCROLL),
    R8_STYLE(ES_AUTOHSCROLL),
    R8_STYLE(ES_NOHIDESEL),
    R8_STYLE(ES_READONLY),
    R8_STYLE(ES_WANTRETURN),
    R8_STYLE(ES_NUMBER),
    R8_STYLE(SS_LEFT),
    R8_STYLE(SS_CENTER),
    R8_STYLE(SS_RIGHT),
    R8_STYLE(SS_ICON),
    R8_STYLE(SS_BLACKRECT),
    R8_STYLE(SS_GRAYRECT),
    R8_STYLE(SS_WHITERECT),
    R8_STYLE(SS_BLACKFRAME),
    R8_STYLE(SS_GRAYFRAME),
    R8_STYLE(SS_WHITEFRAME),
    R8_STYLE(SS_LEFTNOWORDWRAP),
    R8_STYLE(SS_BITMAP),
    R8_STYLE(SS_ETCHEDFRAME),
    R8_STYLE(SS_NOPREFIX),
    R8_STYLE(SS_NOTIFY),
    R8_STYLE(SS_CENTERIMAGE),
    R8_STYLE(SS_SUNKEN),
    R8_STYLE(CBS_SIMPLE),
    R8_STYLE(CBS_DROPDOWN),
    R8_STYLE(CBS_DROPDOWNLIST),
    R8_STYLE(CBS_OWNERDRAWFIXED),
    R8_STYLE(CBS_AUTOHSCROLL),
    R8_STYLE(CBS_SORT),
    R8_STYLE(CBS_HASSTRINGS),
    R8_STYLE(CBS_NOINTEGRALHEIGHT),
    R8_STYLE(CBS_DISABLENOSCROLL),
    R8_STYLE(LBS_NOTIFY),
    R8_STYLE(LBS_SORT),
    R8_STYLE(LBS_NOREDRAW),
    R8_STYLE(LBS_OWNERDRAWFIXED),
    R8_STYLE(LBS_HASSTRINGS),
    R8_STYLE(LBS_NOINTEGRALHEIGHT),
    R8_STYLE(LBS_DISABLENOSCROLL),
    R8_STYLE(LBS_STANDARD),
    R8_STYLE(PBS_SMOOTH),
    R8_STYLE(PBS_VERTICAL),
    R8_STYLE(TBS_AUTOTICKS),
    R8_STYLE(TBS_VERT),
    R8_STYLE(TBS_HORZ),
    R8_STYLE(TBS_NOTICKS),
    R8_STYLE(TBS_BOTH),
    R8_STYLE(TCS_TABS),
    R8_STYLE(TCS_BUTTONS),
    R8_STYLE(SBS_HORZ),
    R8_STYLE(SBS_VERT),
};
#undef R8_STYLE

// End marks that the line has no more tokens; it is not an error.
enum class Tok { Word, Number, String, Bar, End };

struct Token {
    Tok kind = Tok::End;
    std::string text; // word, or the decoded UTF-8 string
    long long number = 0;
};

class LineReader
{
public:
    explicit LineReader(std::string_view line) : m_s(line) {}

    // Returns false only on a malformed token. At the end of the line it returns true with an End
    // token, so callers test the kind, not the result.
    bool Next(Token* t, std::string* error)
    {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t' || m_s[m_pos] == '\r'))
            ++m_pos;
        *t = Token{};
        if (m_pos >= m_s.size()) return true;
        char c = m_s[m_pos];
        if (c == '|') {
            ++m_pos;
            t->kind = Tok::Bar;
            return true;
        }
        if (c == '"') return ReadString(t, error);
        // A '-' always starts a number, so a lone "-" fails as a bad number because its digit run
        // is empty.
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return ReadNumber(t, error);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = m_pos;
            while (m_pos < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_pos])) || m_s[m_pos] == '_'))
                ++m_pos;
            t->kind = Tok::Word;
            t->text = std::string(m_s.substr(start, m_pos - start));
            return true;
        }
        *error = std::string("unexpected character '") + c + "'";
        return false;
    }

private:
    bool ReadString(Token* t, std::string* error)
    {
        ++m_pos;
        std::string out;
        while (m_pos < m_s.size() && m_s[m_pos] != '"') {
            char c = m_s[m_pos++];
            if (c == '\\') {
                // A backslash as the last character ends the loop, and the check below then
                // reports an unterminated string.
                if (m_pos >= m_s.size()) break;
                char e = m_s[m_pos++];
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                default:
                    *error = std::string("unknown escape \\") + e;
                    return false;
                }
            } else {
                out += c;
            }
        }
        if (m_pos >= m_s.size()) {
            *error = "unterminated string";
            return false;
        }
        ++m_pos;
        t->kind = Tok::String;
        t->text = std::move(out);
        return true;
    }

    bool ReadNumber(Token* t, std::string* error)
    {
        bool negative = m_s[m_pos] == '-';
        if (negative) ++m_pos;
        int base = 10;
        // The hex prefix is taken after the optional minus: "-0x10" reads as -16.
        if (m_pos + 1 < m_s.size() && m_s[m_pos] == '0' && (m_s[m_pos + 1] == 'x' || m_s[m_pos + 1] == 'X')) {
            base = 16;
            m_pos += 2;
        }
        std::size_t start = m_pos;
        // Hex digits are collected even in base 10, so "12a" takes "12a", from_chars stops at 'a',
        // and the end-pointer check rejects it rather than reading 12.
        while (m_pos < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_pos])))
            ++m_pos;
        // A trailing 'L' as in the platform's headers is accepted.
        std::string_view digits = m_s.substr(start, m_pos - start);
        if (m_pos < m_s.size() && (m_s[m_pos] == 'L' || m_s[m_pos] == 'l')) ++m_pos;
        unsigned long long v = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        // The magnitude must fit in 32 bits: "0xFFFFFFFF" is accepted as 4294967295, "0x100000000"
        // fails. Narrower ranges are checked by Parser::Number.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || v > 0xFFFFFFFFull) {
            *error = "bad number";
            return false;
        }
        t->kind = Tok::Number;
        t->number = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
        return true;
    }

    std::string_view m_s;
    std::size_t m_pos = 0;
};

class Parser
{
public:
    // Reads the first token at once so Peek is valid from the start; a tokenizer error there
    // leaves Ok false.
    Parser(std::string_view line, std::string* error) : m_reader(line), m_error(error) { Advance(); }

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_tok.kind == Tok::End; }
    const Token& Peek() const { return m_tok; }

    bool Word(std::string* out)
    {
        if (!Expect(Tok::Word, "a name")) return false;
        *out = m_tok.text;
        return Advance();
    }
    bool String(CString* out)
    {
        if (!Expect(Tok::String, "a quoted string")) return false;
        *out = CString(text::Utf8ToWide(m_tok.text));
        return Advance();
    }
    bool RawString(std::string* out)
    {
        if (!Expect(Tok::String, "a quoted string")) return false;
        *out = m_tok.text;
        return Advance();
    }
    // Checks the value against T's range: for a WORD, "-1" fails as out of range and 65535 fits.
    template <class T> bool Number(T* out)
    {
        if (!Expect(Tok::Number, "a number")) return false;
        long long v = m_tok.number;
        if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
            v > static_cast<long long>(std::numeric_limits<T>::max()))
            return Fail("number out of range");
        *out = static_cast<T>(v);
        return Advance();
    }
    // Reads "value (| value)*". Numbers are cast to DWORD, so -1 sets all bits. The loop stops at
    // the first token after a value that is not '|', and leaves it for the caller.
    bool Flags(DWORD* out)
    {
        DWORD v = 0;
        for (;;) {
            if (m_tok.kind == Tok::Number) {
                v |= static_cast<DWORD>(m_tok.number);
            } else if (m_tok.kind == Tok::Word) {
                auto s = StyleValue(m_tok.text);
                if (!s) return Fail("unknown style " + m_tok.text);
                v |= *s;
            } else {
                return Fail("expected a style");
            }
            if (!Advance()) return false;
            if (m_tok.kind != Tok::Bar) break;
            if (!Advance()) return false;
        }
        *out = v;
        return true;
    }
    bool Done()
    {
        if (!m_ok) return false;
        if (m_tok.kind != Tok::End) return Fail("unexpected text at the end of the line");
        return true;
    }
    // Only the first message is stored; later failures keep the original cause.
    bool Fail(std::string message)
    {
        if (m_ok) *m_error = std::move(message);
        m_ok = false;
        return false;
    }

private:
    bool Expect(Tok kind, const char* what)
    {
        if (!m_ok) return false;
        if (m_tok.kind != kind) return Fail(std::string("expected ") + what);
        return true;
    }
    // Does nothing once the parser has failed, so a chain of calls stops at the first error.
    bool Advance()
    {
        if (!m_ok) return false;
        std::string err;
        if (!m_reader.Next(&m_tok, &err)) return Fail(err);
        return true;
    }

    LineReader m_reader;
    std::string* m_error;
    Token m_tok;
    bool m_ok = true;
};

// Reads "id class text x y cx cy style [exstyle]"; the class may be quoted or a bare word. The
// duplicate test runs before the push, so it compares with earlier controls. Ids 0 and 0xFFFF may
// repeat.
bool ParseControl(Parser& p, DialogTemplate* dlg)
{
    DialogItem item;
    std::string cls;
    if (!p.Number(&item.id)) return false;
    if (p.Peek().kind == Tok::String) {
        if (!p.String(&item.className)) return false;
    } else {
        if (!p.Word(&cls)) return false;
        item.className = CString(text::Utf8ToWide(cls));
    }
    if (!p.String(&item.text) || !p.Number(&item.x) || !p.Number(&item.y) || !p.Number(&item.cx) ||
        !p.Number(&item.cy) || !p.Flags(&item.style))
        return false;
    // The extended style is optional and is parsed only when tokens remain after the style.
    if (!p.AtEnd() && !p.Flags(&item.exStyle)) return false;
    if (!p.Done()) return false;
    if (dlg->FindItem(item.id) && item.id != 0 && item.id != 0xFFFF)
        return p.Fail("control id " + std::to_string(item.id) + " used twice");
    // WS_CHILD is added to every control whatever the script says.
    item.style |= WS_CHILD;
    dlg->items.push_back(std::move(item));
    return true;
}

// Attaches the line's strings to an earlier control with that id, so ITEMS must follow its
// CONTROL. With repeated ids the first match gets them, and a line with no strings adds nothing.
bool ParseItems(Parser& p, DialogTemplate* dlg)
{
    WORD id = 0;
    if (!p.Number(&id)) return false;
    auto it = std::find_if(dlg->items.begin(), dlg->items.end(), [id](const DialogItem& i) { return i.id == id; });
    if (it == dlg->items.end()) return p.Fail("ITEMS for an unknown control");
    while (!p.AtEnd()) {
        CString s;
        if (!p.String(&s)) return false;
        it->initStrings.push_back(std::move(s));
    }
    // Ok is false when a string read failed, which AtEnd also reports as not at end.
    return p.Ok();
}

} // namespace

// Linear, case-sensitive search; a name not in kStyles gives nullopt.
std::optional<DWORD> StyleValue(std::string_view name)
{
    for (const auto& s : kStyles)
        if (name == s.name) return s.value;
    return std::nullopt;
}

std::optional<ScriptContents> ParseResourceScript(std::string_view text, ScriptError* error)
{
    ScriptContents out;
    DialogTemplate* dialog = nullptr;
    int lineNo = 0;
    std::string message;
    // Captures lineNo by reference so each error names the current line; a null error pointer only
    // drops the report.
    auto fail = [&](std::string m) {
        if (error) *error = ScriptError{lineNo, std::move(m)};
        return std::nullopt;
    };
    // A UTF-8 byte order mark at the start is tolerated.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::size_t pos = 0;
    // The "<=" visits a last line that has no newline. After a trailing newline it visits one
    // empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;

        std::size_t first = line.find_first_not_of(" \t\r");
        // Blank lines and lines whose first non-blank character is '#' are skipped; a '#' later in
        // a line is a tokenizer error.
        if (first == std::string_view::npos || line[first] == '#') continue;
        Parser p(line, &message);
        std::string keyword;
        if (!p.Word(&keyword)) return fail(message);

        // While a dialog is open, every line must be a dialog statement; a nested DIALOG fails as
        // unknown.
        if (dialog) {
            bool ok = true;
            if (keyword == "END") {
                ok = p.Done();
                dialog = nullptr;
            } else if (keyword == "STYLE") {
                ok = p.Flags(&dialog->style) && p.Done();
            } else if (keyword == "EXSTYLE") {
                ok = p.Flags(&dialog->exStyle) && p.Done();
            } else if (keyword == "CAPTION") {
                ok = p.String(&dialog->caption) && p.Done();
            } else if (keyword == "FONT") {
                // FONT takes a point size and a face name; the weight is read only if more text
                // follows.
                ok = p.Number(&dialog->pointSize) && p.String(&dialog->faceName);
                if (ok && !p.AtEnd()) ok = p.Number(&dialog->weight);
                ok = ok && p.Done();
            } else if (keyword == "CONTROL") {
                ok = ParseControl(p, dialog);
            } else if (keyword == "ITEMS") {
                ok = ParseItems(p, dialog);
            } else {
                return fail("unknown statement " + keyword + " inside DIALOG");
            }
            if (!ok) return fail(message);
            continue;
        }

        if (keyword == "DIALOG") {
            DialogTemplate d;
            if (!p.Number(&d.id) || !p.Number(&d.x) || !p.Number(&d.y) || !p.Number(&d.cx) || !p.Number(&d.cy) ||
                !p.Done())
                return fail(message);
            // A repeated dialog id is an error, while a repeated STRING id below silently replaces
            // the earlier text.
            if (out.dialogs.count(d.id)) return fail("dialog " + std::to_string(d.id) + " defined twice");
            // A std::map insert leaves this pointer valid while later lines fill the dialog in.
            dialog = &out.dialogs[d.id];
            *dialog = std::move(d);
        } else if (keyword == "STRING") {
            WORD id = 0;
            CString s;
            if (!p.Number(&id) || !p.String(&s) || !p.Done()) return fail(message);
            out.strings[id] = std::move(s);
        } else if (keyword == "BITMAP" || keyword == "ICON" || keyword == "DATA") {
            FileReference ref;
            std::string type = keyword;
            // DATA names its type in the next word: "DATA USER_DATA 5 "a.bin"" gives type
            // USER_DATA; BITMAP and ICON use the keyword itself.
            if (keyword == "DATA" && !p.Word(&type)) return fail(message);
            ref.type = CString(text::Utf8ToWide(type));
            if (!p.Number(&ref.id) || !p.RawString(&ref.file) || !p.Done()) return fail(message);
            // Rejects empty and absolute names and any ".." substring, so "a..b.png" is refused as
            // well.
            if (ref.file.empty() || ref.file.front() == '/' || ref.file.find("..") != std::string::npos)
                return fail("file names stay inside the module's resource folder");
            out.files.push_back(std::move(ref));
        } else {
            return fail("unknown statement " + keyword);
        }
    }
    // A dialog still open at the end of the text fails with the number of the last line.
    if (dialog) return fail("DIALOG without END");
    return out;
}

} // namespace platform::res
