// The test parameter block: its raw image, the load clamp, saving, and the
// exchange with the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "platform/text/Codepage.h"
#include "records/ReadState.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "tests/strength/data/RecordBytes.h"
#include "tests/support/BlockRows.h"
#include "tests/support/ParaDocumentRuns.h"
#include "tests/support/ParamImageBytes.h"
#include "tests/support/UnchangedSettings.h"

using namespace r8test;

namespace
{

// Device-style path that Save and Load are given; kParaHost below names the same file relative to
// the TempImage root, with forward slashes, for reading and writing it directly on the host.
const char16_t* kParaPath = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8Strength.ini";
const char* kParaHost = "Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";

// Read with the storage selection 0.
CTestPara FromImage(const std::string& b, CTestPara para = CTestPara())
{
    // The block passed in is where the read starts, so any field the image does not set keeps that
    // block's value; by default that is a freshly constructed CTestPara.
    return ReadImageBytes(b, para);
}

// A document as a file would leave it: one component of `points` points in
// areas of `perArea`, with `areas` test areas.
void LoadedDoc(CProjectDoc& doc, int points, int perArea, int areas)
{
    // The component at index 0 is used right after this call, so NewDocument must leave at least
    // one component in place.
    doc.NewDocument(CTestPara());
    CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
    component.m_nPointsPerArea = static_cast<SHORT>(perArea);
    // The point array size and m_nPointCount are set to the same value, so the counts Fetch checks
    // agree with the points actually present; the points themselves keep their default contents.
    component.m_arrPoints.SetSize(points);
    component.m_nPointCount = static_cast<SHORT>(points);
    CStrengthComponent& strength = doc.m_StrengthData.m_Component;
    // Each area is built with 16 slots; later tests write arrival and sound times up to slot 15,
    // which these areas must hold.
    for (int a = 0; a < areas; ++a)
        strength.m_arrAreas.Add(CTestArea(16));
    strength.m_nAreaCount = static_cast<SHORT>(areas);
}

} // namespace

// Pins the offset and width of every field in the 474-byte image; the offsets used throughout the
// rest of this file come from here.
TEST(TestPara, DefaultImageHasEveryFieldAtItsOffset)
{
    CTestPara para(u"V8100");
    std::string b = Image(para);
    // ASSERT rather than EXPECT, so no later read at an offset up to 473 runs past a shorter
    // string.
    ASSERT_EQ(b.size(), 474u);
    EXPECT_EQ(U16(b, 0), 0u);
    // Text reads the named width of the field, so a name is compared without regard to the zero
    // bytes that pad the rest of it.
    EXPECT_EQ(Text(b, 2, 100), "Strength");
    EXPECT_EQ(Text(b, 102, 100), "SITE");
    EXPECT_EQ(Text(b, 202, 20), "GJ-1");
    EXPECT_EQ(U16(b, 222), 10u);
    EXPECT_EQ(U16(b, 224), 3u);
    EXPECT_EQ(F32(b, 226), 200.0f);
    // The date is held as the GBK bytes of the wide string, within a 16-byte field.
    EXPECT_EQ(Text(b, 230, 16), platform::text::WideToGbk(u"2012年01月01日"));
    // Gaps between fields are checked to be zero, so a field written at the wrong offset would
    // show up here.
    EXPECT_TRUE(AllZero(b, 246, 50));
    EXPECT_EQ(F32(b, 296), 0.4f);
    EXPECT_EQ(U16(b, 300), 2048u);
    EXPECT_EQ(U16(b, 302), 500u);
    EXPECT_EQ(U16(b, 304), 0u);
    EXPECT_EQ(U16(b, 308), 100u);
    EXPECT_EQ(F32(b, 310), 10.0f);
    EXPECT_EQ(U16(b, 314), 1u);
    EXPECT_EQ(F32(b, 324), 50.0f);
    EXPECT_EQ(F32(b, 332), 450.0f);
    EXPECT_TRUE(AllZero(b, 336, 32));
    EXPECT_EQ(U16(b, 368), 0u);
    EXPECT_EQ(Text(b, 370, 20), "china.cve");
    EXPECT_EQ(F32(b, 392), 0.0056f);
    EXPECT_EQ(F32(b, 396), 1.439f);
    EXPECT_EQ(F32(b, 400), 1.769f);
    EXPECT_EQ(F32(b, 408), 1.0f);
    EXPECT_EQ(U16(b, 412), 4u);
    EXPECT_EQ(U16(b, 416), 7u);
    EXPECT_EQ(U16(b, 418), 1u);
    EXPECT_EQ(F32(b, 420), 0.95f);
    EXPECT_EQ(U16(b, 424), 2u);
    EXPECT_EQ(U16(b, 426), 1u);
    // The tail, from 432 up to the end at 474, must stay zero.
    EXPECT_TRUE(AllZero(b, 432, 42));
}

