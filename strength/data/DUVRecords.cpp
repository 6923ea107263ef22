/*
 * Reads, writes and reports the three records of the rebound-method file: the project, each
 * member's header and each test area. DUVProject::Read recognises the layout by the tag text at
 * its start and returns 0, 1 or 2. DUVFile uses that result, together with the counts read here,
 * to drive the member and area reads, while every Write emits the newest layout. Text fields are
 * fixed-width byte arrays moved whole, and stored dates that fail the date check are rewritten on
 * load. The area's helpers rank its readings for the dropped marks and format its report and data
 * lines.
 */
#include "strength/data/DUVRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumericHelpers.h"
#include "framework/DateText.h"
#include "platform/files/Archive.h"
#include "platform/files/StdioFile.h"
#include "records/RecordIo.h"

namespace
{

using recordio::GetText;

// Copies at most N bytes and zero-fills the rest. A text of N bytes or more fills the whole field
// with no terminating zero.
template <std::size_t N> void SetField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Defaults with Chinese text are stored as GBK.
template <std::size_t N> void SetField(char (&field)[N], const char16_t* text)
{
    recordio::SetText(field, N, CString(text));
}

template <std::size_t N> CString Text(const char (&field)[N])
{
    return GetText(field, N);
}

template <typename... Args> void Print(CStdioFile& file, LPCTSTR format, const Args&... args)
{
    CString line;
    line.Format(format, args...);
    file.WriteString(line);
}

// A stored date that is no valid date text becomes today's, in the default form.
template <std::size_t N> void RepairDate(char (&field)[N])
{
    // Only a text that fails IsValidDateText is replaced. The replacement is kDefaultDate passed
    // through AdjustDateText with 0, stored through SetText so that it fits the field.
    if (IsValidDateText(field, N)) return;
    CString today(duv::kDefaultDate);
    AdjustDateText(today, 0);
    recordio::SetText(field, N, today);
}

template <std::size_t N> void ReadText(CArchive& ar, char (&field)[N])
{
    recordio::ReadText(ar, field, N);
}

template <std::size_t N> void WriteText(CArchive& ar, const char (&field)[N])
{
    recordio::WriteText(ar, field, N);
}

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int Rounded(float value)
{
    return static_cast<int>(std::lround(static_cast<double>(value)));
}

} // namespace

CString duv::Separator(int choice)
{
    // 0 gives a comma, 1 a space, and any other value a tab.
    return choice == 0 ? CString(u",") : choice == 1 ? CString(u" ") : CString(u"\t");
}

// ---- project ----

DUVProject::DUVProject()
{
    std::memset(m_szMagic, 0, sizeof m_szMagic);
    // This sets the middle generation's tag, but Write stores kTagNewest rather than m_szMagic.
    SetField(m_szMagic, duv::kTagMiddle);
    m_nMemberCount = m_nAreaCount = m_nValidMembers = m_nValidAreas = 0;
    std::memset(m_szTexts, 0, sizeof m_szTexts);
    std::memset(m_szCertificate, 0, sizeof m_szCertificate);
    SetField(m_szCommissionDate, duv::kDefaultDate);
    SetField(m_szCalculationDate, duv::kDefaultDate);
    m_nStructure = 0;
    m_nCorrection = 0;
    SetField(m_szReportNumber, "Rep:001");
    std::memset(m_szCommissionNumber, 0, sizeof m_szCommissionNumber);
    std::memset(m_szInspectionNumber, 0, sizeof m_szInspectionNumber);
    m_nSpare[0] = m_nSpare[1] = 0;
    SetField(m_szRegionName, u"全国");
    m_fCurve[0] = 0.0389f;
    m_fCurve[1] = 1.96f;
    m_fCurve[2] = -0.0363f;
    m_fCoreFactor = 1.0f;
    m_nSpare30 = 30;
    SetField(m_szRuleName, u"全国规程");
    m_nCoreBasis = 0;
    m_fCoreAmount = 0.0f;
    m_fBatchConfidence = 0.95f;
    m_fBatchK = 0.0f;
    m_nOutlierLevel = 0;
    m_bUseAmount = 0;
    m_bBatch = 0;
    m_fBatchEstimate = m_fBatchMean = m_fBatchStdDev = m_fBatchMinMean = 0.0f;
    std::memset(m_szText30, 0, sizeof m_szText30);
    m_fBatchMin = 0.0f;
    std::memset(m_szTail50, 0, sizeof m_szTail50);
    std::memset(m_szTail100, 0, sizeof m_szTail100);
    std::memset(m_szTail20, 0, sizeof m_szTail20);
    std::memset(m_szTail10, 0, sizeof m_szTail10);
    std::memset(m_szTailNote, 0, sizeof m_szTailNote);
}

