#include "flaw/data/FlawPoint.h"

#include "platform/files/Archive.h"
#include "records/RecordIo.h"
#include "records/SonicPoint.h"

using namespace recordio;

CFlawPoint::CFlawPoint()
    : m_szNumber{}, m_fSoundTime(0.0f), m_fArrivalTime(0.0f), m_fVelocity(0.0f), m_nVelocityFlag(FLAG_NORMAL),
      m_fAmplitude(0.0f), m_nAmplitudeFlag(FLAG_NORMAL), m_fFrequency(0.0f), m_nFrequencyFlag(FLAG_NORMAL),
      m_fDistance(0.0f), m_nValid(1), m_nWorkFlag(0), m_szSpecimen{}
{
}

void CFlawPoint::Read(CArchive& ar)
{
    ReadText(ar, m_szNumber, sizeof m_szNumber);
    ar >> m_fSoundTime >> m_fArrivalTime >> m_fVelocity >> m_nVelocityFlag >> m_fAmplitude >> m_nAmplitudeFlag >>
        m_fFrequency >> m_nFrequencyFlag >> m_fDistance >> m_nValid >> m_nWorkFlag;
    ReadText(ar, m_szSpecimen, sizeof m_szSpecimen);
    SkipBytes(ar, 8);
}

void CFlawPoint::Write(CArchive& ar) const
{
    WriteText(ar, m_szNumber, sizeof m_szNumber);
    ar << m_fSoundTime << m_fArrivalTime << m_fVelocity << m_nVelocityFlag << m_fAmplitude << m_nAmplitudeFlag
       << m_fFrequency << m_nFrequencyFlag << m_fDistance << m_nValid << m_nWorkFlag;
    WriteText(ar, m_szSpecimen, sizeof m_szSpecimen);
    WriteZeros(ar, 8);
}

float CFlawPoint::GetValue(int nParam) const
{
    if (nParam == PARAM_VELOCITY) return m_fVelocity;
    if (nParam == PARAM_AMPLITUDE) return m_fAmplitude;
    return m_fFrequency;
}

WORD& CFlawPoint::Flag(int nParam)
{
    if (nParam == PARAM_VELOCITY) return m_nVelocityFlag;
    if (nParam == PARAM_AMPLITUDE) return m_nAmplitudeFlag;
    return m_nFrequencyFlag;
}

WORD CFlawPoint::GetFlag(int nParam) const
{
    return const_cast<CFlawPoint*>(this)->Flag(nParam);
}

void CFlawPoint::SetNumber(int nLine, int nPoint)
{
    CSonicPoint::FormatName(m_szNumber, nLine, nPoint);
}
