// The text report of the result records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flaw/data/FlawResultSet.h"
#include "platform/text/Codepage.h"

namespace
{

std::string Gbk(const char16_t* text)
{
    return platform::text::WideToGbk(text);
}

} // namespace

// A row prints its values even when velocity is negative (-1.000, to three decimals) or frequency
// is zero (0.00); only an unmarked point gets hyphens.
TEST(FlawReport, RowsPrintValuesOrHyphens)
{
    CFlawPoint point;
    std::strcpy(point.m_szNumber, "001-02");
    point.m_fDistance = 200.0f;
    point.m_fSoundTime = 48.5f;
    point.m_fVelocity = -1.0f;
    point.m_fAmplitude = 81.25f;
    point.m_fFrequency = 0.0f;
    std::string row;
    point.WriteReportRow(row, FALSE);
    EXPECT_EQ(row, "001-02     200.00     48.50      -1.000     81.25      0.00      \n");

    // With m_nValid at 0, the five value columns become 40 hyphens, and passing TRUE starts the
    // row with the specimen field instead of the number.
    point.m_nValid = 0;
    std::memcpy(point.m_szSpecimen, "SPECIMEN", 8); // fills its field: no terminator
    row.clear();
    point.WriteReportRow(row, TRUE);
    EXPECT_EQ(row, "SPECIMEN   " + std::string(40, '-') + "\n");
}

TEST(FlawReport, ComponentBlockFollowsTheRecord)
{
    CFlawResultSet set;
    CFlawComponent& component = set.m_arrComponents[0];
    std::memcpy(component.m_szName, "ABCDEFGHIJKLMNOPQRST", 20); // full field
    std::memcpy(component.m_szModel, "MODEL-20-CHARACTERS!", 20);
    // Item 5 and 4 points per line come back under the test-item and largest sub-number headings
    // checked below.
    component.m_nTestItem = 5;
    component.m_nPointsPerLine = 4;
    // These check the rounding: 4.0837 is printed as 4.084 (three decimals) and 0.13093 as 0.1309
    // (four).
    component.m_fCritical[PARAM_VELOCITY][0] = 4.0837f;
    component.m_fStdDev[PARAM_VELOCITY] = 0.13093f;
    component.m_fLambda1 = 1.65f;
    component.m_arrPoints.SetSize(1);
    component.m_nPointCount = 3; // more than held: only the held point prints
    std::strcpy(component.m_arrPoints[0].m_szNumber, "001-01");
    std::string out;
    set.WriteReport(out);

    // Offset 0 means the report opens with this newline and banner, with nothing written before
    // them.
    EXPECT_EQ(out.find(Gbk(u"\n/*********************结果数据集**********************/\n构件总数: 1\n构件编号: 0\n")),
              0u);
    EXPECT_NE(out.find(Gbk(u"构件名称: ABCDEFGHIJKLMNOPQRST\n")), std::string::npos);
    EXPECT_NE(out.find(Gbk(u"测试项目: 钢管混凝土缺陷检测\n总测点数: 3\n最大副序号: 4\n强度等级: C20\n")),
              std::string::npos);
    EXPECT_NE(out.find(Gbk(u"仪器型号: MODEL-20-CHARACTERS!\n仪器编号: \n")), std::string::npos);
    EXPECT_NE(out.find(Gbk(u"临界值: 内定\n声时临界值1: 4.084\n")), std::string::npos);
    EXPECT_NE(out.find(Gbk(u"拉母达1: 1.65\n")), std::string::npos);
    EXPECT_NE(out.find(Gbk(u"声速标准差: 0.1309\n")), std::string::npos);
    EXPECT_NE(out.find(Gbk(u"\n测点序号   测距(mm)   声时(us)   波速(km/s) 幅度(dB)   频率(kHz) \n001-01     ")),
              std::string::npos);
    // The first and last find being equal means the held point's row is written only once, even
    // though the count says 3.
    EXPECT_EQ(out.find("001-01"), out.rfind("001-01"));
}
