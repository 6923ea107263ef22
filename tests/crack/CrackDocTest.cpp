// The .QCW file: sizes and offsets, round trips, refused magics, damaged files
// and the repair of dates on reading.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "framework/DataNames.h"
#include "framework/DateText.h"
#include "platform/text/Codepage.h"
#include "tests/crack/CrackFixtures.h"
#include "tests/strength/data/RecordBytes.h"

using namespace r8test;

namespace
{

// Byte sizes of the file's parts. The file is the header, then the sampling records, then the
// result header, then each result record followed by its points.
constexpr std::size_t kHeader = 1096;
constexpr std::size_t kSamplingRecord = 102;
constexpr std::size_t kResultHeader = 14;
constexpr std::size_t kRecord = 328;
constexpr std::size_t kPoint = 44;

std::string SaveDoc(const TempImage& image, CCrackDoc& doc)
{
    return StoreBytes(image, [&](CArchive& ar) { doc.Save(ar); });
}

// TRUE when read; a refused file (exception) gives FALSE with `damaged` set.
BOOL LoadDoc(const TempImage& image, const std::string& bytes, CCrackDoc& doc, CReadState& state,
             bool* damaged = nullptr)
{
    // Starts from a new document, so a refused file leaves the single NonCross record that
    // NewDocument made.
    doc.NewDocument(CCrackPara(), 0);
    BOOL read = FALSE;
    if (damaged) *damaged = false;
    try {
        LoadBytes(image, bytes, [&](CArchive& ar) { read = doc.Load(ar, state); });
    } catch (CException* e) {
        e->Delete();
        if (damaged) *damaged = true;
    }
    return read;
}

// NonCross line and two cracks, with 512 samples per point.
void Measure(CCrackDoc& doc)
{
    doc.NewDocument(CCrackPara(), 0);
    AddRecord(doc, 0, {{100, 20}, {150, 30}, {200, 40}});
    AddRecord(doc, 1, {{100, 25}, {150, 33}});
    AddRecord(doc, 2, {{100, 26}});
    std::strcpy(doc.m_resultSet.m_arrRecords[1].m_szCrackName, "A1");
    doc.m_resultSet.m_arrRecords[1].m_arrPoints[1].m_nPhaseReversal = 1;
    doc.m_resultSet.m_arrRecords[1].m_fCrackDepth = 37.5f;
}

// Each sampling point takes 104 bytes plus two per sample. With 512 samples, a record of three
// points is 102 + 3·1128 = 3486 bytes.
std::size_t SamplingBytes(int points, int samples = 512)
{
    return kSamplingRecord + static_cast<std::size_t>(points) * (104 + 2 * samples);
}

// Offset of the result set in a file of Measure's shape.
std::size_t ResultOffset()
{
    // Measure's records have 3, 2 and 1 points, so the result set starts at 1096 + 3486 + 2358 +
    // 1230 = 8170.
    return kHeader + SamplingBytes(3) + SamplingBytes(2) + SamplingBytes(1);
}

} // namespace

