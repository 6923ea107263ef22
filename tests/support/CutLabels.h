// CutLabels names the texts of a dialog that the operator cannot read whole: the
// captions of its labels, buttons, check boxes and group boxes (in the dialog and
// in the child dialogs it holds, such as the pages of a settings dialog), each
// line as it is drawn, in the controls that show on the screen:
//   "cut: TEXT (shown W x H of W x H pixels)": a line that loses more than its
//     outermost pixel at either end, or half its height, at the edge of its
//     control, of a window around it or of the screen (a word wrapped onto a
//     line the label has no room for is such a line);
//   "covered: TEXT (by ID)": a caption other than a push button's that another
//     control lies over;
//   "overlap: A / B": two such captions drawn over each other;
//   "run together: A / B": two labels in one row closer than a word space (a
//     quarter of a line's height), which read as one ("(km/s)Vc2");
//   "touches: TEXT (ID, N pixels apart)": a label less than two pixels from
//     what another control draws up to its edge beside it in its row: the
//     border of an edit, a list, a box or a button, a check box's mark, the
//     frame of a group box around it (a label ending at the edit it names,
//     "(dB)" starting at the edit before it);
//   "split: A / B": a caption's line A and the line B after it, where the
//     break between them (the text's own or the control's wrapping) cuts a
//     Chinese word in two ("…的测点位 / 置。");
//   "joinable: A / B": a static's line A that ends at a line break of its
//     text, where the first word of the line B after it would still fit on A:
//     a break placed for another language's lines ("grease / on the two
//     sides"). A break between Chinese characters is the split check's, and
//     one after the end of a sentence (". ! ?") may start a new line.
// Each dialog looked at is noted in CheckedTemplates(). Call on the UI thread.
//
// CutTexts does the same for text that a screen draws itself: it watches what
// `draw` draws and names each text that does not show whole (cut at the edge of
// its rectangle, its window or its picture) and each pair drawn over each other.
#pragma once

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/Gdi.h"

#include "platform/base/CString.h"
#include "platform/gdi/ClientDC.h"
#include "platform/resources/DialogStyles.h"
#include "platform/system/SystemInfo.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/Wnd.h"
#include "tests/support/WordBreaks.h"

// The templates of the dialogs CutLabels has looked at in this process.
inline std::set<UINT>& CheckedTemplates()
{
    static std::set<UINT> checked;
    return checked;
}

