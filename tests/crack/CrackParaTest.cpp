// The crack parameter block: its 490-byte image, the load clamp, saving in one
// step, and the exchange with the document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "framework/DataNames.h"
#include "platform/text/Codepage.h"
#include "records/ReadState.h"
#include "tests/crack/CrackFixtures.h"
#include "tests/strength/data/RecordBytes.h"
#include "tests/support/BlockRows.h"
#include "tests/support/ParaDocumentRuns.h"
#include "tests/support/ParamImageBytes.h"
#include "tests/support/UnchangedSettings.h"

using namespace r8test;

namespace
{

// The path the program uses for the parameter file; kParaHost below is the same file relative to
// the temporary image's host root, so a test can read the bytes that Save wrote.
const char16_t* kParaPath = u"\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8Crack.ini";
const char* kParaHost = "Flash Disk/V8Uzoz/R8X00Crack/R8Crack.ini";

// Loads a block from raw image bytes on top of `para`, so a test can see which fields the image
// replaced and which stayed as they were, as AShortFileLeavesTheLaterFieldsAsTheyWere does.
CCrackPara FromImage(const std::string& b, CCrackPara para = CCrackPara())
{
    return ReadImageBytes(b, para);
}

} // namespace

TEST(CrackPara, DefaultImageHasEveryFieldAtItsOffset)
{
    // The second constructor argument picks the non-cross name's text: 0 gives the GBK text
    // checked at offset 252, and 1 gives "NonCross", as the last line of this test shows.
    CCrackPara para(u"V8700", 0);
    para.m_fA = 1.5f;
    para.m_fB = 4.25f;
    para.m_fR = 0.99f;
    para.m_nLastMarker = 3;
    // Image serialises the block into its file bytes; the offsets below follow from the field
    // widths, for example 2 + 100 = 102 for the project, 102 + 100 = 202 for the component, and
    // 202 + 50 = 252 for the non-cross name.
    std::string b = Image(para);
    ASSERT_EQ(b.size(), 490u);
    EXPECT_EQ(U16(b, 0), 0u);
    EXPECT_EQ(Text(b, 2, 100), "Crack");
    EXPECT_EQ(Text(b, 102, 100), "SITE");
    EXPECT_EQ(Text(b, 202, 50), "GJ-1");
    EXPECT_EQ(Text(b, 252, 20), platform::text::WideToGbk(u"不跨缝"));
    EXPECT_EQ(U16(b, 272), 3u);
    EXPECT_EQ(F32(b, 274), 100.0f);
    EXPECT_EQ(F32(b, 278), 50.0f);
    EXPECT_EQ(Text(b, 282, 16), platform::text::WideToGbk(u"2012年01月01日"));
    // A run of 48 bytes between the date and the interval that a default block leaves zeroed.
    EXPECT_TRUE(AllZero(b, 298, 48));
    // The two bytes at 346 must equal the first two bytes of the interval float at 348, so a
    // reader of either word sees the same low half.
    EXPECT_EQ(b.substr(346, 2), b.substr(348, 2)) << "the interval's low bytes repeated";
    EXPECT_EQ(F32(b, 348), 0.4f);
    EXPECT_EQ(U16(b, 352), 1024u);
    EXPECT_EQ(U16(b, 354), 500u);
    EXPECT_EQ(U16(b, 356), 55u);
    EXPECT_EQ(U16(b, 362), 100u);
    EXPECT_EQ(F32(b, 364), 10.0f);
    EXPECT_EQ(U16(b, 368), 1u);
    EXPECT_EQ(F32(b, 370), 10.0f);
    EXPECT_EQ(F32(b, 374), 10.0f);
    EXPECT_TRUE(AllZero(b, 378, 44));
    EXPECT_EQ(U16(b, 422), 1u);
    EXPECT_EQ(U16(b, 426), 3u);
    EXPECT_EQ(F32(b, 428), 1.5f);
    EXPECT_EQ(F32(b, 432), 4.25f);
    EXPECT_EQ(F32(b, 436), 0.99f);
    // The model class is taken from the model name given to the constructor; here "V8700" gives 4,
    // while "X100" below gives 0.
    EXPECT_EQ(U16(b, 440), 4u) << "model class of a V8700";
    EXPECT_EQ(U16(b, 442), 1u);
    EXPECT_TRUE(AllZero(b, 446, 44));

    EXPECT_EQ(CCrackPara(u"X100").m_nModelClass, 0u);
    EXPECT_EQ(Text(Image(CCrackPara(u"Z870", 1)), 252, 20), "NonCross");
}