// The class depends on the device type string. Matching is case-sensitive: "Z870" gives 4 but
// "z870" gives 0. Unmatched types such as "X1" give 0 when the block is constructed.
TEST(TestPara, ModelClassComesFromTheDeviceType)
{
    struct Case {
        const char16_t* type;
        int modelClass;
    } cases[] = {{u"Z870", 4}, {u"V8100", 2}, {u"8300", 3}, {u"D8200A", 3}, {u"V8700", 4}, {u"z870", 0}, {u"X1", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CTestPara(c.type).m_nModelClass, c.modelClass);
    CTestPara para(u"V8100");
    // Applying the table again with a type that has no entry leaves the class the constructor
    // chose (2 for V8100) instead of resetting it to 0.
    para.ApplyModelTable(u"unknown");
    EXPECT_EQ(para.m_nModelClass, 2) << "no match keeps the class";
}

// Save must write exactly the bytes Image produces, with nothing added around them, so that a file
// and an in-memory image are interchangeable.
TEST(TestPara, SaveWritesThe474ByteImageAndLoadReadsItBack)
{
    TempImage image;
    // Save fails when the folder is missing (see the next test), so the folder is created first.
    std::filesystem::create_directories(image.Host("Flash Disk/V8Uzoz/R8X00Strength"));
    CTestPara para;
    std::string bridge = platform::text::WideToGbk(u"桥梁");
    // The name is stored as GBK bytes, which fits easily in the 100-byte project field.
    std::strcpy(para.m_szProject, bridge.c_str());
    para.m_nRule = 12;
    para.m_fInterval = 409.6f;
    para.m_nSampleLength = 4096;
    para.m_nPointsPerArea = 16;
    para.m_nAreaCount = 50;
    // The baseline has its high bit set, so a load that sign-extended or clamped the word would
    // not read back 0xFFE0.
    para.m_nBaseline = 0xFFE0;
    // The storage flag 1 is saved here, but the load below passes 0 and the loaded block holds 0,
    // so this flag comes from Load's argument and not from the file.
    para.m_nStorage = 1;
    ASSERT_TRUE(para.Save(kParaPath));
    std::string b = ReadHostFile(image.Host(kParaHost));
    ASSERT_EQ(b, Image(para));

    CTestPara back;
    ASSERT_TRUE(back.Load(kParaPath, 0));
    EXPECT_EQ(back.m_nStorage, 0) << "the storage flag comes from the running program";
    EXPECT_EQ(std::string(back.m_szProject), bridge);
    EXPECT_EQ(back.m_nRule, 12);
    EXPECT_EQ(back.m_fInterval, 409.6f);
    EXPECT_EQ(back.m_nSampleLength, 4096);
    EXPECT_EQ(back.m_nPointsPerArea, 16);
    EXPECT_EQ(back.m_nAreaCount, 50);
    EXPECT_EQ(back.m_nBaseline, 0xFFE0);
}

TEST(TestPara, LoadFailsWithoutTouchingTheBlockAndSaveFailsWithoutAFolder)
{
    // The TempImage is empty, so no parameter file exists.
    TempImage image;
    CTestPara para;
    para.m_nRule = 3;
    // A failed load must leave every field as it was, shown here by the rule set just before
    // staying 3.
    EXPECT_FALSE(para.Load(kParaPath));
    EXPECT_EQ(para.m_nRule, 3);
    EXPECT_FALSE(para.Save(u"\\Flash Disk\\missing\\R8Strength.ini"));
}

TEST(TestPara, ShortFileLeavesTheFieldsBehindItsEnd)
{
    TempImage image;
    CTestPara source;
    std::strcpy(source.m_szFolder, "Other");
    std::strcpy(source.m_szProject, "CUT");
    source.m_nAreaCount = 20;
    // The cut at 150 bytes keeps the whole folder field (2 to 101) but only 48 of the project
    // field's 100 bytes (102 to 201), and none of the area count at 222.
    std::string b = Image(source).substr(0, 150); // ends inside the project name
    WriteHostFile(image.Host(kParaHost), b);
    CTestPara para;
    para.m_nAreaCount = 7;
    ASSERT_TRUE(para.Load(kParaPath));
    EXPECT_STREQ(para.m_szFolder, "Other");
    // The partly present project field is not taken: the block keeps its own "SITE" rather than
    // the 48 bytes the file has.
    EXPECT_STREQ(para.m_szProject, "SITE");
    // The area count lies past the end of the file, so the 7 set before loading stays.
    EXPECT_EQ(para.m_nAreaCount, 7);
}

// An out-of-range value is replaced by the field's default from the default image, not clamped to
// the nearest bound. For example, a sample length of 3000 loads as 2048 rather than 4096, and 17
// points per area loads as 3 rather than 16.
TEST(TestPara, LoadClampsFieldsThatIndexDivideOrSize)
{
    struct Case {
        const char* field;
        std::size_t offset;
        bool isFloat;
        double stored;
        double loaded;
    } cases[] = {
        {"sample length", 300, false, 3000, 2048},
        {"sample length", 300, false, 512, 512},
        {"sample length", 300, false, 0, 2048},
        {"points per area", 224, false, 0, 3},
        {"points per area", 224, false, 17, 3},
        {"points per area", 224, false, 16, 16},
        {"area count", 222, false, 0, 10},
        {"area count", 222, false, 51, 10},
        {"interval", 296, true, 0.3, 0.4},
        {"interval", 296, true, 0.0, 0.4},
        {"interval", 296, true, 0.025, 0.025},
        {"interval", 296, true, 12.8, 12.8},
        {"channel", 314, false, 0, 1},
        {"channel", 314, false, 2, 2},
        {"rule", 368, false, 13, 0},
        {"rule", 368, false, 12, 12},
        {"angle index", 412, false, 9, 4},
        {"surface", 414, false, 3, 0},
        {"test method", 304, false, 55, 0},
        {"test method", 304, false, 2, 2},
        {"grade index", 416, false, 19, 7},
        {"grade index", 416, false, 18, 18},
        {"aggregate", 390, false, 2, 0},
        {"cement type", 430, false, 2, 0},
        // The typed numbers outside the settings' limits: a damaged file, or
        // one a file's values reached unchecked.
        {"distance", 226, true, -1e30, 200},
        {"distance", 226, true, 0.5, 200},
        {"distance", 226, true, 5000, 5000},
        {"distance", 226, true, 123.456789, 123.456789},
        {"second distance", 332, true, 6000, 450},
        {"L1", 324, true, 0, 50},
        {"L2", 328, true, 1001, 50},
        {"velocity factor", 408, true, 5.5, 1},
        {"velocity factor", 408, true, 1.7, 1.7},
        // Chosen numbers outside what the settings offer.
        {"coefficient A", 392, true, 1e30, 0.0056},
        {"coefficient A", 392, true, 0.585, 0.585},
        {"coefficient B", 396, true, -1, 1.439},
        {"coefficient C", 400, true, 1.769, 1.769},
        {"coefficient D", 404, true, 5, 0},
        {"coefficient D", 404, true, -0.0173, -0.0173},
        {"confidence", 420, true, 7, 0.95},
        {"confidence", 420, true, 0.75, 0.75},
        {"outlier level", 418, false, 9, 1},
        {"outlier level", 418, false, 0, 0},
    };
    // Each case starts from a fresh default image, so only one field is out of range at a time and
    // nothing else can trigger a replacement.
    for (const Case& c : cases) {
        std::string b = Image(CTestPara());
        if (c.isFloat)
            PutF32(b, c.offset, static_cast<float>(c.stored));
        else
            PutU16(b, c.offset, static_cast<unsigned>(c.stored));
        // The loaded block is turned back into an image, so the value is checked at the same
        // offset where it was written.
        std::string loaded = Image(FromImage(b));
        double value = c.isFloat ? F32(loaded, c.offset) : U16(loaded, c.offset);
        // The expected value is cast to float for float fields, so that 0.4 compares as 0.4f and
        // 123.456789 as its float rounding, matching what the load kept.
        EXPECT_EQ(value, c.isFloat ? static_cast<float>(c.loaded) : c.loaded) << c.field << " " << c.stored;
    }
    std::string nan = Image(CTestPara());
    // The two 16-bit words fill the four bytes of the interval float at 296 with a non-finite
    // pattern, as the variable name says; the load must give the default 0.4f instead.
    PutU16(nan, 296, 0xFFFF);
    PutU16(nan, 298, 0x7FFF);
    EXPECT_EQ(FromImage(nan).m_fInterval, 0.4f);
}

// Rule, type and coefficients are one curve: a parameter file whose
// coefficients no curve of the settings has gets the default curve whole, not
// the default coefficients under another rule.
TEST(TestPara, LoadGivesTheDefaultCurveWholeForCoefficientsNoCurveHas)
{
    std::string b = Image(CTestPara());
    // A complete curve from another table: rule 11, its curve file, aggregate 1 and four
    // coefficients that belong together. The first load shows that a consistent curve is taken as
    // it stands.
    PutU16(b, 368, 11);
    // Exactly 16 bytes are written; the embedded NUL ends the name inside the 20-byte field.
    b.replace(370, 16, std::string("JT3450_2019.cve\0", 16));
    PutU16(b, 390, 1);
    PutF32(b, 392, 1.39f);
    PutF32(b, 396, 0.2348f);
    PutF32(b, 400, 0.02646f);
    PutF32(b, 404, 0.0f);
    const CTestPara highway = FromImage(b);
    EXPECT_EQ(highway.m_nRule, 11);
    EXPECT_STREQ(highway.m_szCurveFile, "JT3450_2019.cve");
    EXPECT_EQ(highway.m_fCoefC, 0.02646f);

    // Only coefficient A changes, and the rest of the image is still the rule-11 curve. Even so,
    // every curve field below must come back as the default, which shows that the replacement
    // covers the whole curve and not just A.
    PutF32(b, 392, 1e30f);
    const CTestPara loaded = FromImage(b);
    const CTestPara defaults;
    EXPECT_EQ(loaded.m_nRule, defaults.m_nRule);
    EXPECT_STREQ(loaded.m_szCurveFile, defaults.m_szCurveFile);
    EXPECT_EQ(loaded.m_nAggregate, defaults.m_nAggregate);
    EXPECT_EQ(loaded.m_fCoefA, defaults.m_fCoefA);
    EXPECT_EQ(loaded.m_fCoefB, defaults.m_fCoefB);
    EXPECT_EQ(loaded.m_fCoefC, defaults.m_fCoefC);
    EXPECT_EQ(loaded.m_fCoefD, defaults.m_fCoefD);
}

// Despite the test name, each non-finite float (NaN, +inf or -inf) loads as its field's default,
// for example an infinite interval loads as 0.4f.
TEST(TestPara, LoadKeepsTheValueOfAFloatThatIsNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* field;
        std::size_t offset;
        float stored;
        float loaded;
    } cases[] = {
        {"distance", 226, nan, 200.0f},        {"interval", 296, inf, 0.4f},
        {"zero time", 310, -inf, 10.0f},       {"L1", 324, nan, 50.0f},
        {"second distance", 332, inf, 450.0f}, {"coefficient A", 392, nan, 0.0056f},
        {"velocity factor", 408, inf, 1.0f},   {"confidence", 420, nan, 0.95f},
    };
    for (const auto& c : cases) {
        std::string b = Image(CTestPara());
        PutF32(b, c.offset, c.stored);
        EXPECT_EQ(F32(Image(FromImage(b)), c.offset), c.loaded) << c.field;
    }
}