TEST(CrackDoc, NewDocumentSavedAtOnceIsHeaderRecordAndNonCrossRecord)
{
    TempImage image;
    CCrackPara para(u"Z870", 1);
    std::strcpy(para.m_szProject, "BRIDGE");
    std::strcpy(para.m_szComponent, "B-7");
    para.m_nChannel = 2;
    CCrackDoc doc;
    doc.NewDocument(para, 1);
    std::string b = SaveDoc(image, doc);
    // A new document saved at once is 1096 + 102 + 14 + 328 = 1540 bytes: one sampling record and
    // the NonCross record, neither with points.
    ASSERT_EQ(b.size(), kHeader + kSamplingRecord + kResultHeader + kRecord);
    EXPECT_EQ(Text(b, 0, 20), "QVXSONICV2.10");
    EXPECT_EQ(U16(b, 20), 2u);
    EXPECT_EQ(U16(b, 22), 1u);
    EXPECT_EQ(Text(b, 24, 100), "BRIDGE");
    EXPECT_EQ(Text(b, 944, 16), platform::text::WideToGbk(u"2012年01月01日"));
    EXPECT_EQ(U16(b, 1066), 0u);
    EXPECT_EQ(U16(b, 1068), 1u);
    EXPECT_EQ(U16(b, 1070), 1u);
    // The header's last 24 bytes are reserved and written as zeros.
    EXPECT_TRUE(AllZero(b, 1072, 24));

    // Sampling record fields: name at +2 (20 bytes), points per line at +24, buffer length at +32,
    // channel at +50.
    std::size_t s = kHeader;
    EXPECT_EQ(Text(b, s + 2, 20), "B-7");
    EXPECT_EQ(U16(b, s + 24), 3u) << "points per line from the block";
    EXPECT_EQ(S16(b, s + 32), 1024) << "buffer length from the block";
    EXPECT_EQ(U16(b, s + 50), 2u) << "the crack reset keeps the block's channel";
    EXPECT_EQ(U16(b, s + 60), 55u);

    std::size_t r = kHeader + kSamplingRecord;
    EXPECT_EQ(S16(b, r), 1) << "the NonCross record is counted";
    // Result record fields used here and below: component at +2 (50 bytes), crack name at +52,
    // dates at +74 and +90, point count at +256, start at +260 and crack depth at +274. The 50
    // bytes at +206 and at +278 are reserved.
    std::size_t rec = r + kResultHeader;
    EXPECT_EQ(Text(b, rec + 2, 50), "B-7");
    EXPECT_EQ(Text(b, rec + 52, 20), "NonCross");
    EXPECT_EQ(S16(b, rec + 72), 20);
    EXPECT_EQ(Text(b, rec + 74, 16), platform::text::WideToGbk(u"2003年01月01日"));
    EXPECT_EQ(F32(b, rec + 260), 100.0f);
    EXPECT_EQ(F32(b, rec + 264), 50.0f);
    EXPECT_TRUE(AllZero(b, rec + 206, 50));
    EXPECT_TRUE(AllZero(b, rec + 278, 50));
}

TEST(CrackDoc, MeasuredComponentReadsBackAsWrittenAndAnUncommittedCrackIsNotWritten)
{
    TempImage image;
    CCrackDoc doc;
    Measure(doc);
    // A crack entered but without a point yet.
    doc.GrowRecords(4);
    doc.m_nCurrentCrack = 3;
    std::string b = SaveDoc(image, doc);
    // The crack at index 3 has no point and is left out, so 3 records and 3 + 2 + 1 = 6 points
    // follow the result header.
    ASSERT_EQ(b.size(), ResultOffset() + kResultHeader + 3 * kRecord + 6 * kPoint);

    // Skips the NonCross record with its 3 points, then record 1 and its first point, landing on
    // record 1's second point. In a point, time is at +8, distance at +16, depth at +26, and 14
    // reserved bytes start at +30.
    std::size_t p = ResultOffset() + kResultHeader + kRecord + 3 * kPoint + kRecord + kPoint;
    EXPECT_EQ(Text(b, p, 8), "002-02");
    EXPECT_EQ(F32(b, p + 8), 33.0f);
    EXPECT_EQ(F32(b, p + 12), 43.0f);
    EXPECT_EQ(F32(b, p + 16), 150.0f);
    EXPECT_EQ(S16(b, p + 20), 1);
    EXPECT_EQ(S16(b, p + 24), 1);
    EXPECT_TRUE(AllZero(b, p + 30, 14));

    CCrackDoc back;
    CReadState state;
    ASSERT_TRUE(LoadDoc(image, b, back, state));
    // Reading sets the current crack back to 0, whatever was current when saved.
    EXPECT_EQ(back.m_nCurrentCrack, 0);
    ASSERT_EQ(back.m_resultSet.m_header.m_nCount, 3);
    const CCrackRecord& crack = back.m_resultSet.m_arrRecords[1];
    EXPECT_STREQ(crack.m_szCrackName, "A1");
    EXPECT_EQ(crack.m_fCrackDepth, 37.5f);
    EXPECT_EQ(crack.FindPhaseReversalPoint(), 1);
    EXPECT_EQ(back.m_sonicFile.m_arrComponents[2].m_arrPoints[0].m_arrSamples[256], 200);
    EXPECT_EQ(back.m_sonicFile.m_arrComponents[2].m_nAmplitudeMode, 1);
    EXPECT_EQ(SaveDoc(image, back), b) << "a read document saves to the same bytes";
}

