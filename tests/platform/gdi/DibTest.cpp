// BMP decoding: 8-bit palettised and 24-bit bitmaps, bottom-up and top-down, as
// files and as packed DIBs; damaged data is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/resources/ResourceModule.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits of v little-endian, so 40 becomes the bytes 0x28, 0x00 as a BMP header
// expects.
void Put16(Bytes& b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Takes a 64-bit value so that negative heights and offsets can be passed; the four low bytes go
// out least significant first, so -2 is written FE FF FF FF.
void Put32(Bytes& b, std::int64_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// pixels: rows top to bottom of 0xRRGGBB values (24-bit) or palette indexes (8-bit).
Bytes MakeBmp(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
              const std::vector<std::uint32_t>& pixels, bool topDown, bool withFileHeader)
{
    // Builds the 40-byte info header field by field; a packed DIB is this header, then the
    // palette, then the rows.
    Bytes info;
    Put32(info, 40);
    Put32(info, width);
    // A negative height marks the rows as stored top row first.
    Put32(info, topDown ? -height : height);
    Put16(info, 1);
    Put16(info, bits);
    // Compression 0 is uncompressed, and for that case the image-size field may stay 0.
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, 2835);
    Put32(info, 2835);
    // The colour count is the palette length; 24-bit images pass an empty palette, so it is 0
    // there.
    Put32(info, static_cast<std::int64_t>(palette.size()));
    Put32(info, 0);
    // Each palette entry is stored blue, green, red, then a zero byte, the reverse of the 0xRRGGBB
    // order the caller uses.
    for (std::uint32_t c : palette) {
        info.push_back(static_cast<std::uint8_t>(c));       // blue
        info.push_back(static_cast<std::uint8_t>(c >> 8));  // green
        info.push_back(static_cast<std::uint8_t>(c >> 16)); // red
        info.push_back(0);
    }
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits is 72 bits, (72+31)/32 = 3 words
    // = 12 bytes, so 3 bytes of padding; at 8 bits it is 4 bytes with 1 padding byte.
    const int stride = ((width * bits + 31) / 32) * 4;
    for (int i = 0; i < height; ++i) {
        // i counts rows in storage order; bottom-up data starts with the last image row, so row
        // maps storage back to the caller's top-to-bottom pixels.
        const int row = topDown ? i : height - 1 - i;
        // Padding is filled with 0xEE rather than zero so a decoder that reads it as pixels
        // produces visibly wrong colours.
        Bytes line(static_cast<std::size_t>(stride), 0xEE); // padding must be skipped
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixels[static_cast<std::size_t>(row * width + x)];
            if (bits == 8) {
                line[x] = static_cast<std::uint8_t>(v);
            } else {
                // 24-bit pixels go out blue first: 0xFF0000 is stored as 00 00 FF.
                line[x * 3] = static_cast<std::uint8_t>(v);
                line[x * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
                line[x * 3 + 2] = static_cast<std::uint8_t>(v >> 16);
            }
        }
        info.insert(info.end(), line.begin(), line.end());
    }
    if (!withFileHeader) return info;
    Bytes file{'B', 'M'};
    // The file-size field counts the 14-byte file header plus the whole DIB.
    Put32(file, 14 + static_cast<std::int64_t>(info.size()));
    Put32(file, 0);
    // The pixel offset skips the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: 6 entries give 78, no palette gives 54.
    Put32(file, 14 + 40 + static_cast<std::int64_t>(palette.size()) * 4);
    file.insert(file.end(), info.begin(), info.end());
    return file;
}

// The expected picture, 3 pixels wide and 2 high, in 0xRRGGBB.
const std::vector<std::uint32_t> kRgb = {0x102030, 0xFF0000, 0x00FF00,  // top row
                                         0x0000FF, 0xABCDEF, 0x010203}; // bottom row

// Returns a null image when the bitmap is refused; otherwise the handle is released once its
// pixels have been read into the image.
QImage Decode(const Bytes& b)
{
    HBITMAP bmp = platform::CreateBitmapFromDib(b.data(), b.size());
    if (!bmp) return {};
    QImage img = platform::gdi::ImageOf(bmp);
    ::DeleteObject(bmp);
    return img;
}

struct DibCase {
    const char* name;
    int bits;
    bool topDown;
    bool fileHeader;
};

class DibTest : public testing::TestWithParam<DibCase>
{
};

TEST_P(DibTest, PixelsComeOutInPlaceWithTheirColours)
{
    const DibCase& c = GetParam();
    Bytes b;
    if (c.bits == 8) {
        // Palette order differs from pixel order, so an index mix-up shows.
        const std::vector<std::uint32_t> palette = {0xABCDEF, 0x102030, 0x0000FF, 0x00FF00, 0xFF0000, 0x010203};
        // Indexes {1,4,3,2,0,5} through this palette yield exactly kRgb: index 1 is 0x102030, 4 is
        // 0xFF0000, 0 is 0xABCDEF, and so on.
        b = MakeBmp(3, 2, 8, palette, {1, 4, 3, 2, 0, 5}, c.topDown, c.fileHeader);
    } else {
        b = MakeBmp(3, 2, 24, {}, kRgb, c.topDown, c.fileHeader);
    }
    const QImage img = Decode(b);
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.width(), 3);
    ASSERT_EQ(img.height(), 2);
    // The alpha byte is masked off so only the colour is compared with kRgb.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.pixel(x, y) & 0xFFFFFFu, kRgb[static_cast<std::size_t>(y * 3 + x)]) << x << "," << y;
}

