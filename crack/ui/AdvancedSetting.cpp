#include "crack/ui/AdvancedSetting.h"

#include "crack/data/CrackPara.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/UiState.h"

IMPLEMENT_DYNAMIC(CAdvancedSetting, CSamplingSettingsDlg)

SamplingFields SamplingFieldsOf(const CCrackPara& p)
{
    return SamplingFieldsOf<CCrackPara, &CCrackPara::m_fZeroTimeCh1, &CCrackPara::m_fZeroTimeCh2>(p);
}

void StoreSamplingFields(CCrackPara& p, const SamplingFields& v)
{
    StoreSamplingFields<CCrackPara, &CCrackPara::m_fZeroTimeCh1, &CCrackPara::m_fZeroTimeCh2>(p, v);
}

CAdvancedSetting::CAdvancedSetting(CWnd* pParent) : CSamplingSettingsDlg(pParent) {}

SamplingFields CAdvancedSetting::BlockSampling() const
{
    return SamplingFieldsOf(g_CrackPara);
}

void CAdvancedSetting::StoreBlockSampling(const SamplingFields& fields)
{
    StoreSamplingFields(g_CrackPara, fields);
}

BOOL CAdvancedSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenOn(g_UiState.m_rcScreen, TRUE);
    ShowValues();
    m_asShown = g_CrackPara;
    StoreSamplingFields(m_asShown, SamplingOfFields());
    return TRUE;
}

void CAdvancedSetting::ShowValues()
{
    ShowSampling();
    UpdateData(FALSE);
}

void CAdvancedSetting::OnOK()
{
    if (!UpdateData(TRUE)) return;
    StoreSampling();
    CDialog::OnOK();
}

BOOL CAdvancedSetting::PreTranslateMessage(MSG* pMsg)
{
    if (TapSampling(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
