// The rebound-method evaluation of a data file by a regional curve. The curve
// here converts by the formula 1 x R^1 x 10^0, so an area's strength is its mean
// rebound value and the readings set it directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/NumericHelpers.h"
#include "platform/devices/EventLog.h"
#include "records/RecordIo.h"
#include "strength/data/DUVFile.h"
#include "strength/data/RebCurve.h"
#include "tests/support/TempImage.h"

namespace
{

class RebEvaluation : public ::testing::Test
{
protected:
    // Formula mode with A = 1, B = 1 and C = 0 makes the curve convert each area by the identity,
    // R^1 × 10^0.
    RebEvaluation()
    {
        m_curve.m_bFormula = 1;
        m_curve.m_fA = 1.0f;
        m_curve.m_fB = 1.0f;
        m_curve.m_fC = 0.0f;
        // The curve evaluates the data file through this pointer; both objects belong to the
        // fixture, so the pointer stays valid for the whole test.
        m_curve.m_pDataFile = &m_file;
        // No members are left over, so the indices the tests use start at 0.
        m_file.m_arrMembers.clear();
    }

    void SetRegion(const char16_t* name)
    {
        // RegionCode is derived from this name text, so changing the name changes how the next
        // evaluation works.
        recordio::SetText(m_curve.m_szRegionName, sizeof m_curve.m_szRegionName, CString(name));
    }

    // A member whose areas have these strengths (each reading the same value,
    // so the halves are given as eight readings below and eight above).
    DUVMember& AddMember(const std::vector<float>& strengths, std::vector<float> depths = {})
    {
        DUVMember m;
        m.m_arrAreas.assign(strengths.size(), DUVArea());
        m.m_nAreaCount = static_cast<SHORT>(strengths.size());
        m.m_bPumped = 0;
        for (std::size_t k = 0; k < strengths.size(); ++k) {
            // For 9.5, low is 9 and high is 10: eight readings of 9 and eight of 10 average 9.5; a
            // whole value gives 16 equal readings.
            const int low = static_cast<int>(strengths[k]);
            const int high = strengths[k] > low ? low + 1 : low;
            for (int i = 0; i < 16; ++i)
                m.m_arrAreas[k].m_nReading[i] = static_cast<SHORT>(i < 8 ? low : high);
            // Areas without a given depth get a carbonation of 0; the tests use −1 for an area
            // that was not measured.
            m.m_arrAreas[k].m_fCarbonation = k < depths.size() ? depths[k] : 0.0f;
        }
        m_file.m_arrMembers.push_back(m);
        // The member count and the valid-member count are kept equal to the vector size, since the
        // evaluation reads the counts.
        m_file.m_Project.m_nMemberCount = static_cast<SHORT>(m_file.m_arrMembers.size());
        m_file.m_Project.m_nValidMembers = m_file.m_Project.m_nMemberCount;
        // The reference points into the vector, so it holds only until the next AddMember call,
        // whose push_back may move the elements.
        return m_file.m_arrMembers.back();
    }

