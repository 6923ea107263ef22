// Mutated software list files of the launcher's earlier menu: the list's line
// reader and the per-entry profile reads that build the menu never crash, and
// the count the builder reads is bounded before it is used.
//
// Input: the file's bytes (UTF-16, usually with a byte-order mark).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/TextNumbers.h"
#include "launcher/ProfileFile.h"
#include "launcher/SoftwareMenu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxProfileBytes) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char16_t* key : {u"nNumOfSW", u"SysIniPath"}) {
        const std::u16string value = launcher::softlist::ListValue(bytes, key);
        if (value.size() * 2 > bytes.size()) std::abort();
    }
    // The builder's reading: a count, then Path, NameChs and NameEng of [SW0] ...
    const int count = TextToInt(CString(launcher::softlist::ListValue(bytes, u"NumOfSW")));
    const auto entries = launcher::softlist::Entries(bytes, count);
    if (entries.size() > static_cast<std::size_t>(CSoftwareMenu::kMaxEntries)) std::abort();
    for (const auto& e : entries)
        if (static_cast<std::size_t>(e.path.GetLength()) * 2 > bytes.size()) std::abort();
    return 0;
}
