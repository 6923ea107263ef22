// The flaw parameter block: its 450-byte image, the load clamp, names from
// files, and what the document gives and takes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "records/ReadState.h"
#include "tests/strength/data/RecordBytes.h"
#include "tests/support/BlockRows.h"
#include "tests/support/ParaDocumentRuns.h"
#include "tests/support/ParamImageBytes.h"
#include "tests/support/UnchangedSettings.h"

using namespace r8test;

namespace
{

// Device path the block is saved to and loaded from. kParaHost names the same file inside the
// TempImage's host tree, so the test can read the raw bytes that Save wrote.
const char16_t* kParaPath = u"\\Flash Disk\\R8Flaw.ini";
const char* kParaHost = "Flash Disk/R8Flaw.ini";

// Reads an image over a default-constructed block. Any field the image does not reach, or that a
// load check replaces, shows the constructor's value; the 224-byte image near the end of the clamp
// test relies on this.
CFlawPara FromImage(const std::string& bytes)
{
    return ReadImageBytes(bytes, CFlawPara());
}

} // namespace

// Each default sits at a fixed byte offset in the 450-byte image: names are NUL-terminated strings
// at 2, 102 and 202, words are 16-bit and floats 32-bit.
TEST(FlawPara, DefaultsLieAtTheirOffsets)
{
    // The model name passed here decides the word checked at offset 400, which is 4 for this name.
    CFlawPara para(u"Z870");
    // A marker in the first reserved byte shows that Image copies reserved bytes through to offset
    // 406 rather than zeroing them.
    para.m_byReserved2[0] = 0x5A;
    const std::string b = Image(para);
    EXPECT_EQ(b.substr(2, 5), std::string("Flaw\0", 5));
    EXPECT_EQ(b.substr(102, 5), std::string("SITE\0", 5));
    EXPECT_EQ(b.substr(202, 5), std::string("GJ-1\0", 5));
    // Offsets 222 and 224 are the line count and points per line (the clamp cases below write the
    // same offsets); both default to 10.
    EXPECT_EQ(U16(b, 222), 10u);
    EXPECT_EQ(U16(b, 224), 10u);
    EXPECT_FLOAT_EQ(F32(b, 226), 200.0f);
    EXPECT_FLOAT_EQ(F32(b, 298), 0.4f);
    EXPECT_EQ(U16(b, 302), 2048u);
    EXPECT_EQ(U16(b, 306), 55u);
    EXPECT_EQ(U16(b, 312), 100u);
    EXPECT_EQ(U16(b, 320), 1u);
    EXPECT_FLOAT_EQ(F32(b, 376), 4.2f);
    EXPECT_FLOAT_EQ(F32(b, 396), 47.0f);
    EXPECT_EQ(U16(b, 400), 4u); // model class of a Z870
    EXPECT_EQ(U16(b, 402), 1u);
    EXPECT_EQ(static_cast<unsigned char>(b[406]), 0x5Au); // reserved bytes are kept
}

TEST(FlawPara, SavedFileLoadsBackWithTheStorageFlagCleared)
{
    TempImage image;
    CFlawPara para;
    // The storage flag is set to 1 so the saved file's first word shows 1, while Load must hand
    // back 0 whatever the file holds.
    para.m_nStorage = 1;
    para.m_nOrder = 3;
    para.m_fRefAc2 = 90.5f;
    // A spare byte is set so the round trip shows spare bytes survive Save and Load unchanged.
    para.m_szSpare[3] = 7;
    ASSERT_TRUE(para.Save(kParaPath));
    const std::string saved = ReadHostFile(image.Host(kParaHost));
    // Save writes exactly the 450-byte image with nothing before or after it.
    ASSERT_EQ(saved.size(), 450u);
    EXPECT_EQ(U16(saved, 0), 1u);

    CFlawPara back;
    ASSERT_TRUE(back.Load(kParaPath));
    EXPECT_EQ(back.m_nStorage, 0);
    EXPECT_EQ(back.m_nOrder, 3);
    EXPECT_EQ(back.m_fRefAc2, 90.5f);
    EXPECT_EQ(back.m_szSpare[3], 7);

    // A Load that finds no file returns false and leaves every field as it was: m_nLines stays 7
    // and does not fall back to 10.
    CFlawPara missing;
    missing.m_nLines = 7;
    EXPECT_FALSE(missing.Load(u"\\Flash Disk\\none.ini"));
    EXPECT_EQ(missing.m_nLines, 7);
}

