// Internal: BMP decoding. Bitmap resources and .bmp files come from outside the
// program, so every size and offset is checked against the bytes before use; a
// palette index past the colour table reads as black instead of past the table.
#pragma once

#include <QImage>
#include <cstddef>

namespace platform::gdi
{

// A whole .bmp file ("BM" header) or a packed DIB (info header, colour table, bits).
// Uncompressed 1, 4, 8, 24 and 32 bits per pixel, bottom-up or top-down; up to
// 16384 pixels a side. Format_RGB32, or a null image when the data is not such a bitmap.
QImage DecodeDib(const void* data, std::size_t size);

} // namespace platform::gdi
