// CInputDlg: the strength program's dialog for the values of one test area that
// the operator types in (dialog 147): distance, mean rebound Rm, carbonation
// depth and, under the highway rule (11), a second distance.
//
// Values pass in and out through g_UiState, never through the object:
//   1. the caller sets m_fInputDistance, m_fInputDistance2, m_fInputTime,
//      m_fInputRebound, m_fInputCarbonation, m_strInputCaption, m_nInputMode
//      and clears m_nInputChanged;
//   2. runs a CInputDlg without a parent modally;
//   3. IDOK: the five values and m_strInputExtra hold what was confirmed and
//      m_nInputChanged is 2 when the sound time changed, 1 when another value
//      changed, else as the caller left it. IDCANCEL: g_UiState is untouched.
//
// Every value is typed on the in-place soft keyboard (CTestApp's keyboard
// operations), which opens on the focused field; its OK and Cancel keys confirm
// and cancel the dialog (WM_KEYBOARD_DONE), and the dialog's own OK and Cancel
// buttons stay hidden. The keyboard window lives from OnInitDialog until the
// destructor closes it.
//
//   mode 0: keyboard on the distance      mode 3: on the mean rebound
//   mode 4: on the carbonation            mode 1, 2: no field, no keyboard
//   mode 5: no keyboard, and confirming is ignored (only cancelling closes)
//
// The values are checked in a fixed order whether or not their fields are shown
// (distance, rebound, carbonation, then the second distance while it is
// visible); a refusal shows its message in the message box and reopens the
// keyboard on that field. Each field's text is read as every number field
// reads one (platform::ui::ReadTypedNumber): a text that is no number as a
// whole ("1e1", " 50", "1,5", "12abc") is refused with the field's message.
// The carbonation's keyboard offers -1 to 10 and, when it reopens after a
// refused carbonation, 0 to 10.
//
// The object lives on the caller's stack for one showing and keeps nothing
// between showings. UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CDC;

class CInputDlg : public CDialog
{
    DECLARE_DYNCREATE(CInputDlg)
public:
    enum { IDD = 147 };
    enum {
        IDC_CAPTION = 1082,
        IDC_EXTRA = 1100,
        IDC_REBOUND_LABEL = 1134,
        IDC_REBOUND = 1138,
        IDC_CARBONATION_LABEL = 1131,
        IDC_CARBONATION = 1139,
        IDC_DISTANCE_LABEL = 1132,
        IDC_DISTANCE = 1136,
        IDC_DISTANCE2_LABEL = 1135,
        IDC_DISTANCE2 = 1140,
        IDC_TIME_LABEL = 1133,
        IDC_TIME = 1137,
    };
    // The four fields the keyboard opens on.
    enum Field { FIELD_DISTANCE, FIELD_DISTANCE2, FIELD_REBOUND, FIELD_CARBONATION };

    explicit CInputDlg(CWnd* pParent = nullptr);
    // Closes the soft keyboard's window.
    ~CInputDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    // Language texts, keyboard rectangle and placement, keyboard registration,
    // the values, then (with a current component) enabling, the keyboard on the
    // mode's field and the rule's fields. FALSE: the dialog places the focus.
    BOOL OnInitDialog() override;
    // A tap on one of the four fields moves the keyboard there; the keyboard's
    // OK and Cancel keys confirm and cancel.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Command 1 and the keyboard's OK key: checks, reads the controls, notes
    // what changed, copies the values to g_UiState and ends with IDOK.
    void OnConfirm();
    // 1 when every value is acceptable; 0 after a refusal was shown.
    int ValidateInput();
    // m_nInputChanged := 2 when the time differs from g_UiState's, else 1 when
    // another value does, else left alone (exact float comparisons).
    void CheckValuesChanged();
    // Focus, whole text selected, and the keyboard shown with the field's
    // range, kind and decimals at m_rcKeyboard. `refusedCarbonation` gives the
    // carbonation the minimum 0 instead of -1.
    void OpenKeyboard(Field field, bool refusedCarbonation = false);

    // What the program hands over before DoModal; the dialog reads no program
    // state of its own. Without a current component nothing is enabled, no
    // keyboard opens and the rule's fields stay as the template has them.
    struct Context {
        BOOL bComponent = FALSE;
        int nPointCount = 0; // the current component's measured points
        int nAreaPoints = 0; // what all its areas hold: areas x points per area
        int nRule = 0;       // the regional rule: 11 gives a second distance,
                             // 0 and 12 take no carbonation
    };
    Context m_context;

    CString m_strCaption;
    float m_fDistance = 0.0f;  // mm
    float m_fDistance2 = 0.0f; // mm
    float m_fTime = 0.0f;      // µs
    float m_fRebound = 0.0f;
    float m_fCarbonation = 0.0f; // mm
    CString m_strExtra;
    CEdit m_editDistance;
    CEdit m_editDistance2;
    CEdit m_editTime;
    CEdit m_editRebound;
    CEdit m_editCarbonation;
    CEdit m_editExtra;
    CRect m_rcKeyboard; // screen coordinates
    CButton m_btnOK;
    CButton m_btnCancel;

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    CEdit& FieldEdit(Field field);
    // The members from g_UiState's input fields.
    void CopyInputFields();
    // The refusal: its message in the message box, then the keyboard on `field`.
    void Refuse(int message, Field field);

    DECLARE_MESSAGE_MAP()
};
