/*
 * One flaw point record and the checked reading of its words. Fields lists the record once, in
 * file order, and the same list serves reading, writing and the explicit Lister instantiation, so
 * the three cannot drift apart. Read checks the rows after all fields are in. The accessors never
 * change a stored word; a word outside its row is mapped to the row's shown value only as it is
 * read.
 */
#include "flaw/data/FlawPoint.h"

#include "base/SettingRows.h"
#include "framework/SettingLimits.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"
#include "records/SonicPoint.h"

using namespace recordio;

// A new point is valid (word 1), unmarked and normal in all three flags, with empty number and
// specimen text.
CFlawPoint::CFlawPoint()
    : m_szNumber{}, m_fSoundTime(0.0f), m_fArrivalTime(0.0f), m_fVelocity(0.0f), m_nVelocityFlag(FLAG_NORMAL),
      m_fAmplitude(0.0f), m_nAmplitudeFlag(FLAG_NORMAL), m_fFrequency(0.0f), m_nFrequencyFlag(FLAG_NORMAL),
      m_fDistance(0.0f), m_nValid(1), m_nWorkFlag(0), m_szSpecimen{}
{
}

template <class Io> void CFlawPoint::Fields(Io& io)
{
    using namespace settinglimits;
    using recordfields::Outside;
    io.Text(m_szNumber, sizeof m_szNumber);
    // Measured and derived from the measurement: times, velocity, amplitude,
    // frequency, the spacing. The flags are the analysis's three states, the
    // valid and work words 0 or 1; another word is read as the record's
    // default (IsValid, IsWorkMarked, GetFlag) and kept for the file.
    io.Num(m_fSoundTime, kFreeNumber);
    io.Num(m_fArrivalTime, kFreeNumber);
    io.Num(m_fVelocity, kFreeNumber);
    io.Num(m_nVelocityFlag, kFlawPointFlag, Outside::Shown);
    io.Num(m_fAmplitude, kFreeNumber);
    io.Num(m_nAmplitudeFlag, kFlawPointFlag, Outside::Shown);
    io.Num(m_fFrequency, kFreeNumber);
    io.Num(m_nFrequencyFlag, kFlawPointFlag, Outside::Shown);
    io.Num(m_fDistance, kFreeNumber);
    io.Num(m_nValid, kFlawPointValid, Outside::Shown);
    io.Num(m_nWorkFlag, kRecordFlag, Outside::Shown);
    io.Text(m_szSpecimen, sizeof m_szSpecimen);
    // The 8 spare bytes bring the record to kRecordSize: 8 number bytes + 6 floats × 4 + 5 words ×
    // 2 + 8 specimen bytes = 50, plus 8 = 58.
    io.Skip(8);
}

template void CFlawPoint::Fields(recordfields::Lister&);

void CFlawPoint::Read(CArchive& ar)
{
    recordfields::In in(ar);
    Fields(in);
    recordfields::RequireRows(ar, *this);
}

void CFlawPoint::Write(CArchive& ar) const
{
    recordfields::Out out(ar);
    // The field list is non-const because it also fills the point when reading, so writing casts
    // const away to reuse the same list.
    const_cast<CFlawPoint&>(*this).Fields(out);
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
    // Flag is non-const only so it can hand out a writable word. Here the word is only read and
    // passed to ShownWithinRow, so a flag such as 5 reads as the row's shown value.
    return settinglimits::ShownWithinRow(const_cast<CFlawPoint*>(this)->Flag(nParam), settinglimits::kFlawPointFlag);
}

bool CFlawPoint::IsValid() const
{
    return settinglimits::ShownWithinRow(m_nValid, settinglimits::kFlawPointValid) != 0;
}

bool CFlawPoint::IsWorkMarked() const
{
    return settinglimits::ShownWithinRow(m_nWorkFlag, settinglimits::kRecordFlag) != 0;
}

void CFlawPoint::SetNumber(int nLine, int nPoint)
{
    // The number is formatted by the sampling point's routine, so both halves of a point format
    // line and point alike.
    CSonicPoint::FormatName(m_szNumber, nLine, nPoint);
}
