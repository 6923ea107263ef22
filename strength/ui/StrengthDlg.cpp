// The main dialog's object, its initialisation and child windows, the button row,
// the background, the control colours and the readout block of the waveform view.
#include "strength/ui/StrengthDlg.h"

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/BatteryCtrl.h"
#include "framework/ButtonPanel.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/SchemeGridCtrl.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "network/UploadManager.h"
#include "platform/devices/BatteryStateNotifier.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/WindowDC.h"
#include "platform/grid/GridCtrl.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/SonicComponent.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

static_assert(WM_BATTERY_STATE == platform::devices::kBatteryStateMessage);

namespace
{

// The staging folder of the upload, emptied at every start.
constexpr const TCHAR* kUploadStaging = u"\\Flash Disk\\Upload\\WL_ADATA\\";
// The battery indicator's six level thresholds (ADC counts).
constexpr float kBatteryThresholds[6] = {440, 450, 465, 480, 500, 520};
const BYTE kUploadDeviceAddress[5] = {0, 0, 0, 1, 0};

CString LangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

} // namespace

BEGIN_MESSAGE_MAP(CStrengthDlg, CDialog)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_SAMPLE, OnSample)
ON_BN_CLICKED(IDC_RETEST, OnRetest)
ON_BN_CLICKED(IDC_FILE, OnFile)
ON_BN_CLICKED(IDC_EXIT, OnExit)
ON_BN_CLICKED(IDC_PARAM, OnParam)
ON_WM_CTLCOLOR()
ON_WM_CREATE()
ON_WM_PAINT()
ON_MESSAGE(WM_SAMPLE_READ, OnReadFrame)
ON_MESSAGE(WM_FRAME_READY, OnFrameReady)
ON_MESSAGE(WM_POWER_OFF_REQUEST, OnPowerOffRequest)
ON_MESSAGE(WM_WAVE_PICK, OnWavePick)
ON_MESSAGE(WM_ACCEPT_POINT, OnAcceptPoint)
ON_MESSAGE(WM_BATTERY_STATE, OnBatteryState)
ON_WM_TIMER()
END_MESSAGE_MAP()

CStrengthDlg::CStrengthDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_hIcon = ::LoadIcon(nullptr, MAKEINTRESOURCE(128));
    // Built now, made windows by OnInitDialog.
    m_pWaveView = new CWaveView(g_UiState.m_nColorScheme);
    m_pGrid = new CSchemeGridCtrl; // the kit grid in the UI state's colour scheme
    m_pResultPage = new CQfStrengthGraphDlg(this);
    m_pResultData = new CResultDataDlg(this);
    m_pButtonPanel = new CButtonPanel(this);
    m_pCommonPage = new CCommonSettingPag;
    m_pSavingNotice = new CSaveingDlg;
    m_pBattery = new CBatteryCtrl;
    m_brRetest.CreateSolidBrush(RGB(255, 255, 0));
}

CStrengthDlg::~CStrengthDlg()
{
    auto destroy = [](auto*& p) {
        if (!p) return;
        if (p->GetSafeHwnd()) p->DestroyWindow();
        delete p;
        p = nullptr;
    };
    destroy(m_pWaveView);
    destroy(m_pResultData);
    destroy(m_pGrid);
    destroy(m_pResultPage);
    destroy(m_pButtonPanel);
    destroy(m_pCommonPage);
    destroy(m_pSavingNotice);
    delete[] m_pszBrowserRoot;
    m_pszBrowserRoot = nullptr;
    delete[] m_pszBrowserFile;
    m_pszBrowserFile = nullptr;
    destroy(m_pBattery);
    m_brRetest.DeleteObject();
}

void CStrengthDlg::DoDataExchange(CDataExchange* pDX)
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

int CStrengthDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    return 0;
}

void CStrengthDlg::SelectCurrentComponent()
{
    const int index = g_ProjectDoc.m_nCurComponent;
    auto& components = g_ProjectDoc.m_SonicFile.m_arrComponents;
    m_pComponent = index >= 0 && index < components.GetSize() ? &components[index] : nullptr;
    m_pStrengthComp = &g_ProjectDoc.m_StrengthData.m_Component;
}

int CStrengthDlg::GetCurrentPointCount()
{
    SelectCurrentComponent();
    return m_pComponent ? m_pComponent->m_nPointCount : -1;
}