int DUVProject::Read(CArchive& ar)
{
    // The fixed part shared by all generations must be present before any field is read; the
    // newest tail is checked separately below.
    if (recordio::BytesLeft(ar) < static_cast<ULONGLONG>(duv::kProjectSizeOlder)) recordio::ThrowDamaged(ar);
    ReadText(ar, m_szMagic);
    ar >> m_nMemberCount >> m_nAreaCount >> m_nValidMembers >> m_nValidAreas;
    for (auto& text : m_szTexts)
        ReadText(ar, text);
    ReadText(ar, m_szCertificate);
    ReadText(ar, m_szCommissionDate);
    ReadText(ar, m_szCalculationDate);
    ar >> m_nStructure >> m_nCorrection;
    ReadText(ar, m_szReportNumber);
    ReadText(ar, m_szCommissionNumber);
    ReadText(ar, m_szInspectionNumber);
    // Reserved bytes are passed over here and written as zeros by Write, so their content does not
    // survive a load and store.
    recordio::SkipBytes(ar, 10);
    ar >> m_nSpare[0] >> m_nSpare[1];
    ReadText(ar, m_szRegionName);
    ar >> m_fCurve[0] >> m_fCurve[1] >> m_fCurve[2] >> m_fCoreFactor >> m_nSpare30;
    ReadText(ar, m_szRuleName);
    ar >> m_nCoreBasis >> m_fCoreAmount >> m_fBatchConfidence >> m_fBatchK >> m_nOutlierLevel >> m_bUseAmount;
    recordio::SkipBytes(ar, 12);
    ar >> m_bBatch >> m_fBatchEstimate >> m_fBatchMean >> m_fBatchStdDev >> m_fBatchMinMean;
    ReadText(ar, m_szText30);
    ar >> m_fBatchMin;
    recordio::SkipBytes(ar, 16);

    // Dates are repaired before the tag is examined, so every generation gets them.
    RepairDate(m_szCommissionDate);
    RepairDate(m_szCalculationDate);
    // For the oldest tag, the core and batch settings read above are replaced by the constructor's
    // values, whatever the bytes held.
    if (recordio::SameText(m_szMagic, sizeof m_szMagic, duv::kTagOldest, sizeof duv::kTagOldest)) {
        m_nCoreBasis = 0;
        m_fCoreAmount = 0.0f;
        m_fBatchConfidence = 0.95f;
        m_fBatchK = 0.0f;
        m_nOutlierLevel = 0;
    }
    // Only the newest tag carries the trailing texts, and their extra length is checked against
    // the bytes left before they are read.
    if (recordio::SameText(m_szMagic, sizeof m_szMagic, duv::kTagNewest, sizeof duv::kTagNewest)) {
        if (recordio::BytesLeft(ar) < static_cast<ULONGLONG>(duv::kProjectSizeNewest - duv::kProjectSizeOlder))
            recordio::ThrowDamaged(ar);
        ReadText(ar, m_szTail50);
        ReadText(ar, m_szTail100);
        for (auto& text : m_szTail20)
            ReadText(ar, text);
        ReadText(ar, m_szTail10);
        ReadText(ar, m_szTailNote);
        return 2;
    }
    // Reached only for tags other than the newest. The batch minimum is cleared, and every tag
    // except the middle one returns 0.
    m_fBatchMin = 0.0f;
    return recordio::SameText(m_szMagic, sizeof m_szMagic, duv::kTagMiddle, sizeof duv::kTagMiddle) ? 1 : 0;
}

