// The system INI as the outside programs' stand-ins scan it for the language:
// any bytes give 0 or 1, and the answer is the first "m_nLanguage=" line's.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/outside/SystemLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int language = SystemLanguageOf(bytes);
    if (language != 0 && language != 1) std::abort();
    return 0;
}
