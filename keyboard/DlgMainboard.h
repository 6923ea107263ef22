// CDlgMainboard: the modal input pad (dialog 130, designed 320 x 240 pixels): a
// title line, one edit holding the value, a keyboard embedded over the area of
// control 1052 and a warning line. The value is accepted only when it passes the
// check of its input kind (InputCheck.h); numbers are shown rewritten after
// every check, so a value with too many decimals passes on the next OK.
//
// Lifecycle: made, run with DoModal and destroyed within one
// Keyboard_ShowKeyboard call, in the library's module state; the caller sets
// m_strText to the focused control's text first and reads it after IDOK. The
// embedded keyboard object and window live and die with the pad.
#pragma once

#include "keyboard/KeyboardParam.h"
#include "platform/base/CMapStringToString.h"
#include "platform/ui/Dialog.h"

class CDC;
class CKeyboardDlg;

class CDlgMainboard : public CDialog
{
    DECLARE_DYNAMIC(CDlgMainboard)
public:
    enum { IDD = 130 };

    CDlgMainboard(KeyboardParam* pParam, const CMapStringToString* pPinyin, CWnd* pParent = nullptr);
    ~CDlgMainboard() override;

    // Checks the edit's value (rewriting numbers in the edit) and writes the
    // warning line; TRUE when it passes.
    BOOL CheckInput();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DoDataExchange(CDataExchange* pDX) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    KeyboardParam* m_pParam;
    CRect m_rcWindow;
    int m_nInputKind;
    CString m_strTitle;
    CKeyboardDlg* m_pKeyboard;
    CString m_strText;

protected:
    void ApplyFont();
    void LayoutPad();
    void SelectAll();
    void Accept();

    CSize m_sizeDesign;

    DECLARE_MESSAGE_MAP()
};
