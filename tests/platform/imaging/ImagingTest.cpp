// The imaging component: pictures from the device image drawn onto memory DCs.
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/imaging/Imaging.h"
#include "tests/support/TempImage.h"

namespace
{

// SetUp paints the whole bitmap in this colour; a pixel that is still red was not drawn on.
const QRgb kRed = qRgb(255, 0, 0);

// Left half opaque blue, right half fully transparent, 8 x 4.
QImage HalfBlue()
{
    QImage img(8, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, x < 4 ? qRgba(0, 0, 255, 255) : qRgba(0, 0, 0, 0));
    return img;
}

// Encodes the image as PNG into memory and returns the bytes, ready to be written as a device
// file.
std::string PngBytes(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Each test gets a fresh COM initialisation, the imaging factory, and a 24 by 16 memory bitmap
// filled red; TearDown releases them in reverse order.
class ImagingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first initialisation on the thread must give S_OK.
        ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        ASSERT_NE(factory, nullptr);
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 24, 16);
        // The DC's original object is kept so that TearDown can select it back; a bitmap that is
        // still selected into a DC cannot be deleted.
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 24, 16};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        // The brush is deleted at once, since the fill is already done.
        DeleteObject(red);
    }
    void TearDown() override
    {
        if (factory) factory->Release();
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        CoUninitialize();
    }
    // Reads the bitmap back into a QImage for pixel checks.
    QImage Pixels() { return platform::gdi::ImageOf(bitmap); }

    // The device image: its host files back device paths such as \Flash Disk, and its .platform
    // folder holds the kept .pic entries the last test damages.
    r8test::TempImage image;
    IImagingFactory* factory = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(ImagingTest, ScalesToTheRectangleAndBlendsByAlpha)
{
    // The host path maps to the device path opened next.
    r8test::WriteHostFile(image.Host("Flash Disk/half.png"), PngBytes(HalfBlue()));
    IImage* picture = nullptr;
    ASSERT_EQ(factory->CreateImageFromFile(u"\\Flash Disk\\half.png", &picture), S_OK);
    const RECT dst{2, 2, 18, 10}; // twice the picture's size
    // The 8 by 4 picture fills 16 by 8: blue covers x 2 to 9 and the transparent half x 10 to 17.
    // The right and bottom edges (18 and 10) lie outside.
    ASSERT_EQ(picture->Draw(dc, &dst, nullptr), S_OK);
    // Release returning 0 shows the test held the only reference.
    EXPECT_EQ(picture->Release(), 0u);

    const QImage px = Pixels();
    // Opaque part: exactly the picture's colour, up to the rectangle's edges.
    for (QPoint p : {QPoint(2, 2), QPoint(5, 5), QPoint(7, 9), QPoint(2, 9)})
        EXPECT_EQ(px.pixel(p) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF) << p.x() << "," << p.y();
    // Transparent part keeps what was there.
    for (QPoint p : {QPoint(12, 5), QPoint(17, 2), QPoint(17, 9)})
        EXPECT_EQ(px.pixel(p) & 0xFFFFFF, kRed & 0xFFFFFF) << p.x() << "," << p.y();
    // Nothing outside the destination.
    for (QPoint p : {QPoint(1, 5), QPoint(5, 1), QPoint(5, 10), QPoint(18, 5)})
        EXPECT_EQ(px.pixel(p) & 0xFFFFFF, kRed & 0xFFFFFF) << p.x() << "," << p.y();
}

TEST_F(ImagingTest, HalfAlphaBlendsWithTheBackground)
{
    QImage half(4, 4, QImage::Format_ARGB32);
    // Green at alpha 128 over red: red keeps 255 * 127 / 255, about 127, green gets 255 * 128 /
    // 255 = 128, and blue stays 0. The tolerance of 2 allows for rounding.
    half.fill(qRgba(0, 255, 0, 128));
    r8test::WriteHostFile(image.Host("Flash Disk/green.png"), PngBytes(half));
    IImage* picture = nullptr;
    ASSERT_EQ(factory->CreateImageFromFile(u"\\Flash Disk\\green.png", &picture), S_OK);
    const RECT dst{0, 0, 12, 12};
    // Called with two arguments, without a source rectangle.
    ASSERT_EQ(picture->Draw(dc, &dst), S_OK);
    picture->Release();
    const QRgb p = Pixels().pixel(6, 6);
    EXPECT_NEAR(qRed(p), 127, 2);
    EXPECT_NEAR(qGreen(p), 128, 2);
    EXPECT_EQ(qBlue(p), 0);
}

