// Random bytes as GBK: decoding never fails, its result is no longer than the
// input, encodes back to at most two bytes per unit, and decodes to itself
// again; a fixed field filled from it stays inside its width and keeps whole
// characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/Codepage.h"
#include "platform/text/Field.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = platform::text::GbkToWide(bytes);
    if (wide.size() > bytes.size()) std::abort();
    const std::string again = platform::text::WideToGbk(wide);
    if (again.size() > 2 * wide.size()) std::abort();
    if (platform::text::GbkToWide(again) != wide) std::abort();

    const std::size_t width = size == 0 ? 0 : data[0] % 40;
    const bool terminate = size > 1 && (data[1] & 1);
    std::vector<char> field(width);
    const std::size_t stored = GbkToField(field.data(), width, CString(wide), terminate);
    if (stored > width || (terminate && width > 0 && stored >= width)) std::abort();
    if (again.compare(0, stored, field.data(), stored) != 0) std::abort();
    for (std::size_t i = stored; i < width; ++i)
        if (field[i] != 0) std::abort();
    // Whole characters only: the stored prefix decodes to a prefix of the text.
    const std::u16string back = FieldToString(field.data(), width).Str();
    if (wide.compare(0, back.size(), back) != 0) std::abort();

    // The Win32 form never writes past the count it is given.
    const int room = size > 2 ? data[2] % 16 : 0;
    std::vector<char16_t> out(static_cast<std::size_t>(room) + 1, u'#');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(size), out.data(), room);
    if (out[static_cast<std::size_t>(room)] != u'#') std::abort();
    return 0;
}
