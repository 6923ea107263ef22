// The checks the parameter block fuzz targets end with: every number of the
// block lies within the row the tests' table gives its place, the block's own
// field list names those rows, and a clamped block writes an image that reads
// back to the same image. The targets' seeds (make_param_seeds) put every two
// numbers at every pair of their rows' edges.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/SettingRows.h"
#include "framework/ParamImage.h"
#include "platform/base/Win32Types.h"
#include "tests/support/BlockRowTables.h"

namespace r8fuzz
{

// A number that lies outside the row the table gives its place after the
// load's clamp is a fault, whichever field it is; so is a list that gives a
// place another row than the table (looked at once: the list never changes).
template <class Para> void CheckEveryRowHeld(const Para& para, const std::vector<r8test::BlockRow>& rows)
{
    static const bool listed = [&] {
        std::size_t numbers = 0;
        for (const paramimage::FieldRow& f : para.FieldRows()) {
            if (!f.number || f.row == settinglimits::kFreeNumber) continue;
            ++numbers;
            bool found = false;
            for (const r8test::BlockRow& r : rows)
                found = found || (r.offset == f.offset && r.width == f.width && r.row == f.row);
            if (!found) return false;
        }
        return numbers == rows.size();
    }();
    if (!listed) std::abort();
    BYTE image[Para::kImageSize];
    para.WriteImage(image);
    for (const r8test::BlockRow& r : rows)
        if (!settinglimits::Holds(r.row, r8test::BlockNumber(image, r))) std::abort();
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

} // namespace r8fuzz
