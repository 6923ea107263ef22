// CAdvancedSetting: the crack program's sampling settings (dialog 137), run by
// the settings dialog's Advanced command, on the framework's
// CSamplingSettingsDlg over g_CrackPara: the sampling group, Zero and Reset.
// OK writes straight into g_CrackPara under the sampling block lock; the
// settings dialog decides whether that lasts. While a crack is set up every
// value is read-only.
//
// Lifecycle: on the caller's stack for one modal run. UI thread only.
#pragma once

#include "crack/data/CrackPara.h"
#include "framework/SamplingSettingsDlg.h"

class CCrackPara;

// The crack block names its channel zero times apart from the other programs'
// blocks: these take the framework's templates' place for it.
SamplingFields SamplingFieldsOf(const CCrackPara& p);
void StoreSamplingFields(CCrackPara& p, const SamplingFields& v);

class CAdvancedSetting : public CSamplingSettingsDlg
{
    DECLARE_DYNAMIC(CAdvancedSetting)
public:
    explicit CAdvancedSetting(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void ShowValues();

    // The block as the fields showed it before anything was typed: what OK
    // would store with nothing changed.
    CCrackPara m_asShown;

protected:
    void OnOK() override;
    SamplingFields BlockSampling() const override;
    void StoreBlockSampling(const SamplingFields& fields) override;
};
