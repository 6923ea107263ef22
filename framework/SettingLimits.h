// The limits of the numbers the testing programs' settings take: one row per
// setting, read wherever such a number comes in. The settings pages open their
// pads with a row's range; the settings taken back from an opened data file,
// and those read from a parameter file, are held against the same row. So what
// a user cannot type, a file cannot bring into a parameter block either.
//
// A data file's value outside its row does what its record's field list says
// (records/RecordFields.h): a value the component's points were measured with
// (a distance, a grid size, the start and step of a crack's points) refuses the
// file, as a damaged one (MSG_155); any other stays in the file, and either
// the settings show and the evaluation takes the row's fallback in its place
// (ShownWithinRow: an angle, a grade, a surface, the curve) or, for a value
// nothing evaluates that only steers what is measured next, the block keeps
// its own (TakeWithinRow). A parameter file's value outside its row becomes
// the block's own default, the value a new block holds (ParamFile::KeepRows),
// not the row's fallback.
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

#include "base/SettingRows.h"
#include "keyboard/ValueRange.h"

namespace settinglimits
{

// A value outside its row becomes the row's fallback.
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
inline CValueRange DecimalRange(Setting s)
{
    return CValueRange(kLimits[s].low, kLimits[s].high);
}
inline CValueRange WholeRange(Setting s)
{
    return CValueRange(static_cast<INT>(kLimits[s].low), static_cast<INT>(kLimits[s].high));
}

} // namespace settinglimits
