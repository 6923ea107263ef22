// CPointInputDlg: the input dialog (dialog 147) of the programs that take a
// measured point's values, typed on the in-place soft keyboard, whose OK and
// Cancel keys confirm and cancel (WM_KEYBOARD_DONE); Enter and Escape do the
// same. Two uses, by input kind:
//
//   kind 5: a text (a crack number). Only the caption and the text box are
//     shown. A text of 1 to the program's longest length is accepted; any
//     other length is answered with MSG_43 and the keyboard opens again on
//     the text, which stays for correction.
//   kinds 0 to 3: a point's values (distance, sound time, amplitude). Kind 0
//     opens the keyboard on the distance (1 to 5000 mm offered); 1 to 3 open
//     nothing. The distance box is enabled only once the current component
//     holds all the points the parameters ask for; without a current
//     component nothing is enabled and no keyboard opens. With nothing to
//     edit the dialog holds the keys itself: Esc cancels, Enter confirms. Where the program
//     checks the distance, one outside the keyboard's range, or a text that
//     is no number as a whole, is answered with MSG_45 and the keyboard opens
//     on it again; else it is taken as typed.
//
// Values pass through g_UiState: the caller sets m_strInputCaption and
// m_nInputMode, and either m_strInputExtra (the proposal, kind 5) or
// m_fInputDistance, m_fInputTime, m_fInputAmplitude, m_fInputFrequency and
// m_nInputChanged 0 (kinds 0 to 3), then runs the dialog modally without a
// parent. IDOK leaves the accepted text in m_strInputExtra, or the three values
// and m_nInputChanged (2 the time changed, else 1 another value changed, else
// as the caller left it); IDCANCEL leaves g_UiState as it was. The keyboard
// window lives until the destructor closes it. UI thread only.
//
// A program derives its own dialog and says what differs in Facts and in
// PointsState.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CPointInputDlg : public CDialog
{
    DECLARE_DYNAMIC(CPointInputDlg)
public:
    enum { IDD = 147 };
    enum {
        IDC_CAPTION = 1082,
        IDC_TEXT = 1100,
        IDC_EXTRA_LABEL = 1131,
        IDC_DISTANCE_LABEL = 1132,
        IDC_TIME_LABEL = 1133,
        IDC_AMPLITUDE_LABEL = 1134,
        IDC_DISTANCE = 1136,
        IDC_TIME = 1137,
        IDC_AMPLITUDE = 1138,
        IDC_EXTRA = 1139,
    };
    static constexpr SHORT kDistanceKind = 0;
    static constexpr SHORT kTextKind = 5;

    // What differs between the programs.
    struct Facts {
        // The longest text kind 5 accepts.
        int nMaxTextLength = 20;
        // A distance outside the keyboard's range is refused (MSG_45) rather
        // than taken as typed.
        BOOL bDistanceInRange = FALSE;
    };

    explicit CPointInputDlg(const Facts& facts, CWnd* pParent = nullptr);

    // TRUE when a value the dialog gives back is not the one it was offered.
    // A box nobody typed over gives back the very value it was offered (every
    // digit of it, not the six it shows), so only a typed value differs.
    static BOOL ValueChanged(float given, float offered);
    ~CPointInputDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Button 1 and the keyboard's OK key.
    void OnOK() override;

    CString m_strCaption;
    CString m_strText;
    float m_fDistance = 0.0f;  // mm
    float m_fTime = 0.0f;      // µs
    float m_fAmplitude = 0.0f; // dB
    float m_fExtra = 0.0f;     // never written: shown hidden and compared
    CEdit m_editDistance;
    CEdit m_editTime;
    CEdit m_editAmplitude;
    CEdit m_editExtra;
    CEdit m_editText;

protected:
    // ---- what the program adds ----
    // The current component: -1 without one, 1 when it holds all the points
    // the parameters ask for (its distance may then be typed), else 0.
    virtual int PointsState() const = 0;

private:
    void CopyInputFields();
    void OpenTextKeyboard();
    void OpenDistanceKeyboard();
    void Select(CEdit& edit);
    // m_nInputChanged := 2 when the time differs from g_UiState's, else 1 when
    // the distance, the amplitude or the extra value does (ValueChanged).
    void CheckValuesChanged();

    Facts m_facts;
    CRect m_rcKeyboard;
};
