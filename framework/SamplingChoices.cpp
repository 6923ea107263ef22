#include "framework/SamplingChoices.h"

#include <cmath>

const CString g_strSampleIntervals[kIntervalRows] = {
    u"0.025", u"0.05", u"0.1",  u"0.2",  u"0.4",   u"0.8",   u"1.6",   u"3.2",
    u"6.4",   u"12.8", u"25.6", u"51.2", u"102.4", u"204.8", u"409.6",
};
const CString g_strSampleLengths[kLengthRows] = {u"512", u"1024", u"2048", u"4096"};
const CString g_strVoltages[kVoltageRows] = {u"65", u"250", u"500", u"1000"};
const CString g_strChannelsCh[kChannelRows] = {u"通道1", u"通道2"};
const CString g_strChannelsEn[kChannelRows] = {u"Chn1", u"Chn2"};

int FindTextIndex(const CString& text, const CString* table, int count)
{
    for (int i = 0; i < count; ++i)
        if (table[i] == text) return i;
    return 0;
}

CString FormatInterval(float fInterval)
{
    CString text;
    const double value = fInterval;
    if (std::fabs(value - 0.05) <= 0.001)
        text.Format(u"%.2f", value);
    else if (std::fabs(value - 0.025) <= 0.001)
        text.Format(u"%.3f", value);
    else
        text.Format(u"%.1f", value);
    return text;
}