TEST(FlawPara, LoadClampsWhatWouldDivideIndexOrOverrun)
{
    // One row per check: the image offset, the raw word written there, a pointer to the field read
    // back, and the value the load must produce.
    struct Case {
        const char* name;
        std::size_t offset;
        unsigned value;
        WORD CFlawPara::*field;
        WORD expected;
    };
    // Limits traced by the pairs: 50 lines is kept and 51 gives 10; 4096 samples is kept and 1000
    // gives 2048; channels 1 and 2 are kept and 0 or 3 give 1; order 4 gives 0 while 3 is kept.
    const Case cases[] = {
        {"no lines", 222, 0, &CFlawPara::m_nLines, 10},
        {"51 lines", 222, 51, &CFlawPara::m_nLines, 10},
        {"50 lines", 222, 50, &CFlawPara::m_nLines, 50},
        {"no points per line", 224, 0, &CFlawPara::m_nPointsPerLine, 10},
        {"1 point per line", 224, 1, &CFlawPara::m_nPointsPerLine, 1},
        {"sample length 1000", 302, 1000, &CFlawPara::m_nSampleLength, 2048},
        {"sample length 4096", 302, 4096, &CFlawPara::m_nSampleLength, 4096},
        {"channel 0", 320, 0, &CFlawPara::m_nChannel, 1},
        {"channel 3", 320, 3, &CFlawPara::m_nChannel, 1},
        {"channel 2", 320, 2, &CFlawPara::m_nChannel, 2},
        {"order 4", 318, 4, &CFlawPara::m_nOrder, 0},
        {"order 3", 318, 3, &CFlawPara::m_nOrder, 3},
        {"setting word 0xFFFF", 306, 0xFFFF, &CFlawPara::m_nComponentSetting, 55},
        {"use-referenced word 7", 374, 7, &CFlawPara::m_nUseReferenced, 0},
        {"use-referenced word 1", 374, 1, &CFlawPara::m_nUseReferenced, 1},
    };
    // Every case starts from the default image, so each one tests a single bad word in isolation.
    const std::string good = Image(CFlawPara());
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's write from reaching the next.
        std::string bytes = good;
        PutU16(bytes, c.offset, c.value);
        EXPECT_EQ(FromImage(bytes).*(c.field), c.expected) << c.name;
    }
    // This one buffer carries the float checks below, so the interval written at 298 stays in
    // place while the distance at 226 is varied; the two offsets never overlap.
    std::string bytes = good;
    // An interval of 0.3 loads as the default 0.4, while 0.1 is kept.
    PutF32(bytes, 298, 0.3f);
    EXPECT_EQ(FromImage(bytes).m_fInterval, 0.4f);
    PutF32(bytes, 298, 0.1f);
    EXPECT_EQ(FromImage(bytes).m_fInterval, 0.1f);
    // A distance outside the settings' limits, as a file's value could reach
    // the parameter file unchecked before.
    for (float distance : {-1e30f, 0.0f, 5000.5f}) {
        // -1e30, 0 and 5000.5 each load as the default distance 200. The value 123.456789 that
        // follows is kept exactly, so values in range are not rounded.
        PutF32(bytes, 226, distance);
        EXPECT_EQ(FromImage(bytes).m_fDistance, 200.0f) << distance;
    }
    PutF32(bytes, 226, 123.456789f);
    EXPECT_EQ(FromImage(bytes).m_fDistance, 123.456789f);

    // The referenced critical values go into every new point's record and
    // decide its flags: outside their rows each takes its own default.
    const struct {
        // Offset of one referenced critical value in the image, the field it fills, that field's
        // own default, and an in-range value that must survive unchanged.
        std::size_t offset;
        float CFlawPara::*field;
        float fallback;
        float kept;
    } criticals[] = {
        {376, &CFlawPara::m_fRefVc1, 4.2f, 3.456789f},   {380, &CFlawPara::m_fRefVc2, 4.1f, 9.876543f},
        {384, &CFlawPara::m_fRefAc1, 101.0f, 1.234567f}, {388, &CFlawPara::m_fRefAc2, 95.0f, 199.87654f},
        {392, &CFlawPara::m_fRefFc1, 48.0f, 0.0f},       {396, &CFlawPara::m_fRefFc2, 47.0f, 999.87654f},
    };
    // Offsets 376 to 396 step by 4 across the six values. For each one, 1e30, -5 and NaN all fall
    // back to that field's own default, while a value inside its row, 0.0 for the first frequency
    // included, is kept bit for bit.
    for (const auto& c : criticals) {
        for (float wrong : {1e30f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
            // A fresh copy per wrong value, so only one field is damaged at a time.
            std::string critical = good;
            PutF32(critical, c.offset, wrong);
            EXPECT_EQ(FromImage(critical).*(c.field), c.fallback) << c.offset << " " << wrong;
        }
        std::string critical = good;
        PutF32(critical, c.offset, c.kept);
        EXPECT_EQ(FromImage(critical).*(c.field), c.kept) << c.offset;
    }

    // A file shorter than the image leaves the rest as it was.
    CFlawPara shortened = FromImage(good.substr(0, 224));
    // The image stops at byte 224, where points per line begins, so that word keeps its default of
    // 10.
    EXPECT_EQ(shortened.m_nPointsPerLine, 10);
}

