#include "records/RecordIo.h"

#include <cmath>
#include <cstring>

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/text/Field.h"

namespace recordio
{

namespace
{

// A plain loop: the fields are a few bytes, and the library's vector search
// on bytes just copied in stalled a point record's read (a tenth of a load).
std::size_t TextLength(const char* field, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && field[n])
        ++n;
    return n;
}

} // namespace

void ReadText(CArchive& ar, char* field, std::size_t width)
{
    UINT got = ar.Read(field, static_cast<UINT>(width));
    std::size_t length = TextLength(field, got);
    std::memset(field + length, 0, width - length);
}

void WriteText(CArchive& ar, const char* field, std::size_t width)
{
    char buffer[128];
    std::size_t length = TextLength(field, width);
    if (width <= sizeof buffer) {
        std::memcpy(buffer, field, length);
        std::memset(buffer + length, 0, width - length);
        ar.Write(buffer, static_cast<UINT>(width));
        return;
    }
    ar.Write(field, static_cast<UINT>(length));
    WriteZeros(ar, width - length);
}

void SkipBytes(CArchive& ar, std::size_t count)
{
    BYTE scratch[64];
    while (count > 0) {
        UINT chunk = static_cast<UINT>(count < sizeof scratch ? count : sizeof scratch);
        UINT got = ar.Read(scratch, chunk);
        if (got < chunk) return;
        count -= got;
    }
}

void WriteZeros(CArchive& ar, std::size_t count)
{
    static const BYTE zeros[64] = {};
    while (count > 0) {
        UINT chunk = static_cast<UINT>(count < sizeof zeros ? count : sizeof zeros);
        ar.Write(zeros, chunk);
        count -= chunk;
    }
}

ULONGLONG BytesLeft(CArchive& ar)
{
    // The bytes read ahead stay in the archive: giving them back would read them twice.
    CFile* file = ar.GetFile();
    if (!file) return 0;
    ULONGLONG length = file->GetLength();
    ULONGLONG position = ar.GetPosition();
    return position < length ? length - position : 0;
}

void ThrowDamaged(CArchive& ar)
{
    CFile* file = ar.GetFile();
    AfxThrowArchiveException(CArchiveException::badIndex, file ? static_cast<LPCTSTR>(file->GetFilePath()) : nullptr);
}

void CopyText(char* dst, std::size_t dstWidth, const char* src, std::size_t srcWidth)
{
    std::size_t length = TextLength(src, srcWidth);
    if (length > dstWidth) {
        // Cutting a GBK text by bytes could leave half a character behind.
        SetText(dst, dstWidth, GetText(src, srcWidth));
        return;
    }
    std::memmove(dst, src, length);
    std::memset(dst + length, 0, dstWidth - length);
}

void SetText(char* field, std::size_t width, const CString& text)
{
    GbkToField(field, width, text, false);
}

CString GetText(const char* field, std::size_t width)
{
    return FieldToString(field, width);
}

bool SameText(const char* a, std::size_t aWidth, const char* b, std::size_t bWidth)
{
    std::size_t la = TextLength(a, aWidth);
    std::size_t lb = TextLength(b, bWidth);
    return la == lb && std::memcmp(a, b, la) == 0;
}

SHORT FloatToShort(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 32767.0f) return 32767;
    if (value <= -32768.0f) return -32768;
    return static_cast<SHORT>(value);
}

} // namespace recordio
