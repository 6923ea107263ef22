// The main dialog's keypad: pre-translation, the key table and the repeat of a
// held key; its timers, the battery state and the power key.
//
// Key codes arrive after the application's keypad remapping. A held key acts
// once on the press, again after 500 ms and then every 10 ms (timer 1), until
// it is released; the next press waits 500 ms again.
#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/SonicComponent.h"
#include "strength/ui/StrengthDlg.h"

namespace
{

// The keypad's codes as the dialog receives them.
constexpr int kKeyEsc = VK_ESCAPE;
constexpr int kKeyLeft = VK_LEFT;
constexpr int kKeyUp = VK_UP;
constexpr int kKeyRight = VK_RIGHT;
constexpr int kKeyDown = VK_DOWN;
constexpr int kKeyF1 = VK_F1;
constexpr int kKeyF2 = VK_F2;
constexpr int kKeyF3 = VK_F3;
constexpr int kKeyF4 = VK_F4;
constexpr int kKeyF13 = VK_F13;

// The gain range of the held F2 and F4 keys.
constexpr SHORT kRepeatGainMin = 2;
constexpr SHORT kRepeatGainMax = 200;

constexpr UINT kLowBatteryFirst = 1000;
constexpr UINT kLowBatteryNext = 300000;
constexpr UINT kEmptyBatteryDelay = 30000;
constexpr int kLowBatteryWarnings = 3;
// Command rows above the waveform view (the button-position setting).
constexpr int kButtonRowsAbove = 0;

CString LangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

bool Measuring()
{
    return g_UiState.m_nSampleState != 0;
}

} // namespace

BOOL CStrengthDlg::PreTranslateMessage(MSG* pMsg)
{
    HidePanelOutside(pMsg);
    if (HandleKeys(pMsg)) return TRUE;
    if (HandleGridDrag(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CStrengthDlg::HandleKeys(MSG* pMsg)
{
    if (pMsg->message == WM_KEYUP) {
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
        GotoDlgCtrl(m_btnParam.IsWindowEnabled() ? static_cast<CWnd*>(&m_btnParam) : &m_btnSample);
        return TRUE;
    }
    m_bKeyDown = 1;

    if (!Measuring()) {
        switch (key) {
        case kKeyDown:
        case kKeyUp: {
            if (CursorInPlot()) {
                PostToView(key == kKeyDown ? WM_WAVE_CURSOR_DOWN : WM_WAVE_CURSOR_UP);
                StartRepeat(key);
                return TRUE;
            }
            // Outside the plot the arrows walk the measured points.
            SelectCurrentComponent();
            const int count = m_pComponent ? m_pComponent->m_nPointCount : 0;
            const int cur = g_UiState.m_nShownPoint;
            if (g_UiState.m_bDataTaken) {
                if (key == kKeyDown && cur > 0 && cur < count) {
                    g_UiState.m_nShownPoint = static_cast<SHORT>(cur + 1);
                    RefreshDisplay(3);
                } else if (key == kKeyUp && cur > 1 && cur <= count) {
                    g_UiState.m_nShownPoint = static_cast<SHORT>(cur - 1);
                    RefreshDisplay(3);
                }
            }
            return TRUE;
        }
        case kKeyLeft:
        case kKeyRight:
            PostToView(key == kKeyLeft ? WM_WAVE_CURSOR_LEFT : WM_WAVE_CURSOR_RIGHT);
            StartRepeat(key);
            return TRUE;
        case kKeyEsc:
            PostCommand(IDC_EXIT);
            return TRUE;
        case kKeyF1:
            PostCommand(IDC_SAMPLE);
            return TRUE;
        case kKeyF3:
            PostCommand(IDC_SAVE);
            return TRUE;
        case kKeyF13:
            PostCommand(IDC_RETEST);
            return TRUE;
        default:
            return FALSE;
        }
    }

    switch (key) {
    case kKeyDown:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_THRESHOLD_DOWN);
        return TRUE;
    case kKeyUp:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_THRESHOLD_UP);
        return TRUE;
    case kKeyLeft:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_DELAY_UP);
        return TRUE;
    case kKeyRight:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_DELAY_DOWN);
        return TRUE;
    case kKeyEsc:
        return TRUE; // no leaving while measuring
    case kKeyF1:
        PostCommand(IDC_SAMPLE);
        return TRUE;
    case kKeyF2:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_GAIN_UP);
        return TRUE;
    case kKeyF3:
        PostCommand(IDC_SAVE);
        return TRUE;
    case kKeyF4:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_GAIN_DOWN);
        return TRUE;
    default:
        return FALSE;
    }
}

