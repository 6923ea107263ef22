// The .QFW document: byte layout, round trips and the refusal of foreign and
// damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "platform/base/Exceptions.h"
#include "tests/strength/data/RecordBytes.h"

using namespace r8test;

namespace
{

// Header bytes ahead of the first component; the sonic component begins at this offset.
constexpr std::size_t kHeader = 1096;
// Fixed part of the sonic component ahead of its points; each point then adds 104 bytes plus 2 per
// sample.
constexpr std::size_t kSonicComponent = 102;

std::string Save(const TempImage& image, CFlawDoc& doc)
{
    return StoreBytes(image, [&](CArchive& ar) { doc.Save(ar); });
}

// Loads into a fresh document; the result, or -1 when the load threw.
int Load(const TempImage& image, const std::string& bytes, CFlawDoc& doc, CReadState& state)
{
    // A -1 result marks a throw, so a test can tell it apart from a TRUE or FALSE return.
    int result = -1;
    try {
        LoadBytes(image, bytes, [&](CArchive& ar) { result = doc.Load(ar, state); });
    } catch (CException* e) {
        // The exception arrives as a pointer and must be deleted by the catcher, or it leaks.
        e->Delete();
        return -1;
    }
    return result;
}

// A document of `points` measured points of 512 samples, 4 per line.
void Fill(CFlawDoc& doc, int points)
{
    CFlawPara para;
    para.m_nSampleLength = 512;
    para.m_nPointsPerLine = 4;
    doc.NewDocument(para);
    CSonicComponent& sonic = *doc.CurrentSonic();
    CFlawComponent& flaw = *doc.CurrentFlaw();
    // The point lists are grown before the loop indexes them up to points - 1.
    doc.GrowPointLists(points, 4);
    // Both halves carry the same count; a load refuses halves whose counts differ.
    sonic.m_nPointCount = flaw.m_nPointCount = static_cast<SHORT>(points);
    for (int i = 0; i < points; ++i) {
        CSonicPoint& s = sonic.m_arrPoints[i];
        s.m_fArrivalTime = 60.0f + static_cast<float>(i);
        s.m_fSoundTime = 50.0f + static_cast<float>(i);
        s.m_nValid = 1;
        for (int j = 0; j < 512; ++j)
            s.m_arrSamples[j] = static_cast<WORD>((i * 7 + j) & 0xFFF);
        CFlawPoint& f = flaw.m_arrPoints[i];
        f.m_fSoundTime = s.m_fSoundTime;
        f.m_fAmplitude = 80.0f - static_cast<float>(i);
        f.m_fDistance = 200.0f;
        f.m_nVelocityFlag = static_cast<WORD>(i % 3);
        f.m_nValid = 1;
    }
    flaw.m_fLambda1 = 1.65f;
}

} // namespace

TEST(FlawDoc, NewDocumentSavedAtOnceHasTheFixedLayout)
{
    TempImage image;
    CFlawDoc doc;
    CFlawPara para;
    doc.NewDocument(para);
    std::string bytes = Save(image, doc);
    // 1640 bytes is the size of a document with no points, from the magic to the 100 zero bytes at
    // the end.
    ASSERT_EQ(bytes.size(), 1640u);
    EXPECT_EQ(bytes.substr(0, 13), std::string("QVXFLAWV2.00\0", 13));
    EXPECT_EQ(U16(bytes, 20), 3u); // type
    EXPECT_EQ(U16(bytes, 22), 1u); // one component
    EXPECT_EQ(bytes.substr(24, 5), std::string("SITE\0", 5));
    EXPECT_EQ(U16(bytes, 1068), 1u); // amplitude mode
    EXPECT_EQ(U16(bytes, 1070), 1u);
    EXPECT_EQ(bytes.substr(kHeader + 2, 5), std::string("GJ-1\0", 5));
    EXPECT_EQ(S16(bytes, kHeader + 22), 0);     // point count
    EXPECT_EQ(U16(bytes, kHeader + 24), 10u);   // points per line
    EXPECT_EQ(U16(bytes, kHeader + 32), 2048u); // buffer length
    EXPECT_EQ(U16(bytes, kHeader + 54), 256u);  // threshold
    EXPECT_EQ(U16(bytes, kHeader + 58), 100u);  // register 8
    EXPECT_EQ(U16(bytes, kHeader + 60), 55u);   // setting word
    // Offset of the field that follows the sonic component, which here has no points.
    const std::size_t set = kHeader + kSonicComponent;
    EXPECT_EQ(S16(bytes, set), 1);
    EXPECT_EQ(bytes.substr(set + 2 + 66, 8), "\xD2\xC7\xC6\xF7\xD0\xCD\xBA\xC5"); // instrument model
    EXPECT_FLOAT_EQ(F32(bytes, set + 2 + 218), 4.2f);                             // referenced velocity 1
    // The last 100 bytes, from offset 1540 to 1640, are all zero.
    EXPECT_EQ(bytes.substr(1540), std::string(100, '\0'));
}

