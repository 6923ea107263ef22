// The flaw main dialog's object, its initialisation, child windows, buttons and
// the readout block of the waveform view.
#include "flaw/ui/FlawDlg.h"

#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/CommonSettingPag.h"
#include "flaw/ui/FlawSample.h"
#include "flaw/ui/QfFlawGraphDlg.h"
#include "framework/BatteryMonitor.h"
#include "framework/ButtonPanel.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"

BEGIN_MESSAGE_MAP(CFlawDlg, CTestMainDlg)
ON_BN_CLICKED(IDC_SPARE, OnZero)
ON_MESSAGE(WM_LOW_BATTERY, OnBatteryLevel)
END_MESSAGE_MAP()

CFlawDlg::CFlawDlg(CWnd* pParent) : CTestMainDlg(IDD, pParent)
{
    m_pGridMap = new CQfFlawGraphDlg(this);
    m_pCommonPage = new CCommonSettingPag;
    m_bRetestKeyWhileMeasuring = TRUE;
    m_bRetestEndsPastLastPoint = TRUE;
    m_nOverwriteMessage = 113;
    m_fileNames = ComponentFileNames::Of(g_FlawPara, kFlawDataFolder, kFlawFileExtension, &IsStorableFlawProject);
}

CFlawDlg::~CFlawDlg()
{
    DestroyChild(m_pGridMap);
    DestroyChild(m_pCommonPage);
}

void CFlawDlg::SelectCurrentComponent()
{
    m_pComponent = g_FlawDoc.CurrentSonic();
    m_pFlawComponent = g_FlawDoc.CurrentFlaw();
}

BOOL CFlawDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitMainScreen();
    SelectCurrentComponent();
    LayoutButtonRow(TRUE);
    CreateChildWindows();
    ResetDisplay();
    UpdateButtons();
    StartSampleThread(RUNTIME_CLASS(CFlawSample));
    DeleteDirectory(kUploadStagingFolder);
    // The focus stays on Sample, where UpdateButtons put it.
    return FALSE;
}

void CFlawDlg::CreateChildWindows()
{
    // In the order the screen stacks them.
    CreateWaveView();
    // The flaw view draws its gain bar against the flaw sampler's limit.
    m_pWaveView->m_nGainBarFull = CFlawSample::kFlawGainLimit;
    m_pWaveView->m_nGainBarShortest = 2;
    m_pWaveView->m_pComponent = m_pComponent;
    // An English system leaves the mean amplitude out of the overlay.
    m_pResultData->m_bEnglishDropsMean = TRUE;
    m_pResultData->m_bSeparatorsInTextColour = TRUE;
    CreateResultOverlay();
    // The overlay shows the critical values from the start.
    if (m_pResultData->GetSafeHwnd()) m_pResultData->ShowWindow(SW_SHOW);

    CreateResultGrid();
    if (m_pGridMap->Create(CQfFlawGraphDlg::IDD, this)) m_pGridMap->ShowWindow(SW_SHOW);
    m_pButtonPanel->m_bWholeWhileSampling = TRUE;
    m_pButtonPanel->m_bBlankNeedsData = TRUE;
    CreateButtonPanel();
    // The settings dialog borrows it; here it only answers the Save command.
    if (m_pCommonPage->Create(CCommonSettingPag::IDD, this)) m_pCommonPage->ShowWindow(SW_HIDE);
    CreateSavingNotice();
    CreateBatteryIndicator();
}

void CFlawDlg::UpdateButtons()
{
    // The grid stays enabled while measuring; the grid map only while idle.
    if (m_pGrid->GetSafeHwnd()) m_pGrid->EnableWindow(TRUE);
    EnableGridMap(g_UiState.m_nSampleState == 0);
    UpdateCommandButtons(g_FlawPara.m_szComponent[0] != '\0');
}

void CFlawDlg::UpdateWaveInfo()
{
    FillWaveInfo(g_FlawPara.m_fInterval, g_FlawPara.m_fZeroTime);
}

void CFlawDlg::SelectShownPoint(int nPoint)
{
    g_UiState.m_nShownPoint = static_cast<SHORT>(nPoint);
    RefreshDisplay(3, 1, 1);
}

void CFlawDlg::SelectMapPoint(int nPoint)
{
    if (m_pGridMap->GetSafeHwnd()) m_pGridMap->SelectPoint(nPoint);
}

void CFlawDlg::ResetGridMap()
{
    if (m_pGridMap->GetSafeHwnd()) m_pGridMap->ResetToPoint(1);
}

void CFlawDlg::EnableGridMap(BOOL bEnable)
{
    if (m_pGridMap->GetSafeHwnd()) m_pGridMap->EnableWindow(bEnable);
}
