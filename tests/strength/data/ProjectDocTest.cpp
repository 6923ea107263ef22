// The .QSW file as a whole: sizes, round trips, the older format and refused or
// damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "tests/strength/data/RecordBytes.h"

using namespace r8test;

namespace
{

// A measured component: areas x points, samples per point, every area with
// values in all its slots.
void Measure(CProjectDoc& doc, int areas, int perArea, int samples, int slots = 16)
{
    // The block sets the points per area and the sample length; NewDocument below takes both from
    // it.
    CTestPara para;
    para.m_nPointsPerArea = static_cast<WORD>(perArea);
    para.m_nSampleLength = static_cast<WORD>(samples);
    // NewDocument rebuilds the document from the block and leaves it with one empty sonic
    // component, so element 0 exists before it is reached through the array.
    doc.NewDocument(para);
    CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
    // Points are numbered area by area: 10 areas of 3 make 30 points, index n belonging to area n
    // / 3.
    int points = areas * perArea;
    component.m_arrPoints.SetSize(points);
    for (int n = 0; n < points; ++n) {
        CSonicPoint& point = component.m_arrPoints[n];
        point.Reset(samples);
        // Area and point numbers count from 1: n = 29 with 3 per area gives area 10, point 3,
        // which the round-trip test reads back as "010-03".
        point.SetName(n / perArea + 1, n % perArea + 1);
        point.m_fArrivalTime = 60.0f + n;
        point.m_fSoundTime = 50.0f + n;
        point.m_nValid = 1;
        // Only the middle sample is set, to the point's index, so point 29 of a 2048-sample
        // component holds 29 at index 1024.
        point.m_arrSamples[samples / 2] = static_cast<WORD>(n);
    }
    // The stored count is set apart from the array size, and the loaded count is checked against
    // it later.
    component.m_nPointCount = static_cast<SHORT>(points);
    CStrengthComponent& strength = doc.m_StrengthData.m_Component;
    for (int a = 0; a < areas; ++a) {
        // The slot count fixes the size of the area's arrays; 16 is the current width and 5 is
        // used to build old-format areas.
        CTestArea area(slots);
        area.m_nAreaNo = static_cast<WORD>(a + 1);
        for (int k = 0; k < slots; ++k)
            area.m_pArrivalTimes[k] = 60.0f + a * perArea + k;
        // Rm and corrected strength rise by one per area: area index 3 has Rm 39 and area index 9
        // has 34.
        area.m_fRm = 36.0f + a;
        area.m_fCorrStrength = 25.0f + a;
        strength.m_arrAreas.Add(area);
    }
    strength.m_nAreaCount = static_cast<SHORT>(areas);
    // 0.85, 1.5 and 2 differ from the new-document defaults (confidence 0.95, amount 0, level 0),
    // so a round trip shows they were read rather than reset.
    doc.m_StrengthData.m_CurveRecord.m_fConfidence = 0.85f;
    doc.m_StrengthData.m_CurveRecord.m_fCoreAmount = 1.5f;
    doc.m_StrengthData.m_CurveRecord.m_nOutlierLevel = 2;
}

std::string SaveDoc(const TempImage& image, CProjectDoc& doc)
{
    // The whole document is written through Save into an archive on the temporary image, and its
    // bytes are returned.
    return StoreBytes(image, [&](CArchive& ar) { doc.Save(ar); });
}

BOOL LoadDoc(const TempImage& image, const std::string& bytes, CProjectDoc& doc, CReadState& state)
{
    // The target is reset first, so a refused or damaged file can be checked against a fresh
    // document; an exception from Load is not caught here and reaches the caller.
    doc.NewDocument(CTestPara());
    BOOL read = FALSE;
    // The result of Load is carried out of the lambda; it stays FALSE if Load throws.
    LoadBytes(image, bytes, [&](CArchive& ar) { read = doc.Load(ar, state); });
    return read;
}

// The bytes of an old-format file: the old magic and five point slots per area.
std::string OldFormatFile(const TempImage& image, CProjectDoc& doc)
{
    // Only the sonic part and the strength part are written, with no call to Save.
    std::string b = StoreBytes(image, [&](CArchive& ar) {
        doc.m_SonicFile.Write(ar);
        doc.m_StrengthData.Write(ar);
    });
    // The first 20 bytes are the magic text; they are cleared first so the 16-character old magic
    // is padded with zeros.
    std::memset(b.data(), 0, 20);
    std::memcpy(b.data(), "QVXSTRENGTHV2.00", 16);
    return b;
}

} // namespace

