// Regional curve files: table lookups, loading with its checks, the installed files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/StdioFile.h"
#include "platform/text/Codepage.h"
#include "strength/data/RebCurve.h"
#include "strength/data/RebTable.h"
#include "tests/support/TempImage.h"

namespace
{

// Host path, relative to the image root, of the directory where curve files are looked up.
const char* kCveHost = "Flash Disk/V8Uzoz/R8X00Strength/cve";

// Writes the four bytes of v, least significant first.
void PutInt(std::string& s, int v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
}
void PutFloat(std::string& s, float f)
{
    // The float's bit pattern is copied into an int, so NaN and infinity are written exactly as
    // stored.
    int v;
    std::memcpy(&v, &f, 4);
    PutInt(s, v);
}

// A table in file form: {row key, entries...} rows.
std::string TableBytes(int c, int r, float lo, float hi, const std::vector<float>& keys,
                       const std::vector<std::vector<float>>& rows)
{
    // Layout: column count, row count, minimum and maximum, then c column keys, then r rows of c
    // floats, each row starting with its row key; the total is 16 + 4 × c × (r + 1) bytes.
    std::string s;
    PutInt(s, c);
    PutInt(s, r);
    PutFloat(s, lo);
    PutFloat(s, hi);
    for (float k : keys)
        PutFloat(s, k);
    for (const auto& row : rows)
        for (float v : row)
            PutFloat(s, v);
    return s;
}

std::string HeaderBytes()
{
    // 40 bytes of names, "rule" at 0 and "region" at 20, then two ints and three floats, then 50
    // zero bytes: 110 bytes in all.
    std::string s(40, '\0');
    std::memcpy(&s[0], "rule", 4);
    std::memcpy(&s[20], "region", 6);
    // 7 and 1 come back as m_nSpare and m_bFormula, and the last float as m_fC.
    PutInt(s, 7);
    PutInt(s, 1);
    PutFloat(s, 0.5f);
    PutFloat(s, 2.0f);
    PutFloat(s, -0.01f);
    s += std::string(50, '\0');
    return s;
}

std::string SmallTable(float entry)
{
    // Two columns, one row: the row key is 0 and the single entry is in column 1, so GetValue(0,
    // 1) returns the given entry.
    return TableBytes(2, 1, 0.0f, 10.0f, {0.0f, 1.0f}, {{0.0f, entry}});
}

void WriteCurve(const r8test::TempImage& image, const std::string& name, const std::string& bytes)
{
    // The directory is created first, because the image starts without it.
    std::filesystem::create_directories(image.Host(kCveHost));
    r8test::WriteHostFile(image.Host(std::string(kCveHost) + "/" + name), bytes);
}

// Rows 0, 10, 20 with column-1 entries 1, 2, 4 and column-2 entries 7, 8, 9.
CRebTable MakeTable(float fMin)
{
    // Three columns (the row key and two entries) over three rows; fMin sets only the header
    // minimum.
    CRebTable t;
    const float keys[] = {0.0f, 1.0f, 2.0f};
    const float rows[] = {0, 1.0f, 7.0f, 10, 2.0f, 8.0f, 20, 4.0f, 9.0f};
    // SetHeader takes the column count, the row count, the minimum and the maximum, in that order.
    t.SetHeader(3, 3, fMin, 20.0f);
    t.SetKeys(keys);
    t.SetRows(rows);
    return t;
}

TEST(RebTableLookup, ClampsInterpolatesAndKeepsTheLastRow)
{
    const CRebTable t = MakeTable(0.0f);
    const struct {
        float x, key, expected;
    } cases[] = {
        {5, 1, 1.5f},  {10, 1, 2.0f}, {15, 1, 3.0f}, {20, 1, 4.0f},       {25, 1, 4.0f},
        {-3, 1, 1.0f}, {5, 2, 7.5f},  {5, 5, 1.5f},  {5, 2.00009f, 7.5f}, {5, 2.0002f, 1.5f},
    };
    // x = 15 falls halfway between rows 10 and 20 in column 1, giving (2 + 4) / 2 = 3; x beyond 20
    // or below 0 takes the last or first row. A key that matches no column within tolerance (5, or
    // 2.0002 against 2) uses column 1, while 2.00009 still counts as 2.
    for (const auto& c : cases)
        EXPECT_EQ(t.LookupCorrection(c.x, c.key), c.expected) << c.x << " key " << c.key;
    // With a minimum of −5, x = −3 is not below the minimum but lies before the first row key of
    // 0, and the lookup returns 0 instead of the first row.
    EXPECT_EQ(MakeTable(-5.0f).LookupCorrection(-3.0f, 1.0f), 0.0f);
}

TEST(RebTableLookup, InterpolatedValuesAreRoundedTheLastRowIsNot)
{
    CRebTable t;
    const float keys[] = {0.0f, 1.0f, 2.0f};
    const float rows[] = {0, 1.0f, 1.3f, 10, 1.5f, 1.4f, 20, 4.07f, 4.07f};
    t.SetHeader(3, 3, 0.0f, 20.0f);
    t.SetKeys(keys);
    t.SetRows(rows);
    EXPECT_EQ(t.LookupCorrection(5.0f, 1.0f), 1.2f);   // 1.25
    EXPECT_EQ(t.LookupCorrection(5.0f, 2.0f), 1.4f);   // 1.35
    EXPECT_EQ(t.LookupCorrection(20.0f, 1.0f), 4.07f); // last row as stored
    CRebTable empty;
    // A table with no rows returns 0 for any lookup.
    EXPECT_EQ(empty.LookupCorrection(5.0f, 1.0f), 0.0f);
}

TEST(RebTableEditing, StepInsertAndDelete)
{
    CRebTable t;
    // Two columns over three rows from 20 to 40: InitRows sets the row keys 20, 30 and 40, a step
    // of (40 − 20) / (3 − 1) = 10.
    t.SetHeader(2, 3, 20.0f, 40.0f);
    t.InitRows();
    EXPECT_EQ(t.GetStep(), 10.0f);
    // After an insert the row keys are renumbered by the step, so four rows run 20 to 50 and the
    // maximum follows.
    t.InsertRowAfter(0);
    ASSERT_EQ(t.GetRowCount(), 4);
    EXPECT_EQ(t.GetMax(), 50.0f);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t.GetValue(r, 0), 20.0f + 10.0f * r);

