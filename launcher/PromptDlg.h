// The launcher's own message box (dialog 127): a text, a title and either Yes /
// No (mode 0) or one OK button (any other mode), every caption set by the caller
// in the current language. It shares its name with the testing programs' box but
// is a class of the launcher alone, in its own namespace.
//
// The caller builds it without a parent, sets the members and runs it modally:
// IDOK for Yes and OK, IDCANCEL for No and the cancel key. Every control is
// painted on white with black text in every colour scheme, so the reminder, the
// shutdown question and the update prompt stay readable under a dark scheme.
// On the caller's stack, one showing; UI thread only.
#pragma once

#include "platform/gdi/Brush.h"
#include "platform/ui/Dialog.h"

namespace launcher
{

class CPromptDlg : public CDialog
{
    DECLARE_DYNAMIC(CPromptDlg)
public:
    enum { IDD = 127 };
    enum { IDC_PROMPT_TEXT = 1054, IDC_YES = 6, IDC_NO = 7 };

    explicit CPromptDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strText;
    CString m_strOkCaption = u"确定";
    CString m_strYesCaption = u"是";
    CString m_strNoCaption = u"否";
    CString m_strTitle = u"提示";
    SHORT m_nMode = 0;

protected:
    void OnYes();
    void OnNo();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brWhite;
    CBrush m_brButton;
};

} // namespace launcher
