// CTestMainDlg, the keypad: the keys while idle (the waveform cursor, the
// points, the commands) and while measuring (the acquisition thread's
// threshold, delay and gain), and the repeat of a held key. The function keys
// arrive swapped by CTestApp (framework/KeypadKeys.h): the cases name the key
// pressed.
#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/KeypadKeys.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowApi.h"

namespace
{

// The lower bound for held-F10 gain steps in RepeatHeldKey; the upper bound is the sampler's own
// m_nGainLimit.
constexpr SHORT kRepeatGainMin = 2;

// Any nonzero m_nSampleState counts as measuring, so every run state gets the measuring key table
// and the measuring repeat targets.
bool Measuring()
{
    return g_UiState.m_nSampleState != 0;
}

} // namespace

BOOL CTestMainDlg::PreTranslateMessage(MSG* pMsg)
{
    // The panel check runs first, so it sees every message, including keys and drags that are
    // consumed below.
    HidePanelOutside(pMsg);
    if (HandleKeys(pMsg)) return TRUE;
    if (HandleGridDrag(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CTestMainDlg::HandleKeys(MSG* pMsg)
{
    if (pMsg->message == WM_KEYUP) {
        // Releasing any key ends the repeat and restores the first-repeat delay, so the next press
        // again waits the longer delay before it repeats.
        KillTimer(kRepeatTimer);
        m_nRepeatDelay = kFirstRepeatDelay;
        m_bRepeatRunning = 0;
        m_bKeyDown = 0;
        return FALSE;
    }
    if (pMsg->message != WM_KEYDOWN) return FALSE;

    const int key = static_cast<int>(pMsg->wParam);
    if (key == VK_TAB) {
        // The row's tab order ends at Exit; the keypad wraps it to the first
        // button that takes the focus.
        if (CWnd::GetFocus() != &m_btnExit && ::GetFocus() != m_btnExit.GetSafeHwnd()) return FALSE;
        // The wrap goes to Param when it is enabled, or to Sample otherwise.
        GotoDlgCtrl(m_btnParam.IsWindowEnabled() ? static_cast<CWnd*>(&m_btnParam) : &m_btnSample);
        return TRUE;
    }
    // This is set for every key down except Tab, including keys that are passed on unhandled.
    // RepeatHeldKey stops once it is cleared.
    m_bKeyDown = 1;

    if (!Measuring()) {
        switch (key) {
        case VK_DOWN:
        case VK_UP: {
            // With the mouse over the plot, Up and Down move the view's cursor instead of walking
            // the points.
            if (CursorInPlot()) {
                PostToView(key == VK_DOWN ? WM_WAVE_CURSOR_DOWN : WM_WAVE_CURSOR_UP);
                StartRepeat(key);
                return TRUE;
            }
            // Outside the plot the arrows walk the measured points.
            const int count = GetCurrentPointCount();
            const int cur = g_UiState.m_nShownPoint;
            if (g_UiState.m_bDataTaken) {
                // Example: with count 5 and cur 5, Down does nothing and Up selects 4. With cur 0,
                // meaning no point is shown, neither key moves, and Up never goes below point 1.
                if (key == VK_DOWN && cur > 0 && cur < count)
                    SelectShownPoint(cur + 1);
                else if (key == VK_UP && cur > 1 && cur <= count)
                    SelectShownPoint(cur - 1);
            }
            return TRUE;
        }
        case VK_LEFT:
        case VK_RIGHT:
            PostToView(key == VK_LEFT ? WM_WAVE_CURSOR_LEFT : WM_WAVE_CURSOR_RIGHT);
            StartRepeat(key);
            return TRUE;
        case VK_ESCAPE:
            PostCommand(IDC_EXIT);
            return TRUE;
        case keypad::kPressedInsert:
            PostCommand(IDC_SAMPLE);
            return TRUE;
        case keypad::kPressedF11:
            PostCommand(IDC_SAVE);
            return TRUE;
        case keypad::kPressedF1:
            PostCommand(IDC_RETEST);
            return TRUE;
        default:
            return FALSE;
        }
    }

    // While measuring, the arrows and F10/F12 go to the acquisition thread and repeat. Left raises
    // the delay and Right lowers it.
    switch (key) {
    case VK_DOWN:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_THRESHOLD_DOWN);
        return TRUE;
    case VK_UP:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_THRESHOLD_UP);
        return TRUE;
    case VK_LEFT:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_DELAY_UP);
        return TRUE;
    case VK_RIGHT:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_DELAY_DOWN);
        return TRUE;
    case VK_ESCAPE:
        return TRUE; // no leaving while measuring
    case keypad::kPressedInsert:
        PostCommand(IDC_SAMPLE);
        return TRUE;
    case keypad::kPressedF12:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_GAIN_UP);
        return TRUE;
    case keypad::kPressedF11:
        PostCommand(IDC_SAVE);
        return TRUE;
    case keypad::kPressedF10:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_GAIN_DOWN);
        return TRUE;
    case keypad::kPressedF1:
        // Without the flag, F1 is passed on. When it is set, F1 posts the click directly, so
        // unlike PostCommand it does not check that the button is enabled.
        if (!m_bRetestKeyWhileMeasuring) return FALSE;
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_RETEST, BN_CLICKED),
                    reinterpret_cast<LPARAM>(m_btnRetest.GetSafeHwnd()));
        return TRUE;
    default:
        return FALSE;
    }
}