// A new document has no points and no areas, so 1822 bytes is the size of the fixed parts alone.
TEST(ProjectDoc, NewDocumentSavedAtOnceIs1822Bytes)
{
    TempImage image;
    CProjectDoc doc;
    CTestPara para;
    std::strcpy(para.m_szProject, "BRIDGE");
    doc.NewDocument(para);
    std::string b = SaveDoc(image, doc);
    // Layout checked here: a 20-byte magic at 0, the component count at 22 and the project name,
    // 100 bytes, at 24.
    ASSERT_EQ(b.size(), 1822u);
    EXPECT_EQ(Text(b, 0, 20), "RAZADARIDOZE2.01");
    EXPECT_EQ(U16(b, 22), 1u);
    EXPECT_EQ(Text(b, 24, 100), "BRIDGE");
    EXPECT_EQ(U16(b, 1068), 1u) << "amplitude mode of a new file";
    EXPECT_EQ(Text(b, 1098, 20), "GJ-1");
    EXPECT_EQ(S16(b, 1128), 2048) << "buffer length from the block";
    EXPECT_EQ(U16(b, 1198), 1u) << "curve record: one component";
    EXPECT_EQ(Text(b, 1368 + 4, 20), "GJ-1");
    EXPECT_EQ(U16(b, 1368 + 24), 45u);
}

TEST(ProjectDoc, MeasuredComponentIs130522BytesAndReadsBackAsWritten)
{
    TempImage image;
    CProjectDoc doc;
    Measure(doc, 10, 3, 2048);
    std::string b = SaveDoc(image, doc);
    // 130522 = 1822 + 30 points × (104 + 2048 × 2) + 10 areas × 270, a 16-slot area taking 270
    // bytes.
    ASSERT_EQ(b.size(), 130522u);

    CProjectDoc back;
    // Both fields start at 5, so the checks below show that Load overwrote them.
    CReadState state{5, 5};
    ASSERT_TRUE(LoadDoc(image, b, back, state));
    EXPECT_EQ(state.m_nLoadError, 0);
    EXPECT_EQ(state.m_nMaxAreaPoints, 16);
    const CSonicComponent& component = back.m_SonicFile.m_arrComponents[0];
    ASSERT_EQ(component.m_nPointCount, 30);
    EXPECT_STREQ(component.m_arrPoints[29].m_szName, "010-03");
    EXPECT_EQ(component.m_arrPoints[29].m_arrSamples[1024], 29);
    EXPECT_EQ(component.m_arrPoints[29].m_arrSamples[2047], 2047);
    const CStrengthComponent& strength = back.m_StrengthData.m_Component;
    ASSERT_EQ(strength.m_arrAreas.GetSize(), 10);
    EXPECT_EQ(strength.m_arrAreas[9].m_fCorrStrength, 34.0f);
    EXPECT_EQ(strength.m_arrAreas[9].m_nState, 2);
    EXPECT_EQ(back.m_StrengthData.m_CurveRecord.m_fConfidence, 0.85f);
    EXPECT_EQ(back.m_StrengthData.m_CurveRecord.m_fCoreAmount, 1.5f);

    // Reading and saving again must give the bytes read, byte for byte.
    EXPECT_EQ(SaveDoc(image, back), b) << "a read document saves to the same bytes";
}