// A name is kept only if it would form one plain path component. Separators, "..", an empty name,
// a leading space and a colon all fall back to the field's default, while "Site 2", with an inner
// space, is kept.
TEST(TestPara, LoadReplacesNamesThatAreNoSinglePathComponent)
{
    struct Case {
        std::size_t offset;
        std::size_t width;
        std::string stored;
        std::string loaded;
    } cases[] = {
        {102, 100, "..\\..\\Windows", "SITE"},
        {102, 100, "a/b", "SITE"},
        {102, 100, "", "SITE"},
        {102, 100, " lead", "SITE"},
        {102, 100, "Site 2", "Site 2"},
        {202, 20, "x\\y", "GJ-1"},
        {202, 20, "", "GJ-1"},
        {202, 20, "KL:1", "GJ-1"},
        {370, 20, "../x.cve", "china.cve"},
        {370, 20, "SiChuan.cve", "SiChuan.cve"},
    };
    for (const Case& c : cases) {
        std::string b = Image(CTestPara());
        // PutText writes within the field's width, so the neighbouring fields keep their default
        // bytes.
        PutText(b, c.offset, c.width, c.stored);
        EXPECT_EQ(Text(Image(FromImage(b)), c.offset, c.width), c.loaded) << c.stored;
    }
    // A full field has no NUL: it is read within its width.
    std::string full = Image(CTestPara());
    std::memset(full.data() + 202, 'A', 20);
    // The two bytes right after the component field are filled with 'B', so a read that ran past
    // the 20-byte width would pick them up. These bytes are also the area count word, which this
    // test does not check.
    std::memset(full.data() + 222, 'B', 2);
    CTestPara para = FromImage(full);
    // The comparison covers exactly 20 bytes, because the field holds no terminating NUL.
    EXPECT_EQ(std::string(para.m_szComponent, 20), std::string(20, 'A'));
}

TEST(TestPara, ResetGivesItsOwnDefaultsAndKeepsTheMachineFields)
{
    // Z870 gives model class 4, which Reset must keep.
    CTestPara para(u"Z870");
    para.m_nBaseline = 40;
    para.m_fL1 = 70.0f;
    para.m_nSampleLength = 4096;
    para.m_nRule = 5;
    // Reset takes the storage flag as its argument; it sets the working fields to its own defaults
    // and leaves the machine fields (model class and baseline) alone.
    para.Reset(1);
    // Reset's sample length default is 1024, not the 2048 that a new block carries.
    EXPECT_EQ(para.m_nSampleLength, 1024);
    EXPECT_EQ(para.m_szComponent[0], '\0');
    EXPECT_EQ(para.m_nStorage, 1);
    EXPECT_EQ(para.m_nRule, 0);
    EXPECT_EQ(para.m_fL1, 50.0f);
    EXPECT_EQ(para.m_nModelClass, 4);
    EXPECT_EQ(para.m_nBaseline, 40);
    CTime today = CTime::GetCurrentTime();
    CString expected;
    // Reset stamps today's date in the same year/month/day pattern that the default image uses,
    // then stores it as GBK.
    expected.Format(u"%04d年%02d月%02d日", today.GetYear(), today.GetMonth(), today.GetDay());
    EXPECT_EQ(std::string(para.m_szDate), platform::text::WideToGbk(expected.Str()));
}

TEST(TestPara, AssignmentLeavesTheMachineFields)
{
    // Z870 gives model class 4; b below is a V8100 with class 2, so a copied class would show up
    // as 2.
    CTestPara a(u"Z870");
    a.m_fL1 = 11.0f;
    a.m_nBaseline = 3;
    a.m_nWaveJudge = 1;
    CTestPara b(u"V8100");
    b.m_nRule = 9;
    b.m_fConfidence = 0.9f;
    // Assignment copies the measurement parameters but keeps the target's L1, baseline, wave
    // judgement and model class.
    a = b;
    EXPECT_EQ(a.m_nRule, 9);
    EXPECT_EQ(a.m_fConfidence, 0.9f);
    EXPECT_EQ(a.m_fL1, 11.0f);
    EXPECT_EQ(a.m_nBaseline, 3);
    EXPECT_EQ(a.m_nWaveJudge, 1);
    EXPECT_EQ(a.m_nModelClass, 4);
    // a still differs from b in L1, baseline, wave judgement and model class, yet ParamsDiffer
    // reports no difference. It therefore ignores those fields and does notice coefficient D, as
    // the next two lines show.
    EXPECT_FALSE(a.ParamsDiffer(b));
    b.m_fCoefD = 0.5f;
    EXPECT_TRUE(a.ParamsDiffer(b));
}

TEST(TestPara, FetchTakesTheSettingsOfAnOpenedDocument)
{
    struct Case {
        int points, perArea, areas;
        int angle;
        int grade;
        int areaCount, angleIndex, gradeIndex;
    } cases[] = {
        // Angle 15 and grade 105 have no row: shown as the component's default, 0 and C20.
        {7, 3, 3, -45, 45, 3, 6, 7},
        {0, 3, 0, 15, 105, 1, 4, 2},
        {30, 3, 10, 90, 10, 10, 0, 0},
        {6, 6, 1, 0, 100, 1, 4, 18},
    };
    for (const Case& c : cases) {
        CProjectDoc doc;
        LoadedDoc(doc, c.points, c.perArea, c.areas);
        doc.m_StrengthData.m_Component.m_nAngle = static_cast<SHORT>(c.angle);
        doc.m_StrengthData.m_Component.m_nGrade = static_cast<WORD>(c.grade);
        std::strcpy(doc.m_StrengthData.m_Component.m_szName, "ZL-2");
        CTestPara para;
        // Fetch returns 1 on success. The points value is streamed so a failure shows which case
        // it came from.
        ASSERT_EQ(para.FetchFromDocument(&doc, u"title"), 1) << c.points;
        EXPECT_EQ(para.m_nAreaCount, c.areaCount) << c.points;
        EXPECT_EQ(para.m_nPointsPerArea, c.perArea);
        EXPECT_EQ(para.m_nAngleIndex, c.angleIndex) << c.angle;
        EXPECT_EQ(para.m_nGradeIndex, c.gradeIndex) << c.grade;
        EXPECT_STREQ(para.m_szComponent, "ZL-2");
    }
}

