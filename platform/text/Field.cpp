#include "platform/text/Field.h"

#include <cstring>
#include <string>

#include "platform/text/Codepage.h"

namespace
{

// Length of the GBK character starting with `lead`. The converter only emits
// whole characters, so a lead byte is always followed by its trail here; 0x80
// (the euro sign) stands alone.
std::size_t CharLength(unsigned char lead)
{
    return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
}

} // namespace

std::size_t GbkToField(char* dst, std::size_t width, const CString& text, bool terminate)
{
    if (!dst || width == 0) return 0;
    const std::string gbk = platform::text::WideToGbk(text.Str());
    const std::size_t room = terminate ? width - 1 : width;
    std::size_t used = 0;
    while (used < gbk.size()) {
        std::size_t n = CharLength(static_cast<unsigned char>(gbk[used]));
        if (used + n > room || used + n > gbk.size()) break;
        used += n;
    }
    std::memcpy(dst, gbk.data(), used);
    std::memset(dst + used, 0, width - used);
    return used;
}

CString FieldToString(const char* src, std::size_t width)
{
    if (!src) return CString();
    const void* nul = std::memchr(src, 0, width);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - src) : width;
    return CString(platform::text::GbkToWide(std::string_view(src, n)));
}