void DUVProject::Write(CArchive& ar) const
{
    // The tag comes from kTagNewest and the tail is always written, so a record loaded from an
    // older file is stored in the newest layout.
    char tag[20] = {};
    SetField(tag, duv::kTagNewest);
    WriteText(ar, tag);
    ar << m_nMemberCount << m_nAreaCount << m_nValidMembers << m_nValidAreas;
    for (const auto& text : m_szTexts)
        WriteText(ar, text);
    WriteText(ar, m_szCertificate);
    WriteText(ar, m_szCommissionDate);
    WriteText(ar, m_szCalculationDate);
    ar << m_nStructure << m_nCorrection;
    WriteText(ar, m_szReportNumber);
    WriteText(ar, m_szCommissionNumber);
    WriteText(ar, m_szInspectionNumber);
    recordio::WriteZeros(ar, 10);
    ar << m_nSpare[0] << m_nSpare[1];
    WriteText(ar, m_szRegionName);
    ar << m_fCurve[0] << m_fCurve[1] << m_fCurve[2] << m_fCoreFactor << m_nSpare30;
    WriteText(ar, m_szRuleName);
    ar << m_nCoreBasis << m_fCoreAmount << m_fBatchConfidence << m_fBatchK << m_nOutlierLevel << m_bUseAmount;
    recordio::WriteZeros(ar, 12);
    ar << m_bBatch << m_fBatchEstimate << m_fBatchMean << m_fBatchStdDev << m_fBatchMinMean;
    WriteText(ar, m_szText30);
    ar << m_fBatchMin;
    recordio::WriteZeros(ar, 16);
    WriteText(ar, m_szTail50);
    WriteText(ar, m_szTail100);
    for (const auto& text : m_szTail20)
        WriteText(ar, text);
    WriteText(ar, m_szTail10);
    WriteText(ar, m_szTailNote);
}

void DUVProject::Report(CStdioFile& file, int part) const
{
    // Part 0 prints all three blocks in order, while 1, 2 and 3 print one each; any other value
    // prints nothing.
    if (part == 0 || part == 1) {
        static const char16_t* const labels[8] = {u"工程名称", u"工程地址", u"设计单位", u"施工单位",
                                                  u"建设单位", u"监理单位", u"委托单位", u"检测单位"};
        for (int i = 0; i < 8; ++i)
            Print(file, u"%s: %s\n", labels[i], Text(m_szTexts[i]).GetString());
        Print(file, u"检测单位资质证号: %s\n", Text(m_szCertificate).GetString());
        Print(file, u"委托日期: %s\n", Text(m_szCommissionDate).GetString());
        Print(file, u"计算日期: %s\n", Text(m_szCalculationDate).GetString());
        Print(file, u"委托编号: %s\n", Text(m_szCommissionNumber).GetString());
        Print(file, u"检验编号: %s\n", Text(m_szInspectionNumber).GetString());
        Print(file, m_nStructure == 0 ? u"结构类型: 砖混\n" : u"结构类型: 框架\n");
        Print(file, u"报告编号: %s\n", Text(m_szReportNumber).GetString());
        Print(file, u"总构件数: %d\n", m_nMemberCount);
        Print(file, u"测区总数: %d\n", m_nAreaCount);
        Print(file, u"有效构件总数: %d\n", m_nValidMembers);
        Print(file, u"有效测区总数: %d\n", m_nValidAreas);
    }
    if (part == 0 || part == 2) {
        Print(file, m_nCorrection == 0   ? u"修正方式: 无修正\n"
                    : m_nCorrection == 1 ? u"修正方式: 芯样修正\n"
                                         : u"修正方式: 同条件试块修正\n");
        const CString rule = Text(m_szRuleName);
        Print(file, u"规程名称: %s\n", rule.GetString());
        // Without a correction, only the method and rule name appear. The rule name text picks how
        // the amount is shown; for other rules, the amount is shown when m_bUseAmount is set, and
        // the factor otherwise.
        if (m_nCorrection != 0) {
            if (rule == u"山东规程") {
                Print(file, m_nCoreBasis == 1 ? u"局部修正量: %.2f\n" : u"总体修正量: %.2f\n", m_fCoreAmount);
                // These batch lines need m_bBatch to equal exactly 1, while part 3 below treats
                // any nonzero value as batch processing.
                if (m_bBatch == 1) {
                    Print(file, u"批构件强度推定值置信度: %.2f\n", m_fBatchConfidence);
                    Print(file, u"批构件强度推定值系数: %.3f\n", m_fBatchK);
                }
            } else if (rule == u"上海规程") {
                Print(file, u"修正量: %.2f\n", m_fCoreAmount);
            } else if (m_bUseAmount) {
                Print(file, u"修正量: %f\n", m_fCoreAmount);
            } else {
                Print(file, u"修正系数: %f\n", m_fCoreFactor);
            }
        }
    }
    if (part == 0 || part == 3) {
        if (m_bBatch) {
            Print(file, u"处理方式: 批处理\n");
            Print(file, u"批处理强度平均值: %.1f\n", m_fBatchMean);
            Print(file, u"批处理强度标准差: %.2f\n", m_fBatchStdDev);
            Print(file, u"批处理各构件最小强度平均值: %.1f\n", m_fBatchMinMean);
            Print(file, u"批处理所有测区最小强度值: %.1f\n", m_fBatchMin);
            Print(file, u"批处理强度推定值: %.1f\n", m_fBatchEstimate);
        } else {
            Print(file, u"处理方式: 单件处理\n");
        }
    }
}

