#include "framework/ButtonPanel.h"

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/MainScreen.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CButtonPanel, CDialog)

const UINT CButtonPanel::kButtonIds[kButtonCount] = {
    IDC_PANEL_BUTTON1, IDC_PANEL_BUTTON2, IDC_PANEL_BUTTON3, IDC_PANEL_BUTTON4,  IDC_PANEL_BUTTON5,  IDC_PANEL_BUTTON6,
    IDC_PANEL_BUTTON7, IDC_PANEL_BUTTON8, IDC_PANEL_BUTTON9, IDC_PANEL_BUTTON10, IDC_PANEL_BUTTON11, IDC_PANEL_BUTTON12,
};

BEGIN_MESSAGE_MAP(CButtonPanel, CDialog)
ON_MESSAGE(WM_SHOW_BUTTON_PANEL, OnShowPanel)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON1, OnButton1)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON2, OnButton2)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON3, OnButton3)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON4, OnButton4)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON5, OnButton5)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON6, OnButton6)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON7, OnButton7)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON8, OnButton8)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON9, OnButton9)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON10, OnButton10)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON11, OnButton11)
ON_BN_CLICKED(CButtonPanel::IDC_PANEL_BUTTON12, OnButton12)
R8_MSG_ENTRY(WM_TIMER, Timer, OnRepeatTimer)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace
{

BOOL IsIdle()
{
    return g_UiState.m_nSampleState == 0;
}

// The states in which the panel shows half high and 1090 toggles its size.
BOOL IsSamplingState(int state)
{
    return state == 1 || state == 3 || state == 4;
}

} // namespace

CButtonPanel::CButtonPanel(CWnd* pParent) : CDialog(IDD, pParent) {}

void CButtonPanel::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < kButtonCount; ++i)
        DDX_Control(pDX, static_cast<int>(kButtonIds[i]), m_buttons[i]);
}

BOOL CButtonPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    LayoutButtons();
    // The language files hold no texts for this dialog: the captions are
    // LayoutButtons' alone, but a file that gained some would apply.
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    return TRUE;
}

void CButtonPanel::LayoutButtons()
{
    // Of the twelve texts of a state only the last four caption anything.
    int firstMessage;
    if (IsIdle())
        firstMessage = 9;
    else if (IsSamplingState(g_UiState.m_nSampleState))
        firstMessage = 21;
    else
        return;
    CString captions[4];
    for (int i = 0; i < 4; ++i)
        captions[i] = LoadLangMessage(firstMessage + i, g_UiState.m_strLangFile);

    if (CWnd* third = GetDlgItem(IDC_PANEL_BUTTON3)) third->ShowWindow(SW_HIDE);
    if (m_bBlankNeedsData) {
        // A blank point follows measured ones and never replaces one in a
        // re-test; Save while idle is always there.
        const BOOL blank = g_UiState.m_nSampleState != 3 && g_UiState.m_bDataTaken != 0;
        if (CWnd* save = GetDlgItem(IDC_PANEL_BUTTON4)) save->EnableWindow(IsIdle() || blank);
    }

    const CRect& panel = g_UiState.m_rcButtonPanel;
    const int w = panel.Width();
    const int h = panel.Height();
    CRect left(w / 32, h / 20, 15 * w / 32, 9 * h / 20);
    CRect right(17 * w / 32, h / 20, 31 * w / 32, 9 * h / 20);

    // Creation order is the template's: 1085, 1086, 3, 1088 come first.
    int placed = 0;
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr && placed < 4; child = child->GetWindow(GW_HWNDNEXT)) {
        if (placed == 2) {
            left.OffsetRect(0, h / 2);
            right.OffsetRect(0, h / 2);
        }
        child->MoveWindow(placed % 2 == 0 ? &left : &right, TRUE);
        child->SetFont(&g_UiState.m_fonts[2]);
        child->SetWindowText(captions[placed]);
        ++placed;
    }
}

LRESULT CButtonPanel::OnShowPanel(WPARAM, LPARAM)
{
    LayoutButtons();
    const int state = g_UiState.m_nSampleState;
    if (state == 0) {
        // Nothing to pan or pick before a reading was taken or a file opened.
        if (g_UiState.m_bDataTaken == 0) return 0;
        MoveWindow(&g_UiState.m_rcButtonPanel, TRUE);
        ShowWindow(SW_SHOW);
        SetFocus();
    } else if (IsSamplingState(state)) {
        // Half high, unless both rows are to show, even after 1090 enlarged
        // it before: m_bExpanded stays.
        if (m_bWholeWhileSampling)
            MoveWindow(&g_UiState.m_rcButtonPanel, TRUE);
        else
            MoveToUpperHalf();
        ShowWindow(SW_SHOW);
        SetFocus();
    }
    return 1;
}

