// The rows of the numbers the testing programs take: one row per setting or
// stored number, with its bounds, the list its value must be one of, and what
// a parameter block does with a file's value outside it. Here, below the
// records, so that a data file's record lists name its numbers' rows as a
// parameter block's field list does (framework/SettingLimits.h says how the
// rows are used and gives the settings pages their ranges).
#pragma once

#include <cmath>

#include "base/OfferedValues.h"

namespace settinglimits
{

enum class FromFile {
    Refuse,    // the file is refused
    KeepBlock, // the block keeps its value
};

// The list a row's value must also be one of.
enum class Offered {
    Any,          // every value within the bounds
    Interval,     // the offered sampling intervals
    SampleLength, // the offered sample lengths
    Voltage,      // the offered transmit voltages
    Register8,    // a register-8 setting the register holds
    TestAngle,    // the nine test angles, 90 to -90
    Grade,        // the grades, every 5 MPa
};

struct Limit {
    double low;      // inclusive
    double high;     // inclusive
    double fallback; // a value outside the row becomes this where a block has no default of its own
    FromFile fromFile;
    Offered offered = Offered::Any;
};

enum Setting {
    kStrengthAreas,
    kStrengthPointsPerArea,
    kStrengthDistance,  // also the first distance under the highway rule
    kStrengthDistance2, // the highway rule's second distance
    kStrengthLeg,       // L1 and L2 of the corner method
    kStrengthMethod,    // 0 opposed, 1 surface, 2 corner
    kStrengthVelocityFactor,
    kStrengthDefaultRm,    // typed only; no file holds it
    kStrengthCoefA,        // the curve coefficients: round bounds well beyond
    kStrengthCoefB,        // every row of the regional curves' table and the
    kStrengthCoefC,        // block's default curve; a file's outside them
    kStrengthCoefD,        // leaves the block's curve whole
    kStrengthConfidence,   // the confidences offered, 0.75 to 0.95
    kStrengthOutlierLevel, // the outlier check box
    kStrengthRule,         // the regional rules' rows
    kStrengthAggregate,    // the aggregate (the sand type under rule 12)
    kStrengthSurface,      // side, top, bottom
    kFlawLines,
    kFlawPointsPerLine,
    kFlawDistance,
    kFlawSettingWord, // the word every component carries; nothing sets another
    kFlawRefVelocity, // the referenced critical values 1
    kFlawRefAmplitude,
    kFlawRefFrequency,
    kFlawRefVelocity2, // and 2: the same bounds, each with its own default
    kFlawRefAmplitude2,
    kFlawRefFrequency2,
    kFlawUseReferenced, // the use-referenced check box
    kCrackDistance,     // typed only; no file holds it
    kCrackStart,
    kCrackStep,
    kCrackSettingWord,
    kCrackPointCount, // a record's point count, taken back from an opened file
    // Rows the three programs share.
    kStorage,              // 0 storage card, 1 flash disk
    kSamplingInterval,     // the offered intervals, 0.025 x 2^k µs
    kSamplingLength,       // the offered sample lengths
    kSamplingVoltage,      // the offered voltages
    kZeroTime,             // µs: typed 0 to 100; a calibration above 100 is not taken, and
                           // one may come out a little below 0
    kTriggerMode,          // the modes the acquisition knows
    kTriggerOption,        // flaw: first or second trigger edge
    kRegister8,            // a setting whose board code the 16-bit register holds
    kChannel,              // 1 first, 2 second
    kModelClass,           // the model table's classes
    kStrengthVelocityCorr, // the velocity correction check box
    kStrengthAngleIndex,   // the nine test angles
    kStrengthGradeIndex,   // grade = index x 5 + 10, C10 to C100
    kStrengthCementType,   // rule 11
    kFlawOrder,            // the four measuring orders
    kFlawTestItem,         // voids, joint surface, steel tube
    // Rows of the data files' records (records/RecordFields.h).
    kRecordCount,       // a count of what follows in the file
    kBufferLength,      // the samples every point of a component stores; 0 stands for 512
    kRecordChannel,     // a component's channel: 0 until a point is taken, then 1 or 2
    kStrengthAngle,     // degrees: the angle of an angle index
    kStrengthGrade,     // MPa: the grade of a grade index
    kRecordFlag,        // a word of the record that is 0 or 1
    kFlawPointFlag,     // a point's abnormal flag: normal, abnormal, neighbour
    kCrackMarker,       // a crack point's reject marker
    kFlawRecordPerLine, // a flaw record's points per line; 0 leaves them to the sampling record
    kFlawPointValid,    // a flaw point's valid word: 0 not measured, 1 (a new record's) measured
    kFreeNumber,        // no setting and no check limits it (see above)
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
    /* kFlawRefVelocity2       */ {0.1, 10, 4.1, FromFile::KeepBlock},
    /* kFlawRefAmplitude2      */ {1, 200, 95, FromFile::KeepBlock},
    /* kFlawRefFrequency2      */ {0, 1000, 47, FromFile::KeepBlock},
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
    /* kRecordCount            */ {0, 32767, 0, FromFile::Refuse},
    /* kBufferLength           */ {0, 4096, 512, FromFile::Refuse},
    /* kRecordChannel          */ {0, 2, 0, FromFile::KeepBlock},
    /* kStrengthAngle          */ {-90, 90, 0, FromFile::KeepBlock, Offered::TestAngle},
    /* kStrengthGrade          */ {10, 100, 20, FromFile::KeepBlock, Offered::Grade},
    /* kRecordFlag             */ {0, 1, 0, FromFile::KeepBlock},
    /* kFlawPointFlag          */ {0, 2, 0, FromFile::KeepBlock},
    /* kCrackMarker            */ {0, 3, 0, FromFile::KeepBlock},
    /* kFlawRecordPerLine      */ {0, 50, 1, FromFile::Refuse},
    /* kFlawPointValid         */ {0, 1, 1, FromFile::KeepBlock},
    /* kFreeNumber             */ {-HUGE_VAL, HUGE_VAL, 0, FromFile::KeepBlock},
};

constexpr const Limit& LimitOf(Setting s)
{
    return kLimits[s];
}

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
    case Offered::TestAngle:
        return value == 90 || value == 60 || value == 45 || value == 30 || value == 0 || value == -30 || value == -45 ||
               value == -60 || value == -90;
    case Offered::Grade:
        return std::fmod(value, 5.0) == 0.0;
    }
    return false;
}

} // namespace settinglimits
