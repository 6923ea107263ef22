// CAdvancedSetting: the crack program's sampling settings (dialog 137), run by
// the component page's Advanced command: interval, length, voltage, channel
// (the framework's SamplingFields) and zero time, with Zero (the zero-time
// calibration) and Reset (the factory settings). OK writes straight into
// g_CrackPara under the sampling block lock; the settings dialog decides
// whether that lasts. Zero and Reset end the dialog as cancelled with their
// request flag in g_UiState for the opener. While a crack is set up every
// value is read-only.
//
// Lifecycle: on the caller's stack for one modal run. UI thread only.
#pragma once

#include "framework/SamplingFields.h"
#include "platform/ui/Dialog.h"

class CCrackPara;
class CDC;

// The crack block names its channel zero times apart from the other programs'
// blocks: these take the framework's templates' place for it.
SamplingFields SamplingFieldsOf(const CCrackPara& p);
void StoreSamplingFields(CCrackPara& p, const SamplingFields& v);

class CAdvancedSetting : public CDialog {
    DECLARE_DYNAMIC(CAdvancedSetting)
public:
    enum { IDD = 137 };
    enum { IDC_ZERO = 1004, IDC_RESET = 3 };

    explicit CAdvancedSetting(CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void ShowValues();

    float m_fZeroTime = 0.0f;

protected:
    void OnOK() override;
    void OnZero();
    void OnReset();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    void StoreSampling();
};
