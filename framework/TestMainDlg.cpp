#include "framework/TestMainDlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/BatteryCtrl.h"
#include "framework/BatteryMonitor.h"
#include "framework/ButtonPanel.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/SchemeGridCtrl.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "strength/data/SonicComponent.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LastError.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/CePath.h"
#include "platform/files/FileApi.h"
#include "platform/files/ShellFileOperation.h"
#include "platform/text/Codepage.h"
#include "platform/gdi/PaintDC.h"
#include "platform/grid/GridCtrl.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/WindowDC.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowApi.h"

namespace
{

constexpr SHORT kRepeatGainMin = 2;
constexpr UINT kLowBatteryFirst = 1000;
constexpr UINT kLowBatteryNext = 300000;
constexpr UINT kEmptyBatteryDelay = 30000;
constexpr int kLowBatteryWarnings = 3;
// The battery indicator's six level thresholds (ADC counts).
constexpr float kBatteryThresholds[6] = {440, 450, 465, 480, 500, 520};

CString LangMessage(int n) { return LoadLangMessage(n, g_UiState.m_strLangFile); }

bool Measuring() { return g_UiState.m_nSampleState != 0; }

// The staging folder of the upload, emptied at every start.
constexpr const TCHAR* kStagingFolder = u"\\Flash Disk\\Upload\\WL_ADATA";

// TRUE when the CE path names an existing folder that is reached without a
// symbolic link on any component: the staging folder is emptied with
// everything in it, so a link on the way must not carry the deletion elsewhere.
bool ReachedWithoutLinks(const CString& path)
{
    using namespace platform::files;
    const std::u16string& text = path.Str();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == u'\\' || text[start] == u'/')) ++start;
    bool any = false;
    for (std::size_t cut = start; cut <= text.size(); ++cut) {
        if (cut < text.size() && text[cut] != u'\\' && text[cut] != u'/') continue;
        if (cut == start) return false;
        CeLocation location;
        if (!ResolveCePath(std::u16string_view(text).substr(0, cut), location) || !location.exists ||
            !location.isDirectory || location.entry != location.host)
            return false;
        any = true;
        start = cut + 1;
    }
    return any;
}

CString WithoutTrailingSeparators(const CString& path)
{
    CString name = path;
    while (name.GetLength() > 1 && (name.Right(1) == u"\\" || name.Right(1) == u"/"))
        name = name.Left(name.GetLength() - 1);
    return name;
}

} // namespace

BEGIN_MESSAGE_MAP(CTestMainDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_SAMPLE_READ, OnReadFrame)
ON_MESSAGE(WM_POWER_OFF_REQUEST, OnPowerOffRequest)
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
    if (m_pBattery->Create(1, g_UiState.m_nScreenWidth - 48, 4, this, IDC_BATTERY, kBatteryThresholds))
        m_pBattery->ShowWindow(SW_SHOW);
}

void CTestMainDlg::CreateResultGrid(DWORD dwStyle)
{
    if (!m_pGrid->Create(g_UiState.m_rcGrid, this, IDC_GRID, dwStyle)) return;
    m_pGrid->SetFont(&g_UiState.m_fonts[4], TRUE);
    m_pGrid->SetTextColor(g_UiState.m_crText);
    m_pGrid->ShowWindow(SW_SHOW);
}

void CTestMainDlg::RebuildGrid(int nColumns, BOOL bFocusCurrent, const std::function<void()>& fillHeader,
                               const std::function<void(int)>& fillRow)
{
    if (!m_pComponent || !m_pGrid || !m_pGrid->GetSafeHwnd()) return;
    const int rows = std::max(0, static_cast<int>(m_pComponent->m_nPointCount)) + 1;
    m_pGrid->SetRowCount(rows);
    m_pGrid->SetColumnCount(nColumns);
    m_pGrid->SetFixedRowCount(1);
    m_pGrid->SetFixedColumnCount(1);
    fillHeader();
    for (int r = 1; r < rows; ++r)
        fillRow(r);
    FitGridToWidth();
    const int current = g_UiState.m_nShownPoint;
    if (current >= 1 && current < rows) {
        m_pGrid->SetRowHeight(current, m_pGrid->GetRowHeight(0));
        if (bFocusCurrent) m_pGrid->SetFocusCell(current, g_UiState.m_nGridColumn);
        m_pGrid->EnsureVisible(current, g_UiState.m_nGridColumn);
    }
    m_pGrid->Invalidate();
}

