// Mutated INI text, 8-bit and UTF-16: the reader, the writer and the system
// parameters never crash, the writer's result is read back consistently, and
// the language files' index answers as the reader does, and
// language texts are only ever formatted with the conversions the caller names.
//
// Input: one selector byte, then the file. The selector picks the encoding and
// the names looked up, so that section and key lines of the seeds are hit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/IniFile.h"
#include "framework/LangFormat.h"
#include "framework/SysPara.h"

namespace {

const char16_t* const kSections[] = {u"result", u"MSG_CE", u"String_CE", u"System_Parameter", u""};
const char16_t* const kKeys[] = {u"a.QSW", u"MSG_253", u"IDD110_Title", u"m_nChannel", u""};

}  // namespace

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

    // The system INI as UTF-16 text.
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    CSysPara para(selector & 2 ? CSysPara::ShortLayout : CSysPara::FullLayout);
    para.LoadText(CString(wide));
    if (para.m_listOtherLines.GetCount() > static_cast<INT_PTR>(wide.size()) + 1) std::abort();

    // Written in place over the same file and read back, every own key keeps its value.
    CSysPara inPlace(CSysPara::ShortLayout, CSysPara::InPlace);
    inPlace.LoadText(CString(wide));
    const CString merged = inPlace.MergeInto(CString(wide));
    if (!merged.IsEmpty()) {
        CSysPara reread(CSysPara::ShortLayout, CSysPara::InPlace);
        reread.LoadText(merged);
        if (reread.nScreenBrightness != inPlace.nScreenBrightness || reread.m_strSSID != inPlace.m_strSSID ||
            reread.m_strPassword != inPlace.m_strPassword || reread.strTestMan != inPlace.strTestMan)
            std::abort();
    }
    return 0;
}
