// Field helpers shared by the record readers and writers of the data files.
//
// Numbers go through the archive's operators (little-endian, end-of-file error
// past the end). A fixed-width text or reserved block that meets the end of the
// file is taken as far as it goes; the next number then raises the error.
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"
#include "platform/files/Archive.h"

namespace recordio
{

// Throws the archive's badIndex error: a count in the file cannot be right.
[[noreturn]] void ThrowDamaged(CArchive& ar);
// Throws the same error for a float that is not finite (see RecordReader);
// in line, as every float of a record is held to it.
inline void RequireFinite(CArchive& ar, float value)
{
    if (!std::isfinite(value)) ThrowDamaged(ar);
}

// The archive as a record reader sees it: numbers as the archive reads them,
// except that a float that is not finite (NaN, an infinity) is damage, like a
// count that cannot be right: no file the programs write holds one, and one
// would travel into every mean and estimate.
class RecordReader
{
public:
    explicit RecordReader(CArchive& ar) : m_ar(ar) {}
    operator CArchive&() { return m_ar; }
    RecordReader& operator>>(float& v)
    {
        m_ar >> v;
        RequireFinite(m_ar, v);
        return *this;
    }
    template <class T> RecordReader& operator>>(T& v)
    {
        m_ar >> v;
        return *this;
    }

private:
    CArchive& m_ar;
};

// Reads a text field of `width` bytes; bytes behind the first NUL are cleared,
// bytes missing at the end of the file become NUL.
void ReadText(CArchive& ar, char* field, std::size_t width);
// Writes the text up to its first NUL (or the whole width) and NUL-pads it.
void WriteText(CArchive& ar, const char* field, std::size_t width);
void SkipBytes(CArchive& ar, std::size_t count);
void WriteZeros(CArchive& ar, std::size_t count);

// Bytes between the archive's read position and the end of its file.
ULONGLONG BytesLeft(CArchive& ar);

// Copies a text field into another of any width: up to the first NUL, never
// more than the destination holds, NUL-padded.
void CopyText(char* dst, std::size_t dstWidth, const char* src, std::size_t srcWidth);
// Stores a wide text as GBK, NUL-padded; a full field has no NUL.
void SetText(char* field, std::size_t width, const CString& text);
// The text of a field up to its first NUL or its width.
CString GetText(const char* field, std::size_t width);
// Compares two fields as texts.
bool SameText(const char* a, std::size_t aWidth, const char* b, std::size_t bWidth);

// float -> 16-bit integer with the fraction dropped, saturating at the type's
// bounds (NaN gives 0).
SHORT FloatToShort(float value);

} // namespace recordio
