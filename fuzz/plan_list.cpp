// A plan list from the collection server, read in both list modes (the first
// byte picks the mode). Nothing may throw, and every plan code must fit its 63
// bytes in the ANSI code page.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "network/netplansdlg/PlanList.h"
#include "platform/text/Codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const CString& code : ParsePlanCodes(mode, text)) {
        if (platform::text::WideToGbk(std::u16string_view(code.GetString(), code.GetLength())).size() >
            static_cast<std::size_t>(kPlanCodeBytes))
            std::abort();
    }
    if (mode == 2 && !ParsePlanCodes(mode, text).empty()) std::abort();
    return 0;
}
