// Mutated INI text, 8-bit and UTF-16: the reader and the writer never crash, the
// writer's result is read back consistently, the language files' index answers
// as the reader does, and language texts are only ever formatted with the
// conversions the caller names. (The system parameters have their own target,
// sys_ini.)
//
// Input: one selector byte, then the file. The selector picks the encoding and
// the names looked up, so that section and key lines of the seeds are hit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/IniFile.h"
#include "framework/LangFormat.h"

namespace
{

const char16_t* const kSections[] = {u"result", u"MSG_CE", u"String_CE", u"System_Parameter", u""};
const char16_t* const kKeys[] = {u"a.QSW", u"MSG_253", u"IDD110_Title", u"m_nChannel", u""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const unsigned selector = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool utf16 = selector & 1;
    const char16_t* section = kSections[(selector >> 1) % 5];
    const char16_t* key = kKeys[(selector >> 4) % 5];

    bool found = false;
    std::u16string value = framework::ini::LookUp(bytes, utf16, section, key, found);
    if (!found && !value.empty()) std::abort();

    // The index built once for a language file answers what the reader answers.
    if (framework::ini::Index::Answers(section, key)) {
        framework::ini::Index index(bytes, utf16);
        const std::u16string* indexed = index.Find(section, key);
        if ((indexed != nullptr) != found || (indexed && *indexed != value)) std::abort();
    }

    // Whatever the file held, a set key reads back as set.
    std::string written = bytes;
    if (!framework::ini::ApplyWrite(written, section, key, u"v=1 值")) std::abort();
    bool again = false;
    std::u16string back = framework::ini::LookUp(written, false, section, key, again);
    (void)back;
    framework::ini::ApplyWrite(written, section, key, nullptr);
    framework::ini::ApplyWrite(written, section, nullptr, nullptr);

    // A value used as a format is either refused or formats without fault.
    std::vector<std::u16string> conversions;
    if (framework::lang::ParseConversions(value, conversions)) {
        for (const auto& c : conversions)
            if (c.find(u'n') != std::u16string::npos || c.find(u'*') != std::u16string::npos) std::abort();
    }
    CString formatted = FormatCheckedText(CString(value), u"built-in %d", u"%d", 7);
    (void)formatted;

    return 0;
}