BOOL CStrengthDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The shell's task bar would cover the command row; an image without one
    // has nothing to hide.
    if (CWnd* taskBar = CWnd::FindWindow(u"HHTaskBar", nullptr)) taskBar->ShowWindow(SW_HIDE);
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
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

    SelectCurrentComponent();
    CreateViews();
    UpdateButtons();
    StartSampleThread();
    m_pWaveView->m_pSample = m_pSample;
    DeleteDirectory(kUploadStaging);
    m_pUploadManager = GetUploadManager(kUploadDeviceAddress);
    if (m_pUploadManager) m_pUploadManager->SetFrameTypeByte(0x21);
    // The focus stays on Sample, where UpdateButtons put it: TRUE would hand it
    // to the first button of the tab order.
    return FALSE;
}

void CStrengthDlg::CreateViews()
{
    LayoutButtonRow();
    CreateChildWindows();
    ResetDisplay();
}

void CStrengthDlg::CreateChildWindows()
{
    // In the order the screen stacks them; a window that cannot be made is left
    // out and its object stays without one.
    if (m_pWaveView->Create(nullptr, nullptr, WS_CHILD | WS_BORDER, g_UiState.m_rcWaveView, this, IDC_WAVEVIEW))
        m_pWaveView->ShowWindow(SW_SHOW);
    m_waveInfo.m_hOwnerWnd = GetSafeHwnd();
    m_pWaveView->m_pInfo = &m_waveInfo;
    m_pWaveView->m_pComponent = m_pComponent;

    if (m_pResultData->Create(CResultDataDlg::IDD, this)) m_pResultData->ShowWindow(SW_HIDE);

    if (m_pGrid->Create(g_UiState.m_rcGrid, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
        m_pGrid->SetFont(&g_UiState.m_fonts[4], TRUE);
        m_pGrid->SetTextColor(g_UiState.m_crText);
        m_pGrid->ShowWindow(SW_SHOW);
    }

    m_pResultPage->m_pComponent = m_pComponent;
    if (m_pResultPage->Create(CQfStrengthGraphDlg::IDD, this)) m_pResultPage->ShowWindow(SW_SHOW);

    // Shown by the waveform view's corner tap.
    if (m_pButtonPanel->Create(CButtonPanel::IDD, this)) {
        m_pButtonPanel->MoveWindow(&g_UiState.m_rcButtonPanel);
        m_pButtonPanel->ShowWindow(SW_HIDE);
        m_pWaveView->m_hButtonPanel = m_pButtonPanel->GetSafeHwnd();
    }

    // The settings dialog borrows it; here it only answers the Save command.
    if (m_pCommonPage->Create(CCommonSettingPag::IDD, this)) m_pCommonPage->ShowWindow(SW_HIDE);

    // A top-level notice of its own, over whatever is shown while a file is written.
    if (m_pSavingNotice->Create(CSaveingDlg::IDD, nullptr)) {
        m_pSavingNotice->ShowWindow(SW_HIDE);
        m_pSavingNotice->CenterWindow();
    }

    // The launcher's last level is shown until the monitor has its own.
    m_pBattery->SetLevel(theApp.m_nStartBatteryLevel);
    if (m_pBattery->Create(1, g_UiState.m_nScreenWidth - 48, 4, this, IDC_BATTERY, kBatteryThresholds))
        m_pBattery->ShowWindow(SW_SHOW);
    // The status strip of the upload comes with the upload screens.
}

void CStrengthDlg::LayoutButtonRow()
{
    // Integer divisions of the screen size, as the keypad's labels expect.
    const int w = g_UiState.m_nScreenWidth / 6;
    const int h = g_UiState.m_nScreenHeight / 10;
    const int y = g_UiState.m_nScreenHeight * 9 / 10;
    // The spare button sits one pixel left of the re-test button, beneath it,
    // with its caption.
    CString retest;
    m_btnRetest.GetWindowText(retest);
    m_btnSpare.SetWindowText(retest);
    const struct {
        CButton* button;
        int x;
    } row[] = {
        {&m_btnParam, 0},          {&m_btnSample, w + 1},   {&m_btnSave, 2 * w + 2}, {&m_btnSpare, 3 * w + 3},
        {&m_btnRetest, 3 * w + 4}, {&m_btnFile, 4 * w + 5}, {&m_btnExit, 5 * w + 6},
    };
    for (const auto& b : row)
        b.button->MoveWindow(b.x, y, w, h);
    for (CButton* b : {&m_btnParam, &m_btnSample, &m_btnSave, &m_btnFile, &m_btnExit})
        b->EnableWindow(TRUE);
    m_btnRetest.EnableWindow(FALSE);
    GotoDlgCtrl(&m_btnSample);
}

void CStrengthDlg::UpdateButtons()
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
    if (m_pGrid->GetSafeHwnd()) m_pGrid->EnableWindow(idle);
    if (m_pResultPage->GetSafeHwnd()) m_pResultPage->EnableWindow(idle);
    GotoDlgCtrl(&m_btnSample);
    // Without a component name there is nothing to save the points under.
    if (g_TestPara.m_szComponent[0] == '\0') m_btnSave.EnableWindow(FALSE);
}