// A name is replaced at load only when it is not a single path component: "..", or anything
// containing "\" or "/". The project becomes SITE and the component GJ-1, while an empty component
// name is kept empty.
TEST(FlawPara, NamesThatAreNoSinglePathComponentTakeTheDefaults)
{
    struct Case {
        const char* project;
        const char* component;
        const char* projectAfter;
        const char* componentAfter;
    };
    const Case cases[] = {
        {"..", "..", "SITE", "GJ-1"},
        {"a\\b", "x/y", "SITE", "GJ-1"},
        {"Bridge 3", "P-12", "Bridge 3", "P-12"},
        {"", "", "SITE", ""}, // the factory reset's empty component name stays
    };
    for (const Case& c : cases) {
        CFlawPara para;
        // The whole arrays are zeroed before strcpy, so no tail of the longer default name is left
        // behind the test name in the image.
        std::memset(para.m_szProject, 0, sizeof para.m_szProject);
        std::memset(para.m_szComponent, 0, sizeof para.m_szComponent);
        std::strcpy(para.m_szProject, c.project);
        std::strcpy(para.m_szComponent, c.component);
        // The names pass through Image and back, so the check is the one made when an image is
        // read.
        CFlawPara back = FromImage(Image(para));
        EXPECT_STREQ(back.m_szProject, c.projectAfter) << c.project;
        EXPECT_STREQ(back.m_szComponent, c.componentAfter) << c.component;
    }
}

// Assignment copies the measuring fields, such as m_nLines, but the target keeps its own model
// class, spare flag, baseline and spare bytes instead of taking the source's 2, 9, 33 and 'x'.
TEST(FlawPara, AssignmentKeepsTheTargetsOwnFields)
{
    CFlawPara source;
    source.m_nModelClass = 2;
    source.m_nSpareFlag = 9;
    source.m_nBaseline = 33;
    source.m_szSpare[0] = 'x';
    source.m_nLines = 20;
    CFlawPara target;
    target.m_nModelClass = 4;
    target = source;
    EXPECT_EQ(target.m_nLines, 20);
    EXPECT_EQ(target.m_nModelClass, 4);
    EXPECT_EQ(target.m_nSpareFlag, 1);
    EXPECT_EQ(target.m_nBaseline, 0);
    EXPECT_EQ(target.m_szSpare[0], 0);

    // Reset empties the component name and sets a sample length of 1024, unlike the constructor's
    // 2048, yet leaves the model class and baseline as the target had them.
    target.m_nBaseline = 12;
    target.Reset();
    EXPECT_EQ(target.m_szComponent[0], 0);
    EXPECT_EQ(target.m_nSampleLength, 1024);
    EXPECT_EQ(target.m_nModelClass, 4);
    EXPECT_EQ(target.m_nBaseline, 12);
    EXPECT_EQ(CFlawPara().m_nSampleLength, 2048);
}

// The line count is the point count divided by the 10 points per line, rounded up: 23 gives 3, 20
// gives 2, 0 still gives 1, and 500 gives 50. 501 would need 51 lines, more than the 50 a grid
// holds, so it is refused.
TEST(FlawPara, FetchTakesTheLineCountAndAUsableName)
{
    CFlawDoc doc;
    CFlawPara para;
    para.m_nPointsPerLine = 10;
    // NewDocument carries the block's 10 points per line into the document's component records.
    doc.NewDocument(para);
    struct Case {
        int points;
        const char* name;
        const char16_t* title;
        int result;
        const char* taken;
        int lines;
    };
    const Case cases[] = {
        {23, "GJ-7", u"other", 1, "GJ-7", 3},
        {20, "GJ-7", u"other", 1, "GJ-7", 2},
        {0, "GJ-7", u"other", 1, "GJ-7", 1},
        {500, "GJ-7", u"other", 1, "GJ-7", 50},
        {501, "GJ-7", u"other", CFlawPara::kFetchRefused, "", 0},            // more lines than a grid holds
        {20, "..", u"B-2", 1, "B-2", 2},                                     // the file's own title
        {20, "..", u"..", CFlawPara::kFetchRefused, "", 0},                  // neither: refused, block unchanged
        {20, "", u"ABCDEFGHIJKLMNOPQRSTU", CFlawPara::kFetchRefused, "", 0}, // title too long for the field
    };
    for (const Case& c : cases) {
        CFlawComponent& flaw = *doc.CurrentFlaw();
        // The record's name is zeroed before each copy, so a longer earlier name leaves no tail
        // behind.
        std::memset(flaw.m_szName, 0, sizeof flaw.m_szName);
        std::strcpy(flaw.m_szName, c.name);
        doc.CurrentSonic()->m_nPointCount = static_cast<SHORT>(c.points);
        // The target is preloaded with "KEEP" and 42 lines, so a refused fetch can be seen
        // changing nothing.
        CFlawPara target;
        std::strcpy(target.m_szComponent, "KEEP");
        target.m_nLines = 42;
        // Returns 1 when taken and kFetchRefused when refused. A component name that is unusable
        // is replaced by the title; a title of 21 characters, past the 19 that fit with their end,
        // is refused.
        EXPECT_EQ(target.FetchFromDocument(&doc, c.title), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_STREQ(target.m_szComponent, c.taken);
            EXPECT_EQ(target.m_nLines, c.lines);
        } else {
            EXPECT_STREQ(target.m_szComponent, "KEEP");
            EXPECT_EQ(target.m_nLines, 42);
        }
    }
    // One point per line and no points: still one line, never 0.
    doc.CurrentSonic()->m_nPointsPerArea = 1;
    doc.CurrentSonic()->m_nPointCount = 0;
    CFlawPara target;
    EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), 1);
    EXPECT_EQ(target.m_nLines, 1);
    doc.CurrentSonic()->m_nPointsPerArea = 0;
    EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), CFlawPara::kFetchRefused);
    // With no current component, the fetch returns 0, a result distinct from the refusal.
    doc.m_nCurComponent = -1;
    EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), 0);
}