// The lambda turns each case's name into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, DibTest,
                         testing::Values(DibCase{"bit8_file", 8, false, true}, DibCase{"bit8_packed", 8, false, false},
                                         DibCase{"bit8_topdown", 8, true, true}, DibCase{"bit24_file", 24, false, true},
                                         DibCase{"bit24_packed", 24, false, false},
                                         DibCase{"bit24_topdown", 24, true, false}),
                         [](const auto& info) { return info.param.name; });

TEST(Dib, DamagedDataIsRefused)
{
    const Bytes good = MakeBmp(3, 2, 24, {}, kRgb, false, true);
    // One byte short of the last row.
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes hugeWidth = good;
    // Bytes 18–21 are the width field (file header 14 + size field 4), set here to 0x7FFFFFFF.
    hugeWidth[18] = 0xFF;
    hugeWidth[19] = 0xFF;
    hugeWidth[20] = 0xFF;
    hugeWidth[21] = 0x7F;
    Bytes rle = good;
    // Offset 14 + 16 is the compression field, after size, width, height, planes and bit count.
    rle[14 + 16] = 1; // compressed bitmaps are not produced by our resources
    Bytes badOffset = good;
    // Byte 10 is the low byte of the pixel offset; 0xF0 puts it at 240, past the 78-byte file.
    badOffset[10] = 0xF0;
    for (const Bytes* b : {&truncated, &hugeWidth, &rle, &badOffset})
        EXPECT_EQ(platform::CreateBitmapFromDib(b->data(), b->size()), nullptr);
    EXPECT_EQ(platform::CreateBitmapFromDib(nullptr, 0), nullptr);
}

TEST(Dib, PaletteIndexPastTheTableReadsBlack)
{
    // The second pixel uses index 9 with only 2 palette entries.
    const Bytes b = MakeBmp(2, 1, 8, {0xFFFFFF, 0x00FF00}, {1, 9}, false, true);
    const QImage img = Decode(b);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFFu, 0u);
}

TEST(Dib, LoadBitmapReadsTheCurrentModulesBitmapResource)
{
    const Bytes b =
        MakeBmp(3, 2, 8, {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xABCDEF, 0x010203}, {0, 1, 2, 3, 4, 5}, false, true);
    std::string error;
    // Registers a resource script that binds bitmap id 2017 to these bytes under the name
    // battery.bmp in the program module, which is what LoadBitmap then searches.
    ASSERT_TRUE(platform::res::RegisterScript(platform::res::ProgramModule(), "BITMAP 2017 \"battery.bmp\"\n",
                                              {{"battery.bmp", std::string(b.begin(), b.end())}}, &error))
        << error;
    CBitmap battery;
    ASSERT_TRUE(battery.LoadBitmap(2017));
    const QImage img = platform::gdi::ImageOf(battery);
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(img.pixel(2, 1) & 0xFFFFFFu, 0x010203u);
    CBitmap missing;
    // Id 2999 was never registered, so loading must fail.
    EXPECT_FALSE(missing.LoadBitmap(2999));
}

TEST(Dib, PngDataKeepsItsAlphaForBlending)
{
    // Opaque red except one fully transparent corner pixel.
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(qRgba(255, 0, 0, 255));
    source.setPixel(0, 0, qRgba(0, 0, 0, 0));
    QByteArray png;
    {
        // The buffer is scoped so it is closed before the encoded bytes in png are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, "PNG"));
    }
    HBITMAP bmp = platform::CreateBitmapFromImageData(png.constData(), static_cast<std::size_t>(png.size()));
    ASSERT_NE(bmp, nullptr);
    // The 8x8 white surface is larger than the 4x4 image, so (5,5) checks that drawing stays
    // inside the target rectangle.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP surface = ::CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = ::SelectObject(dc, surface);
    RECT all{0, 0, 8, 8};
    HBRUSH white = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::FillRect(dc, &all, white);
    EXPECT_TRUE(platform::DrawBitmapBlended(dc, bmp, RECT{0, 0, 4, 4}));
    const QImage out = platform::gdi::ImageOf(surface);
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu); // transparent corner shows the paper
    EXPECT_EQ(out.pixel(2, 2) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(out.pixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(surface);
    ::DeleteObject(bmp);
    // Four bytes of text are not any image format, so no bitmap comes back.
    EXPECT_EQ(platform::CreateBitmapFromImageData("nope", 4), nullptr);
}

} // namespace