    r8test::TempImage m_image;
    DUVFile m_file;
    CRebCurve m_curve;
};

TEST_F(RebEvaluation, RegionCodeFromTheRegionName)
{
    const struct {
        const char16_t* name;
        int code;
    } cases[] = {{u"全国", 0}, {u"江苏", 1}, {u"山东", 2}, {u"上海", 3}, {u"浙江", 4}, {u"北京", 0}, {u"", 0}};
    for (const auto& c : cases) {
        SetRegion(c.name);
        EXPECT_EQ(m_curve.RegionCode(), c.code);
    }
}

TEST_F(RebEvaluation, MemberEstimatesByRegion)
{
    const struct {
        const char16_t* region;
        int n;
        float mean, sd, min, max, estimate;
    } cases[] = {
        {u"全国", 10, 30.0f, 2.0f, 9.5f, 35.0f, 9.9f},   {u"全国", 9, 30.0f, 2.0f, 25.0f, 35.0f, 25.0f},
        {u"全国", 10, 30.0f, 2.0f, 25.0f, 35.0f, 26.7f}, {u"江苏", 8, 25.0f, 2.0f, 20.0f, 30.0f, 20.6f},
        {u"江苏", 10, 30.0f, 2.0f, 25.0f, 35.0f, 28.5f}, {u"山东", 10, 30.0f, 2.0f, 25.0f, 35.0f, 25.0f},
        {u"上海", 10, 60.0f, 2.0f, 55.0f, 72.0f, 72.0f}, {u"上海", 10, 30.0f, 2.0f, 9.0f, 35.0f, 9.9f},
        {u"浙江", 10, 30.0f, 2.0f, 25.0f, 35.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SetRegion(c.region);
        EXPECT_FLOAT_EQ(m_curve.MemberEstimate(c.n, c.mean, c.sd, c.min, c.max), c.estimate)
            << m_curve.RegionCode() << " n " << c.n;
    }
}

TEST_F(RebEvaluation, OutOfRangeAreasFlagTheMember)
{
    const struct {
        const char16_t* region;
        std::vector<float> strengths;
        bool flagged;
        float estimate;
    } cases[] = {
        {u"全国", {9.5f, 20.0f, 25.0f}, true, 9.5f},
        {u"全国", {65.0f, 40.0f, 45.0f}, true, 40.0f},
        {u"上海", {65.0f, 40.0f, 45.0f}, false, 40.0f},
        {u"全国", {30.0f, 40.0f, 45.0f}, false, 30.0f},
    };
    for (const auto& c : cases) {
        SetRegion(c.region);
        m_file.m_arrMembers.clear();
        AddMember(c.strengths);
        m_curve.EvaluateAllMembers();
        const DUVMember& m = m_file.m_arrMembers[0];
        // The flag sets the mean and standard deviation to −1; the estimate is then the smallest
        // area strength, 9.5 or 40.
        EXPECT_EQ(m.m_fMinStrength, c.strengths[0] < 40.0f ? c.strengths[0] : 40.0f);
        EXPECT_EQ(m.m_fMeanStrength == -1.0f, c.flagged) << c.strengths[0];
        EXPECT_EQ(m.m_fStdDev == -1.0f, c.flagged);
        EXPECT_EQ(m.m_fEstStrength, c.estimate) << c.strengths[0];
    }
}

TEST_F(RebEvaluation, CarbonationAndPumping)
{
    SetRegion(u"全国");
    DUVMember& m = AddMember({30.0f, 30.0f, 30.0f}, {1.2f, 1.8f, -1.0f});
    // Depths 1.2 and 1.8 average 1.5 and differ by 0.6, so every area, the unmeasured −1 included,
    // takes 1.5.
    m_curve.EvaluateMemberFirstPass(0);
    EXPECT_EQ(m_curve.m_arrCarbonation, (std::vector<float>{1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(m.m_fMeanCarbonation, 1.5f);

    // A spread above 2 mm: only the unmeasured area takes the mean.
    DUVMember& wide = AddMember({30.0f, 30.0f, 30.0f}, {0.5f, 3.0f, -1.0f});
    m_curve.EvaluateMemberFirstPass(1);
    // 0.5 and 3.0 differ by 2.5, so the measured areas keep their own depths and only the
    // unmeasured area takes the member's carbonation, 2.0.
    EXPECT_EQ(m_curve.m_arrCarbonation, (std::vector<float>{0.5f, 3.0f, 2.0f}));
    EXPECT_EQ(wide.m_fMeanCarbonation, 2.0f);

    const float keys[] = {0.0f, 2.0f, 2.5f};
    const float rows[] = {10.0f, 1.5f, 1.5f, 60.0f, 1.5f, 1.5f};
    // Column keys 0, 2.0 and 2.5 with an entry of 1.5 in every column and row, from 10 to 60.
    m_curve.m_tblPumping.SetHeader(3, 2, 10.0f, 60.0f);
    m_curve.m_tblPumping.SetKeys(keys);
    m_curve.m_tblPumping.SetRows(rows);
    for (float depth : {2.0f, 2.5f}) {
        DUVMember& pumped = AddMember({30.0f}, {depth});
        pumped.m_bPumped = 1;
        m_curve.EvaluateMemberFirstPass(static_cast<int>(m_file.m_arrMembers.size()) - 1);
        // A depth of 2.0 gets the 1.5 correction, raising 30 to 31.5; a depth of 2.5 gets none.
        EXPECT_EQ(pumped.m_arrAreas[0].m_fPumpingCorr, depth == 2.0f ? 1.5f : 0.0f) << depth;
        EXPECT_EQ(pumped.m_arrAreas[0].m_fStrength, depth == 2.0f ? 31.5f : 30.0f);
    }
}

TEST_F(RebEvaluation, CoreCorrectionByFactorAndByAmount)
{
    SetRegion(u"全国");
    m_file.m_Project.m_nCorrection = 1;
    DUVMember& m = AddMember({30.0f, 40.0f});
    m.m_arrAreas[0].m_fCoreStrength = 33.0f;
    // In mode 1, area 0's core of 33 against its estimate of 30 gives a factor of 1.1: area 1
    // becomes 44 and the mean (33 + 44) / 2 = 38.5.
    m_curve.EvaluateAllMembers();
    EXPECT_FLOAT_EQ(m_file.m_Project.m_fCoreFactor, 1.1f);
    EXPECT_FLOAT_EQ(m.m_arrAreas[1].m_fFinalStrength, 44.0f);
    EXPECT_FLOAT_EQ(m.m_fMeanStrength, 38.5f);

    m_file.m_Project.m_bUseAmount = 1;
    // In amount mode the difference 33 − 30 = 3 is added instead: area 1 becomes 43.
    m_curve.EvaluateAllMembers();
    EXPECT_FLOAT_EQ(m_file.m_Project.m_fCoreAmount, 3.0f);
    EXPECT_FLOAT_EQ(m.m_arrAreas[1].m_fFinalStrength, 43.0f);
    EXPECT_FLOAT_EQ(m.m_fMinStrength, 33.0f);

    m_file.m_Project.m_nCorrection = 0;
    // Mode 0 resets the factor to 1 and the amount to 0.
    m_curve.EvaluateAllMembers();
    EXPECT_EQ(m_file.m_Project.m_fCoreFactor, 1.0f);
    EXPECT_EQ(m_file.m_Project.m_fCoreAmount, 0.0f);
}

TEST_F(RebEvaluation, BatchChecksAndEstimate)
{
    SetRegion(u"全国");
    for (int i = 0; i < 10; ++i)
        AddMember({25.0f + i, 27.0f + i, 29.0f + i});
    m_file.m_Project.m_nValidAreas = 30;
    m_curve.EvaluateBatch();
    const DUVProject& p = m_file.m_Project;
    EXPECT_FLOAT_EQ(p.m_fBatchMean, 31.5f);
    EXPECT_FLOAT_EQ(p.m_fBatchMin, 25.0f);
    EXPECT_FLOAT_EQ(p.m_fBatchMinMean, 29.5f);
    EXPECT_FLOAT_EQ(p.m_fBatchEstimate, RoundHalfEven(p.m_fBatchMean - 1.645f * p.m_fBatchStdDev, 1));

    // Region 2: a ratio of 5 / 30 is out of tolerance; the message is shown and
    // the estimate still computed.
    SetRegion(u"山东");
    // Standard deviation 5 against a mean of 30 fails the region-2 check, 4 passes it, and the
    // failure writes its message to the event log.
    EXPECT_FALSE(m_curve.CheckBatchDeviation(30.0f, 5.0f));
    EXPECT_TRUE(m_curve.CheckBatchDeviation(30.0f, 4.0f));
    const std::string log = r8test::ReadHostFile(platform::devices::EventLogPath());
    EXPECT_NE(log.find("强度标准差超差"), std::string::npos);

    m_file.m_Project.m_nValidMembers = 1;
    m_file.m_Project.m_fBatchEstimate = -7.0f;
    // With one valid member the batch is skipped: the estimate keeps its −7 and a message goes to
    // the log.
    m_curve.EvaluateBatch();
    EXPECT_EQ(m_file.m_Project.m_fBatchEstimate, -7.0f) << "fewer than two valid members: no batch";
    EXPECT_NE(r8test::ReadHostFile(platform::devices::EventLogPath()).find("有效构件数不足"), std::string::npos);
}

TEST_F(RebEvaluation, GrubbsRejectionDropsTheOutlier)
{
    std::vector<float> values = {30, 31, 29, 30, 10, 30, 31, 29, 30, 30};
    float mean = 0, sd = 0;
    // The 10 is dropped; the other nine sum to 270, a mean of 30, and 29, the smallest kept value,
    // comes back first.
    EXPECT_EQ(m_curve.RejectBatchOutliers(values, mean, sd), 9);
    EXPECT_EQ(values.front(), 29.0f);
    EXPECT_FLOAT_EQ(mean, 30.0f);
    std::vector<float> two = {10, 30};
    // Two values are both kept, with a mean of (10 + 30) / 2 = 20.
    EXPECT_EQ(m_curve.RejectBatchOutliers(two, mean, sd), 2);
    EXPECT_FLOAT_EQ(mean, 20.0f);
}

} // namespace