void CTestMainDlg::FitGridToWidth()
{
    CFont& normal = g_UiState.m_fonts[4];
    if (reinterpret_cast<HFONT>(m_pGrid->SendMessage(WM_GETFONT)) != static_cast<HFONT>(normal))
        m_pGrid->SetFont(&normal, FALSE);
    m_pGrid->AutoSize();
    CRect client;
    m_pGrid->GetClientRect(&client);
    auto needed = [this] {
        int width = 0;
        for (int c = 0; c < m_pGrid->GetColumnCount(); ++c)
            width += m_pGrid->GetColumnWidth(c);
        return width;
    };
    LOGFONT lf{};
    if (needed() <= client.Width() || !normal.GetLogFont(&lf)) return;
    const int sign = lf.lfHeight < 0 ? -1 : 1;
    for (int height = lf.lfHeight * sign - 1; height >= 10 && needed() > client.Width(); --height) {
        lf.lfHeight = sign * height;
        m_pGrid->SetFont(&normal, FALSE);
        m_fontFittedGrid.DeleteObject();
        if (!m_fontFittedGrid.CreateFontIndirect(&lf)) break;
        m_pGrid->SetFont(&m_fontFittedGrid, FALSE);
        m_pGrid->AutoSize();
    }
}

int CTestMainDlg::GetCurrentPointCount()
{
    SelectCurrentComponent();
    return m_pComponent ? m_pComponent->m_nPointCount : -1;
}

void CTestMainDlg::ShowPoint(int nPoint)
{
    SelectCurrentComponent();
    if (!m_pComponent || !m_pWaveView) return;
    m_pWaveView->m_pComponent = m_pComponent;
    // Callers pass a number within the point count; one outside the array
    // shows nothing new rather than reading past it.
    if (nPoint >= 1 && nPoint <= m_pComponent->m_arrPoints.GetSize() && m_pWaveView->m_pPoint) {
        CFrameLockHold lock;
        *m_pWaveView->m_pPoint = m_pComponent->m_arrPoints[nPoint - 1];
    }
    UpdateWaveInfo();
    m_pWaveView->Redraw();
}

BOOL CTestMainDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (wParam != IDC_GRID || !header || header->idFrom != IDC_GRID || g_UiState.m_bDataTaken != 1)
        return CDialog::OnNotify(wParam, lParam, pResult);
    if (m_bAnswerEveryGridNote) *pResult = 1;
    const auto* item = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    const int row = item->iRow;
    const int column = item->iColumn;
    if (row < 1 || column < 1) return FALSE;

    if (header->code == GVN_BEGINLABELEDIT) {
        // Values are typed in the program's own dialogs.
        *pResult = 1;
        EditGridCell(row, column);
        return TRUE;
    }
    if (row == g_UiState.m_nShownPoint) {
        CDialog::OnNotify(wParam, lParam, pResult);
        return TRUE;
    }
    g_UiState.m_nShownPoint = static_cast<SHORT>(row);
    g_UiState.m_nGridColumn = static_cast<SHORT>(column);
    ShowTappedRow();
    return TRUE;
}

void CTestMainDlg::EditGridCell(int, int) {}

void CTestMainDlg::ShowTappedRow() {}

