// The sampling group of the testing programs' advanced settings dialogs: the
// interval (1169), length (1170), voltage (1171) and channel (1172) fields,
// each chosen from its table, and the zero time (1037) typed on the pad. The
// dialogs show a parameter block's values there, take taps on the fields, and
// store the fields back: the channel chooses which of the two channel zero
// times the zero time field shows and takes. Works on any parameter block with
// the sampling fields' names. UI thread only.
#pragma once

#include "acquisition/SamplingBlock.h"
#include "platform/base/Win32Types.h"

class CWnd;

struct SamplingFields {
    enum { IDC_ZERO_TIME = 1037, IDC_INTERVAL = 1169, IDC_LENGTH = 1170, IDC_VOLTAGE = 1171, IDC_CHANNEL = 1172 };
    float fInterval = 0.4f;
    WORD nSampleLength = 2048;
    WORD nVoltage = 500;
    WORD nChannel = 1;
    float fZeroTime = 10.0f;
    float fZeroTime1 = 10.0f;
    float fZeroTime2 = 10.0f;
};

// A block that names its two channel zero times otherwise gives their members
// as `Zero1` and `Zero2`.
template <class Para, float Para::*Zero1 = &Para::m_fZeroTime1, float Para::*Zero2 = &Para::m_fZeroTime2>
SamplingFields SamplingFieldsOf(const Para& p)
{
    return {p.m_fInterval, p.m_nSampleLength, p.m_nVoltage, p.m_nChannel, p.m_fZeroTime, p.*Zero1, p.*Zero2};
}

// Stores the fields' values into the block under the sampling block lock: the
// acquisition thread reads them.
template <class Para, float Para::*Zero1 = &Para::m_fZeroTime1, float Para::*Zero2 = &Para::m_fZeroTime2>
void StoreSamplingFields(Para& p, const SamplingFields& v)
{
    CSamplingBlockLock lock;
    p.m_fInterval = v.fInterval;
    p.m_nSampleLength = v.nSampleLength;
    p.m_nVoltage = v.nVoltage;
    p.m_nChannel = v.nChannel;
    p.m_fZeroTime = v.fZeroTime;
    p.*Zero1 = v.fZeroTime1;
    p.*Zero2 = v.fZeroTime2;
}

// The values into the four texts (the channel by the interface language; the
// channel field disabled on a "V8100", which has one); the zero time is the
// dialog's own exchanged member and is returned for it.
float ShowSamplingFields(CWnd* dialog, const SamplingFields& v);
// The texts read back: interval, length and voltage as numbers; channel 1 when
// its text is row 0 of either language's table, else 2, that channel's zero
// time and the zero time both `zeroTime`.
SamplingFields ReadSamplingFields(CWnd* dialog, float zeroTime, const SamplingFields& stored);
// A tap on one of the five fields: the chooser or the pad. TRUE when the tap
// was one (consumed). A new channel shows its own stored zero time in
// `zeroTime`, with all its digits: the zero time field then counts as
// untouched again (CTouchedFields) also after a typed one; an empty or "."
// zero time becomes "0".
BOOL TapSamplingField(const MSG* pMsg, CWnd* dialog, float& zeroTime, const SamplingFields& stored);
