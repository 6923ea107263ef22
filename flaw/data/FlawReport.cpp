// The text report of the result records: GBK text, every fixed-width field
// printed no further than its width.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "flaw/data/FlawResultSet.h"
#include "framework/SettingLimits.h"
#include "platform/text/Codepage.h"

namespace
{

// Every label goes through this conversion from UTF-16 to GBK, so the whole report stays in one
// encoding.
void Put(std::string& out, std::u16string_view text)
{
    out += platform::text::WideToGbk(text);
}

// printf-style numbers only; the call sites' formats are fixed.
void PutF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PutF(std::string& out, const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the complete text would need, not the bytes actually written.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // When the text reaches 128 bytes, only the 127 written before the terminator are appended. A
    // negative result or an empty text appends nothing.
    if (n > 0) out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

template <std::size_t N> int FieldLength(const char (&field)[N])
{
    // The length runs up to the first NUL, or is N when the field is full with no terminator, so a
    // field filled to its last byte is never read past its end.
    const void* nul = std::memchr(field, 0, N);
    return static_cast<int>(nul ? static_cast<const char*>(nul) - field : N);
}

// A labelled text line: label, the field within its width, "\n".
template <std::size_t N> void PutField(std::string& out, std::u16string_view label, const char (&field)[N])
{
    Put(out, label);
    // The field's bytes go in as stored, without conversion, followed by the newline.
    out.append(field, static_cast<std::size_t>(FieldLength(field)));
    out += '\n';
}

} // namespace

void CFlawPoint::WriteReportRow(std::string& out, BOOL bBySpecimen) const
{
    // Passing the field length as the precision of %-10.*s prints at most the field's bytes and
    // pads them to 10 columns. For example, "001-03" gets 4 spaces plus the separator.
    if (bBySpecimen)
        PutF(out, "%-10.*s ", FieldLength(m_szSpecimen), m_szSpecimen);
    else
        PutF(out, "%-10.*s ", FieldLength(m_szNumber), m_szNumber);
    // An unmeasured point gets a line of 40 hyphens instead of the five value columns.
    if (IsMeasured()) {
        PutF(out, "%-10.2f ", m_fDistance);
        PutF(out, "%-10.2f ", m_fSoundTime);
        PutF(out, "%-10.3f ", m_fVelocity);
        PutF(out, "%-10.2f ", m_fAmplitude);
        PutF(out, "%-10.2f\n", m_fFrequency);
    } else {
        out += std::string(40, '-');
        out += '\n';
    }
}

void CFlawComponent::WriteReport(std::string& out) const
{
    Put(out, u"构件编号: ");
    PutF(out, "%d\n", m_nNumber);
    PutField(out, u"构件名称: ", m_szName);
    // Any test item other than the two tested here is reported as the third item.
    if (m_nTestItem == TEST_ITEM_VOIDS)
        Put(out, u"测试项目: 不密实区及空洞检测\n");
    else if (m_nTestItem == TEST_ITEM_JOINT_SURFACE)
        Put(out, u"测试项目: 混凝土结合面质量检测\n");
    else
        Put(out, u"测试项目: 钢管混凝土缺陷检测\n");
    Put(out, u"总测点数: ");
    PutF(out, "%d\n", m_nPointCount);
    Put(out, u"最大副序号: ");
    PutF(out, "%d\n", m_nPointsPerLine);
    Put(out, u"强度等级: C");
    PutF(out, "%d\n", m_nGrade);
    PutField(out, u"浇筑日期: ", m_szCastDate);
    PutField(out, u"测试日期: ", m_szTestDate);
    PutField(out, u"仪器型号: ", m_szModel);
    PutField(out, u"仪器编号: ", m_szSerial);
    PutField(out, u"仪器检定证号: ", m_szCertificate);
    PutField(out, u"测试人员: ", m_szTester);
    PutField(out, u"测试人员上岗证号: ", m_szTesterCard);
    // The switch and the critical values as the analysis judged by them.
    const bool referenced = settinglimits::ShownWithinRow(m_nUseReferenced, settinglimits::kFlawUseReferenced) == 1;
    Put(out, referenced ? u"临界值: 引用\n" : u"临界值: 内定\n");

    struct Line {
        const char16_t* label;
        int decimals;
        float value;
    };
    // Each line pairs a label with its number of decimals. The critical values come through
    // ShownCritical; the lambdas, means and deviations are read straight from the component's
    // fields.
    const Line lines[] = {
        {u"声时临界值1: ", 3, ShownCritical(PARAM_VELOCITY, 1)},
        {u"声时临界值2: ", 3, ShownCritical(PARAM_VELOCITY, 2)},
        {u"波幅临界值1: ", 3, ShownCritical(PARAM_AMPLITUDE, 1)},
        {u"波幅临界值2: ", 3, ShownCritical(PARAM_AMPLITUDE, 2)},
        {u"频率临界值1: ", 3, ShownCritical(PARAM_FREQUENCY, 1)},
        {u"频率临界值2: ", 3, ShownCritical(PARAM_FREQUENCY, 2)},
        {u"拉母达1: ", 2, m_fLambda1},
        {u"拉母达2: ", 2, m_fLambda2},
        {u"声速平均值: ", 3, m_fMean[PARAM_VELOCITY]},
        {u"声速标准差: ", 4, m_fStdDev[PARAM_VELOCITY]},
        {u"波幅平均值: ", 2, m_fMean[PARAM_AMPLITUDE]},
        {u"波幅标准差: ", 3, m_fStdDev[PARAM_AMPLITUDE]},
        {u"频率平均值: ", 2, m_fMean[PARAM_FREQUENCY]},
        {u"频率标准差: ", 3, m_fStdDev[PARAM_FREQUENCY]},
    };
    for (const Line& line : lines) {
        Put(out, line.label);
        PutF(out, "%.*f\n", line.decimals, line.value);
    }

    // Column heads: "\n%-10s %-10s ... %-10s\n", padded by bytes as the stream does.
    const char16_t* heads[] = {m_nSpecimenFlag ? u"试件名称" : u"测点序号",
                               u"测距(mm)",
                               u"声时(us)",
                               u"波速(km/s)",
                               u"幅度(dB)",
                               u"频率(kHz)"};
    out += '\n';
    for (int i = 0; i < 6; ++i) {
        std::string head = platform::text::WideToGbk(heads[i]);
        // Padding counts GBK bytes, not characters. A four-character Chinese head is 8 bytes and
        // gets 2 spaces; a head of 10 bytes or more gets none.
        if (head.size() < 10) head.append(10 - head.size(), ' ');
        out += head;
        // The first five heads end with a space and the sixth ends the line.
        out += i < 5 ? ' ' : '\n';
    }
    // Only the points HeldPoints gives are written. m_nSpecimenFlag makes each row start with the
    // same column the first head names.
    for (int i = 0; i < HeldPoints(); ++i)
        m_arrPoints[i].WriteReportRow(out, m_nSpecimenFlag ? TRUE : FALSE);
}

void CFlawResultSet::WriteReport(std::string& out) const
{
    Put(out, u"\n/*********************结果数据集**********************/\n");
    Put(out, u"构件总数: ");
    // The count printed is the stored word. The loop writes only the components HeldComponents
    // gives: at most the array's size, and none for a negative count.
    PutF(out, "%d\n", m_nComponentCount);
    for (int i = 0; i < HeldComponents(); ++i)
        m_arrComponents[i].WriteReport(out);
}
