// The visible labels of a dialog whose text is wider than the label itself: the
// operator would read a word cut off at the label's right edge. Call on the UI
// thread.
//
// CutTexts does the same for text that a screen draws itself: it watches what
// `draw` draws and names each text that does not show whole (cut at the edge of
// its rectangle, its window or its picture) and each pair drawn over each other.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/Gdi.h"

#include "platform/base/CString.h"
#include "platform/gdi/ClientDC.h"
#include "platform/text/Codepage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WindowApi.h"

// The texts, in UTF-8.
inline std::vector<std::string> CutLabels(HWND dialog)
{
    std::vector<std::string> cut;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        TCHAR kind[32] = {};
        ::GetClassName(child, kind, 32);
        if (CString(kind).CompareNoCase(u"static") != 0 || !::IsWindowVisible(child)) continue;
        CWnd* label = CWnd::FromHandle(child);
        CString text;
        label->GetWindowText(text);
        if (text.IsEmpty()) continue;
        CClientDC dc(label);
        CFont* old = dc.SelectObject(label->GetFont());
        const CSize size = dc.GetTextExtent(text);
        dc.SelectObject(old);
        CRect rect;
        label->GetClientRect(&rect);
        if (size.cx > rect.Width()) cut.push_back(platform::text::WideToUtf8(text.Str()));
    }
    return cut;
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