// Opening a file takes its sampling values into the block, which programs the
// board and is saved as R8Flaw.ini: values the program never samples with
// refuse the file as damaged; others the settings would not take leave the
// block's own.
TEST(FlawPara, FetchTakesOnlySamplingValuesTheSettingsTake)
{
    // NaN and infinity stand for what a damaged file's floats can hold.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Set = std::function<void(CSonicComponent&, CFlawComponent&)>;
    using Field = std::function<double(const CFlawPara&)>;
    // The refused cases read the voltage, to show the target's preset 250 is still there after the
    // refusal.
    const Field voltage = [](const CFlawPara& p) { return p.m_nVoltage; };
    // Three outcomes. A board value the settings do not take (voltage 32767, trigger mode 7,
    // register 8 at 60000) leaves the block's own 250, 1 or 100. A critical value outside its row
    // takes its row default. An interval, sample length or zero time the program never samples
    // with refuses the whole file.
    const struct {
        const char* what;
        Set set;
        int result;
        Field field;
        double expected;
    } cases[] = {
        {"voltage 32767", [](auto& s, auto&) { s.m_nVoltage = 32767; }, 1, voltage, 250},
        {"voltage 1000", [](auto& s, auto&) { s.m_nVoltage = 1000; }, 1, voltage, 1000},
        {"trigger mode 7", [](auto& s, auto&) { s.m_nAcqMode = 7; }, 1,
         [](const CFlawPara& p) { return p.m_nTriggerMode; }, 1},
        {"trigger mode 3", [](auto& s, auto&) { s.m_nAcqMode = 3; }, 1,
         [](const CFlawPara& p) { return p.m_nTriggerMode; }, 3},
        {"register 8 at 60000", [](auto& s, auto&) { s.m_nAcqFlag = 60000; }, 1,
         [](const CFlawPara& p) { return p.m_nReg08; }, 100},
        {"register 8 at 200", [](auto& s, auto&) { s.m_nAcqFlag = 200; }, 1,
         [](const CFlawPara& p) { return p.m_nReg08; }, 200},
        {"critical velocity NaN", [&](auto&, auto& f) { f.Critical(PARAM_VELOCITY, 1) = nan; }, 1,
         [](const CFlawPara& p) { return p.m_fRefVc1; }, 4.2f},
        {"critical velocity 3.9", [](auto&, auto& f) { f.Critical(PARAM_VELOCITY, 1) = 3.9f; }, 1,
         [](const CFlawPara& p) { return p.m_fRefVc1; }, 3.9f},
        {"critical amplitude infinite", [&](auto&, auto& f) { f.Critical(PARAM_AMPLITUDE, 2) = inf; }, 1,
         [](const CFlawPara& p) { return p.m_fRefAc2; }, 95.0f},
        {"critical amplitude 500", [](auto&, auto& f) { f.Critical(PARAM_AMPLITUDE, 1) = 500.0f; }, 1,
         [](const CFlawPara& p) { return p.m_fRefAc1; }, 101.0f},
        {"critical frequency NaN", [&](auto&, auto& f) { f.Critical(PARAM_FREQUENCY, 1) = nan; }, 1,
         [](const CFlawPara& p) { return p.m_fRefFc1; }, 48.0f},
        {"zero time -2.5", [](auto& s, auto&) { s.m_fZeroTime = -2.5f; }, 1,
         [](const CFlawPara& p) { return p.m_fZeroTime; }, -2.5f},
        {"use-referenced word 7", [](auto&, auto& f) { f.m_nUseReferenced = 7; }, 1,
         [](const CFlawPara& p) { return p.m_nUseReferenced; }, 0},
        {"use-referenced word 1", [](auto&, auto& f) { f.m_nUseReferenced = 1; }, 1,
         [](const CFlawPara& p) { return p.m_nUseReferenced; }, 1},
        {"interval 0.3", [](auto& s, auto&) { s.m_fInterval = 0.3f; }, CFlawPara::kFetchRefused, voltage, 250},
        {"interval NaN", [&](auto& s, auto&) { s.m_fInterval = nan; }, CFlawPara::kFetchRefused, voltage, 250},
        {"sample length 300", [](auto& s, auto&) { s.m_nSampleLength = 300; }, CFlawPara::kFetchRefused, voltage, 250},
        {"zero time NaN", [&](auto& s, auto&) { s.m_fZeroTime = nan; }, CFlawPara::kFetchRefused, voltage, 250},
        {"zero time 150", [](auto& s, auto&) { s.m_fZeroTime = 150.0f; }, CFlawPara::kFetchRefused, voltage, 250},
    };
    // A new document per case, so damage written by one case cannot carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFlawDoc doc;
        doc.NewDocument(CFlawPara());
        c.set(*doc.CurrentSonic(), *doc.CurrentFlaw());
        CFlawPara target;
        // The voltage and trigger mode are preset, so a value that is not taken shows up as 250
        // and 1.
        target.m_nVoltage = 250;
        target.m_nTriggerMode = 1;
        std::strcpy(target.m_szComponent, "KEEP");
        EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), c.result);
        // The field is read as a double and both sides are cast back to float, so a float constant
        // like 4.2f compares equal to itself.
        EXPECT_FLOAT_EQ(static_cast<float>(c.field(target)), static_cast<float>(c.expected));
        if (c.result != 1) {
            EXPECT_STREQ(target.m_szComponent, "KEEP") << "a refused file changes nothing";
        }
    }
}