TEST(CrackDoc, StrayReservedBytesAreWrittenAsZeros)
{
    TempImage image;
    CCrackDoc doc;
    Measure(doc);
    std::string b = SaveDoc(image, doc);
    std::string dirty = b;
    std::size_t rec = ResultOffset() + kResultHeader;
    // 0x55 fills every reserved area: the header tail, both reserved fields of the NonCross record
    // and the first point's last 14 bytes. Saving gives the clean bytes again, so the writer
    // zeroes them rather than keeping what was read.
    std::memset(dirty.data() + 1072, 0x55, 24);
    std::memset(dirty.data() + rec + 206, 0x55, 50);
    std::memset(dirty.data() + rec + 278, 0x55, 50);
    std::memset(dirty.data() + rec + kRecord + 30, 0x55, 14);
    CCrackDoc back;
    CReadState state;
    ASSERT_TRUE(LoadDoc(image, dirty, back, state));
    EXPECT_EQ(SaveDoc(image, back), b);
}

// Only the first seven characters of the 20-byte magic are compared, so QVXSONIX is read and the
// six-character QVXSON is not. A refused magic is not damage: no exception is thrown, Load returns
// FALSE with m_nLoadError 5, and the document is left as NewDocument made it.
TEST(CrackDoc, OtherProgramsFilesAreRefusedAndOnlySevenCharactersOfTheMagicCount)
{
    TempImage image;
    CCrackDoc doc;
    Measure(doc);
    std::string b = SaveDoc(image, doc);
    struct Case {
        const char* magic;
        bool accepted;
    } cases[] = {{"QVXFLAWV2.00", false},
                 {"RAZADARIDOZE2.01", false},
                 {"QVXSONICV2.00", true},
                 {"QVXSONIX", true},
                 {"QVXSON", false}};
    for (const Case& c : cases) {
        std::string file = b;
        // The field is cleared first, so a short magic ends in zeros.
        std::memset(file.data(), 0, 20);
        std::memcpy(file.data(), c.magic, std::strlen(c.magic));
        CCrackDoc back;
        CReadState state;
        bool damaged = false;
        BOOL read = LoadDoc(image, file, back, state, &damaged);
        EXPECT_EQ(read != FALSE, c.accepted) << c.magic;
        EXPECT_FALSE(damaged) << c.magic;
        EXPECT_EQ(state.m_nLoadError, c.accepted ? 0 : 5) << c.magic;
        if (!c.accepted) {
            EXPECT_EQ(back.m_resultSet.m_header.m_nCount, 1) << "nothing read: " << c.magic;
        }
    }
}

