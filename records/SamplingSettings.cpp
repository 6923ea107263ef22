/*
 * Carries a block's sampling settings into a component and takes them back from one read from a
 * file. HasOfferedSampling tests a read component against the offered intervals, sample lengths
 * and the zero-time row. ApplySampling writes the block's values into the component's fields, or
 * with `shown` only the ones the dialog changed. TakeBoardSettings hands voltage, trigger mode and
 * register 8 to TakeIfUsable along with the test each must pass.
 */
#include "records/SamplingSettings.h"

#include "base/OfferedValues.h"
#include "base/SettingRows.h"
#include "records/SonicComponent.h"

using namespace offeredvalues;
using settinglimits::Holds;

bool HasOfferedSampling(const CSonicComponent& component)
{
    return IsOfferedInterval(component.m_fInterval) &&
           IsOfferedSampleLength(static_cast<WORD>(component.m_nSampleLength)) &&
           Holds(settinglimits::kZeroTime, component.m_fZeroTime);
}

void ApplySampling(CSonicComponent& component, const SamplingValues& values, const SamplingValues* shown)
{
    if (!shown || shown->interval != values.interval) component.m_fInterval = values.interval;
    // The buffer follows only a changed sample length. Example: a component read with sample 512
    // and buffer 1024 that is given 512 keeps buffer 1024 and every stored sample; given 256, both
    // become 256.
    if ((!shown || shown->sampleLength != values.sampleLength) &&
        component.m_nSampleLength != static_cast<SHORT>(values.sampleLength)) {
        component.m_nSampleLength = static_cast<SHORT>(values.sampleLength);
        component.m_nBufferLength = static_cast<SHORT>(values.sampleLength);
    }
    if (!shown || shown->voltage != values.voltage) component.m_nVoltage = values.voltage;
    if (!shown || shown->extraParam != values.extraParam) component.m_nExtraParam = values.extraParam;
    if (!shown || shown->zeroTime != values.zeroTime) component.m_fZeroTime = values.zeroTime;
}

void TakeBoardSettings(const CSonicComponent& component, WORD& voltage, WORD& triggerMode, WORD& reg08)
{
    TakeIfUsable(voltage, component.m_nVoltage, IsOfferedVoltage(component.m_nVoltage));
    TakeIfUsable(triggerMode, component.m_nAcqMode, Holds(settinglimits::kTriggerMode, component.m_nAcqMode));
    TakeIfUsable(reg08, component.m_nAcqFlag, IsRegister8Setting(component.m_nAcqFlag));
}