TEST(TestPara, FetchRefusesDocumentsWhoseCountsOrNamesCannotBeUsed)
{
    struct Case {
        const char* what;
        int points, perArea, areas;
        const char* name;
        const char16_t* title;
        int result;
        const char* component;
    } cases[] = {
        {"no points per area", 3, 0, 3, "ZL-2", u"t", CTestPara::kFetchRefused, "GJ-1"},
        {"17 points per area", 17, 17, 1, "ZL-2", u"t", CTestPara::kFetchRefused, "GJ-1"},
        {"too few areas", 7, 3, 2, "ZL-2", u"t", CTestPara::kFetchRefused, "GJ-1"},
        {"name with a separator", 3, 3, 1, "..\\ZL", u"ZL-7", 1, "ZL-7"},
        {"name and title bad", 3, 3, 1, "a/b", u"..", CTestPara::kFetchRefused, "GJ-1"},
        {"empty name, title filling the field", 3, 3, 1, "", u"梁梁梁梁梁梁梁梁梁梁", 1, nullptr},
        // Cut to 20 bytes it would name another component, replaced at the next save.
        {"empty name, title longer than the field", 3, 3, 1, "", u"梁梁梁梁梁梁梁梁梁梁梁", CTestPara::kFetchRefused,
         "GJ-1"},
        {"empty name, title beyond GBK", 3, 3, 1, "", u"ZL-\U0001F600", CTestPara::kFetchRefused, "GJ-1"},
        {"name that breaks upload.ini", 3, 3, 1, "GJ-5.QSW=1", u"ZL-8", 1, "ZL-8"},
    };
    for (const Case& c : cases) {
        CProjectDoc doc;
        LoadedDoc(doc, c.points, c.perArea, c.areas);
        // The whole 20-byte name is cleared first, so no bytes from an earlier name remain behind
        // the shorter one copied in.
        std::memset(doc.m_StrengthData.m_Component.m_szName, 0, 20);
        std::strcpy(doc.m_StrengthData.m_Component.m_szName, c.name);
        // The document's interval of 0.8 differs from the block's default of 0.4, so the check
        // below can tell whether Fetch wrote into the block.
        doc.m_SonicFile.m_arrComponents[0].m_fInterval = 0.8f;
        CTestPara para;
        EXPECT_EQ(para.FetchFromDocument(&doc, c.title), c.result) << c.what;
        // The case with a null component skips the name check; only its result and interval are
        // checked.
        if (c.component) {
            EXPECT_STREQ(para.m_szComponent, c.component) << c.what;
        }
        EXPECT_EQ(para.m_fInterval, c.result == 1 ? 0.8f : 0.4f) << c.what << ": block left alone when refused";
    }
    CTestPara para;
    CProjectDoc doc;
    // A document with no current component, and a null document, both give 0. This is a distinct
    // return from a counted refusal.
    doc.m_nCurComponent = -1;
    EXPECT_EQ(para.FetchFromDocument(&doc, u"t"), 0);
    EXPECT_EQ(para.FetchFromDocument(nullptr, u"t"), 0);
}

