// Fixed-width 8-bit text fields of records, parameter blocks and server frames:
// GBK bytes, padded with NUL to the field's width. Widths in use are 8, 12, 16,
// 20, 30, 50 and 100 bytes.
//
// Always go through these two for fixed fields: WideCharToMultiByte refuses a
// destination that is too small instead of cutting, and a byte-wise cut could
// leave half a double-byte character that turns into '?' (or eats the next
// character) when read back.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"

// Stores `text` as GBK in the `width` bytes at `dst`. With `terminate` at most
// width - 1 bytes of text are kept so that a NUL always follows; without it the
// text may fill the whole field (no NUL then). A double-byte character that does
// not fit is dropped whole, together with everything after it. The rest of the
// field is set to NUL. Returns the number of text bytes stored.
std::size_t GbkToField(char* dst, std::size_t width, const CString& text, bool terminate);

// Reads a field written by GbkToField or by the device: the bytes up to the first
// NUL, or all `width` bytes when the field has none, decoded from GBK.
CString FieldToString(const char* src, std::size_t width);
