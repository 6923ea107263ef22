/*
 * Decodes an uncompressed Windows bitmap into a Format_RGB32 QImage, with or without its 14-byte
 * file header. DecodeDib reads little-endian header fields through Bytes, which checks every range
 * before it is read. It then reads the colour table for paletted depths, finds the pixel rows and
 * converts them row by row. Any failed check returns a null image.
 */
#include "platform/gdi/DibReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform::gdi
{
namespace
{

constexpr std::int64_t kMaxSide = 16384;

struct Bytes {
    const std::uint8_t* p;
    std::size_t size;

    // Written as count <= size - offset so that offset + count cannot overflow; an offset equal to
    // size passes only with a count of 0.
    bool Has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    std::uint16_t U16(std::size_t o) const { return static_cast<std::uint16_t>(p[o] | (p[o + 1] << 8)); }
    std::uint32_t U32(std::size_t o) const
    {
        return static_cast<std::uint32_t>(p[o]) | (static_cast<std::uint32_t>(p[o + 1]) << 8) |
               (static_cast<std::uint32_t>(p[o + 2]) << 16) | (static_cast<std::uint32_t>(p[o + 3]) << 24);
    }
    std::int32_t I32(std::size_t o) const { return static_cast<std::int32_t>(U32(o)); }
};

// File header (14 bytes): "BM", file size, reserved, offset of the bits.
constexpr std::size_t kFileHeader = 14;
// Info headers by size: core (OS/2 1.x, 12), info (40), and the later v2..v5 that extend it.
constexpr std::uint32_t kCoreHeader = 12;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kBiRgb = 0;

} // namespace

QImage DecodeDib(const void* data, std::size_t size)
{
    if (!data) return {};
    Bytes b{static_cast<const std::uint8_t*>(data), size};
    std::size_t header = 0;
    std::size_t bitsOffset = 0; // 0: right behind the colour table
    if (b.Has(0, kFileHeader) && b.p[0] == 'B' && b.p[1] == 'M') {
        header = kFileHeader;
        // Offset of the bits from the start of the file, taken as stored; a stored 0 falls back to
        // the packed-DIB rule below.
        bitsOffset = b.U32(10);
    }
    if (!b.Has(header, 4)) return {};
    const std::uint32_t headerSize = b.U32(header);
    // Only the 12-byte core header or an info header of 40 to 256 bytes is accepted; fields past
    // the first 40 bytes are never read.
    if (headerSize != kCoreHeader && (headerSize < kInfoHeader || headerSize > 256)) return {};
    if (!b.Has(header, headerSize)) return {};

    std::int64_t width, height;
    std::uint32_t bitCount, compression = kBiRgb, colorsUsed = 0, paletteEntry;
    if (headerSize == kCoreHeader) {
        width = b.U16(header + 4);
        // Core fields are 16 bits: width unsigned, height signed, so a negative core height still
        // marks top-down rows.
        height = static_cast<std::int16_t>(b.U16(header + 6));
        bitCount = b.U16(header + 10);
        paletteEntry = 3;
    } else {
        width = b.I32(header + 4);
        height = b.I32(header + 8);
        bitCount = b.U16(header + 14);
        compression = b.U32(header + 16);
        colorsUsed = b.U32(header + 32);
        paletteEntry = 4;
    }
    const bool topDown = height < 0;
    height = std::llabs(height);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || compression != kBiRgb) return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return {};

    std::vector<QRgb> palette;
    const std::size_t paletteOffset = header + headerSize;
    std::size_t paletteSize = 0;
    if (bitCount <= 8) {
        const std::uint32_t max = 1u << bitCount;
        // A colorsUsed of 0 means the full table, 256 entries at 8 bits; a larger count than the
        // depth allows is rejected.
        paletteSize = colorsUsed == 0 ? max : colorsUsed;
        if (paletteSize > max) return {};
        if (!b.Has(paletteOffset, paletteSize * paletteEntry)) return {};
        for (std::size_t i = 0; i < paletteSize; ++i) {
            const std::uint8_t* e = b.p + paletteOffset + i * paletteEntry;
            // Entries are stored blue, green, red, followed by an unused fourth byte in
            // info-header tables only.
            palette.push_back(qRgb(e[2], e[1], e[0]));
        }
    }
    if (bitsOffset == 0) bitsOffset = paletteOffset + paletteSize * paletteEntry;
    // Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes. With both sides at most 16384, stride times height stays below 2^30.
    const std::size_t stride = static_cast<std::size_t>(((width * bitCount + 31) / 32) * 4);
    if (!b.Has(bitsOffset, stride * static_cast<std::size_t>(height))) return {};

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = b.p + bitsOffset + stride * static_cast<std::size_t>(row);
        // Bottom-up data puts its first stored row on the last scan line.
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(topDown ? row : height - 1 - row)));
        for (std::int64_t x = 0; x < width; ++x) {
            if (bitCount == 24) {
                const std::uint8_t* px = src + x * 3;
                dst[x] = qRgb(px[2], px[1], px[0]);
            } else if (bitCount == 32) {
                const std::uint8_t* px = src + x * 4;
                // The fourth byte of each pixel is skipped, so any alpha is dropped.
                dst[x] = qRgb(px[2], px[1], px[0]);
            } else {
                const std::int64_t bit = x * bitCount;
                const std::uint8_t byte = src[bit / 8];
                // The leftmost pixel sits in the high bits: at 4 bits x = 0 shifts by 4 and x = 1
                // by 0; at 1 bit x = 3 shifts by 4.
                const unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
                const std::size_t index = (byte >> shift) & ((1u << bitCount) - 1);
                dst[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
            }
        }
    }
    return image;
}

} // namespace platform::gdi