void CTestMainDlg::LayoutButtonRow(BOOL bSpareRight)
{
    // Integer divisions of the screen size, as the keypad's labels expect.
    const int w = g_UiState.m_nScreenWidth / 6;
    const int h = g_UiState.m_nScreenHeight / 10;
    const int y = g_UiState.m_nScreenHeight * 9 / 10;
    CString retest;
    m_btnRetest.GetWindowText(retest);
    m_btnSpare.SetWindowText(retest);
    const int retestX = bSpareRight ? 3 * w + 3 : 3 * w + 4;
    const int spareX = bSpareRight ? 3 * w + 4 : 3 * w + 3;
    const struct {
        CButton* button;
        int x;
    } row[] = {
        {&m_btnParam, 0},          {&m_btnSample, w + 1},   {&m_btnSave, 2 * w + 2}, {&m_btnSpare, spareX},
        {&m_btnRetest, retestX}, {&m_btnFile, 4 * w + 5}, {&m_btnExit, 5 * w + 6},
    };
    for (const auto& b : row)
        b.button->MoveWindow(b.x, y, w, h);
    for (CButton* b : {&m_btnParam, &m_btnSample, &m_btnSave, &m_btnFile, &m_btnExit})
        b->EnableWindow(TRUE);
    m_btnRetest.EnableWindow(FALSE);
    GotoDlgCtrl(&m_btnSample);
}

void CTestMainDlg::DrawBackground()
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
    const int boxes[3][4] = {{170, 100, 300, 150}, {140, 213, 350, 240}, {490, 213, 590, 240}};
    for (int i = 0; i < 3; ++i) {
        CRect rc(x(boxes[i][0]), y(boxes[i][1]), x(boxes[i][2]), y(boxes[i][3]));
        m_dcMem.DrawText(m_pszAreaCaptions[i], -1, &rc, DT_SINGLELINE);
    }
    m_dcMem.SelectObject(oldFont);
}

void CTestMainDlg::OnPaint()
{
    CPaintDC dc(this);
    const CRect& rc = g_UiState.m_rcScreen;
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcMem, 0, 0, SRCCOPY);
}

HBRUSH CTestMainDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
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
    m_waveInfo.m_strStatus = LangMessage(70);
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

// ---- keys ----

BOOL CTestMainDlg::PreTranslateMessage(MSG* pMsg)
{
    HidePanelOutside(pMsg);
    if (HandleKeys(pMsg)) return TRUE;
    if (HandleGridDrag(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CTestMainDlg::HandleGridDrag(MSG* pMsg)
{
    CGridCtrl* grid = m_pDragGrid;
    if (!pMsg || !grid || !grid->GetSafeHwnd() || pMsg->hwnd != grid->GetSafeHwnd()) return FALSE;
    switch (pMsg->message) {
    case WM_LBUTTONDOWN:
        m_ptDragLast = pMsg->pt;
        m_bGridDragging = TRUE;
        return FALSE;
    case WM_LBUTTONUP:
        m_bGridDragging = FALSE;
        return FALSE;
    case WM_MOUSEMOVE:
        break;
    default:
        return FALSE;
    }
    if (!m_bGridDragging || grid->GetRowCount() < m_nDragMinRows) return FALSE;

    // Positions are the stylus's screen positions; the grid rectangle of the
    // layout is in the dialog's client coordinates.
    CRect area = g_UiState.m_rcGrid;
    ClientToScreen(&area);
    const CPoint start = m_ptDragLast;
    if (!area.PtInRect(start) || g_UiState.m_bDataTaken != 1 || g_UiState.m_nSampleState != 0) return FALSE;
    const int rowHeight = grid->GetRowCount() > 1 ? grid->GetRowHeight(1) : grid->GetRowHeight(0);
    const int columnWidth = grid->GetColumnCount() > 1 ? grid->GetColumnWidth(1) : 0;
    const bool inBody = start.y > area.top + grid->GetRowHeight(0) + 1 && start.x <= area.right - columnWidth &&
                        start.y <= area.bottom - rowHeight;
    if (!inBody) return FALSE;

    const CPoint now = pMsg->pt;
    const int dy = now.y - start.y;
    const int dx = now.x - start.x;
    // The content follows the stylus: pulling up shows the rows further down.
    if (dy < -rowHeight || dy > rowHeight) {
        grid->SendMessage(WM_VSCROLL, MAKEWPARAM(dy < 0 ? SB_PAGEDOWN : SB_PAGEUP, 0), 0);
        m_ptDragLast = now;
    }
    if (dx < -columnWidth || dx > columnWidth) {
        grid->SendMessage(WM_HSCROLL, MAKEWPARAM(dx < 0 ? SB_LINERIGHT : SB_LINELEFT, 0), 0);
        m_ptDragLast = now;
    }
    return TRUE;
}

BOOL CTestMainDlg::HandleKeys(MSG* pMsg)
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
        case VK_DOWN:
        case VK_UP: {
            if (CursorInPlot()) {
                PostToView(key == VK_DOWN ? WM_WAVE_CURSOR_DOWN : WM_WAVE_CURSOR_UP);
                StartRepeat(key);
                return TRUE;
            }
            // Outside the plot the arrows walk the measured points.
            const int count = GetCurrentPointCount();
            const int cur = g_UiState.m_nShownPoint;
            if (g_UiState.m_bDataTaken) {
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
        case VK_F1:
            PostCommand(IDC_SAMPLE);
            return TRUE;
        case VK_F3:
            PostCommand(IDC_SAVE);
            return TRUE;
        case VK_F13:
            PostCommand(IDC_RETEST);
            return TRUE;
        default:
            return FALSE;
        }
    }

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
    case VK_F1:
        PostCommand(IDC_SAMPLE);
        return TRUE;
    case VK_F2:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_GAIN_UP);
        return TRUE;
    case VK_F3:
        PostCommand(IDC_SAVE);
        return TRUE;
    case VK_F4:
        StartRepeat(key);
        PostToSampler(WM_SAMPLE_GAIN_DOWN);
        return TRUE;
    case VK_F13:
        if (!m_bRetestKeyWhileMeasuring) return FALSE;
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_RETEST, BN_CLICKED), reinterpret_cast<LPARAM>(m_btnRetest.GetSafeHwnd()));
        return TRUE;
    default:
        return FALSE;
    }
}

