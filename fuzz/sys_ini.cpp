// Mutated system INI files as the programs read them, in the full and the short
// layout, UTF-16 with and without its byte-order mark: reading never crashes, no
// value it keeps holds a line end, and what each write mode would store reads
// back to the same settings.
//
// The content is read as Read reads a file it has loaded (LoadText); the file
// itself is not written for every input: the rewrite that Read makes of a file
// with a secret in clear is the text FormatFile and MergeInto give, checked here.
//
// The readers live for the whole run (see below): what one input leaves in them
// stays reachable, so libFuzzer's leak check of an input (which runs it again
// when its allocations and frees do not match) names only an input that loses
// memory.
//
// Input: one selector byte (bit 0: short layout, bit 1: a mark put before the
// file, bit 2: the programs that write in place), then the file's bytes.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/SysPara.h"
#include "fuzz/FuzzImage.h"
#include "platform/text/Codepage.h"

namespace
{

bool OnOneLine(const CString& text)
{
    return text.Find(u'\n') < 0;
}

// A secret is sealed as UTF-8: what comes back is the text UTF-8 can carry (a
// lone surrogate of a crafted file becomes a replacement character).
CString AsSealed(const CString& secret)
{
    return CString(platform::text::Utf8ToWide(platform::text::WideToUtf8(secret.Str())));
}

bool SameSettings(const CSysPara& a, const CSysPara& b, bool inPlace)
{
    const bool secrets =
        inPlace ? a.m_strPassword == b.m_strPassword
                : AsSealed(a.m_strPassword) == b.m_strPassword && AsSealed(a.m_strUserPwd) == b.m_strUserPwd;
    return a.m_nLanguage == b.m_nLanguage && a.m_nChannel == b.m_nChannel && a.strTestMan == b.strTestMan &&
           a.strDeviceType == b.strDeviceType && a.m_strSSID == b.m_strSSID && a.m_strFtpAddress == b.m_strFtpAddress &&
           secrets;
}

// Little-endian pairs of bytes, as the file holds them; an odd last byte is dropped.
CString Utf16(const std::string& bytes)
{
    static_assert(std::endian::native == std::endian::little, "the bytes are copied as they lie");
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return CString(std::move(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The device key that protects the secrets lives in the image.
    static r8fuzz::FuzzImage image{".platform"};
    if (size == 0) return 0;
    const CSysPara::Layout layout = (data[0] & 1) ? CSysPara::ShortLayout : CSysPara::FullLayout;
    const bool inPlace = (data[0] & 4) != 0;
    std::string bytes = (data[0] & 2) ? std::string("\xFF\xFE", 2) : std::string();
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const CString file = Utf16(bytes);

    // One pair of objects per layout and mode for the whole run: LoadText sets
    // every stored field and the kept lines afresh, and building one reads the
    // installation's key from the registry.
    static CSysPara readers[2][2][2] = {
        {{CSysPara(CSysPara::FullLayout, CSysPara::OwnKeysFirst),
          CSysPara(CSysPara::FullLayout, CSysPara::OwnKeysFirst)},
         {CSysPara(CSysPara::FullLayout, CSysPara::InPlace), CSysPara(CSysPara::FullLayout, CSysPara::InPlace)}},
        {{CSysPara(CSysPara::ShortLayout, CSysPara::OwnKeysFirst),
          CSysPara(CSysPara::ShortLayout, CSysPara::OwnKeysFirst)},
         {CSysPara(CSysPara::ShortLayout, CSysPara::InPlace), CSysPara(CSysPara::ShortLayout, CSysPara::InPlace)}},
    };
    CSysPara& para = readers[layout == CSysPara::ShortLayout][inPlace][0];
    CSysPara& again = readers[layout == CSysPara::ShortLayout][inPlace][1];
    para.LoadText(file);
    for (const CString* text : {&para.strProduceCompany, &para.strTestMan, &para.strTestCard, &para.m_strSSID,
                                &para.m_strPassword, &para.m_strUserPwd, &para.m_strFtpAddress, &para.m_strKeyWord})
        if (!OnOneLine(*text)) std::abort();

    // A file the writer refuses (a value with a line end or NUL) gives no text.
    const CString text = inPlace ? para.MergeInto(file) : para.FormatFile();
    if (text.IsEmpty()) return 0;
    again.LoadText(text);
    if (!SameSettings(para, again, inPlace)) std::abort();
    return 0;
}