// Save must leave a 490-byte file both when it creates the file and when it replaces one, and the
// second save must write identical bytes.
TEST(CrackPara, SavedFileIs490BytesAndLoadsBackEveryStoredField)
{
    TempImage image;
    std::filesystem::create_directories(image.Host("Flash Disk/V8Uzoz/R8X00Crack"));
    CCrackPara para;
    std::strcpy(para.m_szProject, "DAM");
    para.m_nChannel = 2;
    para.m_fInterval = 409.6f;
    para.m_nSampleLength = 4096;
    para.m_fZeroTimeCh2 = 12.5f;
    para.m_nBaseline = 7;
    para.m_nPointCount2 = 9;
    ASSERT_TRUE(para.Save(kParaPath));
    std::string b = ReadHostFile(image.Host(kParaHost));
    ASSERT_EQ(b.size(), 490u);
    ASSERT_TRUE(para.Save(kParaPath)) << "replacing an existing file";
    EXPECT_EQ(ReadHostFile(image.Host(kParaHost)), b);

    CCrackPara back;
    ASSERT_TRUE(back.Load(kParaPath));
    // Writing the loaded block out again must give the file's bytes exactly, so every stored field
    // made the round trip.
    EXPECT_EQ(Image(back), b);
    // m_nPointCount2 is not in the image, so `back` keeps the value its own constructor gave it,
    // 3, and not the 9 that was saved.
    EXPECT_EQ(back.m_nPointCount2, 3u) << "not stored";
    EXPECT_EQ(back.m_fInterval, 409.6f);

    CCrackPara missing;
    missing.m_nVoltage = 65;
    // Loading a missing file fails and leaves every field untouched; the voltage set beforehand
    // still reads 65 afterwards.
    EXPECT_FALSE(missing.Load(u"\\Flash Disk\\V8Uzoz\\R8X00Crack\\none.ini"));
    EXPECT_EQ(missing.m_nVoltage, 65u);
}

TEST(CrackPara, AShortFileLeavesTheLaterFieldsAsTheyWere)
{
    CCrackPara written;
    std::strcpy(written.m_szProject, "DAM");
    written.m_nVoltage = 250;
    // The image is cut at 354, just before the voltage word, which the default image holds at
    // offset 354; so the project is read from the bytes while the voltage keeps before's 1000.
    std::string b = Image(written).substr(0, 354);
    CCrackPara before;
    before.m_nVoltage = 1000;
    CCrackPara read = FromImage(b, before);
    EXPECT_STREQ(read.m_szProject, "DAM");
    EXPECT_EQ(read.m_nVoltage, 1000u);
}