void CTestMainDlg::StartRepeat(int nKey)
{
    m_nRepeatKey = static_cast<SHORT>(nKey);
    if (m_bRepeatRunning == 0) {
        SetTimer(kRepeatTimer, m_nRepeatDelay, nullptr);
        m_bRepeatRunning = 1;
    }
}

void CTestMainDlg::RepeatHeldKey()
{
    if (!m_bKeyDown) {
        KillTimer(kRepeatTimer);
        m_bRepeatRunning = 0;
        return;
    }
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
    for (const Step& s : steps) {
        if (s.key != m_nRepeatKey) continue;
        if (Measuring())
            PostToSampler(s.measuring);
        else
            PostToView(s.idle);
    }
    // The held gain keys step the sampler directly, within 2 and its limit.
    if (Measuring() && m_pSample) {
        const SHORT gain = m_pSample->GetGain();
        if (m_nRepeatKey == VK_F2 && gain < m_pSample->m_nGainLimit)
            m_pSample->SetGain(static_cast<SHORT>(gain + 1));
        else if (m_nRepeatKey == VK_F4 && gain > kRepeatGainMin)
            m_pSample->SetGain(static_cast<SHORT>(gain - 1));
    }
    SetTimer(kRepeatTimer, m_nRepeatDelay, nullptr);
}