// ---- area ----

DUVArea::DUVArea()
    : m_fCarbonation(-1.0f), m_fRm(0.0f), m_fAngleCorr(0.0f), m_fSurfaceCorr(0.0f), m_fConvStrength(0.0f),
      m_fPumpingCorr(0.0f), m_fStrength(0.0f), m_fFinalStrength(0.0f), m_fCoreStrength(0.0f), m_nVersion(0)
{
    // m_nWork and m_nDropped are working state that is never read or written with the record. A
    // negative carbonation (-1 from the initializer) marks an area with no depth measured.
    std::fill(std::begin(m_nReading), std::end(m_nReading), SHORT{0});
    std::fill(std::begin(m_nWork), std::end(m_nWork), 0);
    std::fill(std::begin(m_nDropped), std::end(m_nDropped), duv::kNotDropped);
}

void DUVArea::Read(CArchive& ar)
{
    for (SHORT& r : m_nReading)
        ar >> r;
    // File order is the readings, then nine floats, then 12 reserved bytes. Write keeps the same
    // order, so a stored area reads back field for field.
    ar >> m_fCarbonation >> m_fRm >> m_fAngleCorr >> m_fSurfaceCorr >> m_fConvStrength >> m_fPumpingCorr >>
        m_fStrength >> m_fFinalStrength >> m_fCoreStrength;
    recordio::SkipBytes(ar, 12);
}

void DUVArea::Write(CArchive& ar) const
{
    for (SHORT r : m_nReading)
        ar << r;
    ar << m_fCarbonation << m_fRm << m_fAngleCorr << m_fSurfaceCorr << m_fConvStrength << m_fPumpingCorr << m_fStrength
       << m_fFinalStrength << m_fCoreStrength;
    recordio::WriteZeros(ar, 12);
}

void DUVArea::WriteText(CStdioFile& file, const CString& separator, int part) const
{
    const LPCTSTR sep = separator.GetString();
    if (part == 0 || part == 1) {
        for (SHORT r : m_nReading)
            Print(file, u"%2d%s", r, sep);
        // A negative depth prints as dashes instead of a number.
        if (m_fCarbonation < 0.0f)
            Print(file, u"---%s", sep);
        else
            Print(file, u"%-03.1f%s", m_fCarbonation, sep);
    }
    if (part == 0 || part == 2) {
        Print(file, u"%-03.1f%s", m_fRm, sep);
        // The second results column is the corrected mean: the mean reading plus the angle and
        // surface corrections. For example, 36.0 + (-1.5) + 0.5 prints 35.0.
        Print(file, u"%-03.1f%s", m_fRm + m_fAngleCorr + m_fSurfaceCorr, sep);
        Print(file, u"%-03.1f%s", m_fConvStrength, sep);
        Print(file, u"%-03.1f%s", m_fStrength, sep);
        // The last value has no separator after it; the caller ends the line.
        Print(file, u"%-3.1f", m_fFinalStrength);
    }
}