void CButtonPanel::MoveToUpperHalf()
{
    CRect half = g_UiState.m_rcButtonPanel;
    half.bottom = half.top + half.Height() / 2;
    MoveWindow(&half, TRUE);
}

void CButtonPanel::ToggleSize()
{
    CWnd* toggle = GetDlgItem(IDC_PANEL_BUTTON6);
    if (m_bExpanded == 0) {
        if (toggle) toggle->SetWindowText(u"<<");
        MoveWindow(&g_UiState.m_rcButtonPanel, TRUE);
        m_bExpanded = 1;
    } else {
        if (toggle) toggle->SetWindowText(u">>");
        MoveToUpperHalf();
        m_bExpanded = 0;
    }
}

BOOL CButtonPanel::PreTranslateMessage(MSG* pMsg)
{
    switch (pMsg->message) {
    case WM_LBUTTONUP:
        KillTimer(kRepeatTimer);
        m_nRepeatDelay = kFirstRepeatDelay;
        m_bRepeating = FALSE;
        break;
    case WM_KEYUP:
        // The device stops timer 2 here, which nothing starts; timer 1 runs on
        // until the stylus is lifted.
        KillTimer(kKeyRepeatTimer);
        m_nRepeatDelay = kFirstRepeatDelay;
        m_bRepeating = FALSE;
        break;
    case WM_KEYDOWN: {
        // The panel takes no keys: it goes, and the main dialog gets the key as
        // the keypad gave it. The application's keypad swap has mapped it on
        // its way here and maps the posted key again, so it is swapped back
        // first (the swap of the codes that still reach a window is its own
        // inverse); the key then acts as it does without the panel.
        ShowWindow(SW_HIDE);
        MSG pressed = *pMsg;
        if (auto* app = dynamic_cast<CTestApp*>(AfxGetApp()); app && !app->m_bKeypadRemapPaused)
            CTestApp::RemapKeypadKey(&pressed);
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, pressed.wParam, pressed.lParam);
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        m_bHeld = TRUE;
        int index = 0;
        for (int i = 0; i < kButtonCount; ++i) {
            if (m_buttons[i].GetSafeHwnd() != nullptr && pMsg->hwnd == m_buttons[i].GetSafeHwnd()) {
                index = i + 1;
                break;
            }
        }
        if (index == 0) break;
        m_nHeldButton = static_cast<SHORT>(index);
        if (kButtonIds[index - 1] == IDC_PANEL_BUTTON6 && !IsIdle()) {
            // The size toggle must not flip back and forth while held.
            m_bHeld = FALSE;
        } else if (!m_bRepeating) {
            SetTimer(kRepeatTimer, static_cast<UINT>(m_nRepeatDelay), nullptr);
            m_bRepeating = TRUE;
        }
        break;
    }
    default:
        break;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CButtonPanel::HeldButtonHasStylus() const
{
    if (m_nHeldButton < 1 || m_nHeldButton > kButtonCount) return FALSE;
    const HWND held = m_buttons[m_nHeldButton - 1].GetSafeHwnd();
    const CWnd* capture = CWnd::GetCapture();
    return held != nullptr && capture != nullptr && capture->GetSafeHwnd() == held ? TRUE : FALSE;
}

void CButtonPanel::OnRepeatTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRepeatTimer && !HeldButtonHasStylus()) {
        // The button lost the stylus without a release through the panel: a
        // window came over the panel (a message, a question, a worker's box)
        // and the stylus was lifted over that. The press is over: no command
        // runs for it any more, and the next press starts from the first delay.
        StopRepeat();
    } else if (m_bHeld) {
        m_nRepeatDelay = kNextRepeatDelay;
        RunHeldButton(m_nHeldButton);
        // The same timer again, now at the short period.
        SetTimer(nIDEvent, static_cast<UINT>(m_nRepeatDelay), nullptr);
    }
    CDialog::OnTimer(nIDEvent);
}