void CTestMainDlg::PostCommand(UINT nID)
{
    CWnd* button = GetDlgItem(static_cast<int>(nID));
    if (!button || !button->IsWindowEnabled()) return;
    PostMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

BOOL CTestMainDlg::CursorInPlot() const
{
    if (!m_pWaveView || !m_pWaveView->GetSafeHwnd()) return FALSE;
    POINT pt{};
    if (!::GetCursorPos(&pt)) return FALSE;
    CRect plot = m_pWaveView->m_rcPlot;
    m_pWaveView->ClientToScreen(&plot);
    return plot.PtInRect(pt);
}

void CTestMainDlg::PostToSampler(UINT message, WPARAM wParam, LPARAM lParam) const
{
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
    if (view.PtInRect(pMsg->pt) || g_UiState.m_rcButtonPanel.PtInRect(pMsg->pt)) return;
    if (panel->IsWindowVisible()) panel->ShowWindow(SW_HIDE);
}

// ---- timers, battery, power key ----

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

int CTestMainDlg::BatteryState() const { return m_pBattery ? m_pBattery->GetLevel() : 5; }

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

// ---- file helpers ----

CFrameLockHold::CFrameLockHold() { EnterCriticalSection(&theApp.m_csFrame); }
CFrameLockHold::~CFrameLockHold() { LeaveCriticalSection(&theApp.m_csFrame); }

BOOL CTestMainDlg::MakeFolder(const CString& folder)
{
    // The file finder does not find a folder named with a trailing "\".
    const CString name = WithoutTrailingSeparators(folder);
    if (FolderExists(name)) return TRUE;
    return CreateDirectory(name, nullptr) || FolderExists(name);
}

BOOL CTestMainDlg::HasFreeSpace(LPCTSTR lpszRoot, ULONGLONG nBytes)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceEx(lpszRoot, &available, nullptr, nullptr)) return FALSE;
    return available.QuadPart >= nBytes;
}

BOOL CTestMainDlg::DeleteDirectory(LPCTSTR lpszPath)
{
    if (!lpszPath) return FALSE;
    const CString path = WithoutTrailingSeparators(CString(lpszPath));
    if (!PathExists(path)) return FALSE;
    if (path.CompareNoCase(kStagingFolder) != 0 || !ReachedWithoutLinks(path)) return FALSE;

    std::u16string from = path.Str();
    from.push_back(u'\0');  // the list ends with a second NUL
    SHFILEOPSTRUCT operation{};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_SILENT;
    return SHFileOperation(&operation) == 0;
}

char* CTestMainDlg::NewGbkText(const CString& text)
{
    std::string bytes = platform::text::WideToGbk(text.Str());
    char* copy = new char[bytes.size() + 1];
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

// ---- sampling runs ----

void CTestMainDlg::StopSamplingRun()
{
    // Every stop carries (1, 1); a Save pressed just before it must not make
    // the first frame of the next run a point.
    if (m_nSampleThreadId != 0) ::PostThreadMessage(m_nSampleThreadId, WM_SAMPLE_STOP, 1, 1);
    g_UiState.m_nSampleState = 0;
    m_bAcceptNext = 0;
    m_bRunReading = FALSE;
}

float CTestMainDlg::ZeroRunTime(float fInterval)
{
    // The thread's own conversion: the interval in tenths of a nanosecond
    // keeps 0.025 µs exact.
    float t0 = 0.0f;
    {
        CFrameLockHold lock;
        if (m_pSample) t0 = CSample::ArrivalTime(m_pSample->m_nFrameDelay, m_pSample->m_nOnset, fInterval);
    }
    return t0 - g_UiState.m_fZeroRodTime;
}

BOOL CTestMainDlg::AnnounceZeroTime(float fZeroTime)
{
    // A zero time above this is taken for a mistaken calibration.
    constexpr float kMaxZeroTime = 100.0f;
    if (fZeroTime > kMaxZeroTime) {
        ShowMessage(LangMessage(143));
        return FALSE;
    }
    ShowMessage(FormatLangMessage(144, g_UiState.m_strLangFile, u"%0.2f", static_cast<double>(fZeroTime)));
    return TRUE;
}

// ---- data files ----

namespace {
constexpr int kArchiveBufferSize = 0x800000;  // 8 MiB
constexpr int kLoadErrorForeign = 5;
constexpr ULONGLONG kCardSpaceNeeded = 52428800;    // 50 MiB
constexpr ULONGLONG kFlashSpaceNeeded = 157286400;  // 150 MiB
}  // namespace

void CTestMainDlg::ShowSavingNotice(BOOL bShow)
{
    if (!m_pSavingNotice || !m_pSavingNotice->GetSafeHwnd()) return;
    if (bShow)
        m_pSavingNotice->ShowNow();
    else
        m_pSavingNotice->ShowWindow(SW_HIDE);
}

BOOL CTestMainDlg::CheckStorageSpace(WORD& nStorage)
{
    nStorage = MakeFolder(GetStorageDataRoot(0)) ? 0 : 1;
    return HasRoomOn(nStorage);
}

BOOL CTestMainDlg::HasRoomOn(WORD nStorage)
{
    return nStorage == 0 ? HasFreeSpace(GetStorageDrive(0), kCardSpaceNeeded)
                         : HasFreeSpace(GetStorageDrive(1), kFlashSpaceNeeded);
}

BOOL CTestMainDlg::WriteDataFile(const CString& dataRoot, const CString& programRoot, const CString& projectFolder,
                                 const CString& path, const std::function<void(CArchive&)>& save,
                                 const SaveFailureTexts& texts)
{
    if (!MakeFolder(dataRoot) || !MakeFolder(programRoot)) {
        ShowMessage(LangMessage(156));
        return FALSE;
    }
    if (!MakeFolder(projectFolder)) {
        ShowMessage(LangMessage(157));
        return FALSE;
    }
    ShowSavingNotice(TRUE);
    // modeCreate without modeNoTruncate replaces the file atomically: until the
    // close has made the new content the file, the previous version stays.
    CFile file;
    CString failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        failure = texts.openFailed;
    } else {
        try {
            CFrameLockHold lock;
            CArchive archive(&file, CArchive::store, kArchiveBufferSize);
            save(archive);
            archive.Close();
            file.Close();
        } catch (CMemoryException* e) {
            e->Delete();
            failure = texts.memoryFailed;
        } catch (CException* e) {
            // A file or archive error while writing, or a new content that
            // could not be made the file at the close.
            e->Delete();
            failure = LangMessage(158);
        }
        if (!failure.IsEmpty()) file.Abort();
    }
    if (!failure.IsEmpty() && texts.bOverNotice) ShowMessage(failure);
    ShowSavingNotice(FALSE);
    if (!failure.IsEmpty()) {
        if (!texts.bOverNotice) ShowMessage(failure);
        return FALSE;
    }
    g_UiState.m_bModified = 0;
    return TRUE;
}