// Channel, sample length and interval size buffers and index tables, so an out-of-range value in
// the file falls back to its default and leaves the other two at theirs.
TEST(CrackPara, LoadClampsWhatSizesBuffersAndIndexesTables)
{
    struct Case {
        const char* what;
        std::size_t offset;
        unsigned value; // u16 or f32 bits
        bool isFloat;
        float floatValue;
    } cases[] = {
        {"channel 0", 368, 0, false, 0},      {"channel 3", 368, 3, false, 0},
        {"length 1000", 352, 1000, false, 0}, {"length 8192", 352, 8192, false, 0},
        {"interval 0.3", 348, 0, true, 0.3f}, {"interval 819.2", 348, 0, true, 819.2f},
        {"interval NaN", 348, 0, true, NAN},
    };
    // Each case starts from a default image and alters one field, so a result other than channel
    // 1, length 1024 and interval 0.4 means that field's value was taken or the change spread to
    // another field.
    for (const Case& c : cases) {
        std::string b = Image(CCrackPara());
        if (c.isFloat) {
            PutF32(b, c.offset, c.floatValue);
        } else {
            PutU16(b, c.offset, c.value);
        }
        CCrackPara para = FromImage(b);
        EXPECT_EQ(para.m_nChannel, 1u) << c.what;
        EXPECT_EQ(para.m_nSampleLength, 1024u) << c.what;
        EXPECT_EQ(para.m_fInterval, 0.4f) << c.what;
    }
    // Values inside the ranges are kept as read: channel 2, length 4096 and interval 0.025.
    std::string b = Image(CCrackPara());
    PutU16(b, 368, 2);
    PutU16(b, 352, 4096);
    PutF32(b, 348, 0.025f);
    CCrackPara kept = FromImage(b);
    EXPECT_EQ(kept.m_nChannel, 2u);
    EXPECT_EQ(kept.m_nSampleLength, 4096u);
    EXPECT_EQ(kept.m_fInterval, 0.025f);

    // The start, step and setting word outside the settings' limits, as a
    // file's values could reach the parameter file unchecked before.
    const struct {
        float start, step;
        unsigned word;
        float loadedStart, loadedStep;
    } typed[] = {
        {-1.0f, 100.5f, 0xFFFF, 100.0f, 50.0f},
        {-1e30f, 1e30f, 0, 100.0f, 50.0f},
        {200.0f, 0.0f, 55, 200.0f, 0.0f},
        {12.345678f, 23.456789f, 55, 12.345678f, 23.456789f},
    };
    // Rows like -1 for the start or 100.5 for the step load as the defaults 100 and 50, while 200
    // with a step of 0, or the two fractional values, load unchanged; a setting word of 0xFFFF or
    // 0 comes back as 55.
    for (const auto& t : typed) {
        std::string image = Image(CCrackPara());
        PutF32(image, 274, t.start);
        PutF32(image, 278, t.step);
        PutU16(image, 356, t.word);
        CCrackPara para = FromImage(image);
        EXPECT_EQ(para.m_fStart, t.loadedStart) << t.start;
        EXPECT_EQ(para.m_fStep, t.loadedStep) << t.step;
        EXPECT_EQ(para.m_nSettingWord, 55u) << t.word;
    }
}

TEST(CrackPara, BadNamesInTheFileTakeTheirDefaults)
{
    // Names with a parent-directory token, a backslash, a colon, a leading space or nothing at all
    // are each refused.
    const char* bad[] = {"..", "a\\b", "x:y", " lead", ""};
    for (const char* name : bad) {
        std::string b = Image(CCrackPara());
        PutText(b, 102, 100, name);
        PutText(b, 202, 50, name);
        CCrackPara para = FromImage(b);
        // A refused name falls back to the default project and component names, SITE and GJ-1, and
        // not to a truncated or cleaned-up form of the bad text.
        EXPECT_STREQ(para.m_szProject, "SITE") << name;
        EXPECT_STREQ(para.m_szComponent, "GJ-1") << name;
    }
}

TEST(CrackPara, AssignmentKeepsTheUnstoredWordsAndResetHasItsOwnValues)
{
    CCrackPara a;
    a.m_nPointCount2 = 7;
    a.m_nSpareWord1 = 9;
    CCrackPara b;
    b.m_nPointCount = 11;
    b.m_nPointCount2 = 2;
    // Assignment copies the stored fields, such as the point count 11, but leaves the target's
    // unstored words, so a keeps its own 7 and 9.
    a = b;
    EXPECT_EQ(a.m_nPointCount, 11u);
    EXPECT_EQ(a.m_nPointCount2, 7u);
    EXPECT_EQ(a.m_nSpareWord1, 9u);
    EXPECT_EQ(CCrackPara(a).m_nPointCount2, 7u) << "the copy constructor copies every field";

    a.m_nTriggerMode = 4;
    a.m_nModelClass = 2;
    // Reset(1, 1) sets storage to 1, both point counts to 5, the component to empty and the
    // non-cross name to "NonCross", and leaves the trigger mode and model class as they were.
    a.Reset(1, 1);
    EXPECT_EQ(a.m_nStorage, 1u);
    EXPECT_EQ(a.m_nPointCount, 5u);
    EXPECT_EQ(a.m_nPointCount2, 5u);
    EXPECT_STREQ(a.m_szComponent, "");
    EXPECT_STREQ(a.m_szNonCrossName, "NonCross");
    EXPECT_EQ(a.m_nTriggerMode, 4u);
    EXPECT_EQ(a.m_nModelClass, 2u);
    // ParamsDiffer returns 1 once the reset block differs from a default one, and returns 0 for
    // two default blocks.
    EXPECT_EQ(a.ParamsDiffer(CCrackPara()), 1);
    EXPECT_EQ(CCrackPara().ParamsDiffer(CCrackPara()), 0);
}

