// CAdvancedSetting: the advanced settings dialog of the strength program
// (dialog 137): sampling interval, sampling length, transmit voltage, channel
// and zero time, the calculation page under Cal. Para., and the requests for a
// zero-time calibration (Zero) and a factory reset (Reset).
//
// It writes into g_TestPara at OK and Zero; whether that stays is decided by
// the settings dialog that opened it. Zero and Reset end it with IDCANCEL and
// leave g_UiState.m_bZeroRequested / m_bResetRequested set for the main dialog.
// The sampling fields are stored under the block lock, as the acquisition
// thread reads them when it programs the board.
//
// Lifecycle: on the stack of the common settings page's Advanced handler for
// one modal run; it owns the calculation page. UI thread only.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CCountSettingPag;
class CDC;

class CAdvancedSetting : public CDialog {
    DECLARE_DYNAMIC(CAdvancedSetting)
public:
    enum { IDD = 137 };
    enum {
        IDC_RESET = 3,
        IDC_ZERO = 1004,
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
    float m_fZeroTime = 0.0f;
    int m_bKeepEditable = 0;
    CEdit m_editWaveJudge;

protected:
    void OnZero();
    void OnConfirm();
    void OnShowSampling();
    void OnShowCalc();
    void OnReset();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // Interval, length, voltage, channel and zero time into g_TestPara.
    void StoreSampling();
    void ShowSamplingGroup(bool show);
};
