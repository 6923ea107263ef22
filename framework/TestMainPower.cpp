// CTestMainDlg, timers, the battery and the power key: the low-battery
// warnings, the power-off of an empty battery and the one asked for by the
// power key, each saving the component first.
#include "framework/BatteryCtrl.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"

namespace
{

constexpr UINT kLowBatteryFirst = 1000;
constexpr UINT kLowBatteryNext = 300000;
constexpr UINT kEmptyBatteryDelay = 30000;
constexpr int kLowBatteryWarnings = 3;

CString LangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

bool Measuring()
{
    return g_UiState.m_nSampleState != 0;
}

} // namespace

void CTestMainDlg::OnTimer(UINT_PTR nIDEvent)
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

int CTestMainDlg::BatteryState() const
{
    return m_pBattery ? m_pBattery->GetLevel() : 5;
}

LRESULT CTestMainDlg::OnBatteryLevel(WPARAM wParam, LPARAM)
{
    if (wParam == 1) {
        // Warnings already pending keep their own schedule.
        if (m_nLowBatteryPrompts < 1) {
            m_nLowBatteryPrompts = kLowBatteryWarnings;
            SetTimer(kLowBatteryTimer, kLowBatteryFirst, nullptr);
        }
    } else if (wParam == 0) {
        SetTimer(kEmptyBatteryTimer, kEmptyBatteryDelay, nullptr);
    }
    return 1;
}

void CTestMainDlg::OnLowBatteryTimer()
{
    KillTimer(kLowBatteryTimer);
    if (BatteryState() != 1) {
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

void CTestMainDlg::OnEmptyBatteryTimer()
{
    KillTimer(kEmptyBatteryTimer);
    if (BatteryState() > 0) return;
    // The power goes anyway: the component is saved as far as it can be.
    if (g_UiState.m_bDataTaken) CompleteComponent();
    PowerOffDevice();
}

void CTestMainDlg::OnRetestBlinkTimer()
{
    if (g_UiState.m_nSampleState == 3) {
        m_btnRetest.ShowWindow(m_btnRetest.IsWindowVisible() ? SW_HIDE : SW_SHOW);
        return;
    }
    KillTimer(kRetestBlinkTimer);
    m_btnRetest.ShowWindow(SW_SHOW);
}

LRESULT CTestMainDlg::OnPowerOffRequest(WPARAM, LPARAM)
{
    if (m_bPowerOffBusy) return 0;
    // The power key is ignored while measuring.
    if (Measuring()) return 1;
    m_bPowerOffBusy = 1;
    if (ShowPromptBox(LangMessage(141), u"", MB_YESNO) != IDYES) {
        m_bPowerOffBusy = 0;
        return 0;
    }
    // A save that failed or was declined keeps the device on with the component.
    if (g_UiState.m_bDataTaken && !CompleteComponent()) {
        m_bPowerOffBusy = 0;
        return 0;
    }
    PowerOffDevice();
    // Still running: the switch could not be opened (its message was shown).
    m_bPowerOffBusy = 0;
    return 1;
}