TEST(CrackPara, ApplyToDocumentMovesPointsOnlyWhenStartOrStepChange)
{
    CCrackDoc doc;
    doc.NewDocument(CCrackPara(), 0);
    // The document was created from a default block, so its start and step are already 100 and 50;
    // the record's points lie at 100, 150 and 200.
    AddRecord(doc, 0, {{100, 20}, {150, 30}, {200, 40}});
    CCrackPara para;
    para.m_fStart = 100.0f;
    para.m_fStep = 50.0f;
    doc.m_resultSet.m_arrRecords[0].m_arrPoints[1].m_fDistance = 155.0f; // typed by hand
    CopyToGbkField(para.m_szDate, sizeof para.m_szDate, u"2024年03月04日");
    para.m_nVoltage = 250;
    // With start and step unchanged, the point typed by hand at 155 survives, while the voltage
    // and test date are still copied into the document.
    ASSERT_TRUE(para.ApplyToDocument(&doc));
    EXPECT_EQ(doc.m_resultSet.m_arrRecords[0].m_arrPoints[1].m_fDistance, 155.0f) << "start and step unchanged";
    EXPECT_EQ(doc.m_sonicFile.m_arrComponents[0].m_nVoltage, 250u);
    EXPECT_EQ(ReadGbkField(doc.m_resultSet.m_arrRecords[0].m_szTestDate, 16), CString(u"2024年03月04日"));

    para.m_fStep = 40.0f;
    para.m_fA = 3.0f;
    // A new step of 40 moves every point to start + step × i, that is 100, 140 and 180, in both
    // the result record and the sampling component, and makes 40 the component's sampling
    // distance.
    ASSERT_TRUE(para.ApplyToDocument(&doc));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.m_resultSet.m_arrRecords[0].m_arrPoints[i].m_fDistance, 100.0f + 40.0f * i);
        EXPECT_EQ(doc.m_sonicFile.m_arrComponents[0].m_arrPoints[i].m_fDistance, 100.0f + 40.0f * i);
    }
    EXPECT_EQ(doc.m_sonicFile.m_arrComponents[0].m_fDistance, 40.0f);
    EXPECT_EQ(doc.m_resultSet.m_header.m_fA, 3.0f);

    // With no current crack, ApplyToDocument fails, and it also fails when given no document at
    // all.
    doc.m_nCurrentCrack = -1;
    EXPECT_FALSE(para.ApplyToDocument(&doc));
    EXPECT_FALSE(para.ApplyToDocument(nullptr));
}

namespace
{

// A component as an older or edited file leaves it: waveforms filling a
// buffer longer than the sample length, a sampling distance other than the
// step, a voltage and trigger mode the settings do not take, a point distance
// typed by hand.
void ComponentAsFound(CCrackDoc& doc)
{
    // The component's start is 12.345678 and its step 23.456789; these are the values the "start"
    // and "step" cases of the next test expect the points to be recomputed from.
    doc.NewDocument(CCrackPara(), 0);
    // The 1024-sample waveforms fill a buffer twice the sample length of 512 set below.
    AddRecord(doc, 0, {{12.345678f, 20.123456f}, {35.802467f, 30.123456f}, {60.5f, 40.123456f}}, 1024);
    CSonicComponent& sampling = doc.m_sonicFile.m_arrComponents[0];
    CCrackRecord& record = doc.m_resultSet.m_arrRecords[0];
    std::strcpy(sampling.m_szName, "ZL-2");
    std::strcpy(record.m_szComponent, "ZL-2");
    record.m_fStart = 12.345678f;
    record.m_fStep = 23.456789f;
    // A sampling distance of 77, which matches neither the step nor anything the settings write,
    // so any change to it shows up as a difference.
    sampling.m_fDistance = 77.0f;
    sampling.m_nSampleLength = 512;
    sampling.m_nVoltage = 123;
    sampling.m_nAcqMode = 9;
    sampling.m_fInterval = 0.4f;
    sampling.m_fZeroTime = 10.123456f;
    doc.m_resultSet.m_header.m_fA = 1.5f;
}

} // namespace