// Counts that cannot be right, and numbers that are no numbers: no file the
// program writes holds one, and one in the result half would travel into
// every depth and mean.
TEST(CrackDoc, DamagedCountsAndNumbersAreRefused)
{
    TempImage image;
    CCrackDoc doc;
    Measure(doc);
    const std::string b = SaveDoc(image, doc);
    const std::size_t result = ResultOffset();
    const std::size_t rec0 = result + kResultHeader;
    // Record 1 follows the NonCross record and its three points.
    const std::size_t rec1 = rec0 + kRecord + 3 * kPoint;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The offsets below hit the numbers they name.
    ASSERT_EQ(F32(b, rec1 + 274), 37.5f);
    ASSERT_EQ(F32(b, rec0 + kRecord + 8), 20.0f);
    ASSERT_EQ(F32(b, rec1 + kRecord + kPoint + 16), 150.0f);
    // Each number case overwrites one float at the named offset and leaves the rest of the file
    // intact.
    auto number = [](std::size_t offset, float value) { return [=](std::string& f) { PutF32(f, offset, value); }; };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"header counts no record", [](std::string& f) { PutU16(f, 22, 0); }},
        {"halves count differently", [&](std::string& f) { PutU16(f, result, 2); }},
        {"negative result count", [&](std::string& f) { PutU16(f, result, 0xFFFF); }},
        {"point counts of a record differ", [&](std::string& f) { PutU16(f, rec1 + 256, 1); }},
        {"negative point count", [&](std::string& f) { PutU16(f, rec1 + 256, 0x8000); }},
        {"buffer over 4096", [](std::string& f) { PutU16(f, kHeader + 32, 5000); }},
        {"sampling points beyond the end", [](std::string& f) { PutU16(f, kHeader + 22, 3000); }},
        {"records beyond the end",
         [&](std::string& f) {
             // Both counts agree here, so only the missing bytes can refuse the file.
             PutU16(f, 22, 200);
             PutU16(f, result, 200);
         }},
        {"file cut in a point", [&](std::string& f) { f.resize(f.size() - 20); }},
        {"fit's intercept NaN", number(result + 2, nan)},
        {"fit's slope +inf", number(result + 6, inf)},
        {"fit's correlation -inf", number(result + 10, -inf)},
        {"record's start NaN", number(rec0 + 260, nan)},
        {"crack depth +inf", number(rec1 + 274, inf)},
        {"point time NaN", number(rec0 + kRecord + 8, nan)},
        {"point distance -inf", number(rec1 + kRecord + kPoint + 16, -inf)},
        {"last point's depth NaN", number(rec1 + kRecord + kPoint + 26, nan)},
    };
    // Each damage alone must make Load throw. That covers counts that disagree, 16-bit counts read
    // as negative, a buffer above 4096, counts reaching past the end, a cut file, and any NaN or
    // infinite float.
    for (const Case& c : cases) {
        std::string file = b;
        c.damage(file);
        CCrackDoc back;
        CReadState state;
        bool damaged = false;
        LoadDoc(image, file, back, state, &damaged);
        EXPECT_TRUE(damaged) << c.what;
    }
}

// Twenty-one records, the last with 17 points, are read back whole.
TEST(CrackDoc, CountsBeyondTheMeasuringLimitsAreRead)
{
    TempImage image;
    CCrackDoc doc;
    doc.NewDocument(CCrackPara(), 0);
    for (int i = 0; i < 20; ++i)
        AddRecord(doc, i, {{100, 20}});
    AddRecord(doc, 20,
              {{100, 20},
               {110, 21},
               {120, 22},
               {130, 23},
               {140, 24},
               {150, 25},
               {160, 26},
               {170, 27},
               {180, 28},
               {190, 29},
               {200, 30},
               {210, 31},
               {220, 32},
               {230, 33},
               {240, 34},
               {250, 35},
               {260, 36}});
    std::string b = SaveDoc(image, doc);
    CCrackDoc back;
    CReadState state;
    ASSERT_TRUE(LoadDoc(image, b, back, state));
    EXPECT_EQ(back.m_resultSet.m_header.m_nCount, 21);
    EXPECT_EQ(back.m_resultSet.m_arrRecords[20].m_nPointCount, 17);
    EXPECT_EQ(back.m_resultSet.m_arrRecords[20].m_arrPoints[16].m_fTime, 36.0f);
}

TEST(CrackDoc, DatesThatAreNoValidDateTextComeBackAsToday)
{
    TempImage image;
    CCrackDoc doc;
    Measure(doc);
    std::string b = SaveDoc(image, doc);
    std::size_t rec = ResultOffset() + kResultHeader;
    CString today;
    // Today's text, from AdjustDateText with offset 0, is what a refused date becomes.
    AdjustDateText(today, 0);
    const std::string todayGbk = platform::text::WideToGbk(today.Str());
    struct Case {
        const char16_t* date;
        bool kept;
    } cases[] = {{u"2021年06月30日", true},  {u"2099年12月31日", true},  {u"2003年13月01日", false},
                 {u"1999年01月01日", false}, {u"2100年01月01日", false}, {u"2003年02月30日", false}};
    // Both dates of the NonCross record are overwritten. 2099 is kept, but 1999, 2100, month 13
    // and 30 February are each replaced.
    for (const Case& c : cases) {
        std::string file = b;
        std::string gbk = platform::text::WideToGbk(c.date);
        // Each GBK text has the same length as the date already in the field and is copied without
        // its terminator, so the old terminator still ends it.
        std::memcpy(file.data() + rec + 90, gbk.data(), gbk.size());
        std::memcpy(file.data() + rec + 74, gbk.data(), gbk.size());
        CCrackDoc back;
        CReadState state;
        ASSERT_TRUE(LoadDoc(image, file, back, state));
        const CCrackRecord& record = back.m_resultSet.m_arrRecords[0];
        std::string expected = c.kept ? gbk : todayGbk;
        EXPECT_EQ(std::string(record.m_szTestDate), expected) << gbk;
        EXPECT_EQ(std::string(record.m_szCastDate), expected) << gbk;
    }
}

