// The strength part of a data file: curve record, test areas, strength record.
#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <string>

#include "platform/text/Codepage.h"
#include "strength/data/StrengthData.h"
#include "strength/data/TestPara.h"
#include "tests/strength/data/RecordBytes.h"

using namespace r8test;

namespace
{

// MakeArea builds a test area whose values can each be traced in the bytes. Slot k gets sound time
// 40+k, arrival time 50+k and valid flag k%2, and rebound i is 30+i. The corrected strength is
// 20+number, so area 3 writes 23.
CTestArea MakeArea(int slots, int number)
{
    CTestArea area(slots);
    area.m_nAreaNo = static_cast<WORD>(number);
    for (int k = 0; k < slots; ++k) {
        area.m_pArrivalTimes[k] = 50.0f + k;
        area.m_pSoundTimes[k] = 40.0f + k;
        area.m_pValid[k] = static_cast<WORD>(k % 2);
    }
    area.m_fDistance = 200.0f;
    for (int i = 0; i < CTestArea::kReboundCount; ++i)
        area.m_nRebound[i] = static_cast<SHORT>(30 + i);
    area.m_fCarbonation = 1.5f;
    area.m_fRm = 35.5f;
    area.m_fCorrStrength = 20.0f + number;
    area.m_fDistance2 = 450.0f;
    return area;
}

} // namespace

// A curve record is always 170 bytes. The untouched fields show the defaults: the curve file
// "china.cve" at 10 and a core factor of 1 at 48.
TEST(CurveRecord, Writes170BytesWithItsFieldsAtTheirOffsets)
{
    TempImage image;
    CCurveRecord curve;
    curve.m_nRule = 5;
    curve.m_fCoefB = 1.5f;
    curve.m_nCoreCount = 3;
    curve.m_fCoreAmount = 2.25f;
    curve.m_fConfidence = 0.85f;
    curve.m_nOutlierLevel = 2;
    curve.m_nCalcState = 9;
    curve.m_fRejectStdDev = 3.5f;
    curve.m_nSpare124 = 4;
    std::string b = StoreBytes(image, [&](CArchive& ar) { curve.Write(ar); });
    ASSERT_EQ(b.size(), 170u);
    EXPECT_EQ(S16(b, 8), 5);
    EXPECT_EQ(Text(b, 10, 20), "china.cve");
    EXPECT_EQ(F32(b, 34), 1.5f);
    EXPECT_EQ(S16(b, 46), 3);
    EXPECT_EQ(F32(b, 48), 1.0f);
    EXPECT_EQ(F32(b, 54), 2.25f);
    EXPECT_EQ(F32(b, 58), 0.85f);
    EXPECT_EQ(U16(b, 66), 2u);
    // Offsets 70 to 101 and the tail from 126 to 169 must be zero. Nothing set here may spill into
    // them.
    EXPECT_TRUE(AllZero(b, 70, 32));
    EXPECT_EQ(U16(b, 102), 9u);
    EXPECT_EQ(F32(b, 108), 3.5f);
    EXPECT_EQ(U16(b, 124), 4u);
    EXPECT_TRUE(AllZero(b, 126, 44));
}

// Only version 2 keeps the written core and outlier settings. Versions 0 and 1 take confidence
// 0.95 and zero for the core amount, basis and outlier level, whatever the bytes hold.
TEST(CurveRecord, OldVersionsTakeFixedCoreAndOutlierSettings)
{
    struct Case {
        int version;
        float confidence, amount;
        int basis, level;
    } cases[] = {{2, 0.85f, 2.25f, 1, 2}, {0, 0.95f, 0.0f, 0, 0}, {1, 0.95f, 0.0f, 0, 0}};
    TempImage image;
    CCurveRecord curve;
    curve.m_nCoreBasis = 1;
    curve.m_fCoreAmount = 2.25f;
    curve.m_fConfidence = 0.85f;
    // Spare float 62 is set as well, so a version that skips this region still has a non-zero word
    // lying in it.
    curve.m_fSpare62 = 7.0f;
    curve.m_nOutlierLevel = 2;
    curve.m_fRejectMean = 31.0f;
    std::string b = StoreBytes(image, [&](CArchive& ar) { curve.Write(ar); });
    for (const Case& c : cases) {
        CCurveRecord back;
        LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, c.version); });
        EXPECT_EQ(back.m_fConfidence, c.confidence) << c.version;
        EXPECT_EQ(back.m_fCoreAmount, c.amount) << c.version;
        EXPECT_EQ(back.m_nCoreBasis, c.basis) << c.version;
        EXPECT_EQ(back.m_nOutlierLevel, c.level) << c.version;
        // The reject mean at offset 104 must read as 31 in every version. This shows the reader
        // keeps its place past the fields it overrides.
        EXPECT_EQ(back.m_fRejectMean, 31.0f) << "read on behind the overridden fields";
    }
}