void DUVArea::WriteDataLine(CStdioFile& file, int memberIndex, int areaNumber, SHORT surface, SHORT angle,
                            int pumped) const
{
    // Member 0 prints the area number in five columns. Any other member prints its index in three
    // columns and then the area number in two, so member 2, area 7 gives "  207".
    if (memberIndex == 0)
        Print(file, u"%5d", areaNumber);
    else
        Print(file, u"%3d%02d", memberIndex, areaNumber);
    for (SHORT r : m_nReading)
        Print(file, u"%6d", r);
    // Mean reading, final strength and depth are written as tenths rounded to integers: a mean of
    // 35.46 gives 355, and a missing depth gives 0.
    Print(file, u"%6d%6d%6d", Rounded(m_fRm * 10.0f), Rounded(m_fFinalStrength * 10.0f),
          m_fCarbonation < 0.0f ? 0 : Rounded(m_fCarbonation * 10.0f));
    Print(file, u"%6d%6d%6d\n", surface, angle, pumped);
}

void DUVArea::MarkDroppedReadings()
{
    // The dropped readings are the values at sorted positions 0 to 2 and 13 to 15 of a copy
    // ordered by SortIntArray. m_nWork keeps that sorted copy afterwards.
    int sorted[duv::kReadings];
    for (int i = 0; i < duv::kReadings; ++i)
        sorted[i] = m_nWork[i] = m_nReading[i];
    SortIntArray(sorted, duv::kReadings);
    std::copy(sorted, sorted + duv::kReadings, m_nWork);
    const int chosen[6] = {sorted[0], sorted[1], sorted[2], sorted[13], sorted[14], sorted[15]};
    std::fill(std::begin(m_nDropped), std::end(m_nDropped), duv::kNotDropped);
    // For each chosen value, the readings are scanned from the last one, taking the highest index
    // not already marked, so equal values land on distinct readings. For example, if 20 sits at
    // indices 3 and 9 and fills the first two chosen places, slot 0 gets 9 and slot 1 gets 3.
    for (int k = 0; k < 6; ++k)
        for (int i = duv::kReadings - 1; i >= 0; --i) {
            if (m_nReading[i] != chosen[k] || std::find(m_nDropped, m_nDropped + k, i) != m_nDropped + k) continue;
            m_nDropped[k] = static_cast<WORD>(i);
            break;
        }
}

int DUVArea::DroppedKind(int reading) const
{
    // A reading marked by slots 0 to 2 gives 1, one marked by slots 3 to 5 gives 2, and an
    // unmarked reading gives 0.
    for (int k = 0; k < 6; ++k)
        if (m_nDropped[k] == reading) return k < 3 ? 1 : 2;
    return 0;
}

// ---- member ----

DUVMember::DUVMember()
    : m_nCurrentArea(0), m_nVersion(0), m_nNumber(0), m_nGrade(30), m_nAreaCount(1), m_nAngle(0), m_nSurface(0),
      m_bPumped(1), m_bValid(1), m_fMeanCarbonation(0.0f), m_fMeanStrength(0.0f), m_fStdDev(0.0f), m_fMinStrength(0.0f),
      m_fEstStrength(0.0f), m_arrAreas(1)
{
    // A new member starts with one default area and an area count of 1, so its header and area
    // list agree.
    SetField(m_szName, u"新构件");
    SetField(m_szCastDate, duv::kDefaultDate);
    SetField(m_szTestDate, duv::kDefaultDate);
    std::memset(m_szHammer, 0, sizeof m_szHammer);
    const std::string stars(49, '*');
    SetField(m_szText1, stars.c_str());
    SetField(m_szText2, stars.c_str());
    SetField(m_szText3, stars.c_str());
    m_nSpare[0] = m_nSpare[1] = 0;
}