TEST(FlawPara, ApplyCopiesIntoBothRecordsAndRecomputesTimes)
{
    CFlawDoc doc;
    CFlawPara para;
    doc.NewDocument(para);
    doc.GrowPointLists(2, 10);
    // Both records are given the same point count, so they describe the same two points.
    doc.CurrentSonic()->m_nPointCount = doc.CurrentFlaw()->m_nPointCount = 2;
    // Point 2 holds a reading; point 1 none, which nothing moves.
    doc.CurrentSonic()->m_arrPoints[1].m_nValid = doc.CurrentFlaw()->m_arrPoints[1].m_nValid = 1;
    doc.CurrentSonic()->m_arrPoints[1].m_fArrivalTime = 70.0f;
    doc.CurrentFlaw()->m_arrPoints[1].m_fArrivalTime = 70.0f;
    para.m_fZeroTime = 12.0f;
    para.m_fDistance = 300.0f;
    para.m_nOrder = 2;
    para.m_nUseReferenced = 1;
    para.m_fRefFc2 = 33.0f;
    // Point 2's sound time becomes its arrival time minus the new zero time: 70 - 12 = 58 in both
    // records. Its distance becomes 300, and the order and the referenced second frequency value
    // are copied across.
    ASSERT_EQ(para.ApplyToDocument(&doc), 1);
    EXPECT_EQ(doc.CurrentSonic()->m_arrPoints[1].m_fSoundTime, 58.0f);
    EXPECT_EQ(doc.CurrentFlaw()->m_arrPoints[1].m_fSoundTime, 58.0f);
    EXPECT_EQ(doc.CurrentFlaw()->m_arrPoints[1].m_fDistance, 300.0f);
    EXPECT_EQ(doc.CurrentFlaw()->m_nOrder, 2);
    EXPECT_EQ(doc.CurrentFlaw()->GetCritical(PARAM_FREQUENCY, 2), 33.0f);
    EXPECT_EQ(doc.CurrentSonic()->m_fZeroTime, 12.0f);
    // Point 1 holds no reading, so its sound time and distance stay at 0.
    EXPECT_EQ(doc.CurrentSonic()->m_arrPoints[0].m_fSoundTime, 0.0f);
    EXPECT_EQ(doc.CurrentFlaw()->m_arrPoints[0].m_fDistance, 0.0f);
}

namespace
{

// A component as an older or edited file leaves it: waveforms filling a
// buffer longer than the sample length, a voltage, trigger mode and
// use-referenced word the settings do not take, a distance typed for one
// point; readings of many digits.
void ComponentAsFound(CFlawDoc& doc)
{
    // The block's 2048 sample length sizes the waveforms filled below, while the sonic record is
    // then told 1024, giving the buffer-longer-than-length state.
    CFlawPara para;
    para.m_nSampleLength = 2048;
    para.m_nPointsPerLine = 2;
    para.m_fDistance = 123.456789f;
    para.m_fZeroTime = 10.123456f;
    doc.NewDocument(para);
    doc.GrowPointLists(4, 2);
    CSonicComponent& sonic = *doc.CurrentSonic();
    CFlawComponent& flaw = *doc.CurrentFlaw();
    // A name the settings take, so the fetch inside the shared helper is not refused over the
    // name.
    std::strcpy(flaw.m_szName, "ZL-2");
    sonic.m_nPointCount = flaw.m_nPointCount = 4;
    sonic.m_nSampleLength = 1024;
    sonic.m_nVoltage = 123;
    sonic.m_nAcqMode = 9;
    flaw.m_nUseReferenced = 7;
    // Every point gets valid words, arrival and sound times with many digits, and the block's
    // distance except point 2's 130.5, so a rewrite of any of them is visible.
    for (int i = 0; i < 4; ++i) {
        CSonicPoint& s = sonic.m_arrPoints[i];
        CFlawPoint& f = flaw.m_arrPoints[i];
        s.m_nValid = f.m_nValid = 1;
        s.m_fArrivalTime = f.m_fArrivalTime = 57.123456f + 1.2345678f * static_cast<float>(i);
        s.m_fSoundTime = f.m_fSoundTime = 47.123456f + static_cast<float>(i);
        s.m_fDistance = f.m_fDistance = i == 1 ? 130.5f : 123.456789f;
        // Each waveform is a 12-bit pattern that differs by point index, so a change to any sample
        // shows as a difference.
        for (int j = 0; j < 2048; ++j)
            s.m_arrSamples[j] = static_cast<WORD>((i * 7919 + j * 31) & 0xFFF);
    }
}

} // namespace