// A settings OK on a component in hand gives it only the fields changed in the
// dialog, run as the other programs' blocks are.
TEST(CrackPara, ApplyWithTheShownBlockGivesTheComponentOnlyTheChangedFields)
{
    // Sets the three expected point distances in both the sampling component and the result
    // record; for example, start 20 with step 23.456789 gives 20, 43.456789 and 66.913578.
    const auto moved = [](CCrackDoc& d, float start, float step) {
        for (int i = 0; i < 3; ++i) {
            const float distance = start + static_cast<float>(i) * step;
            d.m_sonicFile.m_arrComponents[0].m_arrPoints[i].m_fDistance = distance;
            d.m_resultSet.m_arrRecords[0].m_arrPoints[i].m_fDistance = distance;
        }
    };
    using Case = ShownBlockCase<CCrackPara, CCrackDoc>;
    // Each case changes one setting in the shown block, and the document must differ from
    // ComponentAsFound's only by the expected edit; the "nothing" case must leave the document
    // unchanged.
    ExpectApplyWithTheShownBlockChangesOnly<CCrackPara, CCrackDoc>(
        {
            Case{"nothing", [](CCrackPara&) {}, [](CCrackDoc&) {}},
            Case{"start 20", [](CCrackPara& p) { p.m_fStart = 20.0f; },
                 [&](CCrackDoc& d) {
                     d.m_resultSet.m_arrRecords[0].m_fStart = 20.0f;
                     moved(d, 20.0f, 23.456789f);
                 }},
            Case{"step 40", [](CCrackPara& p) { p.m_fStep = 40.0f; },
                 [&](CCrackDoc& d) {
                     d.m_resultSet.m_arrRecords[0].m_fStep = 40.0f;
                     d.m_sonicFile.m_arrComponents[0].m_fDistance = 40.0f;
                     moved(d, 12.345678f, 40.0f);
                 }},
            Case{"sample length 2048", [](CCrackPara& p) { p.m_nSampleLength = 2048; },
                 [](CCrackDoc& d) {
                     // A new sample length sets the buffer length as well, so the 1024-sample
                     // buffer left by the older file becomes 2048.
                     d.m_sonicFile.m_arrComponents[0].m_nSampleLength =
                         d.m_sonicFile.m_arrComponents[0].m_nBufferLength = 2048;
                 }},
            Case{"voltage 1000", [](CCrackPara& p) { p.m_nVoltage = 1000; },
                 [](CCrackDoc& d) { d.m_sonicFile.m_arrComponents[0].m_nVoltage = 1000; }},
        },
        ComponentAsFound);
}

TEST(CrackPara, ALongComponentNameIsCutOnACharacter)
{
    CCrackDoc doc;
    doc.NewDocument(CCrackPara(), 0);
    CCrackPara para;
    // "A" then ten double-byte characters: 21 bytes; cutting at 20 bytes would
    // split the last one.
    CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, u"A桥梁一号墩柱北侧裂缝");
    ASSERT_TRUE(para.ApplyToDocument(&doc));
    const CSonicComponent& sampling = doc.m_sonicFile.m_arrComponents[0];
    // The name field holds 19 bytes of text and a terminator: "A" plus nine two-byte characters is
    // 1 + 18 = 19 bytes, so the tenth character is dropped whole and not split.
    EXPECT_EQ(ReadGbkField(sampling.m_szName, sizeof sampling.m_szName), CString(u"A桥梁一号墩柱北侧裂"));
    EXPECT_EQ(sampling.m_szName[19], '\0');
}

