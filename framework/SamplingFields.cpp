#include "framework/SamplingFields.h"

#include <cstdlib>

#include "framework/FieldInput.h"
#include "framework/LangText.h"
#include "framework/SamplingChoices.h"
#include "framework/SysPara.h"
#include "framework/UiState.h"
#include "platform/ui/Wnd.h"

namespace
{

const CString (&Channels())[kChannelRows]
{
    return ByLanguage(g_UiState.m_nLanguage, g_strChannelsCh, g_strChannelsEn);
}

CString TextOf(CWnd* dialog, int id)
{
    CString text;
    if (CWnd* field = dialog->GetDlgItem(id)) field->GetWindowText(text);
    return text;
}

} // namespace

float ShowSamplingFields(CWnd* dialog, const SamplingFields& v)
{
    dialog->SetDlgItemText(SamplingFields::IDC_INTERVAL, FormatInterval(v.fInterval));
    CString number;
    number.Format(u"%d", static_cast<int>(v.nSampleLength));
    dialog->SetDlgItemText(SamplingFields::IDC_LENGTH, number);
    number.Format(u"%d", static_cast<int>(v.nVoltage));
    dialog->SetDlgItemText(SamplingFields::IDC_VOLTAGE, number);
    dialog->SetDlgItemText(SamplingFields::IDC_CHANNEL, TableRow(Channels(), static_cast<int>(v.nChannel) - 1));
    if (g_SysPara.strDeviceType == u"V8100")
        if (CWnd* channel = dialog->GetDlgItem(SamplingFields::IDC_CHANNEL)) channel->EnableWindow(FALSE);
    return v.fZeroTime;
}

SamplingFields ReadSamplingFields(CWnd* dialog, float zeroTime, const SamplingFields& stored)
{
    SamplingFields v = stored;
    v.fInterval = static_cast<float>(std::atof(CStringA(TextOf(dialog, SamplingFields::IDC_INTERVAL)).GetString()));
    v.nSampleLength = static_cast<WORD>(std::atoi(CStringA(TextOf(dialog, SamplingFields::IDC_LENGTH)).GetString()));
    v.nVoltage = static_cast<WORD>(std::atoi(CStringA(TextOf(dialog, SamplingFields::IDC_VOLTAGE)).GetString()));
    const CString channel = TextOf(dialog, SamplingFields::IDC_CHANNEL);
    if (channel == g_strChannelsCh[0] || channel == g_strChannelsEn[0]) {
        v.nChannel = 1;
        v.fZeroTime1 = zeroTime;
    } else {
        v.nChannel = 2;
        v.fZeroTime2 = zeroTime;
    }
    v.fZeroTime = zeroTime;
    return v;
}

BOOL TapSamplingField(const MSG* pMsg, CWnd* dialog, float& zeroTime, const SamplingFields& stored)
{
    const struct {
        int id;
        const CString* table;
        int rows;
        int columns;
    } choices[] = {
        {SamplingFields::IDC_INTERVAL, g_strSampleIntervals, kIntervalRows, 5},
        {SamplingFields::IDC_LENGTH, g_strSampleLengths, kLengthRows, 2},
        {SamplingFields::IDC_VOLTAGE, g_strVoltages, kVoltageRows, 2},
        {SamplingFields::IDC_CHANNEL, Channels(), kChannelRows, 2},
    };
    for (const auto& c : choices) {
        if (!IsTapOn(pMsg, dialog, c.id)) continue;
        int chosen = 0;
        // Each channel keeps its own zero time.
        if (PickFromTable(dialog->GetDlgItem(c.id), c.table, c.rows, c.columns, kPickBelowLeft, chosen) &&
            c.id == SamplingFields::IDC_CHANNEL) {
            zeroTime = chosen == 0 ? stored.fZeroTime1 : stored.fZeroTime2;
            // The field shows a stored zero time again, also over one typed.
            if (auto* screen = dynamic_cast<CTouchedFields*>(dialog))
                screen->ForgetTouched(SamplingFields::IDC_ZERO_TIME);
            dialog->UpdateData(FALSE);
        }
        return TRUE;
    }
    if (IsTapOn(pMsg, dialog, SamplingFields::IDC_ZERO_TIME)) {
        CWnd* field = dialog->GetDlgItem(SamplingFields::IDC_ZERO_TIME);
        if (TypeIntoField(field, 120, 2, 2, ZeroTimeRange())) {
            CString text;
            field->GetWindowText(text);
            if (text.IsEmpty() || text == u".") field->SetWindowText(u"0");
        }
        return TRUE;
    }
    return FALSE;
}