void DUVMember::Read(CArchive& ar)
{
    ar >> m_nNumber;
    ReadText(ar, m_szName);
    ar >> m_nGrade;
    ReadText(ar, m_szCastDate);
    ReadText(ar, m_szTestDate);
    for (auto& text : m_szHammer)
        ReadText(ar, text);
    ReadText(ar, m_szText1);
    // The area count is only read here; DUVFile checks it against the bytes left and reads the
    // areas that follow the header.
    ar >> m_nAreaCount >> m_nAngle >> m_nSurface >> m_bPumped >> m_nSpare[0] >> m_nSpare[1] >> m_bValid;
    ReadText(ar, m_szText2);
    ar >> m_fMeanCarbonation >> m_fMeanStrength >> m_fStdDev >> m_fMinStrength >> m_fEstStrength;
    ReadText(ar, m_szText3);
    // Both dates are repaired after the whole header is read, so the stream position is
    // unaffected.
    RepairDate(m_szCastDate);
    RepairDate(m_szTestDate);
}

void DUVMember::Write(CArchive& ar) const
{
    ar << m_nNumber;
    WriteText(ar, m_szName);
    ar << m_nGrade;
    WriteText(ar, m_szCastDate);
    WriteText(ar, m_szTestDate);
    for (const auto& text : m_szHammer)
        WriteText(ar, text);
    WriteText(ar, m_szText1);
    // A negative count is written as 0. Exactly that many areas follow, padded with default areas
    // or cut, so the header always matches the areas written.
    const SHORT count = std::max<SHORT>(m_nAreaCount, 0);
    ar << count << m_nAngle << m_nSurface << m_bPumped << m_nSpare[0] << m_nSpare[1] << m_bValid;
    WriteText(ar, m_szText2);
    ar << m_fMeanCarbonation << m_fMeanStrength << m_fStdDev << m_fMinStrength << m_fEstStrength;
    WriteText(ar, m_szText3);
    const DUVArea empty;
    for (int i = 0; i < count; ++i)
        (static_cast<std::size_t>(i) < m_arrAreas.size() ? m_arrAreas[i] : empty).Write(ar);
}

void DUVMember::ReportPart(CStdioFile& file, int part) const
{
    switch (part) {
    case 0:
        Print(file, m_bValid ? u"构件有效性: 有效\n" : u"构件有效性: 无效\n");
        Print(file, u"强度等级: C%d\n", m_nGrade);
        Print(file, u"浇筑日期: %s\n", Text(m_szCastDate).GetString());
        Print(file, u"测试日期: %s\n", Text(m_szTestDate).GetString());
        break;
    case 1: {
        static const char16_t* const surfaces[] = {u"侧面", u"表面", u"底面"};
        Print(file, u"测区数: %d\n", m_nAreaCount);
        Print(file, u"测试角度: %d\n", m_nAngle);
        // A surface code outside 0..2 prints an empty name instead of indexing past the table.
        Print(file, u"测试面类型: %s\n", m_nSurface >= 0 && m_nSurface <= 2 ? surfaces[m_nSurface] : u"");
        Print(file, m_bPumped ? u"混凝土类型: 泵送\n" : u"混凝土类型: 非泵送\n");
        break;
    }
    case 2:
        // The depth is labelled in MPa as it always has been.
        Print(file, u"构件碳化深度平均值: %.1fMPa\n", m_fMeanCarbonation);
        Print(file, u"各测区强度平均值: %.1fMPa\n", m_fMeanStrength);
        Print(file, u"各测区强度标准差: %.2fMPa\n", m_fStdDev);
        Print(file, u"各测区强度最小值: %.1fMPa\n", m_fMinStrength);
        Print(file, u"构件推定强度: %.1fMPa\n", m_fEstStrength);
        break;
    default:
        break;
    }
}

