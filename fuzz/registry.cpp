// Random and mutated registry store files: the loader never throws or crashes, and
// a store it accepts is written back into a file that loads to the same store.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/RegistryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto store = platform::RegistryStore::Parse(bytes);
    if (!store) return 0;
    auto again = platform::RegistryStore::Parse(store->Serialise());
    if (!again || !(*again == *store)) std::abort();
    return 0;
}
