#include "framework/SamplingSettingsDlg.h"

#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/UiState.h"
#include "framework/ZeroDlg.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CSamplingSettingsDlg, CDialog)

BEGIN_MESSAGE_MAP(CSamplingSettingsDlg, CDialog)
ON_BN_CLICKED(IDC_RESET, OnReset)
ON_BN_CLICKED(IDC_ZERO, OnZero)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSamplingSettingsDlg::CSamplingSettingsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CSamplingSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // A zero time nobody typed is not read back from its field, which shows
    // fewer digits than the block holds.
    DDX_TouchedFloat(pDX, SamplingFields::IDC_ZERO_TIME, m_fZeroTime, Touched(SamplingFields::IDC_ZERO_TIME),
                     ZeroTimeRange());
}

BOOL CSamplingSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    NoteTypedChange(wParam, lParam);
    return CDialog::OnCommand(wParam, lParam);
}

void CSamplingSettingsDlg::OpenOn(const CRect& area, BOOL bChildFonts)
{
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], area);
    if (bChildFonts)
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
            child->SetFont(&g_UiState.m_fonts[1], TRUE);
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    PlaceOkCancel(this);
    if (CWnd* reset = GetDlgItem(IDC_RESET)) reset->MoveWindow(10, h * 9 / 10, w / 7, h / 10);
}

void CSamplingSettingsDlg::ShowSampling()
{
    m_fZeroTime = ShowSamplingFields(this, BlockSampling());
    if (g_UiState.m_bDataTaken != 1) return;
    if (m_bKeepEditable == 0)
        for (int id :
             {int(SamplingFields::IDC_INTERVAL), int(SamplingFields::IDC_LENGTH), int(SamplingFields::IDC_VOLTAGE),
              int(SamplingFields::IDC_CHANNEL), int(SamplingFields::IDC_ZERO_TIME)})
            if (CWnd* field = GetDlgItem(id)) field->EnableWindow(FALSE);
    for (int id : {int(IDC_ZERO), int(IDC_RESET)})
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(FALSE);
}

SamplingFields CSamplingSettingsDlg::SamplingOfFields()
{
    return ReadSamplingFields(this, m_fZeroTime, BlockSampling());
}

void CSamplingSettingsDlg::StoreSampling()
{
    StoreBlockSampling(SamplingOfFields());
}

BOOL CSamplingSettingsDlg::TapSampling(const MSG* pMsg)
{
    return pMsg->message == WM_LBUTTONDOWN && TapSamplingField(pMsg, this, m_fZeroTime, BlockSampling());
}

void CSamplingSettingsDlg::OnZero()
{
    // The standard-rod dialog confirms the calibration.
    CZeroDlg zero;
    if (zero.DoModal() != IDOK || !UpdateData(TRUE)) return;
    g_UiState.m_bZeroRequested = 1;
    StoreSampling();
    OnZeroConfirmed();
    EndDialog(IDCANCEL);
}

void CSamplingSettingsDlg::OnReset()
{
    g_UiState.m_nPromptMode = 0;
    g_UiState.m_strPromptText = LoadLangMessage(125, g_UiState.m_strLangFile);
    CPromptDlg ask;
    if (ask.DoModal() != IDOK) return;
    g_UiState.m_bResetRequested = 1;
    EndDialog(IDCANCEL);
}

HBRUSH CSamplingSettingsDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
