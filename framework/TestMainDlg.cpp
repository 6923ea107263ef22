// CTestMainDlg, the main screen's set-up and its commands' common steps; the
// grid, drawing, keys, power, storage, files and measuring are in the
// TestMain*.cpp files beside this one.
#include "framework/TestMainDlg.h"

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/BatteryCtrl.h"
#include "framework/ButtonPanel.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/SchemeGridCtrl.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/gdi/WindowDC.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowApi.h"
#include "records/SonicComponent.h"

namespace
{

CString LangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

} // namespace

BEGIN_MESSAGE_MAP(CTestMainDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_SAMPLE_READ, OnReadFrame)
ON_MESSAGE(WM_POWER_OFF_REQUEST, OnPowerOffRequest)
// The command row and the measuring messages of every program; a program maps
// its own buttons and its battery message.
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_SAMPLE, OnSample)
ON_BN_CLICKED(IDC_RETEST, OnRetest)
ON_BN_CLICKED(IDC_FILE, FileCommand)
ON_BN_CLICKED(IDC_EXIT, ExitCommand)
ON_BN_CLICKED(IDC_PARAM, ParamCommand)
ON_MESSAGE(WM_FRAME_READY, OnFrameReady)
ON_MESSAGE(WM_WAVE_PICK, OnCursorReading)
ON_MESSAGE(WM_ACCEPT_POINT, OnAcceptPoint)
END_MESSAGE_MAP()

CTestMainDlg::CTestMainDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    m_hIcon = ::LoadIcon(nullptr, MAKEINTRESOURCE(128));
    m_pWaveView = new CWaveView(g_UiState.m_nColorScheme);
    m_pResultData = new CResultDataDlg(this);
    m_pButtonPanel = new CButtonPanel(this);
    m_pSavingNotice = new CSaveingDlg;
    m_pBattery = new CBatteryCtrl;
    m_pGrid = new CSchemeGridCtrl;
    m_brRetest.CreateSolidBrush(RGB(255, 255, 0));
}

CTestMainDlg::~CTestMainDlg()
{
    DestroyChild(m_pGrid);
    DestroyChild(m_pWaveView);
    DestroyChild(m_pResultData);
    DestroyChild(m_pButtonPanel);
    DestroyChild(m_pSavingNotice);
    DestroyChild(m_pBattery);
    delete[] m_pszBrowserRoot;
    m_pszBrowserRoot = nullptr;
    delete[] m_pszBrowserFile;
    m_pszBrowserFile = nullptr;
    m_brRetest.DeleteObject();
}

void CTestMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PARAM, m_btnParam);
    DDX_Control(pDX, IDC_SAMPLE, m_btnSample);
    DDX_Control(pDX, IDC_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_RETEST, m_btnRetest);
    DDX_Control(pDX, IDC_FILE, m_btnFile);
    DDX_Control(pDX, IDC_EXIT, m_btnExit);
    DDX_Control(pDX, IDC_SPARE, m_btnSpare);
}

int CTestMainDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    return 0;
}

void CTestMainDlg::InitMainScreen()
{
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The shell's task bar would cover the command row; an image without one
    // has nothing to hide.
    if (CWnd* taskBar = CWnd::FindWindow(u"HHTaskBar", nullptr)) taskBar->ShowWindow(SW_HIDE);
    ApplyLangToDialog(this, m_nIDTemplate, g_UiState.m_strLangFile);
    g_UiState.ComputeLayout();
    MoveWindow(&g_UiState.m_rcScreen);
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(&g_UiState.m_fonts[0], TRUE);

    GetClientRect(&m_rcClient);
    {
        CWindowDC dc(this);
        m_dcMem.CreateCompatibleDC(&dc);
        m_bmpMem.CreateCompatibleBitmap(&dc, m_rcClient.Width(), m_rcClient.Height());
        m_dcMem.SelectObject(&m_bmpMem);
    }
    DrawBackground();
}

void CTestMainDlg::CreateWaveView()
{
    if (m_pWaveView->Create(nullptr, nullptr, WS_CHILD | WS_BORDER, g_UiState.m_rcWaveView, this, IDC_WAVEVIEW))
        m_pWaveView->ShowWindow(SW_SHOW);
    m_waveInfo.m_hOwnerWnd = GetSafeHwnd();
    m_pWaveView->m_pInfo = &m_waveInfo;
}

