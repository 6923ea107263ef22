// The main dialog's object, its initialisation and child windows, the buttons
// and the readout block of the waveform view.
#include "strength/ui/StrengthDlg.h"

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/BatteryCtrl.h"
#include "framework/ButtonPanel.h"
#include "framework/DataNames.h"
#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "network/UploadManager.h"
#include "network/screens/IconArea.h"
#include "platform/devices/BatteryStateNotifier.h"
#include "platform/gdi/PaintDC.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/WindowDC.h"
#include "platform/grid/GridCtrl.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WindowApi.h"
#include "records/SonicComponent.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthSample.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

const BYTE kUploadDeviceAddress[5] = {0, 0, 0, 1, 0};

} // namespace

BEGIN_MESSAGE_MAP(CStrengthDlg, CTestMainDlg)
ON_BN_CLICKED(IDC_EXIT, OnExit)
ON_MESSAGE(WM_BATTERY_STATE, OnBatteryState)
END_MESSAGE_MAP()

CStrengthDlg::CStrengthDlg(CWnd* pParent) : CTestMainDlg(IDD, pParent)
{
    // Built now, made windows by OnInitDialog.
    m_pDragGrid = m_pGrid;
    m_pResultPage = new CQfStrengthGraphDlg(this);
    m_pCommonPage = new CCommonSettingPag;
    m_pIconArea = new CIconArea;
    m_fileNames = ComponentFileNames::Of(g_TestPara, kStrengthDataFolder, kComponentExtension, &IsStorableProjectName);
}

CStrengthDlg::~CStrengthDlg()
{
    DestroyChild(m_pResultPage);
    DestroyChild(m_pCommonPage);
    DestroyChild(m_pIconArea);
}

void CStrengthDlg::SelectCurrentComponent()
{
    const int index = g_ProjectDoc.m_nCurComponent;
    auto& components = g_ProjectDoc.m_SonicFile.m_arrComponents;
    m_pComponent = index >= 0 && index < components.GetSize() ? &components[index] : nullptr;
    m_pStrengthComp = &g_ProjectDoc.m_StrengthData.m_Component;
}

BOOL CStrengthDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitMainScreen();

    SelectCurrentComponent();
    CreateViews();
    UpdateButtons();
    StartSampleThread(RUNTIME_CLASS(CStrengthSample));
    DeleteDirectory(kUploadStagingFolder);
    m_pUploadManager = GetUploadManager(kUploadDeviceAddress);
    if (m_pUploadManager) m_pUploadManager->SetFrameTypeByte(0x21);
    // The focus stays on Sample, where UpdateButtons put it: TRUE would hand it
    // to the first button of the tab order.
    return FALSE;
}

void CStrengthDlg::CreateViews()
{
    // The spare button lies one pixel left of Retest, beneath it.
    LayoutButtonRow(FALSE);
    CreateChildWindows();
    ResetDisplay();
}

void CStrengthDlg::CreateChildWindows()
{
    // In the order the screen stacks them; a window that cannot be made is left
    // out and its object stays without one.
    CreateWaveView();
    m_pWaveView->m_pComponent = m_pComponent;
    CreateResultOverlay();

    CreateResultGrid();

    m_pResultPage->m_pComponent = m_pComponent;
    if (m_pResultPage->Create(CQfStrengthGraphDlg::IDD, this)) m_pResultPage->ShowWindow(SW_SHOW);

    CreateButtonPanel();
    // The settings dialog borrows it; here it only answers the Save command.
    if (m_pCommonPage->Create(CCommonSettingPag::IDD, this)) m_pCommonPage->ShowWindow(SW_HIDE);
    CreateSavingNotice();
    CreateBatteryIndicator();
    if (m_pIconArea->Create(CIconArea::IDD, this)) m_pIconArea->ShowWindow(SW_SHOW);
}

void CStrengthDlg::UpdateButtons()
{
    const bool idle = g_UiState.m_nSampleState == 0;
    if (m_pGrid->GetSafeHwnd()) m_pGrid->EnableWindow(idle);
    if (m_pResultPage->GetSafeHwnd()) m_pResultPage->EnableWindow(idle);
    UpdateCommandButtons(g_TestPara.m_szComponent[0] != '\0');
}

void CStrengthDlg::UpdateWaveInfo()
{
    FillWaveInfo(g_TestPara.m_fInterval, g_TestPara.m_fZeroTime);
}

void CStrengthDlg::SelectShownPoint(int nPoint)
{
    g_UiState.m_nShownPoint = static_cast<SHORT>(nPoint);
    RefreshDisplay(3);
}

static_assert(WM_BATTERY_STATE == platform::devices::kBatteryStateMessage);

// The battery service of the platform posts it from inside this process; the
// window system offers no way to post into the process from outside (see the
// header), so the state is taken as it comes. Only 1 and 0 start anything.
LRESULT CStrengthDlg::OnBatteryState(WPARAM wParam, LPARAM lParam)
{
    m_nBatteryState = static_cast<int>(wParam);
    return OnBatteryLevel(wParam, lParam);
}