// Rule 11 takes the cement type (1) as the curve's aggregate instead of the block's aggregate (0).
// The reset also fixes the component count at 1 and the core factor at 1.
TEST(CurveRecord, ResetTakesTheBlocksSettings)
{
    CTestPara para;
    para.m_nRule = 11;
    para.m_nAggregate = 0;
    para.m_nCementType = 1;
    para.m_fConfidence = 0.9f;
    std::strcpy(para.m_szCurveFile, "JIANGSU.cve");
    CCurveRecord curve;
    curve.ResetFromParams(para);
    EXPECT_EQ(curve.m_nComponentCount, 1);
    EXPECT_EQ(curve.m_fCoreFactor, 1.0f);
    EXPECT_EQ(curve.m_fConfidence, 0.9f);
    EXPECT_EQ(curve.m_nAggregate, 1) << "rule 11 takes the cement type";
    EXPECT_STREQ(curve.m_szCurveFile, "JIANGSU.cve");
}

// The record size is 110 + 10*slots: 16 slots give 270, 5 give 160 and 0 give 110. Every offset
// after the slots therefore shifts by 10*slots.
TEST(TestArea, RecordSizeFollowsTheSlotCount)
{
    struct Case {
        int slots;
        std::size_t bytes;
    } cases[] = {{16, 270}, {5, 160}, {0, 110}};
    TempImage image;
    for (const Case& c : cases) {
        CTestArea area = MakeArea(c.slots, 3);
        std::string b = StoreBytes(image, [&](CArchive& ar) { area.Write(ar); });
        ASSERT_EQ(b.size(), c.bytes);
        std::size_t n = static_cast<std::size_t>(c.slots);
        EXPECT_EQ(U16(b, 0), 3u);
        // With no slots there are no times or valid words, so only the fixed tail is checked.
        if (n > 0) {
            // Sound times come first, at offset 2, and arrival times follow at 2 + 4n. Valid word
            // 1 is 1 because MakeArea sets k%2.
            EXPECT_EQ(F32(b, 2), 40.0f);
            EXPECT_EQ(F32(b, 2 + 4 * n), 50.0f);
            EXPECT_EQ(U16(b, 2 + 8 * n + 2), 1u);
        }
        EXPECT_EQ(F32(b, 2 + 10 * n), 200.0f);
        // The last rebound (index 15) sits 30 bytes into the rebound block and holds 30 + 15 = 45.
        EXPECT_EQ(S16(b, 6 + 10 * n + 30), 45);
        EXPECT_EQ(F32(b, 38 + 10 * n), 1.5f);
        // MakeArea never sets the distance factor, so offset 46+10n shows the area's default of 1.
        EXPECT_EQ(F32(b, 46 + 10 * n), 1.0f) << "distance factor default";
        EXPECT_EQ(F32(b, 58 + 10 * n), 35.5f);
        EXPECT_EQ(F32(b, 86 + 10 * n), 23.0f);
        EXPECT_EQ(F32(b, 94 + 10 * n), 450.0f);
        EXPECT_TRUE(AllZero(b, 98 + 10 * n, 12));
    }
}

// Widening from 5 to 16 slots keeps the first five slots as they were, so slot 4 still has arrival
// time 54 and valid flag 0. The new slots get zero times and valid flag 1.
TEST(TestArea, WideningKeepsTheSlotsAndAddsEmptyValidOnes)
{
    CTestArea area = MakeArea(5, 1);
    area.ResizeSlots(16);
    ASSERT_EQ(area.GetSlotCount(), 16);
    EXPECT_EQ(area.m_pArrivalTimes[4], 54.0f);
    EXPECT_EQ(area.m_pValid[4], 0);
    EXPECT_EQ(area.m_pArrivalTimes[5], 0.0f);
    EXPECT_EQ(area.m_pSoundTimes[15], 0.0f);
    EXPECT_EQ(area.m_pValid[15], 1);
    // Changing the copy's first sound time must leave the original's 40, which proves the slot
    // arrays are duplicated.
    CTestArea copy = area;
    copy.m_pSoundTimes[0] = -1.0f;
    EXPECT_EQ(area.m_pSoundTimes[0], 40.0f) << "copies own their slot arrays";
}