TEST(FlawDoc, PointsRoundTripByteForByte)
{
    TempImage image;
    CFlawDoc doc;
    Fill(doc, 6);
    std::string bytes = Save(image, doc);
    // Six points give 1640 + 6 * 1128 + 6 * 58 = 8756 bytes: sonic points of 104 bytes plus 512
    // two-byte samples, and flaw points of 58 bytes.
    EXPECT_EQ(bytes.size(), 1640u + 6 * (104 + 2 * 512) + 6 * 58);

    CFlawDoc back;
    CReadState state;
    ASSERT_EQ(Load(image, bytes, back, state), TRUE);
    EXPECT_EQ(state.m_nLoadError, 0);
    EXPECT_EQ(back.CurrentSonic()->m_arrPoints[5].m_arrSamples[3], (5 * 7 + 3) & 0xFFF);
    EXPECT_STREQ(back.CurrentFlaw()->m_arrPoints[5].m_szNumber, "002-02");
    // Saving the loaded copy must reproduce every byte, not just the checked fields.
    EXPECT_EQ(Save(image, back), bytes);
}

TEST(FlawDoc, MagicIsJudgedOnItsFirstSevenCharacters)
{
    TempImage image;
    CFlawDoc doc;
    doc.NewDocument(CFlawPara());
    const std::string bytes = Save(image, doc);
    struct Case {
        const char* magic;
        bool accepted;
    };
    // Only the first seven characters count: version digits may differ, but six characters or
    // another program's magic are refused.
    const Case cases[] = {{"QVXFLAWV9.99", true},
                          {"QVXFLAW", true},
                          {"QVXSONICV2.10", false},
                          {"QVXFLA", false},
                          {"RAZADARIDOZE2.01", false}};
    for (const Case& c : cases) {
        std::string changed = bytes;
        // Zeroing the whole magic field first matters. Copying "QVXFLA" over the saved
        // "QVXFLAWV2.00" would leave the seventh character in place and wrongly pass.
        std::memset(changed.data(), 0, 20);
        std::memcpy(changed.data(), c.magic, std::strlen(c.magic));
        CFlawDoc back;
        CReadState state;
        // A refused magic is a FALSE return, with kLoadErrorMagic recorded in the state, and no
        // throw.
        EXPECT_EQ(Load(image, changed, back, state), c.accepted ? TRUE : FALSE) << c.magic;
        EXPECT_EQ(state.m_nLoadError, c.accepted ? 0 : kLoadErrorMagic) << c.magic;
    }
}

TEST(FlawDoc, AFileOfAnotherTypeIsWrittenBackAsAFlawFileAndReopens)
{
    TempImage image;
    CFlawDoc doc;
    doc.NewDocument(CFlawPara());
    std::string bytes = Save(image, doc);
    // The type word at offset 20 becomes 7 instead of 3; the load still accepts it.
    PutU16(bytes, 20, 7);
    CFlawDoc back;
    CReadState state;
    ASSERT_EQ(Load(image, bytes, back, state), TRUE);
    std::string again = Save(image, back);
    // The save writes the flaw magic, whatever type the file was read with.
    EXPECT_EQ(again.substr(0, 12), "QVXFLAWV2.00");
    CFlawDoc third;
    EXPECT_EQ(Load(image, again, third, state), TRUE);
}

TEST(FlawDoc, DamagedCountsAreRefusedBeforeAnythingIsAllocated)
{
    TempImage image;
    CFlawDoc doc;
    Fill(doc, 3);
    const std::string good = Save(image, doc);
    const std::size_t sonic = kHeader;
    // With 3 points of 512 samples: 1096 + 102 + 3 * 1128 + 2 = 4584, the start of the flaw
    // component.
    const std::size_t flaw = kHeader + kSonicComponent + 3 * (104 + 1024) + 2;
    struct Case {
        const char* name;
        std::size_t offset;
        unsigned value;
    };
    const Case cases[] = {
        {"negative sampling count", sonic + 22, 0xFFFF},  {"sampling count beyond the file", sonic + 22, 3000},
        {"buffer length above 4096", sonic + 32, 4097},   {"negative flaw count", flaw + 24, 0x8000},
        {"flaw count beyond the file", flaw + 24, 30000}, {"the halves' counts differ", flaw + 24, 2},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        PutU16(bytes, c.offset, c.value);
        CFlawDoc back;
        CReadState state;
        // Each damaged value makes the load throw.
        EXPECT_EQ(Load(image, bytes, back, state), -1) << c.name;
    }
    // Points per line 0 in one half is taken from the other; in both it is refused.
    std::string bytes = good;
    // Zero points per line in the sonic half only.
    PutU16(bytes, sonic + 24, 0);
    CFlawDoc back;
    CReadState state;
    ASSERT_EQ(Load(image, bytes, back, state), TRUE);
    // The zero is replaced by the flaw half's 4.
    EXPECT_EQ(back.CurrentSonic()->m_nPointsPerArea, 4);
    PutU16(bytes, flaw + 30, 0);
    CFlawDoc refused;
    // With both halves at zero there is no value to borrow, and the load throws.
    EXPECT_EQ(Load(image, bytes, refused, state), -1);
}