void CStrengthDlg::StartRepeat(int nKey)
{
    m_nRepeatKey = static_cast<SHORT>(nKey);
    if (m_bRepeatRunning == 0) {
        SetTimer(kRepeatTimer, m_nRepeatDelay, nullptr);
        m_bRepeatRunning = 1;
    }
}

void CStrengthDlg::RepeatHeldKey()
{
    if (!m_bKeyDown) {
        KillTimer(kRepeatTimer);
        m_bRepeatRunning = 0;
        return;
    }
    m_nRepeatDelay = kNextRepeatDelay;
    if (!Measuring()) {
        switch (m_nRepeatKey) {
        case kKeyLeft:
            PostToView(WM_WAVE_CURSOR_LEFT);
            break;
        case kKeyUp:
            PostToView(WM_WAVE_CURSOR_UP);
            break;
        case kKeyRight:
            PostToView(WM_WAVE_CURSOR_RIGHT);
            break;
        case kKeyDown:
            PostToView(WM_WAVE_CURSOR_DOWN);
            break;
        default:
            break;
        }
    } else {
        switch (m_nRepeatKey) {
        case kKeyLeft:
            PostToSampler(WM_SAMPLE_DELAY_UP);
            break;
        case kKeyUp:
            PostToSampler(WM_SAMPLE_THRESHOLD_UP);
            break;
        case kKeyRight:
            PostToSampler(WM_SAMPLE_DELAY_DOWN);
            break;
        case kKeyDown:
            PostToSampler(WM_SAMPLE_THRESHOLD_DOWN);
            break;
        // The held gain keys step the sampler directly, within 2..200.
        case kKeyF2:
            if (m_pSample && m_pSample->GetGain() < kRepeatGainMax)
                m_pSample->SetGain(static_cast<SHORT>(m_pSample->GetGain() + 1));
            break;
        case kKeyF4:
            if (m_pSample && m_pSample->GetGain() > kRepeatGainMin)
                m_pSample->SetGain(static_cast<SHORT>(m_pSample->GetGain() - 1));
            break;
        default:
            break;
        }
    }
    SetTimer(kRepeatTimer, m_nRepeatDelay, nullptr);
}

void CStrengthDlg::PostCommand(UINT nID)
{
    CWnd* button = GetDlgItem(static_cast<int>(nID));
    if (!button || !button->IsWindowEnabled()) return;
    PostMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

BOOL CStrengthDlg::CursorInPlot() const
{
    if (!m_pWaveView || !m_pWaveView->GetSafeHwnd()) return FALSE;
    POINT pt{};
    if (!::GetCursorPos(&pt)) return FALSE;
    CRect plot = m_pWaveView->m_rcPlot;
    m_pWaveView->ClientToScreen(&plot);
    return plot.PtInRect(pt);
}

void CStrengthDlg::PostToSampler(UINT message) const
{
    if (m_nSampleThreadId) ::PostThreadMessage(m_nSampleThreadId, message, 0, 0);
}

void CStrengthDlg::PostToView(UINT message) const
{
    if (m_pWaveView && m_pWaveView->GetSafeHwnd()) m_pWaveView->PostMessage(message, 0, 0);
}

void CStrengthDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kRepeatTimer:
        RepeatHeldKey();
        break;
    case kLowBatteryTimer:
        OnLowBatteryTimer();
        break;
    case kEmptyBatteryTimer:
        OnEmptyBatteryTimer();
        break;
    case kRetestBlinkTimer:
        OnRetestBlinkTimer();
        break;
    default:
        break;
    }
    CDialog::OnTimer(nIDEvent);
}

