#include "keyboard/DlgMainboard.h"

#include "keyboard/InputCheck.h"
#include "keyboard/KeyboardDlg.h"
#include "keyboard/KeyboardResource.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"

IMPLEMENT_DYNAMIC(CDlgMainboard, CDialog)

BEGIN_MESSAGE_MAP(CDlgMainboard, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDlgMainboard::CDlgMainboard(KeyboardParam* pParam, const CMapStringToString* pPinyin, CWnd* pParent)
    : CDialog(IDD, pParent), m_pParam(pParam),
      m_rcWindow(pParam->nX, pParam->nY, pParam->nX + pParam->nWidth, pParam->nY + pParam->nHeight),
      m_nInputKind(pParam->nInputKind),
      // The title lives only as long as the call; it is converted at once.
      m_strTitle(pParam->pszTitle ? CString(pParam->pszTitle) : CString()), m_pKeyboard(new CKeyboardDlg(pPinyin))
{
}

CDlgMainboard::~CDlgMainboard()
{
    if (m_pKeyboard->GetSafeHwnd()) m_pKeyboard->DestroyWindow();
    delete m_pKeyboard;
}

void CDlgMainboard::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PAD_EDIT, m_strText);
}

BOOL CDlgMainboard::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    m_sizeDesign = CSize(client.Width(), client.Height());

    m_pKeyboard->m_pParam = m_pParam;
    m_pKeyboard->CreateKeyboard(this);
    ApplyFont();
    if (m_pParam->nLanguage == 1) m_pKeyboard->SetEnglishCaptions();
    LayoutPad();
    SelectAll();
    if (m_pParam->nLanguage == 1) m_pKeyboard->ApplyEnglish();
    return FALSE;
}

void CDlgMainboard::ApplyFont()
{
    if (!m_pParam->pFont) return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(m_pParam->pFont, TRUE);
}

void CDlgMainboard::LayoutPad()
{
    m_rcWindow = CRect(m_pParam->nX, m_pParam->nY, m_pParam->nX + m_pParam->nWidth, m_pParam->nY + m_pParam->nHeight);
    m_nInputKind = m_pParam->nInputKind;
    const double fx = m_sizeDesign.cx > 0 ? static_cast<double>(m_rcWindow.Width()) / m_sizeDesign.cx : 1.0;
    const double fy = m_sizeDesign.cy > 0 ? static_cast<double>(m_rcWindow.Height()) / m_sizeDesign.cy : 1.0;

    MoveWindow(m_rcWindow.left, m_rcWindow.top, m_rcWindow.Width(), m_rcWindow.Height());
    ShowWindow(SW_SHOW);
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (m_pParam->pFont) child->SetFont(m_pParam->pFont, TRUE);
        CRect rc;
        child->GetWindowRect(&rc);
        ScreenToClient(&rc);
        const int left = static_cast<int>(rc.left * fx);
        const int top = static_cast<int>(rc.top * fy);
        child->MoveWindow(left, top, static_cast<int>(rc.Width() * fx), static_cast<int>(rc.Height() * fy));
    }
    SetDlgItemText(IDC_PAD_TITLE, m_strTitle);
    SetDlgItemText(IDC_PAD_WARNING, u"");

    CRect area;
    GetDlgItem(IDC_PAD_AREA)->GetWindowRect(&area);
    m_pKeyboard->BeginInput(m_pParam, m_nInputKind, area, GetDlgItem(IDC_PAD_EDIT)->GetSafeHwnd(), m_hWnd);
    m_pKeyboard->Present();
}

void CDlgMainboard::SelectAll()
{
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_PAD_EDIT));
    GotoDlgCtrl(edit);
    edit->SetSel(0, -1);
}

BOOL CDlgMainboard::CheckInput()
{
    CString warning;
    GetDlgItemText(IDC_PAD_EDIT, m_strText);
    const BOOL passed = CheckPadInput(*m_pParam, m_strText, warning);
    SetDlgItemText(IDC_PAD_EDIT, m_strText);
    SetDlgItemText(IDC_PAD_WARNING, warning);
    return passed;
}

void CDlgMainboard::Accept()
{
    GetDlgItemText(IDC_PAD_EDIT, m_strText);
    EndDialog(IDOK);
}

BOOL CDlgMainboard::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        case VK_RETURN:
        case VK_F9:
            if (CheckInput()) Accept();
            return TRUE;
        case VK_ESCAPE:
        case VK_F4:
            EndDialog(IDCANCEL);
            return TRUE;
        default:
            break;
        }
    } else if (pMsg->message == WM_KEYBOARD_DONE && pMsg->hwnd == m_hWnd) {
        if (pMsg->wParam == KEYBOARD_DONE_OK) {
            if (CheckInput())
                Accept();
            else
                SelectAll();
        } else if (pMsg->wParam == KEYBOARD_DONE_CANCEL) {
            EndDialog(IDCANCEL);
        }
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

HBRUSH CDlgMainboard::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (!m_pParam) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CKeyboardDlg::ParamCtlColor(m_pParam, pDC, nCtlColor);
}