void CTestMainDlg::StartRepeat(int nKey)
{
    // The latest key is always recorded, but the timer is armed only once, so pressing a new key
    // while another is held makes the timer repeat the new key.
    m_nRepeatKey = static_cast<SHORT>(nKey);
    if (m_bRepeatRunning == 0) {
        SetTimer(kRepeatTimer, m_nRepeatDelay, nullptr);
        m_bRepeatRunning = 1;
    }
}

void CTestMainDlg::RepeatHeldKey()
{
    // The key was released between ticks, so the repeat stops without posting anything.
    if (!m_bKeyDown) {
        KillTimer(kRepeatTimer);
        m_bRepeatRunning = 0;
        return;
    }
    // From the second tick on, the shorter delay applies until a key-up resets it.
    m_nRepeatDelay = kNextRepeatDelay;
    struct Step {
        int key;
        UINT idle;      // to the view
        UINT measuring; // to the sampler
    };
    static const Step steps[] = {
        {VK_LEFT, WM_WAVE_CURSOR_LEFT, WM_SAMPLE_DELAY_UP},
        {VK_UP, WM_WAVE_CURSOR_UP, WM_SAMPLE_THRESHOLD_UP},
        {VK_RIGHT, WM_WAVE_CURSOR_RIGHT, WM_SAMPLE_DELAY_DOWN},
        {VK_DOWN, WM_WAVE_CURSOR_DOWN, WM_SAMPLE_THRESHOLD_DOWN},
    };
    // F10 and F12 match no row, so their repeats come only from the direct gain step below. Their
    // first press posted gain messages instead.
    for (const Step& s : steps) {
        if (s.key != m_nRepeatKey) continue;
        if (Measuring())
            PostToSampler(s.measuring);
        else
            PostToView(s.idle);
    }
    // The held gain keys step the sampler directly, within 2 and its limit.
    if (Measuring() && m_pSample) {
        // Example: with a limit of 10 and a gain of 9, holding F12 sets 10, and later ticks leave
        // it at 10. Holding F10 stops at 2.
        const SHORT gain = m_pSample->GetGain();
        if (m_nRepeatKey == keypad::kPressedF12 && gain < m_pSample->m_nGainLimit)
            m_pSample->SetGain(static_cast<SHORT>(gain + 1));
        else if (m_nRepeatKey == keypad::kPressedF10 && gain > kRepeatGainMin)
            m_pSample->SetGain(static_cast<SHORT>(gain - 1));
    }
    // Setting the same timer ID replaces the running timer, so the new delay takes effect.
    SetTimer(kRepeatTimer, m_nRepeatDelay, nullptr);
}

void CTestMainDlg::PostCommand(UINT nID)
{
    CWnd* button = GetDlgItem(static_cast<int>(nID));
    // A key never triggers a disabled or missing button. The click is posted, so it is handled
    // after PreTranslateMessage returns.
    if (!button || !button->IsWindowEnabled()) return;
    PostMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

BOOL CTestMainDlg::CursorInPlot() const
{
    if (!m_pWaveView || !m_pWaveView->GetSafeHwnd()) return FALSE;
    POINT pt{};
    if (!::GetCursorPos(&pt)) return FALSE;
    // m_rcPlot is in the view's client coordinates. It is converted to screen coordinates to
    // compare with the mouse position.
    CRect plot = m_pWaveView->m_rcPlot;
    m_pWaveView->ClientToScreen(&plot);
    return plot.PtInRect(pt);
}

void CTestMainDlg::PostToSampler(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // A thread ID of zero means there is no acquisition thread, and the message is dropped.
    if (m_nSampleThreadId) ::PostThreadMessage(m_nSampleThreadId, message, wParam, lParam);
}

void CTestMainDlg::PostToView(UINT message) const
{
    if (m_pWaveView && m_pWaveView->GetSafeHwnd()) m_pWaveView->PostMessage(message, 0, 0);
}

void CTestMainDlg::HidePanelOutside(const MSG* pMsg)
{
    CWnd* panel = PanelWindow();
    if (!panel || !m_pWaveView || !m_pWaveView->GetSafeHwnd()) return;
    // The view sits at the screen's top-left corner, the command row below it.
    CRect view;
    m_pWaveView->GetClientRect(&view);
    // The point is in screen coordinates. It is compared with the client rectangle unconverted,
    // which is correct only because of the placement described above.
    if (view.PtInRect(pMsg->pt) || g_UiState.m_rcButtonPanel.PtInRect(pMsg->pt)) return;
    // The panel is hidden only when it is visible, which avoids a ShowWindow call on every
    // message.
    if (panel->IsWindowVisible()) panel->ShowWindow(SW_HIDE);
}