TEST(CrackPara, FetchFromDocumentTakesTheCurrentRecordAndChecksItsName)
{
    CCrackDoc doc;
    CCrackPara source;
    source.m_fStart = 80.0f;
    source.m_fInterval = 0.8f;
    doc.NewDocument(source, 0);
    // AddRecord makes record 0 the current one with two points; the title passed to
    // FetchFromDocument is not used while the component's own name is valid.
    AddRecord(doc, 0, {{80, 20}, {130, 30}});
    doc.m_resultSet.m_header.m_fB = 4.5f;

    CCrackPara para;
    // A successful fetch returns 1 and takes the component name, the point count, the start and
    // the interval from the current record and its sampling, and B from the result header.
    ASSERT_EQ(para.FetchFromDocument(&doc, u"ignored"), 1);
    EXPECT_STREQ(para.m_szComponent, "GJ-1");
    EXPECT_EQ(para.m_nPointCount, 2u);
    EXPECT_EQ(para.m_fStart, 80.0f);
    EXPECT_EQ(para.m_fInterval, 0.8f);
    EXPECT_EQ(para.m_fB, 4.5f);

    std::strcpy(doc.m_sonicFile.m_arrComponents[0].m_szName, "..\\x");
    // When the component's stored name is refused, the fetched block takes the title passed in,
    // here "P-3".
    ASSERT_EQ(para.FetchFromDocument(&doc, u"P-3"), 1);
    EXPECT_STREQ(para.m_szComponent, "P-3") << "the opened file's title";

    para.m_fStart = 1.0f;
    // When both the stored name and the title are refused, the fetch returns kFetchRefused and
    // leaves every field of the block as it was.
    EXPECT_EQ(para.FetchFromDocument(&doc, u".."), CCrackPara::kFetchRefused);
    EXPECT_EQ(para.m_fStart, 1.0f) << "a refused document changes nothing";
}

// Opening a file takes its sampling values into the block, which is saved as
// R8Crack.ini: values the program never samples with refuse the file as
// damaged; others the settings would not take leave the block's own.
TEST(CrackPara, FetchTakesOnlySamplingValuesTheSettingsTake)
{
    // Values the settings would not take (a voltage of 32767, a trigger mode of 9, register 8 at
    // 65535) leave the target's own 250, 1 and 100, while a value it takes, such as a voltage of
    // 65, replaces the target's.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Field = std::function<double(const CCrackPara&)>;
    const Field voltage = [](const CCrackPara& p) { return p.m_nVoltage; };
    const struct {
        const char* what;
        std::function<void(CSonicComponent&)> set;
        int result;
        Field field;
        double expected;
    } cases[] = {
        {"voltage 32767", [](auto& s) { s.m_nVoltage = 32767; }, 1, voltage, 250},
        {"voltage 65", [](auto& s) { s.m_nVoltage = 65; }, 1, voltage, 65},
        {"trigger mode 9", [](auto& s) { s.m_nAcqMode = 9; }, 1, [](const CCrackPara& p) { return p.m_nTriggerMode; },
         1},
        {"register 8 at 65535", [](auto& s) { s.m_nAcqFlag = 65535; }, 1,
         [](const CCrackPara& p) { return p.m_nReg08; }, 100},
        {"interval 0.3", [](auto& s) { s.m_fInterval = 0.3f; }, CCrackPara::kFetchRefused, voltage, 250},
        {"sample length 100", [](auto& s) { s.m_nSampleLength = 100; }, CCrackPara::kFetchRefused, voltage, 250},
        {"zero time NaN", [&](auto& s) { s.m_fZeroTime = nan; }, CCrackPara::kFetchRefused, voltage, 250},
    };
    // Values no sampling uses (an interval of 0.3, a sample length of 100 or a NaN zero time)
    // refuse the whole file, which the unchanged start of 1 confirms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCrackDoc doc;
        doc.NewDocument(CCrackPara(), 0);
        AddRecord(doc, 0, {{80, 20}, {130, 30}});
        c.set(doc.CurrentSampling());
        CCrackPara target;
        target.m_nVoltage = 250;
        target.m_nTriggerMode = 1;
        target.m_nReg08 = 100;
        target.m_fStart = 1.0f;
        EXPECT_EQ(target.FetchFromDocument(&doc, u"x"), c.result);
        EXPECT_FLOAT_EQ(static_cast<float>(c.field(target)), static_cast<float>(c.expected));
        if (c.result != 1) {
            EXPECT_EQ(target.m_fStart, 1.0f) << "a refused file changes nothing";
        }
    }
}

