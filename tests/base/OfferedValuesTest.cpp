// The offered sampling values and the checks a value from a file passes: the
// offered lists, and the rows of the zero time and trigger mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/OfferedValues.h"
#include "base/SettingRows.h"

using namespace offeredvalues;
using settinglimits::Holds;

namespace
{

template <class T> struct Case {
    T value;
    bool taken;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(OfferedValues, IntervalsAreTheDoublingsOfTheFirst)
{
    const Case<float> cases[] = {
        {0.025f, true}, {0.05f, true},           {0.1f, true},   {0.4f, true},     {1.6f, true},
        {409.6f, true}, {0.4f * 1.00005f, true}, {0.0f, false},  {0.0125f, false}, {0.03f, false},
        {0.3f, false},  {819.2f, false},         {-0.4f, false}, {kNaN, false},    {INFINITY, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsOfferedInterval(c.value), c.taken) << c.value;
}

TEST(OfferedValues, LengthsVoltagesAndTriggerModesAreTheListedOnes)
{
    const Case<WORD> lengths[] = {{512, true}, {1024, true}, {2048, true},  {4096, true},
                                  {0, false},  {256, false}, {1000, false}, {8192, false}};
    for (const auto& c : lengths)
        EXPECT_EQ(IsOfferedSampleLength(c.value), c.taken) << c.value;
    const Case<WORD> voltages[] = {{65, true}, {250, true}, {500, true},  {1000, true},
                                   {0, false}, {64, false}, {100, false}, {65535, false}};
    for (const auto& c : voltages)
        EXPECT_EQ(IsOfferedVoltage(c.value), c.taken) << c.value;
    const Case<WORD> modes[] = {{0, true}, {3, true}, {4, false}, {65535, false}};
    for (const auto& c : modes)
        EXPECT_EQ(Holds(settinglimits::kTriggerMode, c.value), c.taken) << c.value;
}

TEST(OfferedValues, ZeroTimeIsFiniteWithinAHundredMicroseconds)
{
    const Case<float> cases[] = {{0.0f, true},     {12.34f, true},   {100.0f, true}, {-0.5f, true},     {-100.0f, true},
                                 {100.01f, false}, {-101.0f, false}, {kNaN, false},  {-INFINITY, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Holds(settinglimits::kZeroTime, c.value), c.taken) << c.value;
}

TEST(OfferedValues, Register8SettingFitsTheRegisterAsABoardCode)
{
    // 1094 x 1000 / 16.7 = 65508.9; 1095 gives 65568.8.
    const Case<WORD> cases[] = {{0, true}, {1000, true}, {1094, true}, {1095, false}, {65535, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRegister8Setting(c.value), c.taken) << c.value;
}

TEST(OfferedValues, TakeIfUsableKeepsTheFieldOtherwise)
{
    WORD field = 250;
    TakeIfUsable(field, WORD{500}, false);
    EXPECT_EQ(field, 250);
    TakeIfUsable(field, WORD{500}, true);
    EXPECT_EQ(field, 500);
}

} // namespace