// A settings OK on a component in hand gives it only the fields changed in the
// dialog, run as the other programs' blocks are.
TEST(FlawPara, ApplyWithTheShownBlockGivesTheComponentOnlyTheChangedFields)
{
    using Case = ShownBlockCase<CFlawPara, CFlawDoc>;
    // Each case pairs one change made to the shown block with the only edits the component may
    // show afterwards. "nothing" allows none, so an unchanged OK must keep the 1024 length,
    // voltage 123 and word 7 as found; a new distance reaches the sonic record and every point in
    // both records.
    ExpectApplyWithTheShownBlockChangesOnly<CFlawPara, CFlawDoc>(
        {
            Case{"nothing", [](CFlawPara&) {}, [](CFlawDoc&) {}},
            Case{"distance 300", [](CFlawPara& p) { p.m_fDistance = 300.0f; },
                 [](CFlawDoc& d) {
                     d.CurrentSonic()->m_fDistance = 300.0f;
                     for (int i = 0; i < 4; ++i)
                         d.CurrentSonic()->m_arrPoints[i].m_fDistance = d.CurrentFlaw()->m_arrPoints[i].m_fDistance =
                             300.0f;
                 }},
            Case{"sample length 4096", [](CFlawPara& p) { p.m_nSampleLength = 4096; },
                 [](CFlawDoc& d) { d.CurrentSonic()->m_nSampleLength = d.CurrentSonic()->m_nBufferLength = 4096; }},
            Case{"voltage 1000", [](CFlawPara& p) { p.m_nVoltage = 1000; },
                 [](CFlawDoc& d) { d.CurrentSonic()->m_nVoltage = 1000; }},
            Case{"referenced critical values", [](CFlawPara& p) { p.m_nUseReferenced = 1; },
                 [](CFlawDoc& d) { d.CurrentFlaw()->m_nUseReferenced = 1; }},
            Case{"order 2", [](CFlawPara& p) { p.m_nOrder = 2; }, [](CFlawDoc& d) { d.CurrentFlaw()->m_nOrder = 2; }},
        },
        ComponentAsFound);
}

// Storage 0 maps to the Storage Card tree and 1 to the Flash Disk tree. The project becomes a
// directory and the component a .QFW file. A name of "..", or one holding a separator, is refused,
// as is an empty staging name.
TEST(FlawPaths, EveryNameIsJoinedAsOneComponent)
{
    CString path;
    ASSERT_TRUE(MakeFlawComponentPath(0, u"SITE", u"GJ-1", path));
    EXPECT_EQ(path, CString(u"\\Storage Card\\R8Data\\R8Flaw\\SITE\\GJ-1.QFW"));
    ASSERT_TRUE(MakeFlawComponentPath(1, u"桥梁", u"GJ-1", path));
    EXPECT_EQ(path, CString(u"\\Flash Disk\\R8Data\\R8Flaw\\桥梁\\GJ-1.QFW"));
    ASSERT_TRUE(MakeFlawStagingPath(u"GJ-1", path));
    EXPECT_EQ(path, CString(u"\\Flash Disk\\Upload\\WL_ADATA\\GJ-1.QFW"));
    EXPECT_FALSE(MakeFlawComponentPath(0, u"..", u"GJ-1", path));
    EXPECT_FALSE(MakeFlawComponentPath(0, u"SITE", u"..", path));
    EXPECT_FALSE(MakeFlawComponentPath(0, u"SITE", u"a\\..\\b", path));
    EXPECT_FALSE(MakeFlawStagingPath(u"", path));

    // The limits count stored bytes, not characters: 19 bytes fit the component field with room
    // for the end, and 49 two-byte characters (98 bytes) fit the project field while 50 (100
    // bytes) do not.
    EXPECT_TRUE(IsStorableFlawComponent(u"ABCDEFGHIJKLMNOPQRS"));                    // 19 bytes
    EXPECT_FALSE(IsStorableFlawComponent(u"ABCDEFGHIJKLMNOPQRST"));                  // 20: no room for the end
    EXPECT_FALSE(IsStorableFlawProject(CString(std::u16string(50, u'桥').c_str()))); // 100 bytes
    EXPECT_TRUE(IsStorableFlawProject(CString(std::u16string(49, u'桥').c_str())));
}