void CTestMainDlg::CreateResultOverlay()
{
    if (m_pResultData->Create(CResultDataDlg::IDD, this)) m_pResultData->ShowWindow(SW_HIDE);
}

void CTestMainDlg::CreateButtonPanel()
{
    // Shown by the waveform view's corner tap.
    if (m_pButtonPanel->Create(CButtonPanel::IDD, this)) {
        m_pButtonPanel->MoveWindow(&g_UiState.m_rcButtonPanel);
        m_pButtonPanel->ShowWindow(SW_HIDE);
        m_pWaveView->m_hButtonPanel = m_pButtonPanel->GetSafeHwnd();
    }
}

void CTestMainDlg::CreateSavingNotice()
{
    // A top-level notice of its own, over whatever is shown while a file is written.
    if (m_pSavingNotice->Create(CSaveingDlg::IDD, nullptr)) {
        m_pSavingNotice->ShowWindow(SW_HIDE);
        m_pSavingNotice->CenterWindow();
    }
}

void CTestMainDlg::CreateBatteryIndicator()
{
    // The launcher's last level is shown until the monitor has its own.
    m_pBattery->SetLevel(theApp.m_nStartBatteryLevel);
    if (m_pBattery->Create(1, g_UiState.m_nScreenWidth - 48, 4, this, IDC_BATTERY, kBatteryIndicatorThresholds))
        m_pBattery->ShowWindow(SW_SHOW);
}

void CTestMainDlg::CreateResultGrid(DWORD dwStyle)
{
    if (!m_pGrid->Create(g_UiState.m_rcGrid, this, IDC_GRID, dwStyle)) return;
    m_pGrid->SetFont(&g_UiState.m_fonts[4], TRUE);
    m_pGrid->SetTextColor(g_UiState.m_crText);
    m_pGrid->ShowWindow(SW_SHOW);
}

CWnd* CTestMainDlg::PanelWindow() const
{
    return m_pButtonPanel && m_pButtonPanel->GetSafeHwnd() ? m_pButtonPanel : nullptr;
}

LRESULT CTestMainDlg::OnReadFrame(WPARAM, LPARAM)
{
    // The acquisition driver's "frame ready" reached the window instead of the
    // thread: hand it on. Only the in-process driver sends it.
    if (m_nSampleThreadId) ::PostThreadMessage(m_nSampleThreadId, WM_SAMPLE_READ, 0, 0);
    return 1;
}

void CTestMainDlg::FillWaveInfo(float fInterval, float fZeroTime)
{
    m_waveInfo.m_nState = g_UiState.m_nSampleState;
    m_waveInfo.m_bDataTaken = g_UiState.m_bDataTaken;
    m_waveInfo.m_bShowTime = g_UiState.m_nWaveFlags[0];
    m_waveInfo.m_bShowVelocity = g_UiState.m_nWaveFlags[1];
    m_waveInfo.m_bShowAmplitude = g_UiState.m_nWaveFlags[2];
    m_waveInfo.m_bShowFrequency = g_UiState.m_nWaveFlags[3];
    // Every frame comes here: while measuring, the text is kept from one frame
    // to the next until the language or the point counter changes (a lookup
    // asks the file's state); an idle call looks it up every time.
    const bool keep = g_UiState.m_nSampleState != 0 && m_nStatusPoint == g_UiState.m_nPointCounter &&
                      m_strStatusLangFile == g_UiState.m_strLangFile;
    if (!keep) {
        m_waveInfo.m_strStatus = LangMessage(70);
        m_strStatusLangFile = g_UiState.m_strLangFile;
        m_nStatusPoint = g_UiState.m_nSampleState != 0 ? g_UiState.m_nPointCounter : -1;
    }
    m_waveInfo.m_fZoom = g_UiState.m_fWaveZoom;
    m_waveInfo.m_nLineWidth = g_UiState.m_nLineWidth;
    if (g_UiState.m_nSampleState != 0) {
        m_waveInfo.m_fInterval = fInterval;
        m_waveInfo.m_fZeroTime = fZeroTime;
        if (m_pSample) m_waveInfo.m_nThreshold = m_pSample->GetThreshold();
    } else if (const CSonicComponent* shown = m_pWaveView ? m_pWaveView->m_pComponent : nullptr) {
        m_waveInfo.m_fInterval = shown->m_fInterval;
        m_waveInfo.m_fZeroTime = shown->m_fZeroTime;
        m_waveInfo.m_nThreshold = shown->m_nThreshold;
    }
}

