#include "flaw/ui/FlawOverlay.h"

#include "flaw/data/FlawComponent.h"
#include "framework/ResultDataDlg.h"

void UpdateFlawValues(CResultDataDlg& overlay, const CFlawComponent* pRecord)
{
    if (!pRecord) return;
    const CFlawComponent& r = *pRecord;
    const struct {
        float value;
        const TCHAR* format;
    } slots[CResultDataDlg::kValueCount] = {
        {r.m_fMean[PARAM_VELOCITY], u"%.3f"},           {r.ShownCritical(PARAM_VELOCITY, 1), u"%.3f"},
        {r.m_fMean[PARAM_AMPLITUDE], u"%.2f"},          {r.ShownCritical(PARAM_AMPLITUDE, 1), u"%.2f"},
        {r.m_fMean[PARAM_FREQUENCY], u"%.2f"},          {r.m_fStdDev[PARAM_VELOCITY], u"%.4f"},
        {r.m_fStdDev[PARAM_AMPLITUDE], u"%.3f"},        {r.m_fStdDev[PARAM_FREQUENCY], u"%.3f"},
        {r.ShownCritical(PARAM_FREQUENCY, 1), u"%.2f"}, {r.ShownCritical(PARAM_VELOCITY, 2), u"%.3f"},
        {r.ShownCritical(PARAM_AMPLITUDE, 2), u"%.2f"}, {r.ShownCritical(PARAM_FREQUENCY, 2), u"%.2f"},
    };
    for (int i = 0; i < CResultDataDlg::kValueCount; ++i) {
        if (slots[i].value < 0.0f)
            overlay.m_strValue[i] = u"---";
        else
            overlay.m_strValue[i].Format(slots[i].format, static_cast<double>(slots[i].value));
    }
}