BOOL CTestMainDlg::CopyToStagingFolder(const CString& source, const CString& target)
{
    if (!MakeFolder(u"\\Flash Disk\\Upload\\")) {
        ShowMessage(u"文件上传失败1!");
        return FALSE;
    }
    if (!MakeFolder(kUploadStagingFolder)) {
        ShowMessage(u"文件上传失败2!");
        return FALSE;
    }
    // A copy that fails is reported to the caller, though not to the user.
    return CopyFile(source, target, FALSE);
}

BOOL CTestMainDlg::ReadDataFile(const CString& path, const std::function<BOOL(CArchive&, int&)>& load,
                                const std::function<int()>& fetch, int& fetched)
{
    fetched = 0;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        const int code = error.m_lOsError >= 0 ? static_cast<int>(error.m_lOsError) : static_cast<int>(GetLastError());
        ShowMessage(FormatLangMessage(154, g_UiState.m_strLangFile, u"%d", code));
        return FALSE;
    }
    BOOL loaded = FALSE;
    {
        CFrameLockHold lock;
        try {
            int loadError = 0;
            CArchive archive(&file, CArchive::load, kArchiveBufferSize);
            loaded = load(archive, loadError);
            archive.Close();
            file.Close();
            g_UiState.m_nLoadError = loadError;
        } catch (CException* e) {
            // A file cut short, a damaged count, a size that cannot be allocated.
            e->Delete();
            loaded = FALSE;
        }
        if (loaded && g_UiState.m_nLoadError != kLoadErrorForeign) fetched = fetch();
    }
    if (file.m_hFile != CFile::hFileNull) file.Abort();
    if (!loaded || g_UiState.m_nLoadError == kLoadErrorForeign || fetched < 0) {
        ShowMessage(LangMessage(155));
        return FALSE;
    }
    return TRUE;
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
