// The limits of the numbers the testing programs' settings take: one row per
// setting, read wherever such a number comes in. The settings pages open their
// pads with a row's range; the settings taken back from an opened data file,
// and those read from a parameter file, are held against the same row. So what
// a user cannot type, a file cannot bring into a parameter block either.
//
// A file's value outside its row does what the row says: a value the
// component's points were measured with (a distance, a grid size, the start and
// step of a crack's points) refuses the file, as a damaged one (MSG_155); a
// value that only steers what comes next leaves the block's own. A parameter
// file's value outside its row becomes the row's fallback, the block's default.
//
// A number the settings choose from a list rather than type has a row that
// holds every entry of the list: the confidences, and the curves'
// coefficients with room for curves of another table.
//
// A number the settings offer from a list (the sampling interval, sample
// length, voltage, the register-8 setting) has a row whose bounds hold the
// list and whose check is the list's (base/OfferedValues.h), as the advanced
// settings' choices offer them.
//
// Every numeric field of a parameter file names its row where the block lists
// its fields (the TransferFields of each block); a field no setting and no
// check limits (a spare word kept for the image, a result the next computation
// replaces) names kFreeNumber. The load holds every field to its row
// (ParamFile::KeepRows), so no field can be read unchecked.
#pragma once

#include <cmath>

#include "base/OfferedValues.h"
#include "keyboard/ValueRange.h"

