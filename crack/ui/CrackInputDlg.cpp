#include "crack/ui/CrackInputDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "keyboard/ValueRange.h"

namespace {

CTestApp& App() { return *static_cast<CTestApp*>(AfxGetApp()); }

// The keyboard enforces no limit of its own in place; the dialog checks.
constexpr int kKeyboardLimit = 1;

}  // namespace

CCrackInputDlg::CCrackInputDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CCrackInputDlg::~CCrackInputDlg()
{
    App().CloseKeyboard();
}

BOOL CCrackInputDlg::IsAcceptableName(const CString& text)
{
    return text.GetLength() >= 1 && text.GetLength() <= kMaxNameLength ? TRUE : FALSE;
}

BOOL CCrackInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    m_rcKeyboard = PlaceInputDialog(*this, g_UiState.m_nScreenWidth, g_UiState.m_nScreenHeight, g_UiState.m_rcScreen);
    App().InitKeyboard(this);
    SetDlgItemText(IDC_CAPTION, g_UiState.m_strInputCaption);
    SetDlgItemText(IDC_TEXT, g_UiState.m_strInputExtra);
    OpenKeyboard();
    return FALSE;
}

void CCrackInputDlg::OpenKeyboard()
{
    CWnd* text = GetDlgItem(IDC_TEXT);
    if (!text) return;
    text->ShowWindow(SW_SHOW);
    GotoDlgCtrl(text);
    static_cast<CEdit*>(text)->SetSel(0, -1);
    App().ShowSoftKeyboard(CString(), INPUT_TEXT, kKeyboardLimit, CValueRange(1.0f, 20.0f), m_rcKeyboard, FALSE);
}

void CCrackInputDlg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_TEXT, text);
    if (IsAcceptableName(text)) {
        g_UiState.m_strInputExtra = text;
        CDialog::OnOK();
        return;
    }
    App().HideKeyboard();
    g_UiState.m_strPromptText = LoadLangMessage(43, g_UiState.m_strLangFile);
    g_UiState.m_nPromptMode = 1;
    CPromptDlg prompt;
    prompt.DoModal();
    OpenKeyboard();
}

BOOL CCrackInputDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYBOARD_DONE) {
        if (pMsg->wParam == KEYBOARD_DONE_OK) {
            OnOK();
            return TRUE;
        }
        if (pMsg->wParam == KEYBOARD_DONE_CANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}
