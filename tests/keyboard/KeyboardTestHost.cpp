#include "tests/keyboard/KeyboardTestHost.h"

#include <cstring>

#include "platform/ui/Edit.h"

BEGIN_MESSAGE_MAP(CKeyboardHostDlg, CDialog)
ON_MESSAGE(WM_KEYBOARD_DONE, OnKeyboardDone)
END_MESSAGE_MAP()

BOOL CKeyboardHostDlg::Open()
{
    if (!Create(IDD)) return FALSE;
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    return TRUE;
}

CString CKeyboardHostDlg::Text(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    return text;
}

void CKeyboardHostDlg::Prepare(const CString& text, int caret, int id)
{
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(id));
    edit->SetWindowText(text);
    edit->SetFocus();
    const int at = caret < 0 ? text.GetLength() : caret;
    edit->SetSel(at, at);
}

void CKeyboardHostDlg::Selection(int& start, int& end, int id) const
{
    static_cast<CEdit*>(GetDlgItem(id))->GetSel(start, end);
}

LRESULT CKeyboardHostDlg::OnKeyboardDone(WPARAM wParam, LPARAM)
{
    m_done.push_back(wParam);
    return 0;
}

KeyboardParam MakeParam(int kind, int language, int limit, const CValueRange& range, bool modal, int x, int y,
                        int width, int height)
{
    KeyboardParam p;
    std::memset(&p, 0, sizeof(p));
    p.pszTitle = "";
    p.nInputKind = kind;
    p.nX = x;
    p.nY = y;
    p.nWidth = width;
    p.nHeight = height;
    p.nLanguage = language;
    p.SetRange(range);
    p.nLimit = limit;
    p.crText = RGB(0, 0, 0);
    p.crBack = RGB(255, 255, 255);
    p.bModal = modal ? 1 : 0;
    return p;
}