namespace settinglimits {

enum class FromFile {
    Refuse,     // the file is refused
    KeepBlock,  // the block keeps its value
};

// The list a row's value must also be one of.
enum class Offered {
    Any,           // every value within the bounds
    Interval,      // the offered sampling intervals
    SampleLength,  // the offered sample lengths
    Voltage,       // the offered transmit voltages
    Register8,     // a register-8 setting the register holds
};

struct Limit {
    double low;       // inclusive
    double high;      // inclusive
    double fallback;  // a value outside the row becomes this where a block has no default of its own
    FromFile fromFile;
    Offered offered = Offered::Any;
};

enum Setting {
    kStrengthAreas,
    kStrengthPointsPerArea,
    kStrengthDistance,        // also the first distance under the highway rule
    kStrengthDistance2,       // the highway rule's second distance
    kStrengthLeg,             // L1 and L2 of the corner method
    kStrengthMethod,          // 0 opposed, 1 surface, 2 corner
    kStrengthVelocityFactor,
    kStrengthDefaultRm,       // typed only; no file holds it
    kStrengthCoefA,           // the curve coefficients: round bounds well beyond
    kStrengthCoefB,           // every row of the regional curves' table and the
    kStrengthCoefC,           // block's default curve; a file's outside them
    kStrengthCoefD,           // leaves the block's curve whole
    kStrengthConfidence,      // the confidences offered, 0.75 to 0.95
    kStrengthOutlierLevel,    // the outlier check box
    kStrengthRule,            // the regional rules' rows
    kStrengthAggregate,       // the aggregate (the sand type under rule 12)
    kStrengthSurface,         // side, top, bottom
    kFlawLines,
    kFlawPointsPerLine,
    kFlawDistance,
    kFlawSettingWord,         // the word every component carries; nothing sets another
    kFlawRefVelocity,         // the referenced critical values
    kFlawRefAmplitude,
    kFlawRefFrequency,
    kFlawUseReferenced,       // the use-referenced check box
    kCrackDistance,           // typed only; no file holds it
    kCrackStart,
    kCrackStep,
    kCrackSettingWord,
    kCrackPointCount,         // a record's point count, taken back from an opened file
    // Rows the three programs share.
    kStorage,                 // 0 storage card, 1 flash disk
    kSamplingInterval,        // the offered intervals, 0.025 x 2^k µs
    kSamplingLength,          // the offered sample lengths
    kSamplingVoltage,         // the offered voltages
    kZeroTime,                // µs: typed 0 to 100; a calibration above 100 is not taken, and
                              // one may come out a little below 0
    kTriggerMode,             // the modes the acquisition knows
    kTriggerOption,           // flaw: first or second trigger edge
    kRegister8,               // a setting whose board code the 16-bit register holds
    kChannel,                 // 1 first, 2 second
    kModelClass,              // the model table's classes
    kStrengthVelocityCorr,    // the velocity correction check box
    kStrengthAngleIndex,      // the nine test angles
    kStrengthGradeIndex,      // grade = index x 5 + 10, C10 to C100
    kStrengthCementType,      // rule 11
    kFlawOrder,               // the four measuring orders
    kFlawTestItem,            // voids, joint surface, steel tube
    kFreeNumber,              // no setting and no check limits it (see above)
    kSettingCount
};

inline constexpr Limit kLimits[kSettingCount] = {
    /* kStrengthAreas          */ {1, 50, 10, FromFile::Refuse},
    /* kStrengthPointsPerArea  */ {1, 16, 3, FromFile::Refuse},
    /* kStrengthDistance       */ {1, 5000, 200, FromFile::Refuse},
    /* kStrengthDistance2      */ {1, 5000, 450, FromFile::KeepBlock},
    /* kStrengthLeg            */ {1, 1000, 50, FromFile::KeepBlock},
    /* kStrengthMethod         */ {0, 2, 0, FromFile::KeepBlock},
    /* kStrengthVelocityFactor */ {1, 5, 1, FromFile::KeepBlock},
    /* kStrengthDefaultRm      */ {10, 80, 0, FromFile::KeepBlock},
    // The table's rows span A 0.00134..1.39, B 0.2348..3.9181, C 0.02334..1.769
    // and D -0.0113..0.143: a curve of another table's making still opens and
    // stays, a damaged one (1e30, a high exponent bit flipped) does not.
    // Defaults and the confidences in single precision, as the fields hold them.
    /* kStrengthCoefA          */ {1e-5, 10, double(0.0056f), FromFile::KeepBlock},
    /* kStrengthCoefB          */ {0, 10, double(1.439f), FromFile::KeepBlock},
    /* kStrengthCoefC          */ {0, 10, double(1.769f), FromFile::KeepBlock},
    /* kStrengthCoefD          */ {-1, 1, 0, FromFile::KeepBlock},
    /* kStrengthConfidence     */ {0.75, double(0.95f), double(0.95f), FromFile::KeepBlock},
    /* kStrengthOutlierLevel   */ {0, 1, 1, FromFile::KeepBlock},
    /* kStrengthRule           */ {0, 12, 0, FromFile::KeepBlock},
    /* kStrengthAggregate      */ {0, 1, 0, FromFile::KeepBlock},
    /* kStrengthSurface        */ {0, 2, 0, FromFile::KeepBlock},
    /* kFlawLines              */ {1, 50, 10, FromFile::Refuse},
    /* kFlawPointsPerLine      */ {1, 50, 10, FromFile::Refuse},
    /* kFlawDistance           */ {1, 5000, 200, FromFile::Refuse},
    /* kFlawSettingWord        */ {55, 55, 55, FromFile::KeepBlock},
    /* kFlawRefVelocity        */ {0.1, 10, 4.2, FromFile::KeepBlock},
    /* kFlawRefAmplitude       */ {1, 200, 101, FromFile::KeepBlock},
    /* kFlawRefFrequency       */ {0, 1000, 48, FromFile::KeepBlock},
    /* kFlawUseReferenced      */ {0, 1, 0, FromFile::KeepBlock},
    /* kCrackDistance          */ {1, 5000, 200, FromFile::KeepBlock},
    /* kCrackStart             */ {0, 200, 100, FromFile::Refuse},
    /* kCrackStep              */ {0, 100, 50, FromFile::Refuse},
    /* kCrackSettingWord       */ {55, 55, 55, FromFile::KeepBlock},
    /* kCrackPointCount        */ {0, 32767, 3, FromFile::KeepBlock},
    /* kStorage                */ {0, 1, 0, FromFile::KeepBlock},
    /* kSamplingInterval       */ {0.025, double(409.6f), double(0.4f), FromFile::Refuse, Offered::Interval},
    /* kSamplingLength         */ {512, 4096, 2048, FromFile::Refuse, Offered::SampleLength},
    /* kSamplingVoltage        */ {65, 1000, 500, FromFile::KeepBlock, Offered::Voltage},
    /* kZeroTime               */ {-100, 100, 10, FromFile::Refuse},
    /* kTriggerMode            */ {0, 3, 0, FromFile::KeepBlock},
    /* kTriggerOption          */ {0, 1, 0, FromFile::KeepBlock},
    /* kRegister8              */ {0, 65535, 100, FromFile::KeepBlock, Offered::Register8},
    /* kChannel                */ {1, 2, 1, FromFile::KeepBlock},
    /* kModelClass             */ {0, 4, 0, FromFile::KeepBlock},
    /* kStrengthVelocityCorr   */ {0, 1, 0, FromFile::KeepBlock},
    /* kStrengthAngleIndex     */ {0, 8, 4, FromFile::KeepBlock},
    /* kStrengthGradeIndex     */ {0, 18, 7, FromFile::KeepBlock},
    /* kStrengthCementType     */ {0, 1, 0, FromFile::KeepBlock},
    /* kFlawOrder              */ {0, 3, 0, FromFile::KeepBlock},
    /* kFlawTestItem           */ {0, 2, 0, FromFile::KeepBlock},
    /* kFreeNumber             */ {-HUGE_VAL, HUGE_VAL, 0, FromFile::KeepBlock},
};

constexpr const Limit& LimitOf(Setting s) { return kLimits[s]; }

// Finite, within the row, bounds included, and one of its list.
inline bool Holds(Setting s, double value)
{
    const Limit& l = kLimits[s];
    if (!std::isfinite(value) || value < l.low || value > l.high) return false;
    switch (l.offered) {
    case Offered::Any:
        return true;
    case Offered::Interval:
        return offeredvalues::IsOfferedInterval(static_cast<float>(value));
    case Offered::SampleLength:
        return offeredvalues::IsOfferedSampleLength(static_cast<WORD>(value));
    case Offered::Voltage:
        return offeredvalues::IsOfferedVoltage(static_cast<WORD>(value));
    case Offered::Register8:
        return offeredvalues::IsRegister8Setting(static_cast<WORD>(value));
    }
    return false;
}

// A parameter file's value: outside its row it becomes the row's fallback.
template <class T> void KeepWithinRow(T& field, Setting s)
{
    if (!Holds(s, static_cast<double>(field))) field = static_cast<T>(kLimits[s].fallback);
}

// A file's value for a row that leaves the block's value: taken when it is
// within the row. (A row that refuses the file is checked before anything is
// taken, by Holds.)
template <class T, class V> void TakeWithinRow(T& field, V value, Setting s)
{
    if (Holds(s, static_cast<double>(value))) field = static_cast<T>(value);
}

// A component's value as the settings show it and the evaluation takes it:
// its own within the row; one no row has is shown, and evaluated, as the
// row's fallback (the row the page shows for it).
template <class T> T ShownWithinRow(T value, Setting s)
{
    return Holds(s, static_cast<double>(value)) ? value : static_cast<T>(kLimits[s].fallback);
}

// The pad's range of a row: decimal for the input kinds 1 and 2, whole numbers
// for kind 4.
inline CValueRange DecimalRange(Setting s) { return CValueRange(kLimits[s].low, kLimits[s].high); }
inline CValueRange WholeRange(Setting s)
{
    return CValueRange(static_cast<INT>(kLimits[s].low), static_cast<INT>(kLimits[s].high));
}

}  // namespace settinglimits
