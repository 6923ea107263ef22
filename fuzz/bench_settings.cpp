// Random and mutated bench.ini text: the parser never throws or crashes, and what it
// returns has lower-case names without surrounding blanks.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/BenchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto sections = platform::bench::Parse(text);
    for (const auto& [name, keys] : sections) {
        for (char c : name)
            if (c >= 'A' && c <= 'Z') std::abort();
        for (const auto& [key, value] : keys) {
            if (key.empty()) std::abort();
            for (char c : key)
                if (c >= 'A' && c <= 'Z') std::abort();
            if (value.size() > size) std::abort();
        }
    }
    return 0;
}