TEST(ProjectDoc, OldFormatIsReadWithFiveSlotsAndSavedBackWidenedUnderTheCurrentMagic)
{
    TempImage image;
    CProjectDoc doc;
    Measure(doc, 4, 3, 512, 5);
    std::string old = OldFormatFile(image, doc);
    // 12 points of 104 bytes plus 512 two-byte samples each, and 4 areas of 160 bytes with 5
    // slots: 110 bytes fewer per area than 16 slots, or 10 bytes per slot.
    ASSERT_EQ(old.size(), 1822u + 12u * (104 + 1024) + 4u * 160);

    CProjectDoc back;
    CReadState state;
    ASSERT_TRUE(LoadDoc(image, old, back, state));
    EXPECT_EQ(state.m_nMaxAreaPoints, 5);
    const CCurveRecord& curve = back.m_StrengthData.m_CurveRecord;
    // These are the new-document defaults, not the values Measure set, so the old format does not
    // carry these curve fields.
    EXPECT_EQ(curve.m_fConfidence, 0.95f);
    EXPECT_EQ(curve.m_fCoreAmount, 0.0f);
    EXPECT_EQ(curve.m_nOutlierLevel, 0);
    ASSERT_EQ(back.m_StrengthData.m_Component.m_arrAreas.GetSize(), 4);
    EXPECT_EQ(back.m_StrengthData.m_Component.m_arrAreas[3].GetSlotCount(), 5);
    EXPECT_EQ(back.m_StrengthData.m_Component.m_arrAreas[3].m_nState, 0);

    std::string again = SaveDoc(image, back);
    // Each of the 4 areas is saved with 16 slots instead of 5, 11 × 10 = 110 bytes more.
    ASSERT_EQ(again.size(), old.size() + 4u * 110);
    EXPECT_EQ(Text(again, 0, 20), "RAZADARIDOZE2.01");

    CProjectDoc third;
    CReadState state2;
    ASSERT_TRUE(LoadDoc(image, again, third, state2));
    EXPECT_EQ(state2.m_nMaxAreaPoints, 16);
    const CTestArea& area = third.m_StrengthData.m_Component.m_arrAreas[3];
    ASSERT_EQ(area.GetSlotCount(), 16);
    // Slot 4 keeps its old value of 73 and slot 5, added by the widening, reads 0.
    EXPECT_EQ(area.m_pArrivalTimes[4], 60.0f + 9 + 4);
    EXPECT_EQ(area.m_pArrivalTimes[5], 0.0f);
    // The test expects slot 15, which the old file never held, to come back marked valid.
    EXPECT_EQ(area.m_pValid[15], 1);
    EXPECT_EQ(area.m_fRm, 39.0f);
    // The default confidence taken from the old file survives the resave and the second read.
    EXPECT_EQ(third.m_StrengthData.m_CurveRecord.m_fConfidence, 0.95f);
    EXPECT_EQ(SaveDoc(image, third), again);
}

TEST(ProjectDoc, FilesOfOtherProgramsAndOtherCountsAreRefused)
{
    struct Case {
        const char* magic;
        WORD count;
        int loadError;
    } cases[] = {
        {"QVXFLAWV2.00", 1, 5},     {"QVXSONICV2.10", 1, 5},    {"XYZ", 1, 5},
        {"RAZADARIDOZE2.01", 0, 0}, {"RAZADARIDOZE2.01", 2, 0},
    };
    TempImage image;
    CProjectDoc doc;
    Measure(doc, 2, 3, 64);
    std::string written = SaveDoc(image, doc);
    // Files under another magic are refused with load error 5; the current magic with a component
    // count of 0 or 2 is refused with the error left at 0.
    for (const Case& c : cases) {
        std::string b = written;
        std::memset(b.data(), 0, 20);
        std::memcpy(b.data(), c.magic, std::strlen(c.magic));
        // The component count is the 16-bit value at offset 22.
        PutU16(b, 22, c.count);
        CProjectDoc back;
        CReadState state;
        EXPECT_FALSE(LoadDoc(image, b, back, state)) << c.magic << " " << c.count;
        EXPECT_EQ(state.m_nLoadError, c.loadError);
        // A refused file leaves the freshly reset document without points or areas.
        EXPECT_EQ(back.m_SonicFile.m_arrComponents[0].m_nPointCount, 0) << "nothing read into the new document";
        EXPECT_EQ(back.m_StrengthData.m_Component.m_arrAreas.GetSize(), 0);
    }
}

