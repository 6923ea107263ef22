// CAdvancedSetting: the advanced settings dialog of the strength program
// (dialog 137), on the framework's CSamplingSettingsDlg over g_TestPara: the
// sampling group, Zero and Reset, and the calculation page under Cal. Para.
//
// It writes into g_TestPara at OK and Zero; whether that stays is decided by
// the settings dialog that opened it. Zero also takes the wave judgement.
//
// Lifecycle: on the stack of the common settings page's Advanced handler for
// one modal run; it owns the calculation page. UI thread only.
#pragma once

#include "framework/SamplingSettingsDlg.h"
#include "platform/ui/Edit.h"
#include "strength/data/TestPara.h"

class CCountSettingPag;

class CAdvancedSetting : public CSamplingSettingsDlg
{
    DECLARE_DYNAMIC(CAdvancedSetting)
public:
    enum {
        // The shared buttons again in this list, so that tables of the
        // dialog's controls hold one type.
        IDC_RESET = CSamplingSettingsDlg::IDC_RESET,
        IDC_ZERO = CSamplingSettingsDlg::IDC_ZERO,
        IDC_SHOW_SAMPLING = 1018,
        IDC_SHOW_CALC = 1019,
        IDC_VERSION = 1022,
        IDC_ZERO_TIME = 1037,
        IDC_WAVE_JUDGE_LABEL = 1055,
        IDC_INTERVAL = 1169,
        IDC_LENGTH = 1170,
        IDC_VOLTAGE = 1171,
        IDC_CHANNEL = 1172,
        IDC_WAVE_JUDGE = 1173,
    };
    static constexpr const TCHAR* kVersion = u"V1.44-20201130";

    explicit CAdvancedSetting(CWnd* pParent = nullptr);
    ~CAdvancedSetting() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    // The sampling fields from g_TestPara, locked while data is taken.
    void ShowTestPara();
    // The interval as the field shows it: "%.2f" near 0.05, "%.3f" near 0.025,
    // else "%.1f".
    static CString FormatInterval(float interval);
    // x when low < x < high, else low.
    static float LimitValue(float x, float low, float high);

    CEdit m_editInterval;
    CEdit m_editLength;
    CEdit m_editVoltage;
    CEdit m_editChannel;
    CCountSettingPag* m_pCountPage = nullptr;
    CEdit m_editWaveJudge;
    // The block as the fields showed it before anything was typed: what OK
    // would store with nothing changed (the rule's own curve, a value no row
    // has shown as the first row, the factor of 1 the page shows for a method
    // other than the surface method). The settings dialog gives the component
    // in hand none of these unless the user changed them.
    CTestPara m_asShown;

protected:
    void OnConfirm();
    void OnShowSampling();
    void OnShowCalc();
    SamplingFields BlockSampling() const override;
    void StoreBlockSampling(const SamplingFields& fields) override;
    // The wave judgement shown is taken with the calibration.
    void OnZeroConfirmed() override;

    DECLARE_MESSAGE_MAP()

private:
    void ShowSamplingGroup(bool show);
};