// With an area count of 0, the component writes only its fixed 454 bytes. The default text fields
// are stored GBK-encoded, as the WideToGbk comparisons show.
TEST(StrengthComponent, Writes454BytesWithItsFieldsAtTheirOffsets)
{
    TempImage image;
    CStrengthComponent strength;
    strength.m_nAreaCount = 0;
    strength.m_nAngle = -45;
    strength.m_nL2 = 77;
    strength.m_fEstStrength = 31.5f;
    strength.m_fEstByMin = 29.5f;
    std::string b = StoreBytes(image, [&](CArchive& ar) { strength.Write(ar); });
    ASSERT_EQ(b.size(), 454u);
    EXPECT_EQ(U16(b, 2), 1u);
    EXPECT_EQ(Text(b, 4, 20), "GJ-1");
    EXPECT_EQ(U16(b, 24), 20u);
    EXPECT_EQ(Text(b, 26, 16), platform::text::WideToGbk(u"2003年01月01日"));
    EXPECT_EQ(Text(b, 60, 20), platform::text::WideToGbk(u"仪器型号"));
    EXPECT_EQ(Text(b, 140, 20), platform::text::WideToGbk(u"上岗证号"));
    EXPECT_EQ(U16(b, 160), 1u);
    EXPECT_EQ(Text(b, 202, 20), platform::text::WideToGbk(u"仪器检定证号"));
    EXPECT_TRUE(AllZero(b, 262, 50));
    EXPECT_EQ(F32(b, 314), 1.0f);
    EXPECT_EQ(S16(b, 320), -45);
    // L1 holds its default of 50, while L2 holds the 77 set above.
    EXPECT_EQ(S16(b, 334), 50);
    EXPECT_EQ(S16(b, 336), 77);
    EXPECT_TRUE(AllZero(b, 338, 46));
    EXPECT_EQ(F32(b, 400), 31.5f);
    EXPECT_EQ(F32(b, 410), 29.5f);
    EXPECT_TRUE(AllZero(b, 414, 40));
}

// Each file version is read with its own slot count. The version read ends up in every area's
// m_nState.
TEST(StrengthComponent, RoundTripWithAreasOfTheFilesSlotCount)
{
    struct Case {
        int slots;
        int version;
    } cases[] = {{16, 2}, {5, 0}};
    TempImage image;
    for (const Case& c : cases) {
        CStrengthComponent strength;
        for (int i = 0; i < 3; ++i)
            strength.m_arrAreas.Add(MakeArea(c.slots, i + 1));
        strength.m_nAreaCount = 3;
        std::string b = StoreBytes(image, [&](CArchive& ar) { strength.Write(ar); });
        // The byte count is the fixed record plus three area records. For 16 slots that is 454 +
        // 3*270 = 1264.
        ASSERT_EQ(b.size(), 454u + 3u * CTestArea::RecordSize(c.slots));
        CStrengthComponent back;
        LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, c.version, c.slots); });
        ASSERT_EQ(back.m_arrAreas.GetSize(), 3);
        for (int i = 0; i < 3; ++i) {
            const CTestArea& area = back.m_arrAreas[i];
            EXPECT_EQ(area.GetSlotCount(), c.slots);
            EXPECT_EQ(area.m_nState, c.version);
            EXPECT_EQ(area.m_nAreaNo, i + 1);
            EXPECT_EQ(area.m_pArrivalTimes[c.slots - 1], 50.0f + c.slots - 1);
            // Area i was made with number i+1, so its corrected strength is 21+i.
            EXPECT_EQ(area.m_fCorrStrength, 21.0f + i);
        }
    }
}

// Read refuses three damaged counts: -1 (stored as 0xFFFF), a count of 3 with only two areas
// present, and 32767 with none present. Each must end in badIndex with no areas loaded.
TEST(StrengthComponent, DamagedAreaCountsAreRefused)
{
    struct Case {
        int count;
        int present;
    } cases[] = {{-1, 0}, {3, 2}, {32767, 0}};
    TempImage image;
    CStrengthComponent strength;
    for (int i = 0; i < 2; ++i)
        strength.m_arrAreas.Add(MakeArea(16, i + 1));
    strength.m_nAreaCount = 2;
    std::string written = StoreBytes(image, [&](CArchive& ar) { strength.Write(ar); });
    for (const Case& c : cases) {
        // The bytes are cut after the areas that are present, at 270 bytes per 16-slot area,
        // before the count is patched.
        std::string b = written.substr(0, 454 + c.present * 270);
        PutU16(b, 318, static_cast<unsigned>(c.count));
        CStrengthComponent back;
        int cause = -1;
        try {
            LoadBytes(image, b, [&](CArchive& ar) { back.Read(ar, 2, 16); });
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            // The thrown MFC archive exception is a heap object, so it is released with Delete
            // after its cause is taken.
            e->Delete();
        }
        EXPECT_EQ(cause, CArchiveException::badIndex) << c.count;
        EXPECT_EQ(back.m_arrAreas.GetSize(), 0);
    }
}