// The battery service of the platform posts it from inside this process; the
// window system offers no way to post into the process from outside (see the
// header), so the state is taken as it comes. Only 1 and 0 start anything.
LRESULT CStrengthDlg::OnBatteryState(WPARAM wParam, LPARAM)
{
    m_nBatteryState = static_cast<int>(wParam);
    if (m_nBatteryState == 1) {
        // A lasting low state repeats the message; warnings already pending
        // keep their own schedule.
        if (m_nLowBatteryPrompts < 1) {
            m_nLowBatteryPrompts = kLowBatteryWarnings;
            SetTimer(kLowBatteryTimer, kLowBatteryFirst, nullptr);
        }
    } else if (m_nBatteryState == 0) {
        SetTimer(kEmptyBatteryTimer, kEmptyBatteryDelay, nullptr);
    }
    return 1;
}

void CStrengthDlg::OnLowBatteryTimer()
{
    KillTimer(kLowBatteryTimer);
    if (m_nBatteryState != 1) {
        m_nLowBatteryPrompts = 0;
        return;
    }
    if (m_nLowBatteryPrompts <= 0) return;
    // The next warning is scheduled before this one is shown, so that the three
    // come 1 s, 301 s and 601 s after the first report, however long the
    // operator takes to close a box.
    SetTimer(kLowBatteryTimer, kLowBatteryNext, nullptr);
    --m_nLowBatteryPrompts;
    ShowPromptBox(LangMessage(142), u"", MB_OK);
}

void CStrengthDlg::OnEmptyBatteryTimer()
{
    KillTimer(kEmptyBatteryTimer);
    if (m_nBatteryState > 0) return;
    // The power goes anyway: the component is saved as far as it can be.
    if (g_UiState.m_bDataTaken) CompleteComponent();
    PowerOffDevice();
}

void CStrengthDlg::OnRetestBlinkTimer()
{
    if (g_UiState.m_nSampleState == 3) {
        m_btnRetest.ShowWindow(m_btnRetest.IsWindowVisible() ? SW_HIDE : SW_SHOW);
        return;
    }
    KillTimer(kRetestBlinkTimer);
    m_btnRetest.ShowWindow(SW_SHOW);
}

LRESULT CStrengthDlg::OnPowerOffRequest(WPARAM, LPARAM)
{
    if (m_bPowerOffBusy) return 0;
    m_bPowerOffBusy = 1;
    // The power key is ignored while measuring.
    if (Measuring()) {
        m_bPowerOffBusy = 0;
        return 1;
    }
    if (ShowPromptBox(LangMessage(141), u"", MB_YESNO) != IDYES) {
        m_bPowerOffBusy = 0;
        return 0;
    }
    if (g_UiState.m_bDataTaken) CompleteComponent();
    PowerOffDevice();
    // Still running: the switch could not be opened (its message was shown).
    m_bPowerOffBusy = 0;
    return 1;
}

void CStrengthDlg::HidePanelOutside(const MSG* pMsg)
{
    CWnd* panel = PanelWindow();
    if (!panel || !m_pWaveView || !m_pWaveView->GetSafeHwnd()) return;
    CRect view;
    m_pWaveView->GetClientRect(&view);
    // The view's rectangle in screen terms: it sits at the screen's left edge,
    // under the command row when the row is on top. This program keeps the row
    // at the bottom (LayoutButtonRow), so the offset is 0 rows.
    view.OffsetRect(0, kButtonRowsAbove * g_UiState.m_nScreenHeight / 10);
    if (view.PtInRect(pMsg->pt) || g_UiState.m_rcButtonPanel.PtInRect(pMsg->pt)) return;
    if (panel->IsWindowVisible()) panel->ShowWindow(SW_HIDE);
}
