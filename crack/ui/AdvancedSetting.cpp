#include "crack/ui/AdvancedSetting.h"

#include "crack/data/CrackPara.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/DialogHelpers.h"
#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/SamplingFields.h"
#include "framework/UiState.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CAdvancedSetting, CDialog)

BEGIN_MESSAGE_MAP(CAdvancedSetting, CDialog)
ON_BN_CLICKED(IDC_RESET, OnReset)
ON_BN_CLICKED(IDC_ZERO, OnZero)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

SamplingFields SamplingFieldsOf(const CCrackPara& p)
{
    return SamplingFieldsOf<CCrackPara, &CCrackPara::m_fZeroTimeCh1, &CCrackPara::m_fZeroTimeCh2>(p);
}

void StoreSamplingFields(CCrackPara& p, const SamplingFields& v)
{
    StoreSamplingFields<CCrackPara, &CCrackPara::m_fZeroTimeCh1, &CCrackPara::m_fZeroTimeCh2>(p, v);
}

CAdvancedSetting::CAdvancedSetting(CWnd* pParent) : CDialog(IDD, pParent) {}

void CAdvancedSetting::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, SamplingFields::IDC_ZERO_TIME, m_fZeroTime);
}

BOOL CAdvancedSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyLangToDialog(this, IDD, g_UiState.m_strLangFile);
    ScaleDialogControls(this, &g_UiState.m_fonts[1], g_UiState.m_rcScreen);
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->SetFont(&g_UiState.m_fonts[1], TRUE);
    const int w = g_UiState.m_nScreenWidth;
    const int h = g_UiState.m_nScreenHeight;
    PlaceOkCancel(this);
    if (CWnd* reset = GetDlgItem(IDC_RESET)) reset->MoveWindow(10, h * 9 / 10, w / 7, h / 10);
    ShowValues();
    return TRUE;
}

void CAdvancedSetting::ShowValues()
{
    m_fZeroTime = ShowSamplingFields(this, SamplingFieldsOf(g_CrackPara));
    if (g_UiState.m_bDataTaken == 1)
        for (int id : {int(SamplingFields::IDC_INTERVAL), int(SamplingFields::IDC_LENGTH), int(SamplingFields::IDC_VOLTAGE),
                       int(SamplingFields::IDC_CHANNEL), int(SamplingFields::IDC_ZERO_TIME), int(IDC_ZERO), int(IDC_RESET)})
            if (CWnd* field = GetDlgItem(id)) field->EnableWindow(FALSE);
    UpdateData(FALSE);
}

void CAdvancedSetting::StoreSampling()
{
    StoreSamplingFields(g_CrackPara, ReadSamplingFields(this, m_fZeroTime, SamplingFieldsOf(g_CrackPara)));
}

void CAdvancedSetting::OnOK()
{
    if (!UpdateData(TRUE)) return;
    StoreSampling();
    CDialog::OnOK();
}

void CAdvancedSetting::OnZero()
{
    if (!ConfirmZeroCalibration() || !UpdateData(TRUE)) return;
    g_UiState.m_bZeroRequested = 1;
    StoreSampling();
    EndDialog(IDCANCEL);
}

void CAdvancedSetting::OnReset()
{
    if (ConfirmFactoryReset()) EndDialog(IDCANCEL);
}

BOOL CAdvancedSetting::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_LBUTTONDOWN && TapSamplingField(pMsg, this, m_fZeroTime, SamplingFieldsOf(g_CrackPara))) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

HBRUSH CAdvancedSetting::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
