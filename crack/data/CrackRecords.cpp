#include "crack/data/CrackRecords.h"

#include <cstring>

#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "platform/files/Archive.h"
#include "records/RecordIo.h"

using namespace recordio;

namespace {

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

}  // namespace

CCrackPoint::CCrackPoint()
    : m_szName{}, m_fTime(0.0f), m_fRawTime(0.0f), m_fDistance(0.0f), m_nPhaseReversal(0), m_nMarker(MARK_RETAIN),
      m_nValid(1), m_fDepth(0.0f)
{
}

void CCrackPoint::Read(CArchive& ar)
{
    ReadText(ar, m_szName, sizeof m_szName);
    RecordReader(ar) >> m_fTime >> m_fRawTime >> m_fDistance >> m_nPhaseReversal >> m_nMarker >> m_nValid >> m_fDepth;
    SkipBytes(ar, kPointReserved);
}

void CCrackPoint::Write(CArchive& ar) const
{
    WriteText(ar, m_szName, sizeof m_szName);
    ar << m_fTime << m_fRawTime << m_fDistance << m_nPhaseReversal << m_nMarker << m_nValid << m_fDepth;
    WriteZeros(ar, kPointReserved);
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

void CCrackRecord::Read(CArchive& ar)
{
    ar >> m_nKind;
    ReadText(ar, m_szComponent, sizeof m_szComponent);
    ReadText(ar, m_szCrackName, sizeof m_szCrackName);
    ar >> m_nMaxPoints;
    ReadText(ar, m_szCastDate, sizeof m_szCastDate);
    ReadText(ar, m_szTestDate, sizeof m_szTestDate);
    ReadText(ar, m_szInstrumentModel, sizeof m_szInstrumentModel);
    ReadText(ar, m_szInstrumentNumber, sizeof m_szInstrumentNumber);
    ReadText(ar, m_szCalibrationCert, sizeof m_szCalibrationCert);
    ReadText(ar, m_szTester, sizeof m_szTester);
    ReadText(ar, m_szTesterCert, sizeof m_szTesterCert);
    SkipBytes(ar, kRecordReserved);
    RecordReader(ar) >> m_nPointCount >> m_nOrdinary >> m_fStart >> m_fStep >> m_nManual >> m_fPhaseDepth >>
        m_fCrackDepth;
    SkipBytes(ar, kRecordReserved);

    RepairDate(m_szTestDate, sizeof m_szTestDate);
    RepairDate(m_szCastDate, sizeof m_szCastDate);

    CheckCount(ar, m_nPointCount, CCrackPoint::kRecordSize);
    m_arrPoints.RemoveAll();
    m_arrPoints.SetSize(m_nPointCount);
    for (int i = 0; i < m_nPointCount; ++i) m_arrPoints[i].Read(ar);
}

void CCrackRecord::Write(CArchive& ar) const
{
    // The array may hold fewer points than counted only through a fault
    // elsewhere; what is written must read back.
    SHORT count = m_nPointCount < 0 ? 0 : m_nPointCount;
    if (count > m_arrPoints.GetSize()) count = static_cast<SHORT>(m_arrPoints.GetSize());

    ar << m_nKind;
    WriteText(ar, m_szComponent, sizeof m_szComponent);
    WriteText(ar, m_szCrackName, sizeof m_szCrackName);
    ar << m_nMaxPoints;
    WriteText(ar, m_szCastDate, sizeof m_szCastDate);
    WriteText(ar, m_szTestDate, sizeof m_szTestDate);
    WriteText(ar, m_szInstrumentModel, sizeof m_szInstrumentModel);
    WriteText(ar, m_szInstrumentNumber, sizeof m_szInstrumentNumber);
    WriteText(ar, m_szCalibrationCert, sizeof m_szCalibrationCert);
    WriteText(ar, m_szTester, sizeof m_szTester);
    WriteText(ar, m_szTesterCert, sizeof m_szTesterCert);
    WriteZeros(ar, kRecordReserved);
    ar << count << m_nOrdinary << m_fStart << m_fStep << m_nManual << m_fPhaseDepth << m_fCrackDepth;
    WriteZeros(ar, kRecordReserved);
    for (int i = 0; i < count; ++i) m_arrPoints[i].Write(ar);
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

void CCrackResultHeader::Read(CArchive& ar)
{
    RecordReader(ar) >> m_nCount >> m_fA >> m_fB >> m_fR;
}

void CCrackResultHeader::Write(CArchive& ar) const
{
    ar << m_nCount << m_fA << m_fB << m_fR;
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
    for (int i = 0; i < m_header.m_nCount; ++i) m_arrRecords[i].Read(ar);
}

void CCrackResultSet::Write(CArchive& ar) const
{
    SHORT count = m_header.m_nCount < 0 ? 0 : m_header.m_nCount;
    if (count > m_arrRecords.GetSize()) count = static_cast<SHORT>(m_arrRecords.GetSize());
    CCrackResultHeader header = m_header;
    header.m_nCount = count;
    header.Write(ar);
    for (int i = 0; i < count; ++i) m_arrRecords[i].Write(ar);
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