// A curve a file names that no row of the settings has (a rule or type outside
// the tables, a curve file name that fails the name check) is shown as the
// default curve whole, as the calculation evaluates it, and goes into the
// parameter file so; a surface outside its rows is taken as side, as the page
// shows it and the calculation evaluates it. The document keeps what the file
// holds; the component's interval, sample length and method stay its own, and
// a round trip leaves them as read. (An interval or sample length the settings
// do not offer refuses the file: FetchTakesOnlySamplingValuesTheSettingsTake.)
TEST(TestPara, FetchLeavesTheDocumentAsTheFileHoldsItAndTheBlockWithinItsRows)
{
    struct Case {
        const char* what;
        int rule, surface, aggregate;
        const char* curveFile;
        bool curveTaken;
    } cases[] = {
        {"rule 999", 999, 1, 1, "China.cve", false},
        {"rule 40", 40, 1, 0, "China.cve", false},
        {"rule -1", -1, 0, 0, "China.cve", false},
        {"surface 3", 12, 3, 0, "DBJ52_T043-2019.cve", true},
        {"surface 7", 1, 7, 0, "China.cve", true},
        {"aggregate 2", 4, 2, 2, "China.cve", false},
        {"aggregate 9", 0, 0, 9, "China.cve", false},
        {"curve file ../../../x.cve", 3, 0, 1, "../../../x.cve", false},
        {"rule 4, aggregate 1, surface 2", 4, 2, 1, "China.cve", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProjectDoc doc;
        LoadedDoc(doc, 3, 3, 1);
        CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
        component.m_fInterval = 0.8f;
        component.m_nSampleLength = 4096;
        component.m_nBufferLength = 4096;
        component.m_nExtraParam = 55;
        CCurveRecord& curve = doc.m_StrengthData.m_CurveRecord;
        CStrengthComponent& strength = doc.m_StrengthData.m_Component;
        curve.m_nRule = static_cast<SHORT>(c.rule);
        curve.m_nAggregate = static_cast<WORD>(c.aggregate);
        // The whole curve file field is cleared before the copy, so no default bytes remain behind
        // the shorter name.
        std::memset(curve.m_szCurveFile, 0, sizeof curve.m_szCurveFile);
        std::strcpy(curve.m_szCurveFile, c.curveFile);
        strength.m_nSurface = static_cast<SHORT>(c.surface);
        // The block as the parameter file left it: rule 1, the top surface.
        CTestPara para;
        // The block's own rule, surface and curve file differ from every default, so the checks
        // can tell "curve taken" apart from "block kept" and from "default curve given".
        para.m_nRule = 1;
        para.m_nSurface = 1;
        std::strcpy(para.m_szCurveFile, "Own.cve");
        ASSERT_EQ(para.FetchFromDocument(&doc, u"t"), 1);
        // When the document's curve is not taken, the block gets the default curve (rule 0,
        // aggregate 0, china.cve) and not its own rule 1 and "Own.cve".
        EXPECT_EQ(para.m_nRule, c.curveTaken ? c.rule : 0);
        EXPECT_EQ(para.m_nAggregate, c.curveTaken ? c.aggregate : 0);
        EXPECT_STREQ(para.m_szCurveFile, c.curveTaken ? c.curveFile : "china.cve");
        // Surfaces 0 to 2 are taken, while 3 and 7 become 0. The curve is judged separately, so
        // "surface 7" still takes its rule-1 curve.
        EXPECT_EQ(para.m_nSurface, c.surface <= 2 ? c.surface : 0);
        EXPECT_EQ(curve.m_nRule, c.rule);
        EXPECT_EQ(curve.m_nAggregate, c.aggregate);
        EXPECT_STREQ(curve.m_szCurveFile, c.curveFile);
        EXPECT_EQ(strength.m_nSurface, c.surface);
        EXPECT_EQ(para.m_fInterval, 0.8f);
        EXPECT_EQ(para.m_nSampleLength, 4096);
        // A method word that names no method stays the component's: the
        // block, which goes into the parameter file, keeps its own method.
        EXPECT_EQ(para.m_nTestMethod, 0);

        // The apply back runs without a shown block, and must still leave the component's
        // interval, sample length, buffer length and extra parameter as they were read.
        ASSERT_EQ(para.ApplyToDocument(&doc), 1);
        EXPECT_EQ(component.m_fInterval, 0.8f);
        EXPECT_EQ(component.m_nSampleLength, 4096);
        EXPECT_EQ(component.m_nBufferLength, 4096);
        EXPECT_EQ(component.m_nExtraParam, 55);
    }
}

// Opening a file takes its sampling values into the block, which programs the
// board and is saved as R8Strength.ini: values the program never samples with
// refuse the file as damaged; a voltage the settings do not offer leaves the
// block's own.
TEST(TestPara, FetchTakesOnlySamplingValuesTheSettingsTake)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int refused = CTestPara::kFetchRefused;
    using Field = std::function<double(const CTestPara&)>;
    const Field voltage = [](const CTestPara& p) { return p.m_nVoltage; };
    const Field interval = [](const CTestPara& p) { return p.m_fInterval; };
    const Field length = [](const CTestPara& p) { return p.m_nSampleLength; };
    const Field zeroTime = [](const CTestPara& p) { return p.m_fZeroTime; };
    const struct {
        const char* what;
        std::function<void(CSonicComponent&)> set;
        int result;
        Field field;
        double expected;
    } cases[] = {
        {"voltage 32767", [](auto& c) { c.m_nVoltage = 32767; }, 1, voltage, 250},
        {"voltage 0", [](auto& c) { c.m_nVoltage = 0; }, 1, voltage, 250},
        {"voltage 65", [](auto& c) { c.m_nVoltage = 65; }, 1, voltage, 65},
        {"voltage 1000", [](auto& c) { c.m_nVoltage = 1000; }, 1, voltage, 1000},
        {"interval 409.6", [](auto& c) { c.m_fInterval = 409.6f; }, 1, interval, 409.6},
        {"sample length 512", [](auto& c) { c.m_nSampleLength = 512; }, 1, length, 512},
        {"zero time -2.5", [](auto& c) { c.m_fZeroTime = -2.5f; }, 1, zeroTime, -2.5},
        {"zero time 100", [](auto& c) { c.m_fZeroTime = 100.0f; }, 1, zeroTime, 100},
        {"interval 0.3", [](auto& c) { c.m_fInterval = 0.3f; }, refused, interval, 0.4},
        {"interval NaN", [&](auto& c) { c.m_fInterval = nan; }, refused, interval, 0.4},
        {"sample length 300", [](auto& c) { c.m_nSampleLength = 300; }, refused, length, 2048},
        {"sample length -4096", [](auto& c) { c.m_nSampleLength = -4096; }, refused, length, 2048},
        {"zero time NaN", [&](auto& c) { c.m_fZeroTime = nan; }, refused, voltage, 250},
        {"zero time 150", [](auto& c) { c.m_fZeroTime = 150.0f; }, refused, zeroTime, 10},
        {"zero time -1e30", [](auto& c) { c.m_fZeroTime = -1e30f; }, refused, zeroTime, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProjectDoc doc;
        LoadedDoc(doc, 3, 3, 1);
        std::strcpy(doc.m_StrengthData.m_Component.m_szName, "ZL-2");
        c.set(doc.m_SonicFile.m_arrComponents[0]);
        CTestPara target;
        // The block's voltage is set to 250 before the fetch. A voltage of 0 or 32767 in the
        // document leaves this 250 in place, while 65 and 1000 are taken.
        target.m_nVoltage = 250;
        EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), c.result);
        // EXPECT_FLOAT_EQ on both sides cast to float compares values such as 409.6 within float
        // rounding.
        EXPECT_FLOAT_EQ(static_cast<float>(c.field(target)), static_cast<float>(c.expected));
        if (c.result != 1) {
            // The component name still holding the default "GJ-1" shows that a refused fetch wrote
            // nothing into the block.
            EXPECT_STREQ(target.m_szComponent, "GJ-1") << "a refused file changes nothing";
        }
    }
}

