// The rebound-method data file: its three formats, the checks of a damaged
// stream, the date repair, the dropped readings and the text outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/DateText.h"
#include "fuzz/MemoryFile.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/StdioFile.h"
#include "platform/text/Codepage.h"
#include "records/RecordIo.h"
#include "strength/data/DUVFile.h"
#include "tests/support/TempImage.h"

namespace
{

std::string Store(DUVFile& file)
{
    return r8fuzz::StoreSerialized(file);
}

// Loads the bytes; false when the archive refused them.
bool Load(const std::string& bytes, DUVFile& file)
{
    return r8fuzz::LoadSerialized(bytes, file);
}

// The array size N is passed along as the field's bound, so a char[50] name is written with N = 50
// and the helper knows where the field ends.
template <std::size_t N> void Put(char (&field)[N], const char16_t* text)
{
    recordio::SetText(field, N, CString(text));
}

template <std::size_t N> std::u16string Get(const char (&field)[N])
{
    return recordio::GetText(field, N).Str();
}

// Two members, the second with three areas, one of them cored.
DUVFile Sample()
{
    // The counts are set by hand to match the members built below: 2 members, and 4 areas because
    // member 0 keeps its one default area and member 1 ends with three.
    DUVFile f;
    f.m_Project.m_nMemberCount = 2;
    f.m_Project.m_nAreaCount = 4;
    f.m_Project.m_fBatchConfidence = 0.9f;
    f.m_Project.m_fCoreAmount = 2.5f;
    f.m_Project.m_nCoreBasis = 1;
    f.m_Project.m_fBatchMin = 18.5f;
    Put(f.m_Project.m_szTexts[0], u"办公楼");
    Put(f.m_Project.m_szTail50, u"尾");
    // Each default-built member starts with one area, so after resize both members hold one area.
    f.m_arrMembers.resize(2);
    Put(f.m_arrMembers[0].m_szName, u"梁1");
    DUVMember& m = f.m_arrMembers[1];
    m.m_nNumber = 2;
    // Two appends bring member 1 to three areas; area 1 later gets readings and a depth, and area
    // 2 a core strength, which makes it the one cored area.
    m.AppendArea();
    m.AppendArea();
    // Readings 30 + i for i = 0..15 run from 30 to 45, which is why later checks look for 45 and
    // for the row "30 31 ... 45".
    for (int i = 0; i < 16; ++i)
        m.m_arrAreas[1].m_nReading[i] = static_cast<SHORT>(30 + i);
    m.m_arrAreas[1].m_fCarbonation = 1.5f;
    m.m_arrAreas[2].m_fCoreStrength = 31.4f;
    return f;
}

// Clears bytes 0..19 and writes the tag there, so only the tag changes the format the loader
// picks; the member count at offset 20 is left alone. With dropTail, the bytes between the older
// and newest project sizes are cut, leaving an older-sized project record followed by the
// unchanged members.
std::string WithTag(std::string bytes, const char* tag, bool dropTail)
{
    std::memset(bytes.data(), 0, 20);
    std::memcpy(bytes.data(), tag, std::strlen(tag));
    if (dropTail) bytes.erase(duv::kProjectSizeOlder, duv::kProjectSizeNewest - duv::kProjectSizeOlder);
    return bytes;
}

TEST(DUVFileFormats, LoadsEachGenerationAndStoresTheNewest)
{
    DUVFile sample = Sample();
    const std::string newest = Store(sample);
    // Expected size is one newest project record plus two member headers and four areas, matching
    // the counts that Sample sets by hand.
    ASSERT_EQ(newest.size(),
              static_cast<std::size_t>(duv::kProjectSizeNewest + 2 * duv::kMemberHeaderSize + 4 * duv::kAreaSize));
    EXPECT_EQ(newest.substr(0, 10), "S22008V2.0");

    // Each row gives the tag, whether the project tail is cut, and the values loading should
    // produce. The newest tag keeps everything. S22005 loses the batch minimum and tail. HT2003
    // reads as version 0 with no core data and a confidence of 0.95. The unknown S22009 tag reads
    // as version 0 but keeps the stored confidence and amount.
    const struct {
        const char* tag;
        bool dropTail;
        SHORT version;
        float core, confidence, amount, batchMin;
        std::u16string tail;
    } cases[] = {
        {"S22008V2.0", false, 2, 31.4f, 0.9f, 2.5f, 18.5f, u"尾"},
        {"S22005V2.0", true, 1, 31.4f, 0.9f, 2.5f, 0.0f, u""},
        {"HT2003V1.0", true, 0, 0.0f, 0.95f, 0.0f, 0.0f, u""},
        {"S22009V9.9", true, 0, 0.0f, 0.9f, 2.5f, 0.0f, u""},
    };
    for (const auto& c : cases) {
        DUVFile f;
        ASSERT_TRUE(Load(WithTag(newest, c.tag, c.dropTail), f)) << c.tag;
        ASSERT_EQ(f.m_arrMembers.size(), 2u);
        const DUVMember& m = f.m_arrMembers[1];
        ASSERT_EQ(m.m_arrAreas.size(), 3u);
        EXPECT_EQ(m.m_nVersion, c.version) << c.tag;
        EXPECT_EQ(m.m_arrAreas[2].m_nVersion, c.version);
        EXPECT_EQ(m.m_arrAreas[2].m_fCoreStrength, c.core) << c.tag;
        EXPECT_EQ(f.m_Project.m_fBatchConfidence, c.confidence) << c.tag;
        EXPECT_EQ(f.m_Project.m_fCoreAmount, c.amount) << c.tag;
        // The basis is expected to stay at the stored 1 except in the version-0 row whose amount
        // is 0, the HT2003 row.
        EXPECT_EQ(f.m_Project.m_nCoreBasis, c.version == 0 && c.amount == 0.0f ? 0 : 1) << c.tag;
        EXPECT_EQ(f.m_Project.m_fBatchMin, c.batchMin) << c.tag;
        EXPECT_EQ(Get(f.m_Project.m_szTail50), c.tail) << c.tag;
        EXPECT_EQ(Get(f.m_Project.m_szTexts[0]), u"办公楼");
        EXPECT_EQ(m.m_arrAreas[1].m_nReading[15], 45);
        EXPECT_EQ(m.m_arrAreas[1].m_fCarbonation, 1.5f);
        // Stored again, every generation comes out in the newest format.
        const std::string again = Store(f);
        EXPECT_EQ(again.substr(0, 10), "S22008V2.0");
        // Equal sizes show that records read from the shortened older layouts are padded back out
        // to the newest size when stored.
        EXPECT_EQ(again.size(), newest.size());
    }
    // The unmodified newest bytes must survive load and store unchanged, byte for byte.
    DUVFile f;
    ASSERT_TRUE(Load(newest, f));
    EXPECT_EQ(Store(f), newest) << "stored, loaded and stored again: the same bytes";
}

TEST(DUVFileFormats, NewRecordsHoldTheirDefaults)
{
    DUVFile f;
    EXPECT_EQ(std::string(f.m_Project.m_szMagic), "S22005V2.0");
    EXPECT_EQ(Get(f.m_Project.m_szCommissionDate), u"2003年01月01日");
    EXPECT_EQ(Get(f.m_Project.m_szRegionName), u"全国");
    EXPECT_EQ(f.m_Project.m_fBatchConfidence, 0.95f);
    DUVMember m;
    EXPECT_EQ(Get(m.m_szName), u"新构件");
    EXPECT_EQ(m.m_arrAreas.size(), 1u);
    EXPECT_EQ(m.m_nGrade, 30);
    // The first 49 bytes of this field default to '*', so a new member's text is a row of
    // asterisks.
    EXPECT_EQ(std::string(m.m_szText1, 49), std::string(49, '*'));
}

// Counts that the stream cannot hold are refused before anything is read for
// them; so are records cut short.
TEST(DUVFileFormats, RefusesShortAndInconsistentStreams)
{
    DUVFile sample = Sample();
    const std::string good = Store(sample);
    // Writes a 16-bit value low byte first: -1 becomes 0xFF 0xFF, and 30000 (0x7530) becomes 0x30
    // then 0x75.
    auto withShort = [&](std::size_t offset, SHORT value) {
        std::string b = good;
        b[offset] = static_cast<char>(value & 0xFF);
        b[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
        return b;
    };
    // Offset of the second member header: the project record, then member 0's header and its
    // single area.
    const std::size_t member2 = duv::kProjectSizeNewest + duv::kMemberHeaderSize + duv::kAreaSize;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"project cut short", good.substr(0, 1000)},
        {"newest tail cut short", good.substr(0, 1200)},
        {"negative member count", withShort(20, -1)},
        {"member count beyond the stream", withShort(20, 30000)},
        {"one member more than stored", withShort(20, 3)},
        {"member header cut short", good.substr(0, duv::kProjectSizeNewest + 100)},
        {"negative area count", withShort(member2 + 236, -2)},
        {"area count beyond the stream", withShort(member2 + 236, 4)},
        {"last area cut short", good.substr(0, good.size() - 10)},
    };
    for (const auto& c : cases) {
        DUVFile f;
        EXPECT_FALSE(Load(c.bytes, f)) << c.name;
    }
    // The unmodified bytes load, so each failure above comes from the one change made in that
    // case.
    DUVFile f;
    EXPECT_TRUE(Load(good, f));
}