namespace cutlabels_detail
{

struct Line {
    std::u16string text;
    RECT box;   // screen
    RECT shown; // screen
    HWND control;
    bool label;    // not a push button's caption, which is read inside its button
    bool isStatic; // a static's text
};

// Where another control draws up to its edge, in screen pixels.
struct Border {
    RECT r;
    HWND control;
    bool frame = false; // a frame's side, which a text across runs into (a text
                        // over a whole control is placed there, or covered)
};

inline int Width(const RECT& r)
{
    return static_cast<int>(r.right - r.left);
}
inline int Height(const RECT& r)
{
    return static_cast<int>(r.bottom - r.top);
}
inline RECT Common(const RECT& a, const RECT& b)
{
    RECT c{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}
inline std::string Utf8(const std::u16string& text)
{
    return platform::text::WideToUtf8(text);
}

inline CString ClassOf(HWND hwnd)
{
    TCHAR kind[32] = {};
    ::GetClassName(hwnd, kind, 32);
    return CString(kind);
}

// Shown on the screen, the dialog itself aside: it and every window up to the
// dialog carry WS_VISIBLE.
inline bool Shows(HWND hwnd, HWND dialog)
{
    for (HWND h = hwnd; h && h != dialog; h = ::GetParent(h))
        if (!(::GetWindowLong(h, GWL_STYLE) & WS_VISIBLE)) return false;
    return true;
}

// Controls that draw a caption: statics with text (not pictures or frames) and
// buttons of every kind. `label`: not a push button; `text`: a static.
inline bool DrawsCaption(HWND hwnd, bool& label, bool& text)
{
    const CString kind = ClassOf(hwnd);
    const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
    if (kind.CompareNoCase(u"static") == 0) {
        const DWORD type = style & SS_TYPEMASK;
        label = text = true;
        return type <= SS_RIGHT || type == SS_LEFTNOWORDWRAP;
    }
    const DWORD type = style & BS_TYPEMASK;
    label = type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && !(style & BS_PUSHLIKE);
    text = false;
    return kind.CompareNoCase(u"Button") == 0;
}

inline CString TextOfWindow(HWND hwnd)
{
    const int length = ::GetWindowTextLength(hwnd);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    text.resize(static_cast<std::size_t>(std::max(0, ::GetWindowText(hwnd, text.data(), length + 1))));
    return CString(text.c_str());
}

inline RECT ScreenRectOf(HWND hwnd, bool client)
{
    RECT r{};
    if (!client) {
        ::GetWindowRect(hwnd, &r);
        return r;
    }
    ::GetClientRect(hwnd, &r);
    POINT o{0, 0};
    ::ClientToScreen(hwnd, &o);
    return RECT{o.x, o.y, o.x + r.right, o.y + r.bottom};
}

// What the windows around `hwnd` up to `dialog` and the screen let through of
// `r`: each parent clips its children to its client area.
inline RECT ClipToParents(HWND hwnd, HWND dialog, RECT r)
{
    for (HWND h = ::GetParent(hwnd); h; h = ::GetParent(h)) {
        r = Common(r, ScreenRectOf(h, true));
        if (h == dialog) break;
    }
    return Common(r, RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

// The lines `control` draws, in screen pixels: the control is painted again
// while the drawing is watched.
inline void DrawnLines(HWND control, bool label, bool text, std::vector<Line>& lines)
{
    std::vector<platform::gdi::DrawnText> drawn;
    platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) {
        if (t.text.find_first_not_of(u' ') != std::u16string::npos) drawn.push_back(t);
    });
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    platform::gdi::SetTextObserver({});
    POINT origin{0, 0};
    ::ClientToScreen(control, &origin);
    auto onScreen = [&](RECT r) {
        if (Width(r) <= 0 || Height(r) <= 0) return RECT{0, 0, 0, 0};
        return RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    };
    for (const auto& t : drawn)
        lines.push_back(Line{t.text, onScreen(t.box), onScreen(t.shown), control, label, text});
}

// What `control` draws up to its edges, for the labels beside it: an edit, a
// combo or list box, a push button, a static's rectangle or frame and any
// window with a border all of their rectangle; a group box its frame's two
// sides; a check box or radio button its mark (its caption is a line of its
// own). A static's text or picture, and whatever a window of another class
// draws, ends where it ends: such a control counts only by a border it has.
// A combo box's window reaches down as far as its dropped list: only the
// closed part, as far as it shows in `root`, counts.
inline void BordersOf(HWND control, HWND root, RECT seen, std::vector<Border>& borders)
{
    const CString kind = ClassOf(control);
    const DWORD style = static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE));
    bool whole = (style & WS_BORDER) != 0;
    if (kind.CompareNoCase(u"static") == 0) {
        const DWORD type = style & SS_TYPEMASK;
        const bool drawn = type <= SS_RIGHT || type == SS_LEFTNOWORDWRAP || type == SS_ICON || type == SS_BITMAP;
        whole = whole || !drawn || (style & SS_SUNKEN);
    } else if (kind.CompareNoCase(u"Button") == 0) {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) {
            // The etched frame is two pixels wide.
            borders.push_back(Border{RECT{seen.left, seen.top, seen.left + 2, seen.bottom}, control, true});
            borders.push_back(Border{RECT{seen.right - 2, seen.top, seen.right, seen.bottom}, control, true});
            return;
        }
        if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && !(style & BS_PUSHLIKE)) {
            // The mark: 13 pixels, centred in the height.
            const int box = 13;
            const LONG top = seen.top + (Height(seen) - box) / 2;
            borders.push_back(Border{RECT{seen.left, top, seen.left + box, top + box}, control});
            return;
        }
        whole = true;
    } else if (kind.CompareNoCase(u"ComboBox") == 0) {
        const LONG x = (seen.left + seen.right) / 2;
        LONG bottom = seen.top;
        for (; bottom < seen.bottom; ++bottom) {
            HWND top = platform::testing::ShownAt(root, POINT{x, bottom});
            if (top != control && !::IsChild(control, top)) break;
        }
        seen.bottom = bottom;
        whole = true;
    } else if (kind.CompareNoCase(u"Edit") == 0 || kind.CompareNoCase(u"ListBox") == 0) {
        whole = true;
    }
    if (whole) borders.push_back(Border{seen, control});
}

