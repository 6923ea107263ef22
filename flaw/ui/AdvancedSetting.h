// CAdvancedSetting: the flaw program's advanced settings (dialog 137), run by
// the settings dialog's Advanced command, on the framework's
// CSamplingSettingsDlg over g_FlawPara: the sampling group, Zero and Reset,
// and the referenced critical values of the analysis with their Set box. OK
// writes into g_FlawPara without checks of its own (the choosers and the pad
// hold the ranges).
//
// Lifecycle: on the settings dialog's stack for one modal run. UI thread only.
#pragma once

#include "flaw/data/FlawPara.h"
#include "framework/SamplingSettingsDlg.h"
#include "platform/base/CString.h"
#include "platform/ui/Button.h"

class CAdvancedSetting : public CSamplingSettingsDlg
{
    DECLARE_DYNAMIC(CAdvancedSetting)
public:
    enum {
        IDC_USE_REFERENCED = 1002,
        IDC_GROUP = 1003,
        IDC_CODE = 1005,
        IDC_VC1 = 1168,
        IDC_VC2 = 1100,
        IDC_AC1 = 1101,
        IDC_FC1 = 1102,
        IDC_AC2 = 1103,
        IDC_FC2 = 1104,
    };

    // bKeepEditable: a new name was given, so the sampling fields stay open
    // after data were taken.
    explicit CAdvancedSetting(int bKeepEditable, CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void ShowFlawPara();
    // The critical values shown: the current record's (box clear, fields
    // off) or the block's referenced ones held against their ranges (box set).
    void OnUseReferenced();
    // A referenced value outside (low, high] shows as the range's lower end.
    static float LimitValue(float x, float low, float high);

    // The critical values the box loaded, with all their digits (the fields
    // show three or two decimals); also the partner bounds of the pad.
    float m_fRefVc1 = 0.001f;
    float m_fRefVc2 = 0.001f;
    float m_fRefAc1 = 0.001f;
    float m_fRefAc2 = 0.001f;
    CString m_strRefVc1, m_strRefVc2, m_strRefAc1, m_strRefAc2;
    CButton m_btnUseReferenced;
    // The block as the fields showed it before anything was typed: what OK
    // would store with nothing changed.
    CFlawPara m_asShown;

protected:
    void OnConfirm();
    SamplingFields BlockSampling() const override;
    void StoreBlockSampling(const SamplingFields& fields) override;

    DECLARE_MESSAGE_MAP()

private:
    void FormatCriticalValues();
    // The Set box and, when it is set, the critical values as their fields
    // hold them into `into`.
    void StoreReferenced(CFlawPara& into) const;
};