// Every number of the parameter file is held by the row its field list names;
// the free ones are named here with their reasons.
TEST(FlawPara, EveryNumberOfTheFileHasARowAndEveryLoadHoldsIt)
{
    // Offsets 402 and 404 are the only numbers the file holds without a row, each listed with its
    // reason; the helper fails for any other number found without one.
    const CFlawPara defaults;
    ExpectEveryNumberHeldByItsRow(
        defaults, FlawBlockRows(),
        {{402, "a spare flag nothing reads"}, {404, "the acquisition's measured sample offset, stored back"}});
    // The load is fed the full kImageSize image, so every row is checked through ReadImage.
    ExpectLoadHoldsEveryRow(defaults, FlawBlockRows(),
                            [](CFlawPara& para, const BYTE* image) { para.ReadImage(image, CFlawPara::kImageSize); });
}

// Values a damaged R8Flaw.ini held and the program kept: a zero time no
// calibration and no typing gives, a voltage that gave a trace of pure noise,
// a trigger mode and a register-8 setting the board does not know.
TEST(FlawPara, LoadGivesTheDefaultForNumbersTheProgramCannotSet)
{
    using Case = FileValueCase<CFlawPara>;
    // Each case names either a float or a word member, with the other left null, and the raw file
    // value to write into it; the load must give that field's default.
    ExpectFileValuesGiveTheDefaults<CFlawPara>(
        {
            Case{"zero time -500", &CFlawPara::m_fZeroTime, nullptr, -500.0},
            Case{"zero time 1e30", &CFlawPara::m_fZeroTime, nullptr, 1e30},
            Case{"first channel's zero time 1e30", &CFlawPara::m_fZeroTime1, nullptr, 1e30},
            Case{"second channel's zero time -500", &CFlawPara::m_fZeroTime2, nullptr, -500.0},
            Case{"voltage 7", nullptr, &CFlawPara::m_nVoltage, 7},
            Case{"trigger mode 9", nullptr, &CFlawPara::m_nTriggerMode, 9},
            Case{"register 8 = 60000", nullptr, &CFlawPara::m_nReg08, 60000},
            Case{"trigger option 5", nullptr, &CFlawPara::m_nTriggerOption, 5},
            Case{"test item 9", nullptr, &CFlawPara::m_nTestItem, 9},
        },
        [](CFlawPara& para, const BYTE* image) { para.ReadImage(image, CFlawPara::kImageSize); });
}

// A component's own critical values: referenced ones are what its points are
// judged by, so one outside its row (an earlier build wrote 1e30 whenever its
// parameter file held it) is taken as the analysis judges by it and the
// settings show it, its row's default, and the file opens; computed ones are
// results the next analysis replaces, taken only where the settings would take
// them. Either way the document keeps what the file holds.
TEST(FlawPara, FetchTakesReferencedCriticalValuesOutsideTheirRowsAsTheirDefaults)
{
    // A referenced value outside its row is taken as the row default, for example velocity 1 at
    // 1e30 gives 4.2. A computed one the settings would not take leaves the block's value, so
    // computed velocity 1e30 leaves the preset 5.5.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        WORD useReferenced;
        int param, which;
        float value;
        float CFlawPara::*field;
        float taken;
    } cases[] = {
        {"referenced velocity 1 at 1e30", 1, PARAM_VELOCITY, 1, 1e30f, &CFlawPara::m_fRefVc1, 4.2f},
        {"referenced velocity 2 at -4.2", 1, PARAM_VELOCITY, 2, -4.2f, &CFlawPara::m_fRefVc2, 4.1f},
        {"referenced amplitude 1 at 500", 1, PARAM_AMPLITUDE, 1, 500.0f, &CFlawPara::m_fRefAc1, 101.0f},
        {"referenced amplitude 2 at 0", 1, PARAM_AMPLITUDE, 2, 0.0f, &CFlawPara::m_fRefAc2, 95.0f},
        {"referenced frequency 1 at -1", 1, PARAM_FREQUENCY, 1, -1.0f, &CFlawPara::m_fRefFc1, 48.0f},
        {"referenced frequency 2 infinite", 1, PARAM_FREQUENCY, 2, inf, &CFlawPara::m_fRefFc2, 47.0f},
        {"referenced velocity 3.9", 1, PARAM_VELOCITY, 1, 3.9f, &CFlawPara::m_fRefVc1, 3.9f},
        {"referenced velocity 0.1, the row's end", 1, PARAM_VELOCITY, 1, 0.1f, &CFlawPara::m_fRefVc1, 0.1f},
        {"computed velocity 1e30", 0, PARAM_VELOCITY, 1, 1e30f, &CFlawPara::m_fRefVc1, 5.5f},
        {"computed amplitude -3", 0, PARAM_AMPLITUDE, 2, -3.0f, &CFlawPara::m_fRefAc2, 95.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFlawDoc doc;
        doc.NewDocument(CFlawPara());
        CFlawComponent& flaw = *doc.CurrentFlaw();
        flaw.m_nUseReferenced = c.useReferenced;
        flaw.Critical(c.param, c.which) = c.value;
        CFlawPara target;
        // 5.5 differs from the default, so a computed value that is not taken is seen as 5.5
        // rather than as 4.2.
        target.m_fRefVc1 = 5.5f;
        EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), 1);
        EXPECT_EQ(target.*c.field, c.taken);
        EXPECT_EQ(target.m_nUseReferenced, c.useReferenced);
        // ShownCritical reports the taken row default for a referenced component but the raw value
        // for a computed one, while GetCritical always returns what the file holds.
        EXPECT_EQ(flaw.ShownCritical(c.param, c.which), c.useReferenced == 1 ? c.taken : c.value);
        EXPECT_EQ(flaw.GetCritical(c.param, c.which), c.value) << "the document as the file holds it";
    }
}

