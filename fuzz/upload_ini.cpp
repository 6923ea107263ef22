// Mutated upload.ini files through the file browser's reader: looking a file up
// never crashes, a value never runs into the next line, and the state shown for it
// comes from that value.
//
// Input: one selector byte (which name is looked up), then the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/folderpane/FolderListing.h"

namespace
{

const char16_t* const kNames[] = {u"GJ-1.QSW", u"a.QSW", u"构件.QSW", u"", u"[result]", u"x=y"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const CString name(kNames[data[0] % (sizeof kNames / sizeof kNames[0])]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const CString value = folderpane::UploadValue(bytes, name);
    if (value.Find(u'\n') >= 0) std::abort();
    const CString shown = folderpane::UploadStateText(value, u"uploaded");
    if (value.IsEmpty() != shown.IsEmpty()) std::abort();
    return 0;
}