void CTestMainDlg::UpdateCommandButtons(BOOL bNamed)
{
    const int state = g_UiState.m_nSampleState;
    const bool idle = state == 0;
    const bool zero = state == 4;
    const bool dataTaken = g_UiState.m_bDataTaken == 1;
    m_btnParam.EnableWindow(idle);
    m_btnSample.EnableWindow(TRUE);
    m_btnSave.EnableWindow(idle ? dataTaken : !zero);
    m_btnRetest.EnableWindow(idle && dataTaken);
    m_btnFile.EnableWindow(idle);
    m_btnExit.EnableWindow(TRUE);
    m_btnSample.SetWindowText(LangMessage(idle ? 30 : 31));
    m_btnExit.SetWindowText(LangMessage(idle ? 33 : 32));
    GotoDlgCtrl(&m_btnSample);
    // Without a component name there is nothing to save the points under.
    if (!bNamed) m_btnSave.EnableWindow(FALSE);
}

void CTestMainDlg::FillBrowserBlock(const CString& strRoot, const CString& strCurrent)
{
    FolderPaneParam* param = g_UiState.m_pFolderPaneParam;
    if (!param) return;
    delete[] m_pszBrowserRoot;
    delete[] m_pszBrowserFile;
    m_pszBrowserRoot = NewGbkText(strRoot);
    m_pszBrowserFile = NewGbkText(strCurrent);

    // The filter and the font stay as the UI state made them.
    param->pszRoot = m_pszBrowserRoot;
    param->pszCurrent = m_pszBrowserFile;
    param->nLanguage = g_UiState.m_nLanguage;
    param->nReserved5 = 0;
    param->pfnMessageBox = ShowPromptBox;
    param->hbrDialog = static_cast<HBRUSH>(g_UiState.m_brBack.GetSafeHandle());
    param->hbrEdit = static_cast<HBRUSH>(g_UiState.m_brBack2.GetSafeHandle());
    param->crText = g_UiState.m_crText;
    param->crEditBack = g_UiState.m_crBack;
    param->nReserved11 = 0;
    param->pfnLogin = nullptr;
    param->pfnUpload = nullptr;
    param->pfnConnection = nullptr;
    param->pfnProgress = nullptr;
    param->pfnWifi = nullptr;
    param->pfnNetworkCheck = nullptr;
    param->nReserved18 = 0;
    param->nReserved19 = 0;
}

int CTestMainDlg::ShowMessage(const CString& strText, SHORT nMode)
{
    g_UiState.m_nPromptMode = nMode;
    g_UiState.m_strPromptText = strText;
    CPromptDlg dlg;
    return static_cast<int>(dlg.DoModal());
}

void CTestMainDlg::OnOK() {}

BOOL CTestMainDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Save and Search (Exit while measuring) change nothing of the row: the
    // keys stay where they were, on their button when it was pressed, so that
    // the next Enter saves (or searches) again.
    const bool keepsKeys = id == IDC_SAVE || (id == IDC_EXIT && g_UiState.m_nSampleState != kIdle);
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    // The row's buttons lie between Sample and Exit. A command that stopped
    // early (a browser or a dialog closed without a choice, a question
    // answered No) would otherwise leave the keys on its button, where the
    // next Enter runs it again.
    const bool rowCommand = id >= IDC_SAMPLE && id <= IDC_EXIT && HIWORD(wParam) == BN_CLICKED && !keepsKeys;
    if (handled && rowCommand && ::IsWindow(m_hWnd) && ContinueModal() && IsWindowEnabled() &&
        m_btnSample.GetSafeHwnd())
        GotoDlgCtrl(&m_btnSample);
    return handled;
}

void CTestMainDlg::OnCancel()
{
    if (g_UiState.m_nSampleState == 0) PostCommand(IDC_EXIT);
}

void CTestMainDlg::ExitCommand()
{
    // While measuring the button reads "Search": the gain and delay search again.
    if (g_UiState.m_nSampleState != 0) {
        if (m_pSample) m_pSample->RequestAutoReset();
        return;
    }
    if (ShowMessage(LangMessage(140), 0) != IDOK) return;
    // A save that failed or was declined keeps the program open with the
    // component; the next Exit asks again.
    if (g_UiState.m_bDataTaken == 1 && !CompleteComponent()) return;
    CDialog::OnCancel();
}
