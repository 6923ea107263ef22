// The rows the numbers of each program's parameter block must lie in, by their
// place in the block's image, written out here apart from the blocks' own field
// lists: a field that its list gives the wrong row (a row another field has)
// passes a walk of that list, and fails against this table. With them, the
// images that put every two of a block's numbers at every pair of their rows'
// edges (and just beyond), for the row tests and as seeds of the parameter fuzz
// targets: a fault that shows only for two values together (one rule with one
// surface) is met there, not only where a search happens to reach both. Free of
// GoogleTest, so the fuzz targets and their seed maker take them too.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/SettingRows.h"
#include "platform/base/Win32Types.h"

namespace r8test
{

// A number of a block's image and the row it must lie in.
struct BlockRow {
    std::size_t offset;
    std::size_t width; // kWord or kFloat
    settinglimits::Setting row;
};

inline constexpr std::size_t kWord = 2;
inline constexpr std::size_t kFloat = 4;

// R8Strength.ini (474 bytes); 426 and 428 are free numbers.
inline const std::vector<BlockRow>& StrengthBlockRows()
{
    using namespace settinglimits;
    static const std::vector<BlockRow> rows = {
        {0, kWord, kStorage},
        {222, kWord, kStrengthAreas},
        {224, kWord, kStrengthPointsPerArea},
        {226, kFloat, kStrengthDistance},
        {296, kFloat, kSamplingInterval},
        {300, kWord, kSamplingLength},
        {302, kWord, kSamplingVoltage},
        {304, kWord, kStrengthMethod},
        {306, kWord, kStrengthVelocityCorr},
        {308, kWord, kRegister8},
        {310, kFloat, kZeroTime},
        {314, kWord, kChannel},
        {316, kFloat, kZeroTime},
        {320, kFloat, kZeroTime},
        {324, kFloat, kStrengthLeg},
        {328, kFloat, kStrengthLeg},
        {332, kFloat, kStrengthDistance2},
        {368, kWord, kStrengthRule},
        {390, kWord, kStrengthAggregate},
        {392, kFloat, kStrengthCoefA},
        {396, kFloat, kStrengthCoefB},
        {400, kFloat, kStrengthCoefC},
        {404, kFloat, kStrengthCoefD},
        {408, kFloat, kStrengthVelocityFactor},
        {412, kWord, kStrengthAngleIndex},
        {414, kWord, kStrengthSurface},
        {416, kWord, kStrengthGradeIndex},
        {418, kWord, kStrengthOutlierLevel},
        {420, kFloat, kStrengthConfidence},
        {424, kWord, kModelClass},
        {430, kWord, kStrengthCementType},
    };
    return rows;
}

// R8Flaw.ini (450 bytes); 402 and 404 are free numbers.
inline const std::vector<BlockRow>& FlawBlockRows()
{
    using namespace settinglimits;
    static const std::vector<BlockRow> rows = {
        {0, kWord, kStorage},
        {222, kWord, kFlawLines},
        {224, kWord, kFlawPointsPerLine},
        {226, kFloat, kFlawDistance},
        {246, kWord, kFlawTestItem},
        {298, kFloat, kSamplingInterval},
        {302, kWord, kSamplingLength},
        {304, kWord, kSamplingVoltage},
        {306, kWord, kFlawSettingWord},
        {308, kWord, kTriggerMode},
        {310, kWord, kTriggerOption},
        {312, kWord, kRegister8},
        {314, kFloat, kZeroTime},
        {318, kWord, kFlawOrder},
        {320, kWord, kChannel},
        {322, kFloat, kZeroTime},
        {326, kFloat, kZeroTime},
        {374, kWord, kFlawUseReferenced},
        {376, kFloat, kFlawRefVelocity},
        {380, kFloat, kFlawRefVelocity2},
        {384, kFloat, kFlawRefAmplitude},
        {388, kFloat, kFlawRefAmplitude2},
        {392, kFloat, kFlawRefFrequency},
        {396, kFloat, kFlawRefFrequency2},
        {400, kWord, kModelClass},
    };
    return rows;
}

// R8Crack.ini (490 bytes); 346, 360, 422 to 436, 442 and 444 are free numbers.
inline const std::vector<BlockRow>& CrackBlockRows()
{
    using namespace settinglimits;
    static const std::vector<BlockRow> rows = {
        {0, kWord, kStorage},           {272, kWord, kCrackPointCount},   {274, kFloat, kCrackStart},
        {278, kFloat, kCrackStep},      {348, kFloat, kSamplingInterval}, {352, kWord, kSamplingLength},
        {354, kWord, kSamplingVoltage}, {356, kWord, kCrackSettingWord},  {358, kWord, kTriggerMode},
        {362, kWord, kRegister8},       {364, kFloat, kZeroTime},         {368, kWord, kChannel},
        {370, kFloat, kZeroTime},       {374, kFloat, kZeroTime},         {440, kWord, kModelClass},
    };
    return rows;
}

// The number an image holds at a row's place (little-endian, as the blocks
// write it), and a number put there.
inline double BlockNumber(const BYTE* image, const BlockRow& r)
{
    if (r.width == kWord) return static_cast<double>(image[r.offset] | image[r.offset + 1] << 8);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(image[r.offset + i]) << (8 * i);
    float v;
    std::memcpy(&v, &bits, 4);
    return static_cast<double>(v);
}

inline void PutBlockNumber(BYTE* image, const BlockRow& r, double value)
{
    if (r.width == kWord) {
        const auto w = static_cast<std::uint16_t>(value);
        image[r.offset] = static_cast<BYTE>(w);
        image[r.offset + 1] = static_cast<BYTE>(w >> 8);
        return;
    }
    const auto v = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (std::size_t i = 0; i < 4; ++i)
        image[r.offset + i] = static_cast<BYTE>(bits >> (8 * i));
}

// The values tried at a row's place: every value of a short row of whole
// numbers, else its bounds, its fallback and (a row with a list) a value
// between the bounds; then the nearest values outside the bounds that the
// field can hold, and for a float NaN.
inline std::vector<double> RowProbes(const BlockRow& r)
{
    const settinglimits::Limit& l = settinglimits::LimitOf(r.row);
    std::vector<double> probes;
    auto add = [&](double v) {
        if (r.width == kWord && (v < 0 || v > 65535 || v != std::floor(v))) return;
        if (r.width == kFloat) v = static_cast<double>(static_cast<float>(v));
        for (double p : probes)
            if (p == v) return;
        probes.push_back(v);
    };
    const bool shortWholeRow = r.width == kWord && l.offered == settinglimits::Offered::Any && l.high - l.low <= 24;
    if (shortWholeRow) {
        for (double v = l.low; v <= l.high; ++v)
            add(v);
    } else {
        add(l.low);
        add(l.high);
        add(l.fallback);
        if (l.offered != settinglimits::Offered::Any) add(std::floor((l.low + l.high) / 2) + 0.5 * (r.width == kFloat));
    }
    const double step = r.width == kWord ? 1.0 : std::fmax(1.0, std::fabs(l.low) / 2);
    add(l.low - step);
    add(l.high + (r.width == kWord ? 1.0 : std::fmax(1.0, std::fabs(l.high) / 2)));
    if (r.width == kFloat) probes.push_back(std::numeric_limits<double>::quiet_NaN());
    return probes;
}

// Images of the block whose defaults `defaults` holds (`size` bytes) in which
// every two places of `rows` take every pair of their values at least once:
// with `withinRows` the values within the rows only (so no clamp of one field
// hides another), else every probe. Made greedily, the same images each time.
inline std::vector<std::vector<BYTE>> PairwiseImages(const BYTE* defaults, std::size_t size,
                                                     const std::vector<BlockRow>& rows, bool withinRows)
{
    const std::size_t n = rows.size();
    std::vector<std::vector<double>> values(n);
    for (std::size_t f = 0; f < n; ++f)
        for (double v : RowProbes(rows[f]))
            if (!withinRows || settinglimits::Holds(rows[f].row, v)) values[f].push_back(v);
    // Pair (f, a, g, b), f < g: bit base[f][g] + a * |values[g]| + b.
    std::vector<std::vector<std::size_t>> base(n, std::vector<std::size_t>(n, 0));
    std::size_t total = 0;
    for (std::size_t f = 0; f < n; ++f)
        for (std::size_t g = f + 1; g < n; ++g) {
            base[f][g] = total;
            total += values[f].size() * values[g].size();
        }
    std::vector<char> covered(total, 0);
    std::size_t left = total;
    auto bit = [&](std::size_t f, std::size_t a, std::size_t g, std::size_t b) {
        return f < g ? base[f][g] + a * values[g].size() + b : base[g][f] + b * values[f].size() + a;
    };
    std::vector<std::vector<BYTE>> images;
    std::size_t seekFrom = 0;
    while (left > 0) {
        std::vector<std::size_t> choice(n, SIZE_MAX);
        // The first pair still uncovered starts the image.
        std::size_t first = 0, second = 0;
        bool found = false;
        for (std::size_t f = seekFrom; f < n && !found; ++f)
            for (std::size_t g = f + 1; g < n && !found; ++g)
                for (std::size_t a = 0; a < values[f].size() && !found; ++a)
                    for (std::size_t b = 0; b < values[g].size() && !found; ++b)
                        if (!covered[bit(f, a, g, b)]) {
                            choice[f] = a;
                            choice[g] = b;
                            first = f;
                            second = g;
                            seekFrom = f;
                            found = true;
                        }
        // Every other place takes the value that covers most new pairs with
        // those already chosen.
        for (std::size_t h = 0; h < n; ++h) {
            if (h == first || h == second) continue;
            std::size_t best = 0, bestGain = 0;
            for (std::size_t v = 0; v < values[h].size(); ++v) {
                std::size_t gain = 0;
                for (std::size_t k = 0; k < n; ++k)
                    if (k != h && choice[k] != SIZE_MAX && !covered[bit(h, v, k, choice[k])]) ++gain;
                if (gain > bestGain) {
                    best = v;
                    bestGain = gain;
                }
            }
            choice[h] = best;
        }
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t g = f + 1; g < n; ++g) {
                char& c = covered[bit(f, choice[f], g, choice[g])];
                if (!c) {
                    c = 1;
                    --left;
                }
            }
        std::vector<BYTE> image(defaults, defaults + size);
        for (std::size_t f = 0; f < n; ++f)
            PutBlockNumber(image.data(), rows[f], values[f][choice[f]]);
        images.push_back(std::move(image));
    }
    return images;
}

} // namespace r8test