// An empty component returns the start values: 1000 for the minimum, 0 for the maximum and 0 for
// the range.
TEST(StrengthComponent, QueriesOverTheAreas)
{
    CStrengthComponent none;
    EXPECT_EQ(none.GetMinAreaStrength(), 1000.0f);
    EXPECT_EQ(none.GetMaxAreaStrength(), 0.0f);
    EXPECT_EQ(none.GetCarbonationRange(), 0.0f);

    struct Case {
        float depths[3];
        float range;
        int carbonated;
    } cases[] = {
        {{12.0f, 14.0f, -1.0f}, 4.0f, 2}, // the smallest starts from 10
        {{1.0f, 3.5f, 0.0f}, 3.5f, 3},
        {{-1.0f, -1.0f, -1.0f}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        CStrengthComponent strength;
        for (int i = 0; i < 3; ++i) {
            CTestArea area = MakeArea(16, i + 1);
            area.m_fCarbonation = c.depths[i];
            area.m_fCoreStrength = i == 1 ? 30.0f : 0.0f;
            area.m_fRm = i == 2 ? 0.0f : 35.5f;
            strength.m_arrAreas.Add(area);
        }
        // Spare records made in advance for the points still to come are not
        // areas of the component: their zeros must not win the minimum, nor
        // their values count.
        strength.m_arrAreas.SetSize(6);
        strength.m_arrAreas[4].m_fRm = 40.0f;
        strength.m_nAreaCount = 3;
        EXPECT_EQ(strength.GetCarbonationRange(), c.range);
        EXPECT_EQ(strength.CountCarbonatedAreas(), c.carbonated);
        EXPECT_EQ(strength.CountRmAreas(), 2); // the third area has no rebound value
        EXPECT_EQ(strength.CountCoredAreas(), 1);
        // The minimum and maximum come from the corrected strengths 21 to 23 of the three counted
        // areas.
        EXPECT_EQ(strength.GetMinAreaStrength(), 21.0f);
        EXPECT_EQ(strength.GetMaxAreaStrength(), 23.0f);
    }
}

// NaN strengths are passed over. Negative values and values above 1000 still win, and all-NaN
// areas leave the start values 1000 and 0.
TEST(StrengthComponent, ExtremesAreAreaValuesNeverTheStartValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float strengths[3];
        float minimum, maximum;
    } cases[] = {
        {{25.0f, nan, 31.0f}, 25.0f, 31.0f},
        {{-5.0f, -3.0f, -4.0f}, -5.0f, -3.0f}, // a negative core amount
        {{1200.0f, 1300.0f, 1250.0f}, 1200.0f, 1300.0f},
        {{nan, nan, nan}, 1000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CStrengthComponent strength;
        for (int i = 0; i < 3; ++i) {
            CTestArea area = MakeArea(16, i + 1);
            area.m_fCorrStrength = c.strengths[i];
            strength.m_arrAreas.Add(area);
        }
        strength.m_nAreaCount = 3;
        EXPECT_EQ(strength.GetMinAreaStrength(), c.minimum) << c.strengths[0];
        EXPECT_EQ(strength.GetMaxAreaStrength(), c.maximum) << c.strengths[0];
    }
}

// Grade index 7 gives grade 45. The angle index 4 gives 0, 0 gives 90, 6 gives -45 and 8 gives
// -90, while index 9 leaves both angles at 33.
TEST(StrengthComponent, ResetTakesGradeAndAnglesFromTheBlock)
{
    struct Case {
        WORD angleIndex;
        int angle;
    } cases[] = {{4, 0}, {0, 90}, {6, -45}, {8, -90}, {9, 33}};
    for (const Case& c : cases) {
        CTestPara para;
        para.m_nGradeIndex = 7;
        para.m_nAngleIndex = c.angleIndex;
        CStrengthComponent strength;
        strength.m_nAngle = strength.m_nAngle2 = 33;
        strength.m_arrAreas.Add(MakeArea(16, 1));
        strength.ResetFromParams(para);
        EXPECT_EQ(strength.m_nGrade, 45);
        EXPECT_EQ(strength.m_nAngle, c.angle) << c.angleIndex;
        EXPECT_EQ(strength.m_nAngle2, c.angle) << c.angleIndex;
        // The reset also empties the area array and sets the name to "GJ-1".
        EXPECT_EQ(strength.m_arrAreas.GetSize(), 0);
        EXPECT_STREQ(strength.m_szName, "GJ-1");
    }
}