void CButtonPanel::RunHeldButton(int nIndex)
{
    switch (nIndex) {
    case 1:
        OnButton1();
        break;
    case 2:
        OnButton2();
        break;
    case 3:
        OnButton3();
        break;
    case 4:
        break; // saving never repeats
    case 5:
        OnButton5();
        break;
    case 6:
        OnButton6();
        break;
    case 7:
        OnButton7();
        break;
    case 8:
        OnButton8();
        break;
    case 9:
        OnButton9();
        break;
    case 10:
        OnButton10();
        break;
    case 11:
        OnButton11();
        break;
    case 12:
        OnButton12();
        break;
    default:
        break;
    }
}

void CButtonPanel::StopRepeat()
{
    KillTimer(kRepeatTimer);
    m_nRepeatDelay = kFirstRepeatDelay;
    m_bRepeating = FALSE;
}

void CButtonPanel::PostToView(UINT message)
{
    CMainScreen* screen = GetMainScreen();
    CWaveView* view = screen ? screen->GetWaveView() : nullptr;
    if (view && view->GetSafeHwnd()) view->PostMessage(message, 0, 0);
}

void CButtonPanel::PostToSampler(UINT message)
{
    if (CMainScreen* screen = GetMainScreen()) PostThreadMessage(screen->GetSampleThreadId(), message, 0, 0);
}

void CButtonPanel::StepBaseline(int nStep)
{
    CMainScreen* screen = GetMainScreen();
    CSample* sample = screen ? screen->GetSample() : nullptr;
    if (sample) sample->SetBaseline(static_cast<SHORT>(sample->GetBaseline() + nStep));
}

void CButtonPanel::OnButton1()
{
    if (IsIdle()) {
        if (CMainScreen* screen = GetMainScreen()) screen->UpdateWaveInfo();
        PostToView(WM_WAVE_PAN_FORWARD);
    } else {
        StepBaseline(kBaselineStep);
    }
}

void CButtonPanel::OnButton2()
{
    if (IsIdle()) {
        if (CMainScreen* screen = GetMainScreen()) screen->UpdateWaveInfo();
        PostToView(WM_WAVE_PAN_BACK);
    } else {
        StepBaseline(-kBaselineStep);
    }
}

void CButtonPanel::OnButton3()
{
    if (IsIdle())
        PostToView(WM_WAVE_CURSOR_UP);
    else
        PostToSampler(WM_SAMPLE_DELAY_UP);
}

void CButtonPanel::OnButton4()
{
    if (IsIdle()) {
        PostToView(WM_WAVE_PICK);
    } else if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_ACCEPT_POINT, 0, 0);
    }
}

void CButtonPanel::OnButton5()
{
    CMainScreen* screen = GetMainScreen();
    if (!screen) return;
    const int count = screen->GetCurrentPointCount();
    if (count < 0) return;
    if (IsIdle()) {
        const int shown = g_UiState.m_nShownPoint;
        if (shown >= 2 && shown <= count) {
            --g_UiState.m_nShownPoint;
            screen->FillGrid(0);
            screen->ShowPoint(g_UiState.m_nShownPoint);
        }
    } else if (CSample* sample = screen->GetSample()) {
        sample->RequestAutoReset();
    }
}

void CButtonPanel::OnButton6()
{
    CMainScreen* screen = GetMainScreen();
    if (!screen) return;
    const int count = screen->GetCurrentPointCount();
    if (count < 0) return;
    if (IsIdle()) {
        const int shown = g_UiState.m_nShownPoint;
        if (shown > 0 && shown < count) {
            ++g_UiState.m_nShownPoint;
            screen->FillGrid(0);
            screen->ShowPoint(g_UiState.m_nShownPoint);
        }
    } else if (IsSamplingState(g_UiState.m_nSampleState)) {
        ToggleSize();
    }
}

void CButtonPanel::OnButton7()
{
    if (IsIdle()) {
        CMainScreen* screen = GetMainScreen();
        CWaveView* view = screen ? screen->GetWaveView() : nullptr;
        if (view && view->m_fZoom < 0.2f) PostToSampler(WM_SAMPLE_THRESHOLD_UP);
    } else {
        PostToSampler(WM_SAMPLE_THRESHOLD_UP);
    }
}

void CButtonPanel::OnButton8()
{
    if (!IsIdle()) PostToSampler(WM_SAMPLE_THRESHOLD_DOWN);
}

void CButtonPanel::OnButton9()
{
    OnButton1();
}

void CButtonPanel::OnButton10()
{
    OnButton2();
}

void CButtonPanel::OnButton11()
{
    // Ends an auto-repeat while idle: the next tick runs nothing.
    if (IsIdle()) m_bHeld = FALSE;
}

void CButtonPanel::OnButton12() {}

HBRUSH CButtonPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