void DUVMember::Report(CStdioFile& file) const
{
    Print(file, u"\n构件编号: %d\n", m_nNumber);
    Print(file, u"构件名称: %s\n", Text(m_szName).GetString());
    ReportPart(file, 0);
    static const char16_t* const hammer[5] = {u"回弹仪型号", u"回弹仪编号", u"回弹仪检定证号", u"回弹测试人员",
                                              u"回弹测试人员上岗证号"};
    for (int i = 0; i < 5; ++i)
        Print(file, u"%s: %s\n", hammer[i], Text(m_szHammer[i]).GetString());
    ReportPart(file, 1);
    ReportPart(file, 2);
    Print(file, u"%-10s %-65s %-15s %-10s %-10s %-10s %-10s %-10s\n", u"测区", u"16个回弹值", u"碳化(mm)", u"平均回弹",
          u"修正回弹", u"换算强度", u"泵送修正", u"最终强度");
    for (const DUVArea& area : m_arrAreas) {
        // Area lines here always use the space separator and both parts.
        area.WriteText(file, duv::Separator(1), 0);
        Print(file, u"\n");
    }
}

void DUVMember::WriteDataLines(CStdioFile& file, int memberIndex) const
{
    for (std::size_t i = 0; i < m_arrAreas.size(); ++i)
        m_arrAreas[i].WriteDataLine(file, memberIndex, static_cast<int>(i) + 1, m_nSurface, m_nAngle, m_bPumped);
}

int DUVMember::AddAreas(int n)
{
    // Only the vector grows, not m_nAreaCount. A value of zero or less changes nothing, and the
    // current size is returned.
    if (n > 0) m_arrAreas.resize(m_arrAreas.size() + static_cast<std::size_t>(n));
    return static_cast<int>(m_arrAreas.size());
}

void DUVMember::AppendArea()
{
    // The new area becomes the current one, and the count follows the vector.
    m_nCurrentArea = static_cast<int>(m_arrAreas.size());
    m_arrAreas.emplace_back();
    ++m_nAreaCount;
}

void DUVMember::RemoveLastArea()
{
    // At least one area always remains, and the current area goes back to 0 even when nothing is
    // removed.
    if (m_arrAreas.size() > 1) {
        m_arrAreas.pop_back();
        --m_nAreaCount;
    }
    m_nCurrentArea = 0;
}

void DUVMember::ClearAreas()
{
    m_arrAreas.clear();
    // ClearAreas zeroes the count, whereas FreeAreas leaves it, so a later Write after FreeAreas
    // pads with default areas up to the old count.
    m_nAreaCount = 0;
}

void DUVMember::FreeAreas()
{
    m_arrAreas.clear();
}

int DUVMember::CountCoredAreas() const
{
    return static_cast<int>(
        std::count_if(m_arrAreas.begin(), m_arrAreas.end(), [](const DUVArea& a) { return a.m_fCoreStrength > 0.0f; }));
}

int DUVMember::CountCarbonatedAreas() const
{
    // An area counts as carbonated when its depth is zero or more; a negative depth marks no
    // measurement.
    return static_cast<int>(
        std::count_if(m_arrAreas.begin(), m_arrAreas.end(), [](const DUVArea& a) { return a.m_fCarbonation >= 0.0f; }));
}

float DUVMember::MaxFinalStrength() const
{
    // Returns 0 for a member with no areas or only negative strengths.
    float largest = 0.0f;
    for (const DUVArea& a : m_arrAreas)
        largest = std::max(largest, a.m_fFinalStrength);
    return largest;
}

float DUVMember::CarbonationRange() const
{
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (const DUVArea& a : m_arrAreas) {
        // Areas with a negative depth are skipped, and the first measured area seeds both ends.
        // Depths 1.5, -1 and 3.0 give 1.5, and no measured area gives 0.
        if (a.m_fCarbonation < 0.0f) continue;
        lo = any ? std::min(lo, a.m_fCarbonation) : a.m_fCarbonation;
        hi = any ? std::max(hi, a.m_fCarbonation) : a.m_fCarbonation;
        any = true;
    }
    return hi - lo;
}