TEST_F(ImagingTest, FilesThatAreNoPictureFail)
{
    // Starts with the PNG signature but holds no valid picture data after it.
    r8test::WriteHostFile(image.Host("Flash Disk/junk.png"), "\x89PNG\r\n\x1a\nnot really a picture");
    r8test::WriteHostFile(image.Host("Flash Disk/empty.png"), "");
    // The cases are a missing file, a missing root, bad contents, an empty file, and a directory
    // named as a file, which counts as file not found.
    struct Case {
        const char16_t* path;
        HRESULT expected;
    } cases[] = {
        {u"\\Flash Disk\\missing.png", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {u"\\No Such Root\\x.png", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {u"\\Flash Disk\\junk.png", E_FAIL},
        {u"\\Flash Disk\\empty.png", E_FAIL},
        {u"\\Flash Disk", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        // Starts out non-null, so the check below shows that each failure writes nullptr.
        IImage* picture = reinterpret_cast<IImage*>(1);
        EXPECT_EQ(factory->CreateImageFromFile(c.path, &picture), c.expected);
        EXPECT_EQ(picture, nullptr);
    }
}

TEST_F(ImagingTest, DrawRefusesBadArguments)
{
    r8test::WriteHostFile(image.Host("Flash Disk/half.png"), PngBytes(HalfBlue()));
    IImage* picture = nullptr;
    ASSERT_EQ(factory->CreateImageFromFile(u"\\Flash Disk\\half.png", &picture), S_OK);
    const RECT dst{0, 0, 8, 4};
    // No destination gives E_POINTER, a source rectangle gives E_NOTIMPL, and a handle that is no
    // DC gives E_INVALIDARG.
    EXPECT_EQ(picture->Draw(dc, nullptr), E_POINTER);
    EXPECT_EQ(picture->Draw(dc, &dst, &dst), E_NOTIMPL);
    EXPECT_EQ(picture->Draw(reinterpret_cast<HDC>(0x7777), &dst), E_INVALIDARG);
    // The references are counted: one more AddRef needs one more Release.
    EXPECT_EQ(picture->AddRef(), 2u);
    EXPECT_EQ(picture->Release(), 1u);
    EXPECT_EQ(picture->Release(), 0u);
    // (1,1) lies inside the destination used above, so a red pixel there shows that none of the
    // refused draws painted.
    EXPECT_EQ(Pixels().pixel(1, 1) & 0xFFFFFF, kRed & 0xFFFFFF);
}

// One opaque colour, 8 x 4.
QImage Plain(QRgb colour)
{
    QImage img(8, 4, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// A picture is decoded once and kept for the next start; what is drawn is always
// the file as it is now: written over in place (same size), replaced, or with its
// kept entry damaged.
TEST_F(ImagingTest, APictureIsDrawnAsItsFileIsNowWhateverWasKeptBefore)
{
    const std::string host = image.Host("Flash Disk/kept.png");
    // Each call opens the file afresh, draws it at 0,0 over 8 by 4, and returns pixel (3,2), which
    // lies inside the drawn area.
    auto drawn = [&](const char* step) {
        IImage* picture = nullptr;
        EXPECT_EQ(factory->CreateImageFromFile(u"\\Flash Disk\\kept.png", &picture), S_OK) << step;
        // A failed open returns 0, so the remaining steps still run and report.
        if (!picture) return QRgb{0};
        const RECT dst{0, 0, 8, 4};
        EXPECT_EQ(picture->Draw(dc, &dst), S_OK) << step;
        picture->Release();
        return Pixels().pixel(3, 2) & 0xFFFFFF;
    };
    const std::string blue = PngBytes(Plain(qRgb(0, 0, 255)));
    const std::string green = PngBytes(Plain(qRgb(0, 255, 0)));
    // Equal sizes make the in-place overwrite below keep the file's length, so the length alone
    // cannot show the change.
    ASSERT_EQ(blue.size(), green.size());
    r8test::WriteHostFile(host, blue);
    EXPECT_EQ(drawn("first"), qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(drawn("again"), qRgb(0, 0, 255) & 0xFFFFFF);

    {
        // in|out opens the file without truncating it, so the green bytes overwrite the blue ones
        // from the start.
        std::fstream same(host, std::ios::in | std::ios::out | std::ios::binary);
        same.write(green.data(), static_cast<std::streamsize>(green.size()));
    }
    EXPECT_EQ(drawn("written over in place"), qRgb(0, 255, 0) & 0xFFFFFF);

    r8test::WriteHostFile(host + ".new", PngBytes(Plain(qRgb(255, 255, 0))));
    // The rename puts a new file in place under the same name.
    std::filesystem::rename(host + ".new", host);
    EXPECT_EQ(drawn("replaced"), qRgb(255, 255, 0) & 0xFFFFFF);

    // Every kept entry cut short or filled with other bytes: the file is decoded again.
    std::vector<std::filesystem::path> entries;
    // The kept entries are the .pic files anywhere under the image's .platform folder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(image.Host(".platform")))
        if (e.is_regular_file() && e.path().extension() == ".pic") entries.push_back(e.path());
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries)
        std::filesystem::resize_file(entry, std::filesystem::file_size(entry) - 1);
    EXPECT_EQ(drawn("entry cut short"), qRgb(255, 255, 0) & 0xFFFFFF);
    for (const auto& entry : entries) {
        const auto size = std::filesystem::file_size(entry);
        // Each entry keeps its length, but every byte is replaced.
        r8test::WriteHostFile(entry.string(), std::string(size, '\x7f'));
    }
    EXPECT_EQ(drawn("entry overwritten"), qRgb(255, 255, 0) & 0xFFFFFF);
}

TEST(ImagingComponent, OnlyTheImagingClassIsRegistered)
{
    ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    // A second initialisation on the same thread gives S_FALSE and still needs its own
    // CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_FALSE);
    CoUninitialize();
    // A class ID other than the imaging factory's; it is also used below as an interface ID.
    const CLSID other{0x327ABDA9, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    // Non-null, so the checks show that the failed calls clear the output.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // Asking the factory class for an interface it has not.
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Balances the first CoInitializeEx, which leaves the thread uninitialised.
    CoUninitialize();
    // Without an initialised thread the call fails as on the device.
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &object),
              CO_E_NOTINITIALIZED);
}

} // namespace