inline bool IsBlankChar(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\x3000';
}
inline bool IsHanChar(char16_t c)
{
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// The text without blanks and prefix marks, for telling which drawn lines make
// up which line of the text.
inline std::u16string Bare(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (!IsBlankChar(c) && c != u'&') out += c;
    return out;
}

// The lines of a static's text that end at one of its line breaks and could
// take the next line's first word: `drawn` are the lines the static drew, in
// order. The static wraps with the same measure as DrawText in a rectangle of
// its client width, so the line and the word are laid out that way: one line
// high, they fit.
inline void JoinableBreaks(HWND control, const std::vector<Line>& drawn, std::vector<std::string>& found)
{
    std::vector<std::u16string> paragraphs(1);
    const std::u16string text(TextOfWindow(control).Str());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (text[i] == u'\r' || text[i] == u'\n')
            paragraphs.emplace_back();
        else
            paragraphs.back() += text[i];
    }
    // ends[k]: the index in `drawn` of the last line of paragraph k (-1 when it
    // drew nothing: an empty line, which keeps the lines around it apart).
    std::vector<int> ends;
    std::size_t next = 0;
    for (const std::u16string& p : paragraphs) {
        const std::u16string want = Bare(p);
        std::u16string got;
        int last = -1;
        while (got.size() < want.size() && next < drawn.size()) {
            got += Bare(drawn[next].text);
            last = static_cast<int>(next++);
        }
        if (got != want) return; // drawn some other way: nothing to tell
        ends.push_back(last);
    }
    RECT client{};
    ::GetClientRect(control, &client);
    const DWORD style = static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE));
    const UINT format = DT_CALCRECT | DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0u);
    HDC dc = ::GetDC(control);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(control, WM_GETFONT, 0, 0)));
    auto height = [&](const std::u16string& t) {
        RECT r{0, 0, client.right - client.left, 0};
        ::DrawText(dc, t.c_str(), static_cast<int>(t.size()), &r, format);
        return r.bottom - r.top;
    };
    for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
        if (ends[k] < 0 || ends[k + 1] < 0) continue;
        const std::u16string& line = drawn[static_cast<std::size_t>(ends[k])].text;
        const std::u16string& after = drawn[static_cast<std::size_t>(ends[k]) + 1].text;
        const std::size_t lineEnd = line.find_last_not_of(u" \t\x3000");
        const std::size_t wordStart = after.find_first_not_of(u" \t\x3000");
        if (lineEnd == std::u16string::npos || wordStart == std::u16string::npos) continue;
        const char16_t last = line[lineEnd];
        if (IsHanChar(last) || IsHanChar(after[wordStart]) || last == u'.' || last == u'!' || last == u'?') continue;
        std::size_t wordEnd = wordStart;
        while (wordEnd < after.size() && !IsBlankChar(after[wordEnd]) && !IsHanChar(after[wordEnd]))
            ++wordEnd;
        const std::u16string joined = line.substr(0, lineEnd + 1) + u" " + after.substr(wordStart, wordEnd - wordStart);
        if (height(joined) <= height(line)) found.push_back("joinable: " + Utf8(line) + " / " + Utf8(after));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
}

inline void Collect(HWND dialog, HWND root, std::vector<Line>& lines, std::vector<Border>& borders)
{
    CheckedTemplates().insert(platform::testing::TemplateOf(dialog));
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!Shows(child, root)) continue;
        if (ClassOf(child) == u"#32770") {
            Collect(child, root, lines, borders);
            continue;
        }
        // A control the windows around it leave no pixel of (the lower half of
        // a panel shown half high) is not on the screen.
        const RECT seen = ClipToParents(child, root, ScreenRectOf(child, false));
        if (Width(seen) <= 0 || Height(seen) <= 0) continue;
        BordersOf(child, root, seen, borders);
        bool label = false, text = false;
        if (DrawsCaption(child, label, text)) DrawnLines(child, label, text, lines);
    }
}

} // namespace cutlabels_detail

