#include "launcher/LauncherUtils.h"

#include <algorithm>
#include <cmath>

#include "framework/TextNumbers.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/gdi/Font.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/Wnd.h"

namespace
{

constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 600;

int ScreenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int ScreenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}

bool DesignScreen()
{
    return ScreenWidth() == kDesignWidth && ScreenHeight() == kDesignHeight;
}

bool IsClass(CWnd* wnd, const TCHAR* name)
{
    TCHAR buffer[32] = {};
    ::GetClassName(wnd->GetSafeHwnd(), buffer, 32);
    return CString(buffer).CompareNoCase(name) == 0;
}

void Adapt(CWnd* dialog, UINT firstId, UINT lastId, CFont& font, int height, bool resizeDialog)
{
    if (!dialog || !dialog->GetSafeHwnd() || DesignScreen()) return;
    const int W = ScreenWidth(), H = ScreenHeight();
    if (resizeDialog) dialog->MoveWindow(0, 0, W, H, TRUE);
    font.DeleteObject();
    font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
    const double sx = static_cast<double>(W) / kDesignWidth;
    const double sy = static_cast<double>(H) / kDesignHeight;
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(child->GetDlgCtrlID());
        if (id < firstId || id > lastId) continue;
        CRect r;
        child->GetWindowRect(&r);
        dialog->ScreenToClient(&r);
        CRect placed(static_cast<int>(r.left * sx), static_cast<int>(r.top * sy), static_cast<int>(r.right * sx),
                     static_cast<int>(r.bottom * sy));
        if (IsClass(child, u"ComboBox")) {
            // The height of a combo box is that of its opened list.
            const int items = std::clamp(static_cast<int>(child->SendMessage(CB_GETCOUNT, 0, 0)), 0, 1000);
            placed.bottom = placed.top + placed.Height() * (items + 10);
        }
        child->MoveWindow(&placed, TRUE);
        child->SetFont(&font, TRUE);
    }
}

} // namespace

BOOL CreateScreenFont(CFont& font)
{
    if (DesignScreen()) return FALSE;
    const int height = static_cast<int>(30.0 * std::max(1.0, ScreenWidth() / 600.0));
    font.DeleteObject();
    return font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"宋体");
}

void AdaptDialogToScreen(CWnd* dialog, UINT firstId, UINT lastId, CFont& font)
{
    Adapt(dialog, firstId, lastId, font, ScreenWidth() > kDesignWidth ? -30 : -18, true);
}

void AdaptDialogToScreenEx(CWnd* dialog, UINT firstId, UINT lastId, CFont& font, BOOL resizeDialog)
{
    Adapt(dialog, firstId, lastId, font, ScreenWidth() > kDesignWidth ? -25 : -20, resizeDialog != FALSE);
}

namespace
{

// Adds to `combo` the names in `folder` matching `mask` that `take` accepts;
// "." and ".." are never names of their own.
template <class Take> int AddFolderNames(const CString& folder, LPCTSTR mask, CComboBox* combo, Take take)
{
    CString pattern = folder;
    if (pattern.IsEmpty() || pattern[pattern.GetLength() - 1] != u'\\') pattern += u'\\';
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(pattern + mask, &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int added = 0;
    do {
        CString name = data.cFileName;
        if (name == u"." || name == u".." || !take(data)) continue;
        combo->AddString(name);
        ++added;
    } while (FindNextFile(find, &data));
    FindClose(find);
    return added;
}

} // namespace

int AddFolderEntries(const CString& folder, CComboBox* combo)
{
    if (!combo) return 0;
    return AddFolderNames(folder, u"*", combo, [](const WIN32_FIND_DATA&) { return true; });
}

int AddSubFolders(const CString& folder, CComboBox* combo)
{
    if (!combo) return 0;
    combo->ResetContent();
    return AddFolderNames(folder, u"*.*", combo, [](const WIN32_FIND_DATA& data) {
        return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    });
}

float FitStraightLine(int n, const float* x, const float* y, float& slope, float& intercept)
{
    slope = 0.0f;
    intercept = 0.0f;
    if (n <= 0 || !x || !y) return 0.0f;
    float sx = 0.0f, sy = 0.0f, sxy = 0.0f, sxx = 0.0f;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    const float fn = static_cast<float>(n);
    const float mx = sx / fn;
    const float my = sy / fn;
    slope = (sxy - fn * mx * my) / (sxx - fn * mx * mx);
    intercept = my - slope * mx;
    return intercept;
}

int WideToAnsi(const CString& text, char* buffer, int size)
{
    return StringToGbk(text, buffer, size);
}

BOOL CheckEditsNotEmpty(CWnd* dialog)
{
    if (!dialog || !dialog->GetSafeHwnd()) return TRUE;
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (!IsClass(child, u"Edit") || child->GetWindowTextLength() != 0) continue;
        ::MessageBox(dialog->GetSafeHwnd(), u"请输入一个非空的值！", u"", MB_OK);
        child->SetFocus();
        return FALSE;
    }
    return TRUE;
}

float ClampedQuotient(float a, float b, int c, int d, int e)
{
    const float q = 1.25f * (2000000.0f * a / b + 5000.0f) / static_cast<float>(c);
    // Truncation of a value beyond the integers would be undefined: clamp first.
    if (std::isnan(q) || q <= static_cast<float>(d)) return static_cast<float>(d);
    if (q >= static_cast<float>(e)) return static_cast<float>(e);
    return static_cast<float>(std::clamp(static_cast<int>(q), d, e));
}

BOOL StepLastChar(CString& text, int direction)
{
    const int last = text.GetLength() - 1;
    if (last < 0) return FALSE;
    const TCHAR c = text[last];
    struct Range {
        TCHAR first, last;
    };
    for (Range r : {Range{u'0', u'9'}, Range{u'A', u'Z'}, Range{u'a', u'z'}}) {
        if (c < r.first || c > r.last) continue;
        bool wrapped = false;
        TCHAR next;
        if (direction == 0) {
            wrapped = c == r.last;
            next = wrapped ? r.first : static_cast<TCHAR>(c + 1);
        } else {
            wrapped = c == r.first;
            next = wrapped ? r.last : static_cast<TCHAR>(c - 1);
        }
        text.SetAt(last, next);
        return wrapped ? TRUE : FALSE;
    }
    return FALSE;
}

void StepSerial(CString& text, int direction)
{
    if (!StepLastChar(text, direction) || text.GetLength() < 2) return;
    CString head = text.Left(text.GetLength() - 1);
    StepLastChar(head, direction);
    text = head + text.Right(1);
}
