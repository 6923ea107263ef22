#include "records/SamplingSettings.h"

#include "framework/ParamImage.h"
#include "records/SonicComponent.h"

using namespace paramimage;

bool HasOfferedSampling(const CSonicComponent& component)
{
    return IsOfferedInterval(component.m_fInterval) &&
           IsOfferedSampleLength(static_cast<WORD>(component.m_nSampleLength)) &&
           IsUsableZeroTime(component.m_fZeroTime);
}

void ApplySampling(CSonicComponent& component, float interval, WORD sampleLength, WORD voltage, WORD extraParam,
                   float zeroTime)
{
    component.m_fInterval = interval;
    component.m_nSampleLength = static_cast<SHORT>(sampleLength);
    component.m_nBufferLength = static_cast<SHORT>(sampleLength);
    component.m_nVoltage = voltage;
    component.m_nExtraParam = extraParam;
    component.m_fZeroTime = zeroTime;
}

void TakeBoardSettings(const CSonicComponent& component, WORD& voltage, WORD& triggerMode, WORD& reg08)
{
    TakeIfUsable(voltage, component.m_nVoltage, IsOfferedVoltage(component.m_nVoltage));
    TakeIfUsable(triggerMode, component.m_nAcqMode, IsKnownTriggerMode(component.m_nAcqMode));
    TakeIfUsable(reg08, component.m_nAcqFlag, IsRegister8Setting(component.m_nAcqFlag));
}
