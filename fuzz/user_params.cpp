// Mutated "myPara.set" lines: the reader never crashes or throws, keeps every text
// within its byte limit, and what it took writes out and reads back to the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/MyPara.h"

namespace
{

bool WithinLimit(const CString& text)
{
    return text.ToAnsi().size() <= static_cast<std::size_t>(CJsonObject::kMaxValueBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size);
    std::size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end);

    CMyPara first;
    first.FromJsonText(CString(CStringA(line)));
    for (const CString* text :
         {&first.m_strUserName, &first.m_strKeyWord, &first.lastOpendProject, &first.lasttOpendFile}) {
        if (!WithinLimit(*text)) std::abort();
    }
    // The password is sealed with the image's key, which a fuzzer has none of.
    first.m_strUserPwd.Empty();
    const std::string bytes = first.ToJsonBytes();
    if (bytes.empty() || bytes.back() != '\n') std::abort();

    CMyPara second;
    if (!second.ParseJson(bytes.substr(0, bytes.size() - 1))) std::abort();
    if (second.ToJsonBytes() != bytes) std::abort();
    return 0;
}