    CRebTable u;
    u.SetHeader(2, 3, 20.0f, 40.0f);
    u.InitRows();
    // Deleting the middle row leaves the keys 20 and 30 and lowers the maximum to 30.
    u.DeleteRow(1);
    ASSERT_EQ(u.GetRowCount(), 2);
    EXPECT_EQ(u.GetValue(0, 0), 20.0f);
    EXPECT_EQ(u.GetValue(1, 0), 30.0f);
    EXPECT_EQ(u.GetMax(), 30.0f);
    u.DeleteRow(5); // no such row: nothing happens
    EXPECT_EQ(u.GetRowCount(), 2);
}

// What a dump wrote, as the file holds it.
template <typename Write> std::string Dumped(const r8test::TempImage& image, Write write)
{
    // A text-mode file, so every line written ends in "\r\n" on the host, as the expected strings
    // show.
    CStdioFile file(u"\\Flash Disk\\dump.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    write(file);
    file.Close();
    return r8test::ReadHostFile(image.Host("Flash Disk/dump.txt"));
}

TEST(RebTableDump, WritesTheHeaderLineThenEachRowWithItsKey)
{
    r8test::TempImage image;
    CRebTable t;
    const float keys[] = {0.0f, 1.5f, 2.0f};
    const float rows[] = {10.0f, -1.26f, 3.04f, 22.5f, 0.0f, 123.456f};
    // The header line gives the columns, rows, minimum and maximum; values are rounded to one
    // decimal, so −1.26 gives −1.3 and 123.456 gives 123.5.
    t.SetHeader(3, 2, 10.0f, 22.5f);
    t.SetKeys(keys);
    t.SetRows(rows);
    // The column keys are not written; every value has one decimal.
    EXPECT_EQ(Dumped(image, [&](CStdioFile& f) { t.Dump(f); }), "3 2 10.0 22.5\r\n"
                                                                "10.0\t-1.3\t3.0\t\r\n"
                                                                "22.5\t0.0\t123.5\t\r\n");
    CRebTable empty;
    // An empty table still writes its header line, with zero counts.
    EXPECT_EQ(Dumped(image, [&](CStdioFile& f) { empty.Dump(f); }), "0 0 0.0 0.0\r\n");
}

TEST(RebCurveDump, WritesTheNamesThenTheFourTables)
{
    r8test::TempImage image;
    // The four tables are written in member order; the angle table, written second, is the only
    // one with rows.
    CRebCurve curve; // the national rule's names, four empty tables
    const float keys[] = {0.0f, 1.0f};
    const float rows[] = {20.0f, 5.5f};
    curve.m_tblAngle.SetHeader(2, 1, 20.0f, 20.0f);
    curve.m_tblAngle.SetKeys(keys);
    curve.m_tblAngle.SetRows(rows);
    const std::string text = Dumped(image, [&](CStdioFile& f) { curve.Dump(f); });
    // The names are written in a multi-byte code page, so the bytes are converted to wide text
    // before they are compared.
    EXPECT_EQ(platform::text::GbkToWide(text), u"全国规程  全国\r\n"
                                               u"0 0 0.0 0.0\r\n"
                                               u"2 1 20.0 20.0\r\n"
                                               u"20.0\t5.5\t\r\n"
                                               u"0 0 0.0 0.0\r\n"
                                               u"0 0 0.0 0.0\r\n");
}

TEST(RebCurveFile, LoadsACompleteFileAndRefusesOneCutShort)
{
    r8test::TempImage image;
    // 110 header bytes plus four tables of 16 + 4 × 2 × 2 = 32 bytes each give 238.
    const std::string whole = HeaderBytes() + SmallTable(1) + SmallTable(2) + SmallTable(3) + SmallTable(4);
    ASSERT_EQ(whole.size(), 238u);
    WriteCurve(image, "Whole.cve", whole);
    // Cutting at 230 drops the last 8 bytes of the fourth table.
    WriteCurve(image, "Cut.cve", whole.substr(0, 230));

    CRebCurve curve;
    ASSERT_TRUE(curve.LoadCurveFile(CString(u"whole.CVE"))); // names are found whatever their case
    EXPECT_STREQ(curve.m_szRuleName, "rule");
    EXPECT_EQ(curve.m_nSpare, 7);
    EXPECT_EQ(curve.m_bFormula, 1);
    EXPECT_EQ(curve.m_fC, -0.01f);
    // The fourth table in the file becomes m_tblPumping, whose one entry is 4.
    EXPECT_EQ(curve.m_tblPumping.GetValue(0, 1), 4.0f);
    EXPECT_EQ(curve.m_tblAngle.GetStep(), 0.0f); // a single row has no spacing

    CRebCurve other;
    EXPECT_FALSE(other.LoadCurveFile(CString(u"Cut.cve")));
    EXPECT_EQ(other.m_tblConversion.GetRowCount(), 0); // unchanged by the failed load
    EXPECT_FALSE(other.LoadCurveFile(CString(u"Missing.cve")));
}

TEST(RebCurveFile, DamagedCountsAreRefusedBeforeAnyAllocation)
{
    r8test::TempImage image;
    const struct {
        const char* name;
        int c, r;
    } cases[] = {
        {"NegCols.cve", -1, 0},  {"NegRows.cve", 2, -1},    {"OneCol.cve", 1, 3},
        {"WideCols.cve", 65, 1}, {"LongRows.cve", 2, 1025}, {"Huge.cve", 0x40000000, 0x40000000},
        {"Past.cve", 64, 1024}, // within the limits but far past the end of the file
    };
    for (const auto& c : cases) {
        // Each file has a good header and then a first table with the damaged counts, a range of 0
        // to 1 and 64 zero bytes.
        std::string bytes = HeaderBytes();
        PutInt(bytes, c.c);
        PutInt(bytes, c.r);
        PutFloat(bytes, 0.0f);
        PutFloat(bytes, 1.0f);
        bytes += std::string(64, '\0');
        WriteCurve(image, c.name, bytes);
        CRebCurve curve;
        EXPECT_FALSE(curve.LoadCurveFile(CString(c.name))) << c.name;
    }
    // Empty tables are allowed.
    std::string empty = HeaderBytes();
    // Four tables of 0 columns and 0 rows, 16 bytes each, are a complete file.
    for (int i = 0; i < 4; ++i)
        empty += TableBytes(0, 0, 0, 0, {}, {});
    WriteCurve(image, "Empty.cve", empty);
    CRebCurve curve;
    EXPECT_TRUE(curve.LoadCurveFile(CString(u"Empty.cve")));
}

TEST(RebCurveFile, TablesWithAFloatThatIsNotFiniteAreRefused)
{
    r8test::TempImage image;
    const float kNan = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::string table;
    } cases[] = {
        {"NanKey.cve", TableBytes(2, 1, 0.0f, 10.0f, {kNan, 1.0f}, {{0.0f, 1.0f}})},
        {"InfLast.cve", TableBytes(2, 2, 0.0f, 10.0f, {0.0f, 1.0f}, {{0.0f, 1.0f}, {10.0f, -kInf}})},
        {"NanRowKey.cve", TableBytes(3, 2, 0.0f, 10.0f, {0.0f, 1.0f, 2.0f}, {{0.0f, 1.0f, 2.0f}, {kNan, 3.0f, 4.0f}})},
    };
    for (const auto& c : cases) {
        // The table under test is the second one in the file, which loads into m_tblAngle.
        WriteCurve(image, c.name, HeaderBytes() + SmallTable(1) + c.table + SmallTable(3) + SmallTable(4));
        CRebCurve curve;
        EXPECT_FALSE(curve.LoadCurveFile(CString(c.name))) << c.name;
        // A failed load leaves the conversion table with no rows.
        EXPECT_EQ(curve.m_tblConversion.GetRowCount(), 0) << c.name; // unchanged by the failed load
    }
    // The same tables with finite floats load, entries in file order.
    WriteCurve(image, "Finite.cve",
               HeaderBytes() + SmallTable(1) +
                   TableBytes(3, 2, 0.0f, 10.0f, {0.0f, 1.0f, 2.0f}, {{0.0f, 1.0f, 2.0f}, {10.0f, 3.0f, 4.0f}}) +
                   SmallTable(3) + SmallTable(4));
    CRebCurve curve;
    ASSERT_TRUE(curve.LoadCurveFile(CString(u"Finite.cve")));
    EXPECT_EQ(curve.m_tblAngle.GetKey(2), 2.0f);
    EXPECT_EQ(curve.m_tblAngle.GetValue(1, 0), 10.0f);
    EXPECT_EQ(curve.m_tblAngle.GetValue(1, 2), 4.0f);
    // x = 5 lies halfway between rows 0 and 10 in column 2, whose entries are 2 and 4, giving 3.
    EXPECT_EQ(curve.m_tblAngle.LookupCorrection(5.0f, 2.0f), 3.0f);
}

