// CCrackInputDlg: the crack program's question for a crack number (dialog 147,
// text kind): the caption and one text box, typed on the in-place soft
// keyboard, whose OK and Cancel keys confirm and cancel (WM_KEYBOARD_DONE);
// Enter and Escape do the same. A text of 1 to 6 characters is accepted; any
// other length is answered with MSG_43 and the keyboard opens again on the
// text, which stays for correction.
//
// Values pass through g_UiState: the caller sets m_strInputCaption and
// m_strInputExtra (the proposal) and runs the dialog modally without a parent;
// IDOK leaves the accepted text in m_strInputExtra, IDCANCEL leaves it as it
// was. The keyboard window lives until the destructor closes it. UI thread only.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CCrackInputDlg : public CDialog {
public:
    enum { IDD = 147 };
    enum { IDC_CAPTION = 1082, IDC_TEXT = 1100 };
    static constexpr int kMaxNameLength = 6;

    explicit CCrackInputDlg(CWnd* pParent = nullptr);
    ~CCrackInputDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;

    // TRUE when a typed crack number has an acceptable length.
    static BOOL IsAcceptableName(const CString& text);

private:
    void OpenKeyboard();

    CRect m_rcKeyboard;
};