// Switched to referenced critical values in the settings with none of them
// typed, the component is flagged against the six the settings show, not
// against the last analysis's results it held.
TEST(FlawPara, ApplySwitchedToReferencedValuesGivesAllSixAsShown)
{
    CFlawDoc doc;
    doc.NewDocument(CFlawPara());
    CFlawComponent& flaw = *doc.CurrentFlaw();
    flaw.m_nUseReferenced = 0;
    // Computed results, stored in the order velocity, amplitude, frequency, then value 1 and value
    // 2 within each.
    const float computed[] = {-1.5f, 2.0f, -3.0f, 250.0f, -7.0f, 9.0f};
    int k = 0;
    for (int p : {PARAM_VELOCITY, PARAM_AMPLITUDE, PARAM_FREQUENCY})
        for (int which = 1; which <= 2; ++which)
            flaw.Critical(p, which) = computed[k++];
    CFlawPara shown;
    shown.m_nUseReferenced = 0;
    // The applied block differs from the shown one only in the use-referenced word, yet all six
    // referenced values must still be written into the component.
    CFlawPara para(shown);
    para.m_nUseReferenced = 1;
    ASSERT_EQ(para.ApplyToDocument(&doc, &shown), 1);
    EXPECT_EQ(flaw.m_nUseReferenced, 1);
    EXPECT_EQ(flaw.GetCritical(PARAM_VELOCITY, 1), para.m_fRefVc1);
    EXPECT_EQ(flaw.GetCritical(PARAM_VELOCITY, 2), para.m_fRefVc2);
    EXPECT_EQ(flaw.GetCritical(PARAM_AMPLITUDE, 1), para.m_fRefAc1);
    EXPECT_EQ(flaw.GetCritical(PARAM_AMPLITUDE, 2), para.m_fRefAc2);
    EXPECT_EQ(flaw.GetCritical(PARAM_FREQUENCY, 1), para.m_fRefFc1);
    EXPECT_EQ(flaw.GetCritical(PARAM_FREQUENCY, 2), para.m_fRefFc2);
    CFlawPara fetched;
    // The values the apply wrote must fetch back, so the saved component opens again.
    EXPECT_EQ(fetched.FetchFromDocument(&doc, u"x"), 1) << "what it writes opens again";
}

// A component measured under a damaged parameter file is one the program opens
// again: no sound time of -1e30, no voltage the board makes noise with.
TEST(FlawPara, AComponentMeasuredUnderADamagedParameterFileOpensAgain)
{
    // The document is made from each damaged block and two points are measured with arrival time
    // 57.6. A sound time of 47.6 means a zero time of 10, and the voltage 500, mode 0 and flag 100
    // show defaults reached the record rather than the damaged values.
    ExpectMeasuredUnderADamagedFileOpensAgain<CFlawPara, CFlawDoc>(
        DamagedTriggeredBlocks<CFlawPara>(), [](CFlawDoc& doc, const CFlawPara& para) { doc.NewDocument(para); },
        [](CFlawDoc& doc, const CFlawPara& para) {
            doc.GrowPointLists(2, para.m_nPointsPerLine);
            CSonicComponent& sonic = *doc.CurrentSonic();
            sonic.m_nPointCount = doc.CurrentFlaw()->m_nPointCount = 2;
            for (int i = 0; i < 2; ++i) {
                sonic.m_arrPoints[i].m_nValid = doc.CurrentFlaw()->m_arrPoints[i].m_nValid = 1;
                sonic.m_arrPoints[i].m_fArrivalTime = 57.6f;
                sonic.m_arrPoints[i].m_fSoundTime = 57.6f - sonic.m_fZeroTime;
            }
            EXPECT_FLOAT_EQ(sonic.m_arrPoints[0].m_fSoundTime, 47.6f);
            EXPECT_EQ(sonic.m_nVoltage, 500);
            EXPECT_EQ(sonic.m_nAcqMode, 0);
            EXPECT_EQ(sonic.m_nAcqFlag, 100);
        });
}
