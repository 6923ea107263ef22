#include "crack/data/CrackRecords.h"

#include <algorithm>
#include <cstring>

#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "framework/SettingLimits.h"
#include "platform/files/Archive.h"
#include "records/RecordFields.h"
#include "records/RecordIo.h"

using namespace recordio;

namespace
{

constexpr std::size_t kPointReserved = 14;
constexpr std::size_t kRecordReserved = 50;
constexpr char16_t kDefaultDate[] = u"2003年01月01日";

void SetWide(char* field, std::size_t width, const CString& text)
{
    CopyToGbkField(field, width, text);
}

// The last byte of a date is forced to NUL; a date that is no valid date text
// is replaced by today's.
void RepairDate(char* field, std::size_t width)
{
    field[width - 1] = '\0';
    if (IsValidDateText(field, width)) return;
    CString today;
    AdjustDateText(today, 0);
    SetWide(field, width, today);
}

// Counted items must describe bytes that are there before anything is allocated.
void CheckCount(CArchive& ar, SHORT count, std::size_t itemSize)
{
    if (count < 0) ThrowDamaged(ar);
    if (static_cast<ULONGLONG>(count) * itemSize > BytesLeft(ar)) ThrowDamaged(ar);
}

} // namespace

CCrackPoint::CCrackPoint()
    : m_szName{}, m_fTime(0.0f), m_fRawTime(0.0f), m_fDistance(0.0f), m_nPhaseReversal(0), m_nMarker(MARK_RETAIN),
      m_nValid(1), m_fDepth(0.0f)
{
}

template <class Io> void CCrackPoint::Fields(Io& io)
{
    using namespace settinglimits;
    io.Text(m_szName, sizeof m_szName);
    // Measured: the times and the spacing; the depth is the point's result.
    io.Num(m_fTime, kFreeNumber);
    io.Num(m_fRawTime, kFreeNumber);
    io.Num(m_fDistance, kFreeNumber);
    io.Num(m_nPhaseReversal, kRecordFlag, recordfields::Outside::Kept);
    io.Num(m_nMarker, kCrackMarker, recordfields::Outside::Kept);
    io.Num(m_nValid, kRecordFlag, recordfields::Outside::Kept);
    io.Num(m_fDepth, kFreeNumber);
    io.Skip(kPointReserved);
}

template void CCrackPoint::Fields(recordfields::Lister&);

void CCrackPoint::Read(CArchive& ar)
{
    recordfields::In in(ar);
    Fields(in);
    recordfields::RequireRows(ar, *this);
}

void CCrackPoint::Write(CArchive& ar) const
{
    recordfields::Out out(ar);
    const_cast<CCrackPoint&>(*this).Fields(out);
}

CCrackRecord::CCrackRecord()
    : m_nKind(0), m_szComponent{}, m_szCrackName{}, m_nMaxPoints(20), m_szCastDate{}, m_szTestDate{},
      m_szInstrumentModel{}, m_szInstrumentNumber{}, m_szCalibrationCert{}, m_szTester{}, m_szTesterCert{},
      m_nPointCount(0), m_nOrdinary(0), m_fStart(0.0f), m_fStep(0.0f), m_nManual(0), m_fPhaseDepth(0.0f),
      m_fCrackDepth(0.0f)
{
    SetWide(m_szComponent, sizeof m_szComponent, u"构件名称");
    SetWide(m_szCrackName, sizeof m_szCrackName, u"裂缝名称");
    SetDefaultTexts();
    m_arrPoints.SetSize(1);
}

void CCrackRecord::SetDefaultTexts()
{
    SetWide(m_szCastDate, sizeof m_szCastDate, kDefaultDate);
    SetWide(m_szTestDate, sizeof m_szTestDate, kDefaultDate);
    SetWide(m_szInstrumentModel, sizeof m_szInstrumentModel, u"仪器型号");
    SetWide(m_szInstrumentNumber, sizeof m_szInstrumentNumber, u"仪器编号");
    SetWide(m_szCalibrationCert, sizeof m_szCalibrationCert, u"仪器检定证号");
    SetWide(m_szTester, sizeof m_szTester, u"测试人员");
    SetWide(m_szTesterCert, sizeof m_szTesterCert, u"上岗证号");
}

template <class Io> void CCrackRecord::Fields(Io& io)
{
    using namespace settinglimits;
    // The kind and the largest point count: kept as the file holds them;
    // nothing reads them.
    io.Num(m_nKind, kFreeNumber);
    io.Text(m_szComponent, sizeof m_szComponent);
    io.Text(m_szCrackName, sizeof m_szCrackName);
    io.Num(m_nMaxPoints, kFreeNumber);
    io.Text(m_szCastDate, sizeof m_szCastDate);
    io.Text(m_szTestDate, sizeof m_szTestDate);
    io.Text(m_szInstrumentModel, sizeof m_szInstrumentModel);
    io.Text(m_szInstrumentNumber, sizeof m_szInstrumentNumber);
    io.Text(m_szCalibrationCert, sizeof m_szCalibrationCert);
    io.Text(m_szTester, sizeof m_szTester);
    io.Text(m_szTesterCert, sizeof m_szTesterCert);
    io.Skip(kRecordReserved);
    // The array may hold fewer points than counted only through a fault
    // elsewhere; what is written must read back.
    SHORT count = m_nPointCount < 0 ? 0 : m_nPointCount;
    if (count > m_arrPoints.GetSize()) count = static_cast<SHORT>(m_arrPoints.GetSize());
    io.Written(m_nPointCount, count, kRecordCount);
    io.Num(m_nOrdinary, kRecordFlag, recordfields::Outside::Kept);
    // Every point's distance is the start and step's.
    io.Num(m_fStart, kCrackStart);
    io.Num(m_fStep, kCrackStep);
    io.Num(m_nManual, kRecordFlag, recordfields::Outside::Kept);
    // The record's results, which the next evaluation replaces.
    io.Num(m_fPhaseDepth, kFreeNumber);
    io.Num(m_fCrackDepth, kFreeNumber);
    io.Skip(kRecordReserved);
}