TEST(DUVFileFormats, InvalidDatesBecomeToday)
{
    r8test::TempImage image;
    // The expected replacement is the default date passed through AdjustDateText with offset 0,
    // the value this test calls today.
    CString today(duv::kDefaultDate);
    AdjustDateText(today, 0);
    const struct {
        const char16_t* stored;
        bool kept;
    } cases[] = {
        {u"2003年13月01日", false},
        {u"1999年05月01日", false},
        {u"2100年01月01日", false},
        {u"2099年12月31日", true},
        {u"2000年02月29日", true},
        {u"2001年02月29日", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        DUVFile f = Sample();
        Put(f.m_Project.m_szCommissionDate, c.stored);
        Put(f.m_arrMembers[1].m_szTestDate, c.stored);
        DUVFile loaded;
        ASSERT_TRUE(Load(Store(f), loaded));
        const std::u16string expected = c.kept ? std::u16string(c.stored) : today.Str();
        EXPECT_EQ(Get(loaded.m_Project.m_szCommissionDate), expected);
        EXPECT_EQ(Get(loaded.m_arrMembers[1].m_szTestDate), expected);
        // The calculation date is not touched by the repair and keeps its constructor default.
        EXPECT_EQ(Get(loaded.m_Project.m_szCalculationDate), u"2003年01月01日");
    }
}

TEST(DUVArea, DroppedReadingsMarkTheThreeLowestAndHighest)
{
    DUVArea a;
    // The three lowest readings are 20, 30 and 30 at indices 0 to 2 (kind 1). The highest are 40
    // at index 3 plus two of the twelve tied 35s; the expected kinds show the ties resolved toward
    // the last indices, 14 and 15 (kind 2).
    const SHORT readings[16] = {20, 30, 30, 40, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35};
    std::memcpy(a.m_nReading, readings, sizeof readings);
    a.MarkDroppedReadings();
    const std::vector<int> kinds = {1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.DroppedKind(i), kinds[i]) << i;
}

TEST(DUVMember, AreasAndCounts)
{
    DUVMember m;
    // Removing from a one-area member leaves that area in place.
    m.RemoveLastArea();
    EXPECT_EQ(m.m_arrAreas.size(), 1u);
    EXPECT_EQ(m.m_nAreaCount, 1);
    m.AppendArea();
    EXPECT_EQ(m.m_nCurrentArea, 1);
    EXPECT_EQ(m.m_nAreaCount, 2);
    // AddAreas returns the new total: 2 existing plus 2 added gives 4.
    EXPECT_EQ(m.AddAreas(2), 4);
    m.m_arrAreas[0].m_fCarbonation = 1.0f;
    m.m_arrAreas[2].m_fCarbonation = 3.5f;
    m.m_arrAreas[3].m_fCoreStrength = 20.0f;
    m.m_arrAreas[1].m_fFinalStrength = 33.3f;
    EXPECT_EQ(m.CountCarbonatedAreas(), 2);
    EXPECT_EQ(m.CountCoredAreas(), 1);
    // Range of the non-zero depths: 3.5 - 1.0 = 2.5; the two non-zero depths also give the
    // carbonated count of 2.
    EXPECT_EQ(m.CarbonationRange(), 2.5f);
    EXPECT_EQ(m.MaxFinalStrength(), 33.3f);
    m.ClearAreas();
    EXPECT_EQ(m.m_nAreaCount, 0);
    // A fresh member has one area with no depth, so its range is 0.
    EXPECT_EQ(DUVMember().CarbonationRange(), 0.0f);

    DUVFile f = Sample();
    f.m_arrMembers[0].m_bValid = 0;
    f.m_arrMembers[1].m_fMinStrength = 22.0f;
    f.m_arrMembers[1].m_fEstStrength = 31.0f;
    // Member 0 is marked invalid, so the valid list holds only index 1.
    f.BuildValidList();
    EXPECT_EQ(f.m_arrValid, std::vector<int>{1});
    EXPECT_EQ(f.CountCoredAreas(), 1);
    EXPECT_EQ(f.MinMemberMinimum(), 22.0f);
    EXPECT_EQ(f.CountMembersAboveGrade(), 1);
    f.Clear();
    EXPECT_EQ(f.GetMemberCount(), 0);
    EXPECT_TRUE(f.m_arrMembers.empty());
}

// ---- text outputs ----

class DUVText : public ::testing::Test
{
protected:
    // What the output wrote, as wide text with "\n" line ends.
    template <typename Write> std::u16string Written(Write write)
    {
        {
            // The inner scope closes the file before its host copy is read back.
            CStdioFile file(u"\\Flash Disk\\out.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
            write(file);
            file.Close();
        }
        // The file is read from the host side of the image and decoded from GBK.
        std::u16string text = platform::text::GbkToWide(r8test::ReadHostFile(m_image.Host("Flash Disk/out.txt")));
        // Erasing one character at each "\r\n" removes the '\r' and leaves "\n"; each search
        // restarts from the start of the text.
        for (std::size_t p; (p = text.find(u"\r\n")) != std::u16string::npos;)
            text.erase(p, 1);
        return text;
    }

    r8test::TempImage m_image;
};

TEST_F(DUVText, ReportPrintsFullWidthTextsBounded)
{
    DUVFile f = Sample();
    // A name that fills its 50 bytes has no NUL; the fields behind it must not show.
    std::memset(f.m_arrMembers[1].m_szName, 'N', 50);
    // The cast date is filled to its 16 bytes with no NUL as well, so it must also print exactly
    // its field and nothing after.
    std::memset(f.m_arrMembers[1].m_szCastDate, '7', 16);
    const std::u16string text = Written([&](CStdioFile& file) { f.ExportText(file, FALSE); });
    EXPECT_NE(text.find(u"构件名称: " + std::u16string(50, u'N') + u"\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"浇筑日期: " + std::u16string(16, u'7') + u"\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"工程名称: 办公楼\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"修正方式: 无修正\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"处理方式: 单件处理\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"构件碳化深度平均值: 0.0MPa\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"混凝土类型: 泵送\n"), std::u16string::npos);
    // The area with readings 30..45 and a depth of 1.5 mm.
    EXPECT_NE(text.find(u"30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 1.5 0.0 0.0 0.0 0.0 0.0\n"),
              std::u16string::npos);
}

TEST_F(DUVText, NumericExportAndSwitchedReport)
{
    DUVFile f = Sample();
    DUVArea& a = f.m_arrMembers[1].m_arrAreas[1];
    a.m_fRm = 37.2f;
    a.m_fFinalStrength = 28.35f;
    const std::u16string numeric = Written([&](CStdioFile& file) { f.ExportText(file, TRUE); });
    // The numeric export begins with a line holding 4, the number of areas in the sample.
    EXPECT_EQ(numeric.substr(0, 2), u"4\n");
    EXPECT_NE(numeric.find(u"    1     0     0"), std::u16string::npos) << "member 0: the area number alone";
    EXPECT_NE(numeric.find(u"  102    30    31"), std::u16string::npos) << "member 1, area 2";
    // The row ends with reading 45, then the values scaled by ten: Rm 37.2 gives 372, final
    // strength 28.35 gives 283.5, rounded to 284, and depth 1.5 gives 15.
    EXPECT_NE(numeric.find(u"    45   372   284    15     0     0     1\n"), std::u16string::npos);

    // With member 0 invalid, its name 梁1 must not appear in the switched report.
    f.m_arrMembers[0].m_bValid = 0;
    // With these nine flags, the report leaves out the project name and area count lines but keeps
    // the correction and regulation lines, validity and grade, and the comma-separated readings.
    DUVFile::ReportSwitches sw = {{0, 1, 0, 1, 0, 0, 1, 0, 0}};
    const std::u16string report = Written([&](CStdioFile& file) { f.Report(file, sw); });
    EXPECT_EQ(report.find(u"工程名称"), std::u16string::npos);
    EXPECT_NE(report.find(u"修正方式: 无修正\n规程名称: 全国规程\n"), std::u16string::npos);
    EXPECT_EQ(report.find(u"梁1"), std::u16string::npos) << "invalid members stay out";
    EXPECT_NE(report.find(u"构件有效性: 有效\n强度等级: C30\n"), std::u16string::npos);
    EXPECT_NE(report.find(u"30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,1.5,\n"), std::u16string::npos);
    EXPECT_EQ(report.find(u"测区数"), std::u16string::npos);
}

} // namespace
