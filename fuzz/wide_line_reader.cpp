// Random files read line by line with fgetws into a 260-unit buffer, in binary
// and in text mode. Binary: every piece holds at most 259 units, ends at a line
// feed, at the buffer's end or at the end of the file, and the pieces put
// together are exactly the file's UTF-16LE units. Text: pieces stay inside the
// buffer and the reader reaches the end of the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzImage.h"
#include "platform/files/WideStdio.h"

namespace fs = std::filesystem;

namespace
{

struct Image {
    r8fuzz::FuzzImage image{"Flash Disk", ".platform"};
    std::string file = image.root + "/Flash Disk/sys.ini";
};

constexpr int kBuffer = 260;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Image image;
    std::ofstream(image.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::u16string expected;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        expected += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    FILE* f = _wfopen(u"\\Flash Disk\\sys.ini", u"rb");
    if (!f) std::abort();
    char16_t buffer[kBuffer + 1];
    buffer[kBuffer] = 0x5A5A; // guard: never written
    // A NUL unit ends the C string early, so the exact checks need a file without one.
    const bool exact = expected.find(u'\0') == std::u16string::npos;
    std::u16string joined;
    while (fgetws(buffer, kBuffer, f)) {
        std::u16string piece(buffer);
        if (piece.size() > kBuffer - 1) std::abort();
        if (!exact) continue;
        std::size_t newline = piece.find(u'\n');
        if (newline != std::u16string::npos && newline + 1 != piece.size()) std::abort();
        joined += piece;
        bool complete = newline != std::u16string::npos || piece.size() == kBuffer - 1 || joined == expected;
        if (!complete) std::abort();
    }
    if (buffer[kBuffer] != 0x5A5A || !std::feof(f)) std::abort();
    std::fclose(f);
    if (exact && joined != expected) std::abort();

    f = _wfopen(u"\\Flash Disk\\sys.ini", u"r");
    if (!f) std::abort();
    std::size_t units = 0;
    while (fgetws(buffer, kBuffer, f)) {
        std::size_t n = std::char_traits<char16_t>::length(buffer);
        if (n > kBuffer - 1) std::abort();
        units += n;
    }
    if (buffer[kBuffer] != 0x5A5A || !std::feof(f) || units > size) std::abort();
    std::fclose(f);
    return 0;
}
