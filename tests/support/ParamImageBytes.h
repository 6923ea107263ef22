// A parameter block's raw image as bytes, a block read back from bytes, and a
// text field set inside an image: what the tests of the three programs'
// blocks build their cases from.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/base/Win32Types.h"

namespace r8test
{

template <class Para> std::string Image(const Para& para)
{
    std::string bytes(Para::kImageSize, '\0');
    para.WriteImage(reinterpret_cast<BYTE*>(bytes.data()));
    return bytes;
}

// `para` after reading `bytes` as its image: the fields the bytes hold whole,
// then the load clamp.
template <class Para> Para ReadImageBytes(const std::string& bytes, Para para)
{
    para.ReadImage(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    return para;
}

// The field of `width` bytes at `offset` holds `text`, NUL-padded.
inline void PutText(std::string& bytes, std::size_t offset, std::size_t width, const std::string& text)
{
    std::memset(bytes.data() + offset, 0, width);
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

} // namespace r8test
