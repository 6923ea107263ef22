// CFlawInputDlg: the flaw program's point-value input (dialog 147). A tap on a
// value cell of the result grid opens it for that point: it shows the point's
// distance for the soft keyboard (1 to 5000 mm) and carries its sound time,
// amplitude and frequency through. The caller fills the UI state's input
// block (caption, distance, time, amplitude, frequency, kind from the column),
// runs it, and on IDOK with a change state other than 0 writes the values
// back. Kinds: 0 the distance with the keyboard, 1 to 3 no keyboard, 5 a text
// of 1 to 20 characters.
//
// Lifecycle: on the caller's stack for one modal run; the in-place keyboard
// belongs to it from initialisation to destruction. UI thread only.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CFlawInputDlg : public CDialog {
    DECLARE_DYNAMIC(CFlawInputDlg)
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

    explicit CFlawInputDlg(CWnd* pParent = nullptr);
    ~CFlawInputDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Button 1 and the keyboard's OK key.
    void OnOK() override;

    CString m_strCaption;
    CString m_strText;
    float m_fDistance = 0.0f;
    float m_fTime = 0.0f;
    float m_fAmplitude = 0.0f;
    float m_fExtra = 0.0f;  // always 0: shown, compared, never written
    CEdit m_editDistance;
    CEdit m_editTime;
    CEdit m_editText;
    CRect m_rcKeyboard;

private:
    void OpenKeyboard();
    void Select(CEdit& edit);
};