// A file's curve, confidence and outlier level go into the parameter file and
// to every component measured next. A curve outside what the settings offer is
// shown, and computed, as the default curve whole; a confidence or outlier
// level outside them leaves the block's own. The opened component keeps its
// own bytes.
TEST(TestPara, FetchTakesOnlyACurveConfidenceAndOutlierLevelTheSettingsOffer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A curve as its bits, so that a NaN compares as itself.
    struct Curve {
        unsigned rule, aggregate;
        std::uint32_t a, b, c, d;
        bool operator==(const Curve&) const = default;
    };
    const auto bits = [](float f) {
        std::uint32_t u;
        // memcpy copies the float's bytes into an integer without relying on pointer aliasing.
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    const auto curveOf = [&](unsigned rule, unsigned aggregate, float a, float b, float c, float d) {
        return Curve{rule, aggregate, bits(a), bits(b), bits(c), bits(d)};
    };
    const struct {
        const char* what;
        std::function<void(CCurveRecord&)> set;
        bool curveTaken;
        float confidence;
        WORD outlier;
    } cases[] = {
        {"the highway rule's slag curve", [](CCurveRecord&) {}, true, 0.9f, 0},
        {"the old default coefficients",
         [](CCurveRecord& r) {
             r.m_fCoefA = 0.0056f;
             r.m_fCoefB = 1.439f;
             r.m_fCoefC = 1.769f;
         },
         true, 0.9f, 0},
        {"coefficient A 1e30", [](CCurveRecord& r) { r.m_fCoefA = 1e30f; }, false, 0.9f, 0},
        {"coefficient B -1", [](CCurveRecord& r) { r.m_fCoefB = -1.0f; }, false, 0.9f, 0},
        {"coefficient C NaN", [&](CCurveRecord& r) { r.m_fCoefC = nan; }, false, 0.9f, 0},
        {"coefficient D 5", [](CCurveRecord& r) { r.m_fCoefD = 5.0f; }, false, 0.9f, 0},
        {"coefficient D -0.0173 of another table", [](CCurveRecord& r) { r.m_fCoefD = -0.0173f; }, true, 0.9f, 0},
        {"confidence 7", [](CCurveRecord& r) { r.m_fConfidence = 7.0f; }, true, 0.8f, 0},
        {"confidence 0.5", [](CCurveRecord& r) { r.m_fConfidence = 0.5f; }, true, 0.8f, 0},
        {"outlier level 9", [](CCurveRecord& r) { r.m_nOutlierLevel = 9; }, true, 0.9f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CProjectDoc doc;
        LoadedDoc(doc, 3, 3, 1);
        CCurveRecord& record = doc.m_StrengthData.m_CurveRecord;
        record.m_nRule = 11;
        std::memset(record.m_szCurveFile, 0, sizeof record.m_szCurveFile);
        std::strcpy(record.m_szCurveFile, "JT3450_2019.cve");
        record.m_nAggregate = 1;
        record.m_fCoefA = 1.39f;
        record.m_fCoefB = 0.2348f;
        record.m_fCoefC = 0.02646f;
        record.m_fCoefD = 0.0f;
        record.m_fConfidence = 0.9f;
        record.m_nOutlierLevel = 0;
        c.set(record);
        const auto inRecord = [&] {
            return curveOf(static_cast<unsigned>(record.m_nRule), record.m_nAggregate, record.m_fCoefA, record.m_fCoefB,
                           record.m_fCoefC, record.m_fCoefD);
        };
        const auto inBlock = [&](const CTestPara& p) {
            return curveOf(p.m_nRule, p.m_nAggregate, p.m_fCoefA, p.m_fCoefB, p.m_fCoefC, p.m_fCoefD);
        };
        const Curve read = inRecord();
        const std::uint32_t readConfidence = bits(record.m_fConfidence);
        const WORD readOutlier = record.m_nOutlierLevel;

        CTestPara target;
        // The block's own rule 3 and coefficient A of 0.5 differ from a new block's, so a refused
        // curve is seen to give the new block's default curve and not this block's values.
        target.m_nRule = 3;
        target.m_fCoefA = 0.5f;
        target.m_fConfidence = 0.8f;
        target.m_nOutlierFlag = 1;
        // "own" is the curve of a freshly built block, which is what a curve outside the rows
        // gives.
        const Curve own = inBlock(CTestPara());
        ASSERT_EQ(target.FetchFromDocument(&doc, u"x"), 1);
        EXPECT_TRUE(inBlock(target) == (c.curveTaken ? read : own));
        EXPECT_STREQ(target.m_szCurveFile, c.curveTaken ? "JT3450_2019.cve" : CTestPara().m_szCurveFile);
        EXPECT_EQ(target.m_fConfidence, c.confidence);
        EXPECT_EQ(target.m_nOutlierFlag, c.outlier);
        // The component's own curve stays as read.
        EXPECT_TRUE(inRecord() == read);
        EXPECT_EQ(bits(record.m_fConfidence), readConfidence);
        EXPECT_EQ(record.m_nOutlierLevel, readOutlier);
    }
}

// The curve a record no row has is shown as is the curve a new block carries,
// the one a parameter file whose curve no row has loads as.
TEST(TestPara, TheRecordsDefaultCurveIsTheNewBlocks)
{
    const CCurveRecord::Curve d = CCurveRecord::DefaultCurve();
    const CTestPara block;
    EXPECT_EQ(d.nRule, block.m_nRule);
    EXPECT_EQ(d.nAggregate, block.m_nAggregate);
    EXPECT_STREQ(d.szCurveFile, block.m_szCurveFile);
    EXPECT_EQ(d.fCoefA, block.m_fCoefA);
    EXPECT_EQ(d.fCoefB, block.m_fCoefB);
    EXPECT_EQ(d.fCoefC, block.m_fCoefC);
    EXPECT_EQ(d.fCoefD, block.m_fCoefD);
    CCurveRecord record;
    // A record reset from a default block counts as holding a curve within its rows.
    record.ResetFromParams(block);
    EXPECT_TRUE(record.HoldsOwnCurve());
}

// Settings OK on a component whose curve record holds a value no row has (shown
// as the default curve): with nothing changed the record keeps every byte;
// with any part of the curve changed it takes the block's curve whole, so that
// it is evaluated as the page shows it, not as the page's type on the file's
// other values. A record within its rows takes only what was changed.
TEST(TestPara, ApplyGivesACurveShownAsTheDefaultTheBlocksCurveWhole)
{
    // A complete, consistent curve under rule 5. In the damaged pass, A is then set to 1e30 so
    // that the record holds a value no row has.
    const auto setOwn = [](CCurveRecord& r) {
        r.m_nRule = 5;
        std::memset(r.m_szCurveFile, 0, sizeof r.m_szCurveFile);
        std::strcpy(r.m_szCurveFile, "JIANGSU.cve");
        r.m_nAggregate = 0;
        r.m_fCoefA = 0.0286f;
        r.m_fCoefB = 1.999f;
        r.m_fCoefC = 1.155f;
        r.m_fCoefD = -0.02f;
    };
    for (bool damaged : {true, false}) {
        for (bool typeChanged : {false, true}) {
            SCOPED_TRACE(testing::Message() << (damaged ? "A 1e30" : "own curve") << (typeChanged ? ", type" : ""));
            CProjectDoc doc;
            LoadedDoc(doc, 3, 3, 1);
            CCurveRecord& record = doc.m_StrengthData.m_CurveRecord;
            setOwn(record);
            if (damaged) record.m_fCoefA = 1e30f;
            const CCurveRecord read = record;
            CTestPara para;
            ASSERT_EQ(para.FetchFromDocument(&doc, u"x"), 1);
            // The copy records what the dialog showed. ApplyToDocument compares the block against
            // it to decide which fields were changed.
            const CTestPara shown = para;
            if (typeChanged) para.m_nAggregate = 1;
            ASSERT_EQ(para.ApplyToDocument(&doc, &shown), 1);
            // With nothing changed, even the damaged record keeps its 1e30 and its rule 5.
            if (!typeChanged) {
                EXPECT_EQ(record.m_fCoefA, read.m_fCoefA) << "nothing changed: the record as read";
                EXPECT_EQ(record.m_nRule, read.m_nRule);
                continue;
            }
            EXPECT_EQ(record.m_nAggregate, 1);
            EXPECT_TRUE(record.HoldsOwnCurve());
            const CCurveRecord::Curve now = record.ShownCurve();
            // When the type changes, a damaged record takes the block's default curve whole (rule
            // 0, china.cve, the block's A and D). An undamaged record keeps rule 5 and its own
            // coefficients and takes only the new aggregate.
            EXPECT_EQ(now.nRule, damaged ? 0 : 5);
            EXPECT_EQ(now.fCoefA, damaged ? para.m_fCoefA : 0.0286f);
            EXPECT_EQ(now.fCoefD, damaged ? para.m_fCoefD : -0.02f);
            EXPECT_STREQ(record.m_szCurveFile, damaged ? "china.cve" : "JIANGSU.cve");
        }
    }
}

// Arrival and zero time are finite as read, but a crafted pair can overflow:
// a sound time that is not finite could not be saved and read back.
TEST(TestPara, ApplyGivesNoSoundTimeThatIsNotFinite)
{
    CProjectDoc doc;
    LoadedDoc(doc, 3, 3, 1);
    CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
    // The sound time is arrival minus zero time: 3e38 minus (-3e38) is 6e38, which is beyond the
    // float maximum of about 3.4e38 and so is not finite. The code stores 0 instead.
    component.m_arrPoints[0].m_fArrivalTime = 3e38f;
    // Here 60 minus (-3e38) stays finite, and as a float it is stored unchanged.
    component.m_arrPoints[1].m_fArrivalTime = 60.0f;
    CTestArea& area = doc.m_StrengthData.m_Component.m_arrAreas[0];
    area.m_pArrivalTimes[0] = 3e38f;
    area.m_pArrivalTimes[1] = 60.0f;
    CTestPara para;
    para.m_fZeroTime = -3e38f;
    ASSERT_EQ(para.ApplyToDocument(&doc), 1);
    EXPECT_EQ(component.m_arrPoints[0].m_fSoundTime, 0.0f);
    EXPECT_EQ(component.m_arrPoints[1].m_fSoundTime, 60.0f + 3e38f);
    EXPECT_EQ(area.m_pSoundTimes[0], 0.0f);
    EXPECT_EQ(area.m_pSoundTimes[1], 60.0f + 3e38f);
}

TEST(TestPara, ApplyRecomputesEverySoundTimeAndMovesDistancesOnlyWhenChanged)
{
    struct Case {
        float distance;
        float pointDistance;
    } cases[] = {{200.0f, 123.0f}, {250.0f, 250.0f}};
    for (const Case& c : cases) {
        CProjectDoc doc;
        LoadedDoc(doc, 8, 8, 1);
        CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
        component.m_fDistance = 200.0f;
        for (int n = 0; n < 8; ++n) {
            component.m_arrPoints[n].m_fDistance = 123.0f;
            // Point n arrives at 60 + n, so point 7 at 67 minus the zero time of 12 gives 55.
            component.m_arrPoints[n].m_fArrivalTime = 60.0f + n;
        }
        CTestArea& area = doc.m_StrengthData.m_Component.m_arrAreas[0];
        // All 16 slots of the area are filled. Slot 15 at 75 minus 12 gives 63, which shows that
        // slots beyond the points are also recomputed.
        for (int k = 0; k < 16; ++k)
            area.m_pArrivalTimes[k] = 60.0f + k;
        CTestPara para;
        para.m_fDistance = c.distance;
        para.m_fZeroTime = 12.0f;
        para.m_nPointsPerArea = 8;
        para.m_nTestMethod = 2;
        ASSERT_EQ(para.ApplyToDocument(&doc), 1);
        EXPECT_EQ(component.m_arrPoints[7].m_fDistance, c.pointDistance);
        EXPECT_EQ(component.m_arrPoints[7].m_fSoundTime, 55.0f);
        EXPECT_EQ(area.m_pSoundTimes[7], 55.0f) << "slots past the fifth too";
        EXPECT_EQ(area.m_pSoundTimes[15], 63.0f);
        // The test method is written to the component's extra parameter.
        EXPECT_EQ(component.m_nExtraParam, 2);
        // The default grade index 7 gives grade 45, the reverse of the fetch case where grade 45
        // gave index 7.
        EXPECT_EQ(doc.m_StrengthData.m_Component.m_nGrade, 45);
    }
}

// A component as an older or edited file leaves it: a second distance typed
// for its first area, waveforms filling a buffer longer than the sample
// length, and a grade, angle, voltage, confidence and outlier level the
// settings do not offer; readings of many digits, every other one picked by
// hand.
namespace
{
void ComponentAsFound(CProjectDoc& doc)
{
    // 6 points at 3 per area in 2 areas. Point k belongs to area k/3, slot k%3; for example, point
    // 4 is area 1, slot 1.
    LoadedDoc(doc, 6, 3, 2);
    CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
    CStrengthComponent& strength = doc.m_StrengthData.m_Component;
    std::strcpy(strength.m_szName, "ZL-2");
    component.m_fDistance = 123.456789f;
    component.m_fDistance2 = 450.0f;
    component.m_nSampleLength = 1024;
    component.m_nBufferLength = 2048;
    component.m_nVoltage = 123;
    component.m_fZeroTime = 10.123456f;
    component.m_nExtraParam = 0;
    for (int k = 0; k < 6; ++k) {
        CSonicPoint& point = component.m_arrPoints[k];
        point.m_nValid = 1;
        point.m_fDistance = 123.456789f;
        // Only the first area's three points carry their own second distance, which differs from
        // the component's 450.
        point.m_fDistance2 = k < 3 ? 455.123456f : 450.0f;
        point.m_fArrivalTime = 57.123456f + 1.2345678f * static_cast<float>(k);
        // Odd points get a hand-picked sound time that is not arrival minus zero time. Even points
        // get arrival minus the zero time of 10.123456.
        point.m_fSoundTime = k % 2 ? 47.123456f + static_cast<float>(k) : point.m_fArrivalTime - 10.123456f;
        point.m_arrSamples.SetSize(2048);
        for (int i = 0; i < 2048; ++i)
            point.m_arrSamples[i] = static_cast<WORD>((k * 7919 + i * 31) & 0x0FFF);
        CTestArea& area = strength.m_arrAreas[k / 3];
        area.m_nAreaNo = static_cast<WORD>(k / 3 + 1);
        area.m_fDistance = point.m_fDistance;
        area.m_fDistance2 = point.m_fDistance2;
        area.m_pArrivalTimes[k % 3] = point.m_fArrivalTime;
        area.m_pSoundTimes[k % 3] = point.m_fSoundTime;
    }
    strength.m_nGrade = 32;
    strength.m_nAngle = strength.m_nAngle2 = 20;
    strength.m_nSurface = 1;
    strength.m_nSurface2 = 0;
    doc.m_StrengthData.m_CurveRecord.m_fConfidence = 7.0f;
    doc.m_StrengthData.m_CurveRecord.m_nOutlierLevel = 9;
}
} // namespace

// A settings OK on a component in hand gives it only the fields changed in the
// dialog, run as the other programs' blocks are.
TEST(TestPara, ApplyWithTheShownBlockGivesTheComponentOnlyTheChangedFields)
{
    using Case = ShownBlockCase<CTestPara, CProjectDoc>;
    // Each case pairs an edit made in the dialog with the change it must make to the found
    // component. Every field a case does not name must stay as ComponentAsFound left it.
    ExpectApplyWithTheShownBlockChangesOnly<CTestPara, CProjectDoc>(
        {
            Case{"nothing", [](CTestPara&) {}, [](CProjectDoc&) {}},
            Case{"distance 300", [](CTestPara& p) { p.m_fDistance = 300.0f; },
                 [](CProjectDoc& d) {
                     d.m_SonicFile.m_arrComponents[0].m_fDistance = 300.0f;
                     for (int k = 0; k < 6; ++k)
                         d.m_SonicFile.m_arrComponents[0].m_arrPoints[k].m_fDistance = 300.0f;
                     for (int a = 0; a < 2; ++a)
                         d.m_StrengthData.m_Component.m_arrAreas[a].m_fDistance = 300.0f;
                 }},
            Case{"second distance 460", [](CTestPara& p) { p.m_fDistance2 = 460.0f; },
                 [](CProjectDoc& d) {
                     d.m_SonicFile.m_arrComponents[0].m_fDistance2 = 460.0f;
                     for (int k = 0; k < 6; ++k)
                         d.m_SonicFile.m_arrComponents[0].m_arrPoints[k].m_fDistance2 = 460.0f;
                     for (int a = 0; a < 2; ++a)
                         d.m_StrengthData.m_Component.m_arrAreas[a].m_fDistance2 = 460.0f;
                 }},
            Case{"zero time 12", [](CTestPara& p) { p.m_fZeroTime = 12.0f; },
                 [](CProjectDoc& d) {
                     CSonicComponent& c = d.m_SonicFile.m_arrComponents[0];
                     c.m_fZeroTime = 12.0f;
                     for (int k = 0; k < 6; ++k) {
                         CSonicPoint& point = c.m_arrPoints[k];
                         // A new zero time recomputes every sound time, including the hand-picked
                         // odd ones, into the points and into their area slots.
                         point.m_fSoundTime = point.m_fArrivalTime - 12.0f;
                         d.m_StrengthData.m_Component.m_arrAreas[k / 3].m_pSoundTimes[k % 3] = point.m_fSoundTime;
                     }
                 }},
            Case{"sample length 4096", [](CTestPara& p) { p.m_nSampleLength = 4096; },
                 [](CProjectDoc& d) {
                     d.m_SonicFile.m_arrComponents[0].m_nSampleLength = 4096;
                     // A new sample length also resizes the buffer to the same length.
                     d.m_SonicFile.m_arrComponents[0].m_nBufferLength = 4096;
                 }},
            Case{"voltage 1000", [](CTestPara& p) { p.m_nVoltage = 1000; },
                 [](CProjectDoc& d) { d.m_SonicFile.m_arrComponents[0].m_nVoltage = 1000; }},
            Case{"surface method", [](CTestPara& p) { p.m_nTestMethod = 1; },
                 [](CProjectDoc& d) { d.m_SonicFile.m_arrComponents[0].m_nExtraParam = 1; }},
            Case{"grade C25", [](CTestPara& p) { p.m_nGradeIndex = 3; },
                 [](CProjectDoc& d) { d.m_StrengthData.m_Component.m_nGrade = 25; }},
            Case{"angle 90", [](CTestPara& p) { p.m_nAngleIndex = 0; },
                 [](CProjectDoc& d) {
                     // Angle index 0 gives 90 for both angles, which matches the fetch case where
                     // angle 90 gave index 0.
                     d.m_StrengthData.m_Component.m_nAngle = d.m_StrengthData.m_Component.m_nAngle2 = 90;
                 }},
            Case{"confidence 0.80", [](CTestPara& p) { p.m_fConfidence = 0.8f; },
                 [](CProjectDoc& d) { d.m_StrengthData.m_CurveRecord.m_fConfidence = 0.8f; }},
        },
        ComponentAsFound);
}

// Without the shown block (a factory reset) every field goes in, but the
// second distances move only with another one, as the first do, and the
// buffer only with another sample length: a component's typed distances and
// stored waveforms stay.
TEST(TestPara, ApplyMovesSecondDistancesAndTheBufferOnlyWithOtherValues)
{
    const struct {
        float distance2;
        WORD sampleLength;
        float firstArea, secondArea;
        int buffer;
    } cases[] = {
        {450.0f, 1024, 455.123456f, 450.0f, 2048},
        {460.0f, 2048, 460.0f, 460.0f, 2048},
        {450.0f, 512, 455.123456f, 450.0f, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampleLength);
        CProjectDoc doc;
        ComponentAsFound(doc);
        CTestPara para;
        para.m_fDistance2 = c.distance2;
        para.m_nSampleLength = c.sampleLength;
        ASSERT_EQ(para.ApplyToDocument(&doc), 1);
        const CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
        const CStrengthComponent& strength = doc.m_StrengthData.m_Component;
        EXPECT_EQ(component.m_fDistance2, c.distance2);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(component.m_arrPoints[k].m_fDistance2, k < 3 ? c.firstArea : c.secondArea) << k;
        EXPECT_EQ(strength.m_arrAreas[0].m_fDistance2, c.firstArea);
        EXPECT_EQ(strength.m_arrAreas[1].m_fDistance2, c.secondArea);
        EXPECT_EQ(component.m_nSampleLength, c.sampleLength);
        EXPECT_EQ(component.m_nBufferLength, c.buffer);
    }
}

// Every number of the parameter file is held by the row its field list names;
// the free ones are named here with their reasons.
TEST(TestPara, EveryNumberOfTheFileHasARowAndEveryLoadHoldsIt)
{
    const CTestPara defaults;
    // Offsets 426 and 428 are exempt from the row check, for the reasons given beside them.
    ExpectEveryNumberHeldByItsRow(
        defaults, StrengthBlockRows(),
        {{426, "a spare word nothing reads"}, {428, "the acquisition's measured sample offset, stored back"}});
    ExpectLoadHoldsEveryRow(defaults, StrengthBlockRows(), [](CTestPara& para, const BYTE* image) {
        // The image is read with storage selection 0, the same as FromImage.
        para.ReadImage(image, CTestPara::kImageSize, 0);
    });
}

// Values a damaged R8Strength.ini held and the program kept: a zero time no
// calibration and no typing gives, a voltage, a register-8 setting.
TEST(TestPara, LoadGivesTheDefaultForNumbersTheProgramCannotSet)
{
    using Case = FileValueCase<CTestPara>;
    // Each case names either a float or a word member, with the other left null, and a value
    // stored in that field that the load must replace with the default.
    ExpectFileValuesGiveTheDefaults<CTestPara>(
        {
            Case{"zero time -500", &CTestPara::m_fZeroTime, nullptr, -500.0},
            Case{"zero time 1e30", &CTestPara::m_fZeroTime, nullptr, 1e30},
            Case{"first channel's zero time -500", &CTestPara::m_fZeroTime1, nullptr, -500.0},
            Case{"second channel's zero time 1e30", &CTestPara::m_fZeroTime2, nullptr, 1e30},
            Case{"voltage 7", nullptr, &CTestPara::m_nVoltage, 7},
            Case{"register 8 = 60000", nullptr, &CTestPara::m_nReg08, 60000},
            Case{"velocity correction 5", nullptr, &CTestPara::m_bVelocityCorr, 5},
        },
        [](CTestPara& para, const BYTE* image) { para.ReadImage(image, CTestPara::kImageSize, 0); });
}

// A component measured under a damaged parameter file is one the program opens
// again: the load holds the block to its rows, so the component takes the
// defaults' zero time, voltage and register-8 setting, and its sound times are
// arrival less that zero time.
TEST(TestPara, AComponentMeasuredUnderADamagedParameterFileOpensAgain)
{
    // A document is built from each damaged block after loading, and must then open again as a
    // normal component.
    ExpectMeasuredUnderADamagedFileOpensAgain<CTestPara, CProjectDoc>(
        DamagedBlocks<CTestPara>(), [](CProjectDoc& doc, const CTestPara& para) { doc.NewDocument(para); },
        [](CProjectDoc& doc, const CTestPara&) {
            CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
            component.m_nPointsPerArea = 3;
            component.m_arrPoints.SetSize(3);
            component.m_nPointCount = 3;
            CStrengthComponent& strength = doc.m_StrengthData.m_Component;
            // The areas are emptied first, so the component has exactly one area whatever
            // NewDocument created.
            strength.m_arrAreas.RemoveAll();
            strength.m_arrAreas.Add(CTestArea(16));
            strength.m_nAreaCount = 1;
            for (int i = 0; i < 3; ++i) {
                CSonicPoint& point = component.m_arrPoints[i];
                point.m_fArrivalTime = 57.6f;
                // The sound time uses the component's zero time as NewDocument set it from the
                // loaded block.
                point.m_fSoundTime = point.m_fArrivalTime - component.m_fZeroTime;
                point.m_nValid = 1;
            }
            // 57.6 minus 47.6 gives a zero time of 10, the default, which shows that the damaged
            // zero time was replaced before the document took it.
            EXPECT_FLOAT_EQ(component.m_arrPoints[0].m_fSoundTime, 47.6f);
            EXPECT_EQ(component.m_nVoltage, 500);
            EXPECT_EQ(component.m_nAcqFlag, 100);
        });
}