// The findings, in UTF-8 (none when every text shows whole).
inline std::vector<std::string> CutLabels(HWND dialog)
{
    using namespace cutlabels_detail;
    std::vector<Line> lines;
    std::vector<Border> borders;
    Collect(dialog, dialog, lines, borders);
    std::vector<std::string> found;
    // A control's lines are drawn one after the other, from the top.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].control == lines[i - 1].control && !r8test::BreaksBetweenWords(lines[i - 1].text, lines[i].text))
            found.push_back("split: " + Utf8(lines[i - 1].text) + " / " + Utf8(lines[i].text));
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j].control == lines[i].control)
            ++j;
        if (lines[i].isStatic && j - i > 1)
            JoinableBreaks(lines[i].control,
                           std::vector<Line>(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                             lines.begin() + static_cast<std::ptrdiff_t>(j)),
                           found);
        i = j;
    }
    for (Line& line : lines) {
        line.shown = ClipToParents(line.control, dialog, line.shown);
        const RECT& s = line.shown;
        // The outermost pixel at each end of a line is its first and last glyph
        // cell's bearing, with no ink: a main dialog reaching a pixel past the
        // screen's edge takes nothing from a label at its edge.
        const bool narrowed = s.left - line.box.left > 1 || line.box.right - s.right > 1;
        if (Width(s) <= 0 || Height(s) <= 0 || narrowed || Height(s) < (Height(line.box) + 1) / 2) {
            found.push_back("cut: " + Utf8(line.text) + " (shown " + std::to_string(std::max(0, Width(s))) + " x " +
                            std::to_string(std::max(0, Height(s))) + " of " + std::to_string(Width(line.box)) + " x " +
                            std::to_string(Height(line.box)) + " pixels)");
            continue;
        }
        if (!line.label) continue;
        // Another control over the line: looked for along its middle, the
        // outermost pixel at each end aside (a glyph cell's bearing, no ink).
        const int y = (s.top + s.bottom) / 2;
        for (int x = s.left + 1; x < s.right - 1; x += 2) {
            HWND top = platform::testing::ShownAt(dialog, POINT{x, y});
            if (top && top != line.control) {
                found.push_back("covered: " + Utf8(line.text) + " (by " + std::to_string(::GetDlgCtrlID(top)) + ")");
                break;
            }
        }
        // What another control draws beside the line in its row (over half the
        // height of the lower of the two). With the glyph cell's bearing, a box
        // less than two pixels from it leaves at most two pixels of white
        // between ink and border: the text reads as run into the control, or as
        // cut by its border.
        const int row = Height(line.box);
        for (const Border& b : borders) {
            if (b.control == line.control) continue;
            if (Height(Common(b.r, line.box)) < (std::min(row, Height(b.r)) + 1) / 2) continue;
            const bool across = Width(Common(b.r, line.box)) > 0;
            if (across && !b.frame) continue;
            const int gap = across ? 0
                                   : static_cast<int>(b.r.left >= line.box.right ? b.r.left - line.box.right
                                                                                 : line.box.left - b.r.right);
            if (gap < 2) {
                found.push_back("touches: " + Utf8(line.text) + " (" + std::to_string(::GetDlgCtrlID(b.control)) +
                                ", " + std::to_string(gap) + " pixels apart)");
                break;
            }
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const Line& a = lines[i];
            const Line& b = lines[j];
            if (a.control == b.control || !a.label || !b.label) continue;
            const RECT both = Common(a.box, b.box);
            const int row = std::min(Height(a.box), Height(b.box));
            if (Height(both) < (row + 1) / 2) continue;
            if (Width(both) > 0) {
                found.push_back("overlap: " + Utf8(a.text) + " / " + Utf8(b.text));
                continue;
            }
            const int gap = static_cast<int>(std::max(a.box.left, b.box.left) - std::min(a.box.right, b.box.right));
            if (a.isStatic && b.isStatic && gap < row / 4)
                found.push_back("run together: " + Utf8(a.text) + " / " + Utf8(b.text) + " (" + std::to_string(gap) +
                                " pixels apart)");
        }
    }
    return found;
}

// The texts, in UTF-8: "cut: TEXT (shown W x H of W x H pixels)" or "overlap: A / B".
inline std::vector<std::string> CutTexts(const std::function<void()>& draw)
{
    std::vector<platform::gdi::DrawnText> drawn;
    platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) {
        if (t.text.find_first_not_of(u' ') == std::u16string::npos) return;
        // A picture drawn again draws the same texts again: each counts once.
        for (const auto& d : drawn)
            if (d.text == t.text && d.surface == t.surface && d.box.left == t.box.left && d.box.top == t.box.top)
                return;
        drawn.push_back(t);
    });
    draw();
    platform::gdi::SetTextObserver({});
    auto utf8 = [](const std::u16string& text) { return platform::text::WideToUtf8(text); };
    auto width = [](const RECT& r) { return static_cast<int>(r.right - r.left); };
    auto height = [](const RECT& r) { return static_cast<int>(r.bottom - r.top); };
    auto common = [](const RECT& a, const RECT& b) {
        return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    };
    std::vector<std::string> found;
    // A text's box is its glyph cells, which are taller than the ink: a text that
    // shows in part counts as cut when it loses width, or half its height; two
    // texts overlap when their boxes share at least half a cell's height. A text
    // wholly outside (a map scrolled away from it) is not cut.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const auto& t = drawn[i];
        const bool shows = width(t.shown) > 0 && height(t.shown) > 0;
        if (shows && (width(t.shown) < width(t.box) || height(t.shown) < (height(t.box) + 1) / 2))
            found.push_back("cut: " + utf8(t.text) + " (shown " + std::to_string(width(t.shown)) + " x " +
                            std::to_string(height(t.shown)) + " of " + std::to_string(width(t.box)) + " x " +
                            std::to_string(height(t.box)) + " pixels)");
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const RECT both = common(drawn[j].box, t.box);
            if (drawn[j].surface == t.surface && width(both) > 0 &&
                height(both) >= (std::min(height(t.box), height(drawn[j].box)) + 1) / 2)
                found.push_back("overlap: " + utf8(t.text) + " / " + utf8(drawn[j].text));
        }
    }
    return found;
}