// Every number of the parameter file is held by the row its field list names;
// the free ones are named here with their reasons.
TEST(CrackPara, EveryNumberOfTheFileHasARowAndEveryLoadHoldsIt)
{
    // The listed offsets are the numbers with no row in the field list, each given with its
    // reason; every other number of the 490 bytes must belong to a row of CrackBlockRows.
    const CCrackPara defaults;
    ExpectEveryNumberHeldByItsRow(defaults, CrackBlockRows(),
                                  {
                                      {346, "the interval's low bytes, which the interval repeats"},
                                      {360, "a trigger word nothing reads"},
                                      {422, "a spare word nothing reads"},
                                      {424, "the last point's phase flag, which nothing reads"},
                                      {426, "the last point's marker, which nothing reads"},
                                      {428, "the last fit's intercept, which the next replaces"},
                                      {432, "the last fit's slope, which the next replaces"},
                                      {436, "the last fit's correlation, which the next replaces"},
                                      {442, "a spare word nothing reads"},
                                      {444, "the acquisition's measured sample offset, stored back"},
                                  });
    // The image is read with the full kImageSize, so each row's bounds are checked on a complete
    // block.
    ExpectLoadHoldsEveryRow(defaults, CrackBlockRows(),
                            [](CCrackPara& para, const BYTE* image) { para.ReadImage(image, CCrackPara::kImageSize); });
}

// Values a damaged R8Crack.ini held and the program kept.
TEST(CrackPara, LoadGivesTheDefaultForNumbersTheProgramCannotSet)
{
    using Case = FileValueCase<CCrackPara>;
    // Each case writes one out-of-range number into an image; after ReadImage, that field must
    // hold the default block's value.
    ExpectFileValuesGiveTheDefaults<CCrackPara>(
        {
            Case{"zero time -500", &CCrackPara::m_fZeroTime, nullptr, -500.0},
            Case{"zero time 1e30", &CCrackPara::m_fZeroTime, nullptr, 1e30},
            Case{"first channel's zero time -500", &CCrackPara::m_fZeroTimeCh1, nullptr, -500.0},
            Case{"second channel's zero time 1e30", &CCrackPara::m_fZeroTimeCh2, nullptr, 1e30},
            Case{"voltage 7", nullptr, &CCrackPara::m_nVoltage, 7},
            Case{"trigger mode 9", nullptr, &CCrackPara::m_nTriggerMode, 9},
            Case{"register 8 = 60000", nullptr, &CCrackPara::m_nReg08, 60000},
        },
        [](CCrackPara& para, const BYTE* image) { para.ReadImage(image, CCrackPara::kImageSize); });
}

// A component measured under a damaged parameter file is one the program opens
// again, run as the other programs' blocks are.
TEST(CrackPara, AComponentMeasuredUnderADamagedParameterFileOpensAgain)
{
    // A component created from a damaged block must still get the defaults: a zero time of 10, a
    // voltage of 500, an acquisition mode of 0 and an acquisition flag of 100.
    ExpectMeasuredUnderADamagedFileOpensAgain<CCrackPara, CCrackDoc>(
        DamagedTriggeredBlocks<CCrackPara>(), [](CCrackDoc& doc, const CCrackPara& para) { doc.NewDocument(para, 0); },
        [](CCrackDoc& doc, const CCrackPara&) {
            EXPECT_EQ(doc.CurrentSampling().m_fZeroTime, 10.0f);
            EXPECT_EQ(doc.CurrentSampling().m_nVoltage, 500);
            EXPECT_EQ(doc.CurrentSampling().m_nAcqMode, 0);
            EXPECT_EQ(doc.CurrentSampling().m_nAcqFlag, 100);
        });
}