void CStrengthDlg::UpdateWaveInfo()
{
    m_waveInfo.m_nState = g_UiState.m_nSampleState;
    m_waveInfo.m_bDataTaken = g_UiState.m_bDataTaken;
    m_waveInfo.m_bShowTime = g_UiState.m_nWaveFlags[0];
    m_waveInfo.m_bShowVelocity = g_UiState.m_nWaveFlags[1];
    m_waveInfo.m_bShowAmplitude = g_UiState.m_nWaveFlags[2];
    m_waveInfo.m_bShowFrequency = g_UiState.m_nWaveFlags[3];
    m_waveInfo.m_strStatus = LangMessage(70);
    m_waveInfo.m_fZoom = g_UiState.m_fWaveZoom;
    m_waveInfo.m_nLineWidth = g_UiState.m_nLineWidth;
    if (g_UiState.m_nSampleState != 0) {
        m_waveInfo.m_fInterval = g_TestPara.m_fInterval;
        m_waveInfo.m_fZeroTime = g_TestPara.m_fZeroTime;
        if (m_pSample) m_waveInfo.m_nThreshold = m_pSample->GetThreshold();
    } else if (const CSonicComponent* shown = m_pWaveView ? m_pWaveView->m_pComponent : nullptr) {
        m_waveInfo.m_fInterval = shown->m_fInterval;
        m_waveInfo.m_fZeroTime = shown->m_fZeroTime;
        m_waveInfo.m_nThreshold = shown->m_nThreshold;
    }
}

void CStrengthDlg::DrawBackground()
{
    // The coordinates are those of the 640 x 480 screen the layout was drawn
    // for; on other sizes they scale with the screen.
    const int sw = g_UiState.m_nScreenWidth > 0 ? g_UiState.m_nScreenWidth : 640;
    const int sh = g_UiState.m_nScreenHeight > 0 ? g_UiState.m_nScreenHeight : 480;
    auto x = [sw](int v) { return v * sw / 640; };
    auto y = [sh](int v) { return v * sh / 480; };

    m_dcMem.FillRect(&m_rcClient, &g_UiState.m_brBack);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = m_dcMem.SelectObject(&pen);
    const int lines[3][4] = {{0, 211, 427, 211}, {0, 234, 427, 234}, {426, 0, 426, 433}};
    for (const auto& l : lines) {
        m_dcMem.MoveTo(x(l[0]), y(l[1]));
        m_dcMem.LineTo(x(l[2]), y(l[3]));
    }
    m_dcMem.SelectObject(oldPen);

    CFont* oldFont = m_dcMem.SelectObject(&g_UiState.m_fonts[0]);
    m_dcMem.SetTextColor(RGB(0, 192, 0));
    m_dcMem.SetBkMode(TRANSPARENT);
    const struct {
        const TCHAR* text;
        int l, t, r, b;
    } captions[] = {
        {u"波形区", 170, 100, 300, 150},
        {u"结果统计值区", 140, 213, 350, 240},
        {u"示意图区", 490, 213, 590, 240},
    };
    for (const auto& c : captions) {
        CRect rc(x(c.l), y(c.t), x(c.r), y(c.b));
        m_dcMem.DrawText(c.text, -1, &rc, DT_SINGLELINE);
    }
    m_dcMem.SelectObject(oldFont);
}

void CStrengthDlg::OnPaint()
{
    CPaintDC dc(this);
    const CRect& rc = g_UiState.m_rcScreen;
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcMem, 0, 0, SRCCOPY);
}

HBRUSH CStrengthDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    HBRUSH brush = CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                                  g_UiState.m_crBack);
    // The Retest button shows yellow through the whole re-test, enabled or not.
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_RETEST && g_UiState.m_nSampleState == 3) {
        if (pDC) pDC->SetBkColor(RGB(255, 255, 0));
        return m_brRetest;
    }
    return brush;
}

CWnd* CStrengthDlg::PanelWindow() const
{
    return m_pButtonPanel && m_pButtonPanel->GetSafeHwnd() ? m_pButtonPanel : nullptr;
}

LRESULT CStrengthDlg::OnReadFrame(WPARAM, LPARAM)
{
    // The acquisition driver's "frame ready" reached the window instead of the
    // thread: hand it on. Only the in-process driver sends it.
    if (m_nSampleThreadId) ::PostThreadMessage(m_nSampleThreadId, WM_SAMPLE_READ, 0, 0);
    return 1;
}
