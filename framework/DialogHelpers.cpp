#include "framework/DialogHelpers.h"

#include "framework/LangFormat.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/gdi/ClientDC.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowApi.h"

namespace
{

CString ClassOf(CWnd* wnd)
{
    TCHAR name[21] = {};
    GetClassName(wnd->GetSafeHwnd(), name, 21);
    return CString(name);
}

} // namespace

void ScaleDialogControls(CWnd* dialog, CFont* font, const CRect& target)
{
    if (!dialog || !font) return;
    CRect window;
    dialog->GetWindowRect(&window);
    if (window.Width() <= 0 || window.Height() <= 0) return;
    const double horizontal = static_cast<double>(target.Width()) / window.Width();
    const double vertical = static_cast<double>(target.Height()) / window.Height();
    LOGFONT lf{};
    font->GetLogFont(&lf);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        CRect r;
        child->GetWindowRect(&r);
        CString cls = ClassOf(child);
        CRect placed;
        placed.top = static_cast<int>(r.top * vertical);
        if (cls == u"ComboBox")
            placed.bottom = placed.top + screenHeight - 88;
        else if (cls == u"Button" || cls == u"Edit" || cls == u"static")
            placed.bottom = placed.top + (lf.lfHeight * 4) / 3;
        else
            placed.bottom = static_cast<int>(r.bottom * vertical);
        placed.left = static_cast<int>(r.left * horizontal);
        placed.right = static_cast<int>(r.right * horizontal);
        // Screen coordinates taken as positions in the dialog: the dialogs that
        // use this lie at the screen's origin.
        child->MoveWindow(&placed, TRUE);
        child->SetFont(font, TRUE);
    }
    dialog->MoveWindow(&target, TRUE);
}

void ScaleControlsToScreen(CWnd* dialog, CFont* font)
{
    if (!dialog) return;
    const double horizontal = GetSystemMetrics(SM_CXSCREEN) / 640.0;
    const double vertical = GetSystemMetrics(SM_CYSCREEN) / 480.0;
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        CRect r;
        child->GetWindowRect(&r);
        CRect placed(static_cast<int>(r.left * horizontal), static_cast<int>(r.top * vertical),
                     static_cast<int>(r.right * horizontal), static_cast<int>(r.bottom * vertical));
        child->MoveWindow(&placed, TRUE);
        if (font) child->SetFont(font, TRUE);
    }
}

HBRUSH CommonCtlColor(CDC* dc, CWnd*, UINT ctlColor, COLORREF textColor, HBRUSH dialogBrush, HBRUSH, COLORREF backColor)
{
    if (!dc) return dialogBrush;
    dc->SetTextColor(textColor);
    switch (ctlColor) {
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
    case CTLCOLOR_STATIC:
        dc->SetBkColor(backColor);
        break;
    // Kept as the programs have always shown it: button texts on yellow.
    case CTLCOLOR_BTN:
        dc->SetBkColor(RGB(255, 255, 0));
        break;
    default:
        break;
    }
    return dialogBrush;
}

HBRUSH CtlColorWithButtonBrush(CDC* dc, CWnd*, UINT ctlColor, HBRUSH dialogBrush, HBRUSH buttonBrush,
                               COLORREF textColor, COLORREF backColor)
{
    if (!dc) return ctlColor == CTLCOLOR_BTN ? buttonBrush : dialogBrush;
    dc->SetTextColor(textColor);
    switch (ctlColor) {
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
    case CTLCOLOR_STATIC:
        dc->SetBkColor(backColor);
        break;
    case CTLCOLOR_BTN:
        return buttonBrush;
    default:
        break;
    }
    return dialogBrush;
}

void SetDlgItemTexts(CWnd* dialog, const CString* texts, const UINT* ids, int count)
{
    if (!dialog || !texts || !ids) return;
    for (int i = 0; i < count; ++i)
        dialog->SetDlgItemText(static_cast<int>(ids[i]), texts[i]);
}

void FillSubfolderList(const CString& folder, CComboBox* combo)
{
    if (!combo) return;
    combo->ResetContent();
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(folder + u"*", &data);
    if (find == INVALID_HANDLE_VALUE) return;
    int index = 0;
    do {
        CString name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != u"." && name != u"..")
            combo->InsertString(index++, name);
    } while (FindNextFile(find, &data));
    FindClose(find);
}

void ShowErrorMessage(int errorCode, LPCTSTR operation, int mode, LPCTSTR langFile)
{
    if (mode != 0 && mode != 1) return;
    CString text = FormatLangMessage(mode == 0 ? 132 : 133, langFile, u"%s%d", operation ? operation : u"", errorCode);
    ::MessageBox(nullptr, text, nullptr, MB_OK);
}

CRect PlaceInputDialog(CWnd& dialog, int W, int H, const CRect& screen)
{
    CRect keyboard;
    if (W <= 800) {
        // The top follows the width, not the height, as on the instrument.
        keyboard.SetRect(0, W / 4, W, H);
        dialog.MoveWindow(&screen, TRUE);
    } else {
        dialog.GetWindowRect(&keyboard);
        const int w = keyboard.Width();
        const int h = keyboard.Height();
        keyboard.top = 2 * H / 5;
        keyboard.bottom += (H - h) / 2;
        keyboard.right += (W - w) / 2;
        keyboard.left += (W - w) / 2;
    }
    return keyboard;
}

namespace
{

// The DC's font made smaller until `text` is at most `room` wide, not below 8
// pixels, into `smaller`; FALSE when the text fits as it is or the DC has no
// font to start from.
bool ShrinkFontToFit(CDC* dc, const CString& text, int room, CFont& smaller)
{
    CFont* current = dc->GetCurrentFont();
    LOGFONT lf{};
    if (!current || !current->GetLogFont(&lf) || dc->GetTextExtent(text).cx <= room) return FALSE;
    // A positive height is the cell, a negative one the em: the sign is kept.
    const int sign = lf.lfHeight < 0 ? -1 : 1;
    const int full = lf.lfHeight == 0 ? 16 : lf.lfHeight * sign;
    for (int height = full - 1; height >= 8; --height) {
        lf.lfHeight = sign * height;
        smaller.DeleteObject();
        if (!smaller.CreateFontIndirect(&lf)) return FALSE;
        CFont* old = dc->SelectObject(&smaller);
        const bool fits = dc->GetTextExtent(text).cx <= room;
        dc->SelectObject(old);
        if (fits || height == 8) return TRUE;
    }
    return FALSE;
}

} // namespace

int DrawFittedText(CDC* dc, const CString& text, CRect rect, UINT format)
{
    CFont smaller;
    if (!ShrinkFontToFit(dc, text, rect.Width(), smaller)) return dc->DrawText(text, &rect, format);
    CFont* old = dc->SelectObject(&smaller);
    const int drawn = dc->DrawText(text, &rect, format);
    dc->SelectObject(old);
    return drawn;
}

void FitCaptionFont(CWnd* control, CFont& fitted, int margin)
{
    CString text;
    control->GetWindowText(text);
    CRect client;
    control->GetClientRect(&client);
    CClientDC dc(control);
    CFont* old = dc.SelectObject(control->GetFont());
    const bool smaller = ShrinkFontToFit(&dc, text, client.Width() - 2 * margin, fitted);
    dc.SelectObject(old);
    if (smaller) control->SetFont(&fitted, TRUE);
}