TEST(ProjectDoc, FileCutShortEndsTheLoadWithEndOfFile)
{
    TempImage image;
    CProjectDoc doc;
    Measure(doc, 2, 3, 64);
    std::string written = SaveDoc(image, doc);
    // 2 × 3 points of 104 bytes plus 64 two-byte samples each put the strength part at 1198 + 1392
    // = 2590.
    std::size_t strengthStart = 1198 + 6 * (104 + 128);
    std::size_t cuts[] = {
        21, 1000, 1096, 1150, 1198 + 50, strengthStart + 100, strengthStart + 170 + 400, written.size() - 1};
    for (std::size_t cut : cuts) {
        CProjectDoc back;
        CReadState state;
        int cause = -1;
        try {
            LoadDoc(image, written.substr(0, cut), back, state);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        // Counts are checked against what is left: a cut behind a count shows as
        // damage, elsewhere as the end of the file.
        EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::badIndex) << cut;
    }
}

// A float that is not finite is damage wherever a record holds it: it would
// give an estimate of 1000 and a NaN mean, and be saved again.
TEST(ProjectDoc, FloatsThatAreNotFiniteAreDamage)
{
    TempImage image;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* field;
        std::function<void(CProjectDoc&)> spoil;
    } cases[] = {
        {"core factor", [&](CProjectDoc& d) { d.m_StrengthData.m_CurveRecord.m_fCoreFactor = nan; }},
        {"core strength", [&](CProjectDoc& d) { d.m_StrengthData.m_Component.m_arrAreas[1].m_fCoreStrength = nan; }},
        {"area slot", [&](CProjectDoc& d) { d.m_StrengthData.m_Component.m_arrAreas[0].m_pSoundTimes[2] = -inf; }},
        {"velocity factor", [&](CProjectDoc& d) { d.m_StrengthData.m_Component.m_fVelocityFactor = inf; }},
        {"interval", [&](CProjectDoc& d) { d.m_SonicFile.m_arrComponents[0].m_fInterval = nan; }},
        {"point time", [&](CProjectDoc& d) { d.m_SonicFile.m_arrComponents[0].m_arrPoints[3].m_fSoundTime = inf; }},
    };
    for (const auto& c : cases) {
        CProjectDoc doc;
        Measure(doc, 2, 3, 64);
        // The damage is made in memory, and Save still writes it; only Load throws.
        c.spoil(doc);
        const std::string bytes = SaveDoc(image, doc);
        CProjectDoc back;
        CReadState state;
        int cause = -1;
        try {
            LoadDoc(image, bytes, back, state);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        // Every non-finite value, whether in the curve record, an area, a slot, the component or a
        // point, is reported with the same cause.
        EXPECT_EQ(cause, CArchiveException::badIndex) << c.field;
    }
}

TEST(ProjectDoc, NewDocumentTakesNamesDatesAndSettingsFromTheBlock)
{
    CTestPara para;
    std::strcpy(para.m_szComponent, "KL-3");
    para.m_nSampleLength = 1024;
    para.m_fZeroTime = 7.5f;
    para.m_nGradeIndex = 2;
    CProjectDoc doc;
    Measure(doc, 2, 3, 64);
    // NewDocument on a measured document drops its points and areas and takes everything from the
    // new block.
    doc.NewDocument(para);
    const CSonicComponent& component = doc.m_SonicFile.m_arrComponents[0];
    EXPECT_STREQ(component.m_szName, "KL-3");
    EXPECT_EQ(component.m_nPointCount, 0);
    EXPECT_EQ(component.m_arrPoints.GetSize(), 0);
    EXPECT_EQ(component.m_nBufferLength, 1024);
    EXPECT_EQ(component.m_fZeroTime, 7.5f);
    EXPECT_EQ(component.m_nAmplitudeMode, 1);
    EXPECT_STREQ(doc.m_StrengthData.m_Component.m_szName, "KL-3");
    // A grade index of 2 yields a grade of 20.
    EXPECT_EQ(doc.m_StrengthData.m_Component.m_nGrade, 20);
    EXPECT_EQ(doc.m_StrengthData.m_Component.m_arrAreas.GetSize(), 0);
    EXPECT_EQ(doc.m_SonicFile.m_Header.m_nComponentCount, 1);
    EXPECT_EQ(doc.m_StrengthData.m_CurveRecord.m_fConfidence, 0.95f);
}
