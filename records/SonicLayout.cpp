#include "records/SonicLayout.h"

// Both strength magics are read: the older one keeps its own first seven
// characters, so it is listed beside the current one.
constinit const CSonicLayout g_StrengthLayout = {
    kStrengthMagic,
    1,
    nullptr,
    {kStrengthMagic, kOldStrengthMagic, nullptr},
    true,
    false,
    true,
    26,
    settinglimits::kStrengthPointsPerArea,
    settinglimits::kStrengthDistance,
    settinglimits::kStrengthMethod,
    true,
};

// The flaw program builds its header with the crack magic and type 3; the writer
// turns that into the flaw magic.
constinit const CSonicLayout g_FlawLayout = {
    kCrackMagic,
    3,
    nullptr,
    {kFlawMagic, nullptr, nullptr},
    false,
    false,
    true,
    26,
    settinglimits::kFlawPointsPerLine,
    settinglimits::kFlawDistance,
    settinglimits::kFlawSettingWord,
    true,
};

constinit const CSonicLayout g_CrackLayout = {
    kCrackMagic,
    2,
    kCrackMagic,
    {kCrackMagic, nullptr, nullptr},
    false,
    true,
    false,
    24,
    // The crack's points lie at its record's start and step: the sampling
    // record's distance is kept as it was measured, nothing reads it.
    settinglimits::kCrackPointCount,
    settinglimits::kFreeNumber,
    settinglimits::kCrackSettingWord,
    false,
};
