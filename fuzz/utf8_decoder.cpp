// Random bytes as UTF-8: decoding never fails, yields at most one unit per byte,
// and its result survives a trip through UTF-8 and through GBK's '?' rule.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/Codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = platform::text::Utf8ToWide(bytes);
    if (wide.size() > bytes.size()) std::abort();
    const std::string utf8 = platform::text::WideToUtf8(wide);
    if (platform::text::Utf8ToWide(utf8) != wide) std::abort();
    // The plan-list path: UTF-8 -> UTF-16 -> GBK, one byte or two per unit.
    const std::string gbk = platform::text::WideToGbk(wide);
    if (gbk.size() > 2 * wide.size()) std::abort();

    const int room = size > 0 ? data[0] % 16 : 0;
    std::vector<char16_t> out(static_cast<std::size_t>(room) + 1, u'#');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(size), out.data(), room);
    if (out[static_cast<std::size_t>(room)] != u'#') std::abort();
    return 0;
}