template void CCrackRecord::Fields(recordfields::Lister&);

void CCrackRecord::Read(CArchive& ar)
{
    recordfields::In in(ar);
    Fields(in);
    recordfields::RequireRows(ar, *this);

    RepairDate(m_szTestDate, sizeof m_szTestDate);
    RepairDate(m_szCastDate, sizeof m_szCastDate);

    CheckCount(ar, m_nPointCount, CCrackPoint::kRecordSize);
    m_arrPoints.RemoveAll();
    m_arrPoints.SetSize(m_nPointCount);
    for (int i = 0; i < m_nPointCount; ++i)
        m_arrPoints[i].Read(ar);
}

void CCrackRecord::Write(CArchive& ar) const
{
    recordfields::Out out(ar);
    const_cast<CCrackRecord&>(*this).Fields(out);
    const int count = std::min<INT_PTR>(m_nPointCount < 0 ? 0 : m_nPointCount, m_arrPoints.GetSize());
    for (int i = 0; i < count; ++i)
        m_arrPoints[i].Write(ar);
}

int CCrackRecord::FindPhaseReversalPoint() const
{
    for (int i = 0; i < m_nPointCount && i < m_arrPoints.GetSize(); ++i)
        if (m_arrPoints[i].m_nPhaseReversal > 0) return i;
    return -1;
}

void CCrackRecord::InitNonCrossRecord(const char* component, std::size_t componentWidth, float start, float step,
                                      int language)
{
    m_arrPoints.RemoveAll();
    m_nKind = 0;
    m_nManual = 0;
    SetWide(m_szComponent, sizeof m_szComponent, ReadGbkField(component, componentWidth));
    SetWide(m_szCrackName, sizeof m_szCrackName, language != 0 ? u"NonCross" : u"不跨缝");
    m_nMaxPoints = 20;
    SetDefaultTexts();
    m_nPointCount = 0;
    m_nOrdinary = 0;
    m_fStart = start;
    m_fStep = step;
    m_fPhaseDepth = 0.0f;
    m_fCrackDepth = 0.0f;
}

template <class Io> void CCrackResultHeader::Fields(Io& io, SHORT written)
{
    using namespace settinglimits;
    io.Written(m_nCount, written, kRecordCount);
    // The NonCross line's fit, which the next evaluation replaces.
    io.Num(m_fA, kFreeNumber);
    io.Num(m_fB, kFreeNumber);
    io.Num(m_fR, kFreeNumber);
}

template void CCrackResultHeader::Fields(recordfields::Lister&, SHORT);

void CCrackResultHeader::Read(CArchive& ar)
{
    recordfields::In in(ar);
    Fields(in, 0);
    recordfields::RequireRows(ar, *this, SHORT{0});
}

void CCrackResultHeader::Write(CArchive& ar) const
{
    recordfields::Out out(ar);
    const_cast<CCrackResultHeader&>(*this).Fields(out, m_nCount);
}

void CCrackResultHeader::Reset()
{
    m_nCount = 1;
    m_fA = m_fB = m_fR = 0.0f;
}

void CCrackResultSet::Read(CArchive& ar)
{
    m_header.Read(ar);
    CheckCount(ar, m_header.m_nCount, CCrackRecord::kRecordSize);
    m_arrRecords.SetSize(m_header.m_nCount);
    for (int i = 0; i < m_header.m_nCount; ++i)
        m_arrRecords[i].Read(ar);
}

void CCrackResultSet::Write(CArchive& ar) const
{
    SHORT count = m_header.m_nCount < 0 ? 0 : m_header.m_nCount;
    if (count > m_arrRecords.GetSize()) count = static_cast<SHORT>(m_arrRecords.GetSize());
    CCrackResultHeader header = m_header;
    header.m_nCount = count;
    header.Write(ar);
    for (int i = 0; i < count; ++i)
        m_arrRecords[i].Write(ar);
}

int CCrackResultSet::FindNonCrossRecord() const
{
    for (int i = 0; i < m_header.m_nCount && i < m_arrRecords.GetSize(); ++i)
        if (m_arrRecords[i].m_nOrdinary == 0) return i;
    return -1;
}

CString ProposeCrackName(const CCrackResultSet& set)
{
    const int count = set.m_header.m_nCount;
    CString proposal;
    proposal.Format(u"LF-%d", count);
    if (count < 2 || count > set.m_arrRecords.GetSize()) return proposal;
    const CCrackRecord& last = set.m_arrRecords[count - 1];
    CString name = ReadGbkField(last.m_szCrackName, sizeof last.m_szCrackName);
    if (name.IsEmpty()) return proposal;
    const TCHAR c = name[name.GetLength() - 1];
    const bool advances = (c >= u'a' && c <= u'y') || (c >= u'A' && c <= u'Y') || (c >= u'0' && c <= u'8');
    if (!advances) return proposal;
    name.SetAt(name.GetLength() - 1, static_cast<TCHAR>(c + 1));
    return name;
}
