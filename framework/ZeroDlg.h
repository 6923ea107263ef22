// CZeroDlg: the zero calibration's question (dialog 141): the sound time of the
// standard rod in µs, typed on the soft keyboard, with a sketch of the set-up
// (bitmap 142: transducers face to face when the time is 0; 143: on either
// side of the rod when it is above 0).
//
//   CZeroDlg dlg;                   // no parent; starts from g_UiState.m_fZeroRodTime
//   if (dlg.DoModal() == IDOK) ...  // the value is in g_UiState.m_fZeroRodTime
//
// A value confirmed on the keyboard is stored in g_UiState at once, so leaving
// with Cancel afterwards keeps it. After the dialog the main dialog samples the
// rod and derives the instrument's zero time with ComputeZeroTime, taking it
// only when IsZeroTimeAccepted. Lives on the caller's stack; UI thread only.
#pragma once

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Static.h"

class CDC;

class CZeroDlg : public CDialog
{
    DECLARE_DYNAMIC(CZeroDlg)
public:
    enum { IDD = 141 };
    enum { IDC_STD_TIME = 1079, IDC_SKETCH = 1004, IDB_FACE_TO_FACE = 142, IDB_WITH_ROD = 143 };
    // Keyboard input for the time: decimal number, two decimal places, 0..1000 µs.
    enum { kInputKind = 2, kDecimals = 2 };
    static constexpr float kMaxZeroTime = 100.0f; // µs; a larger zero time is taken as a fault

    explicit CZeroDlg(CWnd* pParent = nullptr);

    // Zero time in µs from the rod's arrival, (delay + onset) samples at the
    // interval (µs), less the rod's own sound time. The interval enters as a
    // whole number of tenths of a nanosecond, so 0.025 µs counts exactly.
    static float ComputeZeroTime(LONG nDelay, int nOnset, float fInterval, float fStdTime);
    // Above 100 µs the result is not taken; a negative one is.
    static BOOL IsZeroTimeAccepted(float fZeroTime) { return fZeroTime <= kMaxZeroTime; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // A tap on the time field opens the keyboard (see ZeroDlg.cpp).
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;

    float m_fStdTime; // µs, exchanged with the time field
    CButton m_btnOK;
    CButton m_btnCancel;
    CBitmap m_bmpSketch[5]; // 142 and 143; the other three stay empty
    CStatic m_picSketch;

protected:
    // Shows the sketch that fits m_fStdTime.
    void ShowSketch();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
