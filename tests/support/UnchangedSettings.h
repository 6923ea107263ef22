// A settings OK that changes nothing, over the three testing programs: the
// program saves a component holding values of many digits, opens it again as
// the File command does, Para. and OK are pressed on the real dialogs and Exit
// completes the component; the file must keep every byte. One table for the
// three programs; each row is run by its program's settings test, in the
// binary that holds that program's globals (the programs' application objects
// cannot share one process).
//
// A row may first put into the saved component a value the program's own
// measuring never writes there, as older or edited files hold it (the
// component computed again and saved with it): the OK must leave it too.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace r8test
{

enum class Edit {
    None,
    TypedDistance2,    // strength, highway rule: a second distance typed for the first area alone
    SampleLength,      // a sample length below the buffer length; every point's waveform fills the buffer
    SampleLengthAbove, // a sample length above the buffer length, none the settings offer (another
                       // instrument's): read as the buffer's
    Grade,             // strength: a grade the settings do not offer
    Angle,             // strength: an angle the settings do not offer
    Distance2,         // strength: the component's second distance
    Voltage,           // a voltage the settings do not offer
    TriggerMode,       // flaw, crack: a trigger mode the acquisition does not know
    SamplingDistance,  // crack: the sampling record's distance other than the step
    Confidence,        // strength: the curve record's confidence
    OutlierLevel,      // strength: the curve record's outlier level

    // The component as a run's save leaves it, before a completion pads its
    // last line or area (a device switched off before Exit), also one of no
    // points: opened and exited, it keeps its points.
    Unpadded,
};

struct UnchangedOkCase {
    const char* program; // "strength", "flaw", "crack"
    const char* what;
    float distance; // mm: the component's distance (the crack's start)
    float step;     // mm: the crack's step
    float zeroTime; // µs
    int surface;    // strength: 0 side, 1 top, 2 bottom
    // The component as the program saved it before: strength's second surface
    // word 0; flaw's padded point with the values an earlier OK gave it.
    bool savedBefore;
    int measured; // points with a reading
    int perLine;  // points per area, per line; the crack's points
    int blank;    // 1-based point counted blank (no reading), 0 none
    Edit edit = Edit::None;
    float value = 0.0f; // what the edit puts in
};

inline constexpr UnchangedOkCase kUnchangedOkCases[] = {
    {"strength", "side, a distance and zero time of many digits", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0},
    {"strength", "top, saved before the second surface word was stamped", 234.567891f, 0.0f, 9.876543f, 1, true, 6, 3,
     0},
    {"strength", "bottom, measured now", 345.678912f, 0.0f, 12.345678f, 2, false, 5, 3, 0},
    {"flaw", "7 points of 5 lines x 2, padded to 8", 123.456789f, 0.0f, 10.123456f, 0, false, 7, 2, 0},
    {"flaw", "the padded point carrying what an earlier OK gave it", 234.567891f, 0.0f, 9.876543f, 0, true, 7, 2, 0},
    {"flaw", "a point counted blank among measured ones", 345.678912f, 0.0f, 11.234567f, 0, false, 8, 3, 4},
    {"crack", "start, step and zero time of many digits", 12.345678f, 23.456789f, 10.123456f, 0, false, 4, 4, 0},
    {"strength", "highway rule, a second distance typed for area 1", 123.456789f, 0.0f, 10.123456f, 0, false, 12, 6, 0,
     Edit::TypedDistance2, 455.123456f},
    {"strength", "sample length 1024 in a buffer of 2048", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0,
     Edit::SampleLength, 1024.0f},
    {"strength", "grade 32", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0, Edit::Grade, 32.0f},
    {"strength", "angle 20", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0, Edit::Angle, 20.0f},
    {"strength", "second distance 0", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0, Edit::Distance2, 0.0f},
    {"strength", "voltage 123", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0, Edit::Voltage, 123.0f},
    {"strength", "confidence 7", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0, Edit::Confidence, 7.0f},
    {"strength", "outlier level 9", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0, Edit::OutlierLevel, 9.0f},
    {"flaw", "sample length 1024 in a buffer of 2048", 123.456789f, 0.0f, 10.123456f, 0, false, 7, 2, 0,
     Edit::SampleLength, 1024.0f},
    {"flaw", "trigger mode 9", 123.456789f, 0.0f, 10.123456f, 0, false, 7, 2, 0, Edit::TriggerMode, 9.0f},
    {"flaw", "voltage 123", 123.456789f, 0.0f, 10.123456f, 0, false, 7, 2, 0, Edit::Voltage, 123.0f},
    {"crack", "sample length 512 in a buffer of 1024", 12.345678f, 23.456789f, 10.123456f, 0, false, 4, 4, 0,
     Edit::SampleLength, 512.0f},
    {"crack", "trigger mode 9", 12.345678f, 23.456789f, 10.123456f, 0, false, 4, 4, 0, Edit::TriggerMode, 9.0f},
    {"crack", "voltage 123", 12.345678f, 23.456789f, 10.123456f, 0, false, 4, 4, 0, Edit::Voltage, 123.0f},
    {"crack", "sampling distance 77", 12.345678f, 23.456789f, 10.123456f, 0, false, 4, 4, 0, Edit::SamplingDistance,
     77.0f},
    {"strength", "sample length 3000 above a buffer of 2048", 123.456789f, 0.0f, 10.123456f, 0, false, 6, 3, 0,
     Edit::SampleLengthAbove, 3000.0f},
    {"flaw", "sample length 3000 above a buffer of 2048", 123.456789f, 0.0f, 10.123456f, 0, false, 7, 2, 0,
     Edit::SampleLengthAbove, 3000.0f},
    {"crack", "sample length 3000 above a buffer of 1024", 12.345678f, 23.456789f, 10.123456f, 0, false, 4, 4, 0,
     Edit::SampleLengthAbove, 3000.0f},

    // Files whose last line or area is open, opened and exited.
    {"flaw", "no points", 123.456789f, 0.0f, 10.123456f, 0, false, 0, 2, 0, Edit::Unpadded},
    {"flaw", "7 points of 5 lines x 2, the last line open", 123.456789f, 0.0f, 10.123456f, 0, false, 7, 2, 0,
     Edit::Unpadded},
    {"strength", "5 points of 3 per area, the last area open", 345.678912f, 0.0f, 12.345678f, 0, false, 5, 3, 0,
     Edit::Unpadded},
};

// Settings OKs that change nothing through every page: Para., Advanced with
// its sampling and calculation pages shown, OK there and OK again, then Exit.
// What a page shows by itself (a row for a value no row has, a value rounded
// to its field, the rule's own curve in place of another) is no change of the
// user's: the component keeps every byte. Each row starts from the program's
// first row of kUnchangedOkCases, with its own counts and one value put in.
enum class ShownByItself {
    FactoryCurve,        // strength: the curve the factory settings carry, not the rule's row
    PointsPerArea,       // strength: rule 0 with `perLine` points an area
    Confidence,          // strength: the curve record's confidence
    Aggregate,           // strength: the curve record's type
    Rule,                // strength: the curve record's rule
    ReferencedCriticals, // flaw: referenced critical values of many digits
};

struct UnchangedAdvancedOkCase {
    const char* program; // "strength", "flaw"
    const char* what;
    int measured; // points with a reading
    int perLine;  // points per area, per line
    ShownByItself shown;
    float value = 0.0f; // what the row puts in
};

inline constexpr UnchangedAdvancedOkCase kUnchangedAdvancedOkCases[] = {
    {"strength", "the factory curve", 6, 3, ShownByItself::FactoryCurve},
    {"strength", "rule 0, six points an area", 12, 6, ShownByItself::PointsPerArea},
    {"strength", "confidence 0.875", 6, 3, ShownByItself::Confidence, 0.875f},
    {"strength", "aggregate 9", 6, 3, ShownByItself::Aggregate, 9.0f},
    {"strength", "rule 40", 6, 3, ShownByItself::Rule, 40.0f},
    {"flaw", "referenced critical values of seven digits", 7, 2, ShownByItself::ReferencedCriticals},
};

// A waveform of many values filling `samples`, different for every point.
inline std::uint16_t WaveSample(int point, int i)
{
    return static_cast<std::uint16_t>((point * 7919 + i * 31) & 0x0FFF);
}

// A component whose sample length is below its buffer length, every point's
// waveform filling the whole buffer (as an older instrument left them).
template <class Component> void ShortenSampleLength(Component& sonic, int sampleLength)
{
    const int buffer = sonic.m_nBufferLength;
    sonic.m_nSampleLength = static_cast<decltype(sonic.m_nSampleLength)>(sampleLength);
    for (int k = 0; k < sonic.m_nPointCount; ++k) {
        auto& point = sonic.m_arrPoints[k];
        point.m_arrSamples.SetSize(buffer);
        for (int i = 0; i < buffer; ++i)
            point.m_arrSamples[i] = WaveSample(k, i);
        point.m_nSampleCount = static_cast<decltype(point.m_nSampleCount)>(buffer);
    }
}

// The row's edit of the sampling record, which the three programs' components
// hold alike: a sample length below or above the buffer's, a voltage, a
// trigger mode.
template <class Component> void EditSampling(Component& sonic, const UnchangedOkCase& c)
{
    switch (c.edit) {
    case Edit::SampleLength: {
        const int buffer = sonic.m_nBufferLength;
        ASSERT_GT(buffer, static_cast<int>(c.value));
        ShortenSampleLength(sonic, static_cast<short>(c.value));
        break;
    }
    case Edit::SampleLengthAbove:
        ASSERT_LT(sonic.m_nBufferLength, static_cast<int>(c.value));
        sonic.m_nSampleLength = static_cast<decltype(sonic.m_nSampleLength)>(c.value);
        break;
    case Edit::TriggerMode:
        sonic.m_nAcqMode = static_cast<std::uint16_t>(c.value);
        break;
    case Edit::Voltage:
        sonic.m_nVoltage = static_cast<std::uint16_t>(c.value);
        break;
    default:
        FAIL() << "not an edit of the sampling record";
    }
}

// A reading of many digits for point k (from 1). Every other point is picked
// by hand, as the waveform view stores a pick: the sound time is the cursor's
// and the arrival the cursor's plus the zero time, so that arrival minus zero
// time need not give the sound time back to the last bit.
struct Reading {
    float arrival;
    float sound;
    float amplitude;
};
inline bool PickedByHand(int k)
{
    return k % 2 == 0;
}
inline Reading ReadingOf(int k, float zeroTime)
{
    const float amplitude = 80.123456f + 0.9876543f * static_cast<float>(k);
    if (PickedByHand(k)) {
        const float cursor = 47.123456f + 1.2345678f * static_cast<float>(k);
        return {cursor + zeroTime, cursor, amplitude};
    }
    const float arrival = 57.123456f + 1.2345678f * static_cast<float>(k);
    return {arrival, arrival - zeroTime, amplitude};
}
// TRUE when some hand-picked point of `measured` would move if its sound time
// were taken again from its arrival: the case then checks what it claims.
inline bool SomePickMovesWhenRecomputed(int measured, float zeroTime)
{
    for (int k = 1; k <= measured; ++k) {
        const Reading r = ReadingOf(k, zeroTime);
        if (PickedByHand(k) && r.arrival - zeroTime != r.sound) return true;
    }
    return false;
}

// "" when the two are the same, else where they part.
inline std::string FirstDifference(const std::string& before, const std::string& after)
{
    if (before == after) return "";
    std::size_t i = 0;
    while (i < before.size() && i < after.size() && before[i] == after[i])
        ++i;
    char text[96];
    std::snprintf(text, sizeof text, "sizes %zu and %zu, first difference at offset %zu", before.size(), after.size(),
                  i);
    return text;
}

} // namespace r8test
