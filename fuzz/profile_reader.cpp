// Mutated profile files of the launcher's earlier generation (UTF-16): the
// untranslated reader, the key and section writers and the list reader never
// crash, never answer a value without a key, and a write grows the file by no
// more than the line it adds.
//
// Input: one selector byte, then the file's bytes. The selector picks the names,
// so that the seeds' section and key lines are hit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/ProfileFile.h"

namespace
{

const char16_t* const kSections[] = {u"Common Parameter", u"System Parameter", u"String", u"String_CE", u"SW1", u""};
const char16_t* const kKeys[] = {u"Language", u"Agency", u"IDD164_Title", u"Path", u"k", u""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kMaxProfileBytes) return 0;
    const unsigned selector = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const char16_t* section = kSections[selector % 6];
    const char16_t* key = kKeys[(selector >> 3) % 6];

    bool found = false;
    const std::u16string value = launcher::profile::LookUp(bytes, section, key, found);
    if (!found && !value.empty()) std::abort();

    const std::u16string text = launcher::profile::Utf16Units(bytes);
    const std::u16string added = u"v=1 值";
    std::u16string written = text;
    if (!launcher::profile::ApplyWrite(written, section, key, added.c_str())) std::abort();
    const std::size_t line = 2 + std::u16string(section).size() + 4 + std::u16string(key).size() + 1 + added.size() + 2;
    if (written.size() > text.size() + line + 2) std::abort();
    launcher::profile::LookUp(launcher::profile::Utf16Bytes(written), section, key, found);

    std::u16string removed = text;
    launcher::profile::ApplyWrite(removed, section, key, nullptr);
    if (removed.size() > text.size()) std::abort();
    removed = text;
    launcher::profile::ApplyWrite(removed, section, nullptr, nullptr);
    if (removed.size() > text.size()) std::abort();

    std::u16string replaced = text;
    launcher::profile::ApplySection(replaced, section, u"a=1\r\nb=2\r\n");
    // A line break in a name is refused, whatever the file.
    std::u16string refused = text;
    if (launcher::profile::ApplyWrite(refused, u"A\r\n[B]", key, u"1") || refused != text) std::abort();
    return 0;
}
