#include "network/netplansdlg/NETPlansDlg.h"

#include <vector>

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "network/UploadHost.h"
#include "network/netplansdlg/PlanList.h"
#include "network/protocol/ReplyState.h"
#include "platform/gdi/DC.h"
#include "platform/ui/DataExchange.h"

std::vector<CString> LastPlanCodes(bool* faulty)
{
    const CStringA text = g_strPlanListReplyUtf8.Get();
    return ParsePlanCodes(g_nPlanListReplyMode.load(),
                          std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())), faulty);
}

IMPLEMENT_DYNAMIC(CNETPlansDlg, CDialog)

BEGIN_MESSAGE_MAP(CNETPlansDlg, CDialog)
ON_BN_CLICKED(IDC_OK, OnOK)
ON_BN_CLICKED(IDC_CANCEL, OnPlanCancel)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CNETPlansDlg::CNETPlansDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CNETPlansDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PLANS, m_comboPlans);
    DDX_CBString(pDX, IDC_PLANS, m_strChosenPlan);
}

BOOL CNETPlansDlg::OnInitDialog()
{
    ApplyLangToDialog(this, IDD, g_SysPara.GetLangFilePath());
    CDialog::OnInitDialog();
    FillPlanCombo();
    return TRUE;
}

void CNETPlansDlg::FillPlanCombo()
{
    m_comboPlans.SetWindowText(u"");
    UpdateData(TRUE);
    m_pUploadManager = GetHostUploadManager();
    int added = 0;
    for (const CString& code : LastPlanCodes()) {
        m_comboPlans.InsertString(added, code);
        ++added;
    }
    if (added > 0) m_comboPlans.SetCurSel(0);
}

void CNETPlansDlg::OnOK()
{
    if (m_comboPlans.GetCurSel() >= 0) {
        m_comboPlans.GetWindowText(g_SysPara.m_strPlanCode);
        m_strChosenPlan = g_SysPara.m_strPlanCode;
    }
    CDialog::OnOK();
}

void CNETPlansDlg::OnPlanCancel()
{
    EndDialog(IDCANCEL);
}

HBRUSH CNETPlansDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_STATIC) pDC->SetBkColor(RGB(255, 255, 255));
    return g_SysPara.m_brNetDialog;
}