TEST(FlawDoc, CountsOtherThanOneAreNotAFileOfThisProgram)
{
    TempImage image;
    CFlawDoc doc;
    doc.NewDocument(CFlawPara());
    std::string bytes = Save(image, doc);
    // The header now claims two components.
    PutU16(bytes, 22, 2); // header count: no component read, the result set follows
    CFlawDoc back;
    CReadState state;
    // The 102 sonic bytes are cut out, so the bytes after the header are the following field, not
    // a sonic component; the load returns FALSE without throwing.
    EXPECT_EQ(Load(image, bytes.substr(0, kHeader) + bytes.substr(kHeader + kSonicComponent), back, state), FALSE);
    // Saved as it stands, the refused document is still one flaw component.
    std::string again = Save(image, back);
    EXPECT_EQ(U16(again, 22), 1u);
    // Same size as a new empty document.
    EXPECT_EQ(again.size(), 1640u);
}

TEST(FlawDoc, CompletingTheLastLineGrowsBothListsFirst)
{
    // A component opened from a file saved mid-line holds only its 37 points.
    TempImage image;
    CFlawDoc doc;
    Fill(doc, 37);
    CFlawPara para;
    CFlawDoc opened;
    CReadState state;
    ASSERT_EQ(Load(image, Save(image, doc), opened, state), TRUE);
    // The array holds exactly the counted points, with no spare capacity left for the padding to
    // fill.
    ASSERT_EQ(opened.CurrentSonic()->m_arrPoints.GetSize(), 37);

    // At 10 per line, 37 points round up to 40. The call returns true because points were added,
    // and both halves grow together.
    EXPECT_TRUE(opened.PadToWholeLines(10));
    const CSonicComponent& sonic = *opened.CurrentSonic();
    const CFlawComponent& flaw = *opened.CurrentFlaw();
    EXPECT_EQ(sonic.m_nPointCount, 40);
    EXPECT_EQ(flaw.m_nPointCount, 40);
    ASSERT_EQ(sonic.m_arrPoints.GetSize(), 40);
    ASSERT_EQ(flaw.m_arrPoints.GetSize(), 40);
    EXPECT_STREQ(sonic.m_arrPoints[39].m_szName, "004-10");
    EXPECT_STREQ(flaw.m_arrPoints[37].m_szNumber, "004-08");
    // A padded point is not measured, and both its records say so.
    EXPECT_EQ(sonic.m_arrPoints[38].m_nValid, 0);
    EXPECT_EQ(flaw.m_arrPoints[38].m_nValid, 0);
    ASSERT_EQ(sonic.m_arrPoints[38].m_arrSamples.GetSize(), 512);
    // Padded samples hold 2047 rather than zero.
    EXPECT_EQ(sonic.m_arrPoints[38].m_arrSamples[100], 2047);
    EXPECT_STREQ(sonic.m_arrPoints[36].m_szName, "010-01"); // measured points keep their names

    // Whole lines: nothing to add; the padded component reads back.
    EXPECT_FALSE(opened.PadToWholeLines(10));
    CFlawDoc back;
    EXPECT_EQ(Load(image, Save(image, opened), back, state), TRUE);
    EXPECT_EQ(back.CurrentFlaw()->m_nPointCount, 40);
    EXPECT_EQ(back.CurrentFlaw()->m_arrPoints[39].m_nValid, 0);
    EXPECT_EQ(back.CurrentFlaw()->m_arrPoints[36].m_nValid, 1) << "a measured point";
}

TEST(FlawDoc, TwentyCharacterNameFillsItsFieldAndReadsBack)
{
    TempImage image;
    CFlawDoc doc;
    CFlawPara para;
    std::memcpy(para.m_szComponent, "ABCDEFGHIJKLMNOPQRST", 20);
    doc.NewDocument(para);
    CFlawDoc back;
    CReadState state;
    // A marker value that would be overwritten if the load read the result set.
    back.m_ResultSet.m_nBatchFlag = 9;
    ASSERT_EQ(Load(image, Save(image, doc), back, state), TRUE);
    // All 20 characters fill the name field with no terminator, and they read back intact.
    EXPECT_EQ(std::string(back.CurrentSonic()->m_szName, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(std::string(back.CurrentFlaw()->m_szName, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(back.m_ResultSet.m_nBatchFlag, 9); // version 0: not read
}

TEST(FlawDoc, FilesLaidOutByHandFromTheByteTablesReadAndWriteBackUnchanged)
{
    // The seeds of the reader's fuzz target are built field by field from the
    // byte tables, independently of the writer.
    const char* source = std::getenv("R8_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempImage image;
    for (const char* name : {"new-document", "eight-points", "serpentine-columns"}) {
        std::string bytes = ReadHostFile(std::string(source) + "/fuzz/corpus/qfw_reader/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        CFlawDoc doc;
        CReadState state;
        ASSERT_EQ(Load(image, bytes, doc, state), TRUE) << name;
        // Loading then saving each hand-built file must give back its exact bytes.
        EXPECT_EQ(Save(image, doc), bytes) << name;
    }
}
