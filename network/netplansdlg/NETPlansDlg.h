// CNETPlansDlg: the small modal dialog "选择计划列表" (2061) in which the operator
// picks one plan of the list fetched earlier in the login dialog, without
// logging in again. OK with a selected entry sets the system parameters' plan
// code; OK without one and Cancel leave it as it was. UI thread only.
#pragma once

#include <vector>

#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CUploadManager;

class CNETPlansDlg : public CDialog
{
    DECLARE_DYNAMIC(CNETPlansDlg)
public:
    enum { IDD = 2061 };
    enum { IDC_PLANS = 2057, IDC_OK = 1085, IDC_CANCEL = 1086 };

    explicit CNETPlansDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // The plan codes of the last plan list into the combo, the first selected;
    // the system parameters' list is left as it is.
    void FillPlanCombo();

    CUploadManager* m_pUploadManager = nullptr;
    CComboBox m_comboPlans;
    CString m_strChosenPlan;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnPlanCancel();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};

// The codes of the plan list the server sent last (its UTF-8 text, by its mode);
// `faulty` as ParsePlanCodes gives it.
std::vector<CString> LastPlanCodes(bool* faulty = nullptr);
