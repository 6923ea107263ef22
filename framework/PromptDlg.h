// CPromptDlg: the testing programs' message box (dialog 110). The caller puts
// the text and the button layout into g_UiState (m_strPromptText,
// m_nPromptMode) just before DoModal; the box reads them while it initialises.
//
//   mode 0: Yes / No (language file IDD110_1, IDD110_2)
//   mode 1: one OK button (MSG_34), centred, 10 pixels above the bottom
//   mode 2: one OK button towards the right (free width split 8 : 1), and the
//           "do not show again" box when m_bShowNoMorePrompt is set
//   mode 3: OK / Cancel (MSG_34, MSG_35)
//   other:  the template's two buttons with the language file's captions
//
// DoModal gives IDOK for the first button or Enter, IDCANCEL for the second or
// third button or Esc; m_nResult tells the three buttons apart. The object lives
// on the caller's stack for one showing. UI thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"

class CDC;

class CPromptDlg : public CDialog
{
    DECLARE_DYNAMIC(CPromptDlg)
public:
    enum { IDD = 110 };
    enum { IDC_PROMPT_TEXT = 1097, IDC_NO_MORE_PROMPT = 1152, IDC_THIRD_BUTTON = 3 };

    explicit CPromptDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Shows, hides, places and captions the buttons by g_UiState.m_nPromptMode,
    // then puts the prompt text into its control.
    void ArrangeButtons();

    CString m_strText;
    int m_bNoMorePrompt = 0;
    CButton m_btnFirst;
    CButton m_btnSecond;
    int m_bShowNoMorePrompt = 0;
    SHORT m_nCountDown = 31;
    int m_nResult = 1;

protected:
    void OnFirstButton();
    void OnSecondButton();
    void OnThirdButton();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // No code starts a timer on the box; a tick would count down in front of the text.
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()
};
