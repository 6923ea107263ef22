// Random UTF-16 text used as a format string with a fixed argument list, as a
// damaged language file would: Format never crashes, never reads past the list,
// and each conversion stays within its bounded width.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/CTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string format;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        format.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const char16_t* fmt = format.c_str();

    CString wide(u"测试");
    CString out;
    out.Format(fmt, 42, -7LL, 3.14159, wide, "\xCE\xB4\xC3\xFC", u'未', 4000000000u, static_cast<void*>(nullptr),
               2.675f);
    // Every unit of output comes from the format, an argument or padding bounded
    // per conversion; 8192 units per format unit is far above what is possible.
    if (static_cast<std::size_t>(out.GetLength()) > (format.size() + 1) * 8192) std::abort();

    CString none;
    none.Format(fmt);
    if (static_cast<std::size_t>(none.GetLength()) > (format.size() + 1) * 8192) std::abort();

    // The same text as a time format: the whole result, nothing read beyond it.
    CString when = CTime(1700000000).FormatGmt(fmt);
    if (static_cast<std::size_t>(when.GetLength()) > format.size() * 16) std::abort();
    return 0;
}
