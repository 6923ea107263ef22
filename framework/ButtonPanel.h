// CButtonPanel: the small modeless panel of touch buttons (dialog 133) that
// pops up over the main screen, in the UI state's m_rcButtonPanel, when the
// operator taps the bottom-right corner of the waveform view. It gives stylus
// access to what the keypad otherwise does: panning the shown waveform and
// taking the cursor reading while idle; shifting the baseline, stepping delay
// and threshold and saving a blank point while sampling. Every button acts on
// the main dialog (through CMainScreen), its waveform view and its acquisition
// thread.
//
// Lifecycle: the main dialog constructs the panel with itself as parent,
// creates the window (Create(IDD, this)) with its other child windows, moves it
// to m_rcButtonPanel and hides it. WM_SHOW_BUTTON_PANEL from the view shows it
// (the whole rectangle while idle, the upper half while sampling); any key
// press hides it and posts the key, as the keypad gave it, to the main dialog,
// where it acts as without the panel (the application's keypad swap maps the
// posted key once more, so the panel swaps it back first); the main dialog
// hides it too on a tap outside the view's plot and the panel. Destroyed with
// the main dialog.
//
// Layout kept as the device has it:
//   - Only the first four children (1085, 1086, control 3, 1088) are placed:
//     two cells side by side in the top and in the bottom half of the panel
//     rectangle, with the button font and the state's captions; control 3 is
//     hidden. The eight others keep their template places and placeholder
//     captions; on a 640 x 480 screen they lie below the panel's bottom edge.
//   - While sampling the panel is only half as high as the rectangle that the
//     two rows are laid out in, so only the baseline buttons show until 1090
//     enlarges it. m_bExpanded is kept while the panel is hidden. With
//     m_bWholeWhileSampling (the flaw program) it shows the whole rectangle,
//     both rows, at once.
//   - With m_bBlankNeedsData (the flaw program) the layout enables 1088 while
//     sampling only outside a re-test once data exist, and always while idle.
//
// Auto-repeat: a stylus press starts timer 1 at 500 ms; each tick while the
// stylus is held runs the pressed button's command again and re-arms the same
// timer at 10 ms; the release stops it and the button's own click runs the
// command once more. Saving (1088) never repeats, nor the panel-size toggle
// (1090 while sampling). A tick that finds the pressed button without the
// stylus (a window came over the panel and the press was let go, so its
// release never passes through the panel) stops the repeat instead.
//
// Threads: UI thread only. The acquisition thread is reached by posted thread
// messages, except the baseline steps and the automatic-reset request, which
// call CSample directly: those fields are atomics, so no frame lock is taken.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"

class CDC;

class CButtonPanel : public CDialog
{
    DECLARE_DYNAMIC(CButtonPanel)
public:
    enum { IDD = 133 };
    enum {
        IDC_PANEL_BUTTON1 = 1085,
        IDC_PANEL_BUTTON2 = 1086,
        IDC_PANEL_BUTTON3 = 3,
        IDC_PANEL_BUTTON4 = 1088,
        IDC_PANEL_BUTTON5 = 1089,
        IDC_PANEL_BUTTON6 = 1090,
        IDC_PANEL_BUTTON7 = 1091,
        IDC_PANEL_BUTTON8 = 1092,
        IDC_PANEL_BUTTON9 = 1093,
        IDC_PANEL_BUTTON10 = 1094,
        IDC_PANEL_BUTTON11 = 1095,
        IDC_PANEL_BUTTON12 = 1096,
    };
    static constexpr int kButtonCount = 12;
    // Control ids by button index - 1.
    static const UINT kButtonIds[kButtonCount];
    // Timer 1 repeats a held button; timer 2 is the one a key release stops.
    enum { kRepeatTimer = 1, kKeyRepeatTimer = 2 };
    static constexpr SHORT kFirstRepeatDelay = 500;
    static constexpr SHORT kNextRepeatDelay = 10;
    static constexpr int kBaselineStep = 32;

    explicit CButtonPanel(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Captions by the sampling state and the places of the first four buttons
    // in m_rcButtonPanel; a state other than 0, 1, 3 and 4 changes nothing.
    void LayoutButtons();
    // Stops timer 1 and sets the delay back to 500 ms.
    void StopRepeat();

    CButton m_buttons[kButtonCount];
    SHORT m_bExpanded = 0;     // while sampling: enlarged to the whole rectangle by 1090
    BOOL m_bHeld = FALSE;      // from a stylus press on the panel until a handler clears it
    BOOL m_bRepeating = FALSE; // timer 1 runs
    SHORT m_nHeldButton = 0;   // index 1..12 of the button pressed last
    SHORT m_nRepeatDelay = kFirstRepeatDelay;
    // The flaw program's panel: both rows shown while sampling, and Blank only
    // where a blank point can be taken.
    BOOL m_bWholeWhileSampling = FALSE;
    BOOL m_bBlankNeedsData = FALSE;

protected:
    // WM_SHOW_BUTTON_PANEL: 1 when the panel was shown, 0 while idle before
    // any reading was taken.
    LRESULT OnShowPanel(WPARAM wParam, LPARAM lParam);
    void OnButton1();
    void OnButton2();
    void OnButton3();
    void OnButton4();
    void OnButton5();
    void OnButton6();
    void OnButton7();
    void OnButton8();
    void OnButton9();
    void OnButton10();
    void OnButton11();
    void OnButton12();
    void OnRepeatTimer(UINT_PTR nIDEvent);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // Baseline + nStep on the acquisition thread's object, as a 16-bit value.
    void StepBaseline(int nStep);
    // The button 1090 while sampling: the whole rectangle or its upper half.
    void ToggleSize();
    void MoveToUpperHalf();
    void PostToView(UINT message);
    void PostToSampler(UINT message);
    // Runs the command of button index 1..12 (none for 4 and outside the range).
    void RunHeldButton(int nIndex);
    // Whether the button pressed last still holds the stylus (the capture it
    // took at the press).
    BOOL HeldButtonHasStylus() const;
};