TEST(RebCurveFile, NamesThatAreNotPlainFileNamesAreRefused)
{
    r8test::TempImage image;
    const std::string whole = HeaderBytes() + SmallTable(1) + SmallTable(2) + SmallTable(3) + SmallTable(4);
    WriteCurve(image, "China.cve", whole);
    // A real file one directory up, so a name that climbs out of the curve directory would find
    // something if it were let through.
    r8test::WriteHostFile(image.Host("Flash Disk/V8Uzoz/R8X00Strength/Outside.cve"), whole);
    // Names are refused for a parent step with either separator, an empty name or "..", a leading
    // space, a trailing dot, a subdirectory and a drive prefix.
    const char16_t* refused[] = {u"..\\Outside.cve", u"../Outside.cve", u"",           u"..", u" China.cve",
                                 u"China.cve.",      u"sub\\China.cve", u"C:China.cve"};
    for (const char16_t* name : refused) {
        CRebCurve curve;
        EXPECT_FALSE(curve.LoadCurveFile(CString(name)));
    }
    CRebCurve curve;
    // The plain name is found whatever its case.
    EXPECT_TRUE(curve.LoadCurveFile(CString(u"china.cve")));
}

TEST(RebCurveFile, StoresTheLayoutItLoads)
{
    r8test::TempImage image;
    // The last table has 0 columns and 0 rows, and an empty table must be written back just as it
    // was read.
    const std::string whole = HeaderBytes() + TableBytes(3, 2, 20, 30, {0, 90, -90}, {{20, -6, 4}, {30, -5, 3.5f}}) +
                              SmallTable(2) + SmallTable(3) + TableBytes(0, 0, 0, 0, {}, {});
    WriteCurve(image, "Round.cve", whole);
    CRebCurve curve;
    ASSERT_TRUE(curve.LoadCurveFile(CString(u"Round.cve")));
    {
        CFile file(u"\\Flash Disk\\copy.cve", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        curve.Serialize(ar);
        ar.Close();
        file.Close();
    }
    // Serialize writes exactly the bytes that were loaded, header included.
    EXPECT_EQ(r8test::ReadHostFile(image.Host("Flash Disk/copy.cve")), whole);
    // 16 header bytes plus 4 × 3 × 3 for the keys and two rows: 52 bytes.
    EXPECT_EQ(CRebTable::StoredSize(3, 2), 16 + 4 * 3 * 3);
}

TEST(RebCurveFile, RuleFileNames)
{
    const struct {
        int rule;
        const char16_t* file;
    } cases[] = {{0, u"China2020.cve"}, {1, u"Beijing.cve"},     {3, u"China.cve"},        {4, u"SiChuan.cve"},
                 {5, u"JIANGSU.cve"},   {8, u"Shuiyun2015.cve"}, {11, u"JT3450_2019.cve"}, {12, u"DBJ52_T043-2019.cve"},
                 {13, u"China.cve"},    {-1, u"China.cve"}};
    // Rule 13 and rule −1 both map to China.cve, as rule 3 does.
    for (const auto& c : cases)
        EXPECT_EQ(CRebCurve::CurveFileOfRule(c.rule), CString(c.file)) << c.rule;
}

// The files the image tool installs: every rule's file loads, and the corrections are
// the published ones.
TEST(InstalledCurves, EveryRuleLoadsWithThePublishedCorrections)
{
    r8test::TempImage image;
    // The source tree: from CTest's environment, else from where this file lies.
    std::string source = std::getenv("R8_SOURCE_DIR") ? std::getenv("R8_SOURCE_DIR") : "";
    if (source.empty())
        source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().string();
    // The script writes the curve files under the image root, which is where LoadCurveFile looks
    // for them.
    const std::string command = "python3 '" + source + "/tools/make-curves.py' '" + image.Root() + "'";
    // A nonzero exit status from the script stops the test before any file is read.
    ASSERT_EQ(std::system(command.c_str()), 0);

    // Rules 0 through 13 must each load, with a three-column surface table and a 31-row angle
    // table.
    for (int rule = 0; rule <= 13; ++rule) {
        CRebCurve curve;
        ASSERT_TRUE(curve.LoadCurveFile(CRebCurve::CurveFileOfRule(rule))) << rule;
        EXPECT_EQ(curve.m_tblSurface.GetColumnCount(), 3);
        EXPECT_EQ(curve.m_tblAngle.GetRowCount(), 31) << rule;
    }
    CRebCurve curve;
    ASSERT_TRUE(curve.LoadCurveFile(CString(u"china.cve")));
    const struct {
        float rm;
        int angle;
        float expected;
    } angles[] = {{20, 90, -6.0f}, {30, 90, -5.0f}, {40, -90, 3.0f}, {50, 30, -1.5f},
                  {25, -90, 3.8f}, {15, 60, -5.0f}, {55, -45, 1.5f}, {45, 45, -2.8f}};
    for (const auto& a : angles)
        EXPECT_EQ(curve.m_tblAngle.LookupCorrection(a.rm, static_cast<float>(a.angle)), a.expected)
            << a.rm << " at " << a.angle;
    const struct {
        float r;
        int surface;
        float expected;
    } surfaces[] = {{20, 1, 2.5f}, {20, 2, -3.0f}, {35, 1, 1.0f}, {45, 2, -0.5f}, {50, 1, 0.0f}, {22, 1, 2.3f}};
    for (const auto& s : surfaces)
        EXPECT_EQ(curve.m_tblSurface.LookupCorrection(s.r, static_cast<float>(s.surface)), s.expected)
            << s.r << " on " << s.surface;
    // The angle table has the printed row of every whole mean rebound value, so
    // a lookup there gives the printed value, not one interpolated between decade
    // rows (which differs by 0.1 at many of them).
    EXPECT_EQ(curve.m_tblAngle.GetRowCount(), 31);
    const struct {
        int rm;
        int angle;
        float printed;
    } printed[] = {
        {21, 90, -5.9f}, {33, 90, -4.7f}, {47, 90, -3.7f}, {22, 60, -4.8f}, {35, 60, -3.8f}, {49, 60, -3.1f},
        {21, 45, -4.0f}, {23, 45, -3.9f}, {25, 45, -3.8f}, {44, 45, -2.8f}, {27, 30, -2.7f}, {31, 30, -2.5f},
        {45, 30, -1.8f}, {21, -30, 2.5f}, {29, -30, 2.1f}, {43, -30, 1.4f}, {25, -45, 2.8f}, {37, -45, 2.2f},
        {23, -60, 3.4f}, {39, -60, 2.6f}, {46, -60, 2.2f}, {43, -90, 2.9f}, {35, -90, 3.3f}, {41, -90, 3.0f},
    };
    for (const auto& p : printed)
        EXPECT_EQ(curve.m_tblAngle.LookupCorrection(static_cast<float>(p.rm), static_cast<float>(p.angle)), p.printed)
            << "Rm " << p.rm << " at " << p.angle;
    // The national curve at R 40.0 and no carbonation: 0.034488 x 40^1.94 = 44.22 MPa.
    EXPECT_EQ(curve.m_tblConversion.LookupCorrection(40.0f, 0.0f), 44.2f);
}

} // namespace
