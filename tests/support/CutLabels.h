// The visible labels of a dialog whose text is wider than the label itself: the
// operator would read a word cut off at the label's right edge. Call on the UI
// thread.
#pragma once

#include <string>
#include <vector>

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
