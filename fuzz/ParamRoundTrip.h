// The checks the parameter block fuzz targets end with: every number of the
// block's field list lies within the row it names, and a clamped block writes
// an image that reads back to the same image.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/SettingRows.h"
#include "framework/ParamImage.h"
#include "platform/base/Win32Types.h"

namespace r8fuzz {

// Walks the block's field list with its rows, as the tests' walk does
// (tests/support/BlockRows.h): a number that names a row and lies outside it
// after the load's clamp is a fault, whichever field it is.
template <class Para> void CheckEveryRowHeld(const Para& para)
{
    BYTE image[Para::kImageSize];
    para.WriteImage(image);
    for (const paramimage::FieldRow& f : para.FieldRows()) {
        if (!f.number || f.row == settinglimits::kFreeNumber) continue;
        if (f.width != 2 && f.width != 4) std::abort();
        if (!settinglimits::Holds(f.row, paramimage::NumberIn(image, f))) std::abort();
    }
}

template <class Para> void CheckImageRoundTrip(const Para& para)
{
    BYTE image[Para::kImageSize];
    para.WriteImage(image);
    Para again;
    again.ReadImage(image, sizeof image);
    BYTE second[Para::kImageSize];
    again.WriteImage(second);
    if (std::memcmp(image, second, sizeof image) != 0) std::abort();
}

}  // namespace r8fuzz