TEST(CrackDoc, ALongComponentNameIsCutOnACharacterInTheSamplingRecord)
{
    CCrackPara para;
    // 11 double-byte characters: 22 bytes, the 20-byte field takes 10 of them.
    CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, u"桥梁一号墩柱北侧裂缝区");
    CCrackDoc doc;
    doc.NewDocument(para, 0);
    const CSonicComponent& sampling = doc.m_sonicFile.m_arrComponents[0];
    // The sampling record's 20-byte name keeps 10 whole characters, while the result record's
    // 50-byte component field keeps all 11.
    EXPECT_EQ(ReadGbkField(sampling.m_szName, sizeof sampling.m_szName), CString(u"桥梁一号墩柱北侧裂缝"));
    EXPECT_EQ(ReadGbkField(doc.m_resultSet.m_arrRecords[0].m_szComponent, 50), CString(u"桥梁一号墩柱北侧裂缝区"));
}

// Committing the existing record 1 leaves both counts at 3. Committing the grown index 3 raises
// the result count and the sampling header's component count to 4 together.
TEST(CrackDoc, CommittingAnEarlierRecordKeepsTheLaterOnes)
{
    CCrackDoc doc;
    Measure(doc);
    // Record 1 of a file emptied, then taken again from the statistics grid.
    doc.m_nCurrentCrack = 1;
    doc.CommitCurrentRecord();
    EXPECT_EQ(doc.m_resultSet.m_header.m_nCount, 3);
    EXPECT_EQ(doc.m_sonicFile.m_Header.m_nComponentCount, 3u);

    // A new crack is counted with its first point.
    doc.GrowRecords(4);
    doc.m_nCurrentCrack = 3;
    doc.CommitCurrentRecord();
    EXPECT_EQ(doc.m_resultSet.m_header.m_nCount, 4);
    EXPECT_EQ(doc.m_sonicFile.m_Header.m_nComponentCount, 4u);
}

// A header type of 6, with the backup flag at offset 1066 set, reads and saves back to the same
// bytes.
TEST(CrackDoc, AFileOfAnotherTypeWithItsBackupFlagSavesWithoutBackupComponents)
{
    TempImage image;
    CCrackDoc doc;
    Measure(doc);
    std::string b = SaveDoc(image, doc);
    PutU16(b, 20, 6);
    PutU16(b, 1066, 1);
    CCrackDoc back;
    CReadState state;
    ASSERT_TRUE(LoadDoc(image, b, back, state));
    EXPECT_EQ(SaveDoc(image, back), b);
}

// A proposal comes from the last record's name. If its final character is a digit or letter with a
// successor of the same kind, that character advances: A1 → A2, Lb → Lc, XY → XZ. After 9, z or Z,
// for a non-Latin or empty name, and when only the NonCross record exists, the proposal is LF-
// followed by the record count.
TEST(CrackDoc, ProposedCrackNumbers)
{
    struct Case {
        int count;
        const char16_t* last;
        const char16_t* proposal;
    } cases[] = {
        {1, u"不跨缝", u"LF-1"}, {2, u"A1", u"A2"},   {2, u"Lb", u"Lc"},   {3, u"XY", u"XZ"}, {3, u"A9", u"LF-3"},
        {3, u"Lz", u"LF-3"},     {3, u"LZ", u"LF-3"}, {3, u"缝", u"LF-3"}, {3, u"", u"LF-3"},
    };
    for (const Case& c : cases) {
        CCrackResultSet set;
        set.m_arrRecords.SetSize(c.count);
        set.m_header.m_nCount = static_cast<SHORT>(c.count);
        // The name is stored as GBK in the 20-byte field of the last counted record.
        CopyToGbkField(set.m_arrRecords[c.count - 1].m_szCrackName, 20, c.last);
        EXPECT_EQ(ProposeCrackName(set), CString(c.proposal)) << c.count;
    }
}
