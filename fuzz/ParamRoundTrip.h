// The check the parameter block fuzz targets end with: a clamped block writes
// an image that reads back to the same image.
#pragma once

#include <cstdlib>
#include <cstring>

#include "platform/base/Win32Types.h"

namespace r8fuzz {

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
