// The crack main dialog's object, its initialisation, child windows, buttons
// and the readout block of the waveform view.
#include "crack/ui/CrackDlg.h"

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CommonSettingPag.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackGridCell.h"
#include "crack/ui/CrackSample.h"
#include "crack/ui/QcCrackGraphDlg.h"
#include "framework/BatteryMonitor.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"
#include "platform/ui/DataExchange.h"

BEGIN_MESSAGE_MAP(CCrackDlg, CTestMainDlg)
ON_BN_CLICKED(IDC_NEWCRACK, OnNewCrack)
// The battery indicator's warnings: the prompts and the switch-off that saves first.
ON_MESSAGE(WM_LOW_BATTERY, OnBatteryLevel)
END_MESSAGE_MAP()

CCrackDlg::CCrackDlg(CWnd* pParent) : CTestMainDlg(IDD, pParent)
{
    // Dragging pages the point rows; a grid of the title row alone has none.
    m_pDragGrid = m_pGrid;
    m_nDragMinRows = 2;
    m_bAnswerEveryGridNote = TRUE;
    m_pChart = new CQcCrackGraphDlg;
    m_fileNames = ComponentFileNames::Of(g_CrackPara, kCrackDataFolder, kCrackFileExtension, &IsValidDataName);
}

CCrackDlg::~CCrackDlg()
{
    DestroyChild(m_pChart);
    DestroyChild(m_pCommonPage);
}

void CCrackDlg::DoDataExchange(CDataExchange* pDX)
{
    CTestMainDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RETEST2, m_btnRetest2);
}

void CCrackDlg::SelectCurrentRecord()
{
    if (g_CrackDoc.HasCurrentRecord()) {
        m_pComponent = &g_CrackDoc.CurrentSampling();
        m_pRecord = &g_CrackDoc.CurrentRecord();
    } else {
        m_pComponent = nullptr;
        m_pRecord = nullptr;
    }
}

BOOL CCrackDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitMainScreen();
    // The crack program's result grid is two pixels wider than the others'.
    g_UiState.m_rcGrid.right += 2;
    LayoutCrackButtons();
    CreateChildWindows();
    g_CrackDoc.m_nCurrentCrack = 0;
    ResetDisplay();
    UpdateButtons();
    StartSampleThread(RUNTIME_CLASS(CCrackSample));
    DeleteDirectory(kUploadStagingFolder);
    // The focus stays on Sample, where UpdateButtons put it.
    return FALSE;
}

void CCrackDlg::LayoutCrackButtons()
{
    CString newCrack;
    m_btnSpare.GetWindowText(newCrack);
    LayoutButtonRow(TRUE);
    // NewCrack takes the slot of the hidden Save button; 1006 lies beside
    // Retest with its caption and issues no command.
    const int w = g_UiState.m_nScreenWidth / 6;
    const int h = g_UiState.m_nScreenHeight / 10;
    const int y = g_UiState.m_nScreenHeight * 9 / 10;
    m_btnSpare.SetWindowText(newCrack);
    m_btnSpare.MoveWindow(2 * w + 3, y, w, h);
    // "NewCrack" is wider than a sixth of the 640 x 480 screen in the buttons'
    // font; the caption lies within the button's edge and the default frame.
    FitCaptionFont(&m_btnSpare, m_fontNewCrack, 5);
    m_btnSave.ShowWindow(SW_HIDE);
    m_btnRetest.MoveWindow(3 * w + 4, y, w, h);
    CString retest;
    m_btnRetest.GetWindowText(retest);
    m_btnRetest2.SetWindowText(retest);
    m_btnRetest2.MoveWindow(3 * w + 5, y, w, h);
    m_btnFile.MoveWindow(4 * w + 6, y, w, h);
    m_btnExit.MoveWindow(5 * w + 7, y, w, h);
    GotoDlgCtrl(&m_btnSample);
}

void CCrackDlg::CreateChildWindows()
{
    CreateWaveView();
    m_pResultData->m_bSeparatorsInTextColour = TRUE;
    CreateResultOverlay();
    SelectCurrentRecord();
    m_pWaveView->m_bKeepCaptionOnReset = TRUE;
    m_pWaveView->m_pComponent = m_pComponent;

    // The fitted NonCross line: A, B, R; the fourth cell stays empty.
    if (m_pResultData->GetSafeHwnd()) {
        const TCHAR* labels[4] = {u"A", u"B", u"R", u""};
        for (int i = 0; i < 4; ++i)
            m_pResultData->m_strLabel[i] = labels[i];
        m_pResultData->ShowWindow(SW_SHOW);
    }
    m_pGrid->SetDefaultCellType(RUNTIME_CLASS(CCrackGridCell));
    CreateResultGrid(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    m_pChart->m_pStatPage = &m_nStatPage;
    if (m_pChart->Create(g_UiState.m_rcGraphPane, this, IDC_CHART)) m_pChart->ShowWindow(SW_SHOW);
    m_pCommonPage = new CCommonSettingPag;
    if (m_pCommonPage->Create(CCommonSettingPag::IDD, this)) m_pCommonPage->ShowWindow(SW_HIDE);
    CreateButtonPanel();
    CreateSavingNotice();
    CreateBatteryIndicator();
}

void CCrackDlg::UpdateButtons()
{
    SelectCurrentRecord();
    const bool named = g_CrackPara.m_szComponent[0] != '\0';
    // A running re-test keeps its button as it was.
    const BOOL retestBefore = m_btnRetest.IsWindowEnabled();
    UpdateCommandButtons(named ? TRUE : FALSE);
    const SHORT state = g_UiState.m_nSampleState;
    const bool idle = state == 0;
    const bool points = g_UiState.m_bDataTaken == 1 && m_pComponent && m_pComponent->m_nPointCount > 0;
    if (idle) {
        // Retest and Save need a record with a point; Save keeps its state then.
        m_btnRetest.EnableWindow(points);
        if (!points) m_btnSave.EnableWindow(FALSE);
    } else if (state == 3) {
        m_btnRetest.EnableWindow(retestBefore);
    }
    m_btnSpare.EnableWindow(idle && !m_bNewCrackEmpty && named);
    if (m_pGrid->GetSafeHwnd()) m_pGrid->EnableWindow(idle);
    if (m_pChart->GetSafeHwnd()) m_pChart->EnableWindow(idle);
}

void CCrackDlg::UpdateWaveInfo()
{
    FillWaveInfo(g_CrackPara.m_fInterval, g_CrackPara.m_fZeroTime);
}

void CCrackDlg::SelectShownPoint(int nPoint)
{
    g_UiState.m_nShownPoint = static_cast<SHORT>(nPoint);
    RefreshDisplay(3);
}
