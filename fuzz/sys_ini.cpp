// Mutated system INI files read as start-up reads them (CSysPara::Read), in the
// full and the short layout, UTF-16 with and without its byte-order mark: reading
// never crashes, no value it keeps holds a line end, and what it would write
// back reads back to the same settings.
//
// Input: one selector byte (bit 0: short layout, bit 1: a mark put before the
// file), then the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/IniFile.h"
#include "framework/SysPara.h"
#include "fuzz/FuzzImage.h"
#include "platform/text/Codepage.h"

namespace {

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

bool SameSettings(const CSysPara& a, const CSysPara& b)
{
    return a.m_nLanguage == b.m_nLanguage && a.m_nChannel == b.m_nChannel && a.strTestMan == b.strTestMan &&
           a.strDeviceType == b.strDeviceType && a.m_strSSID == b.m_strSSID && a.m_strFtpAddress == b.m_strFtpAddress &&
           AsSealed(a.m_strPassword) == b.m_strPassword && AsSealed(a.m_strUserPwd) == b.m_strUserPwd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static r8fuzz::FuzzImage image{"Flash Disk/V8Uzoz/Z8Urerir", ".platform"};
    if (size == 0) return 0;
    const CSysPara::Layout layout = (data[0] & 1) ? CSysPara::ShortLayout : CSysPara::FullLayout;
    std::string bytes = (data[0] & 2) ? std::string("\xFF\xFE", 2) : std::string();
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::ofstream(image.root + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    CSysPara para(layout);
    if (!para.Read()) std::abort();  // the file is there and readable
    for (const CString* text : {&para.strProduceCompany, &para.strTestMan, &para.strTestCard, &para.m_strSSID,
                                &para.m_strPassword, &para.m_strUserPwd, &para.m_strFtpAddress, &para.m_strKeyWord})
        if (!OnOneLine(*text)) std::abort();

    // A file the writer refuses (a value with a line end or NUL) gives no text.
    const CString text = para.FormatFile();
    if (text.IsEmpty()) return 0;
    CSysPara again(layout);
    again.LoadText(text);
    if (!SameSettings(para, again)) std::abort();
    return 0;
}
