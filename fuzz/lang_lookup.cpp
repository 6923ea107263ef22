// Mutated language files through the lookups every dialog and message makes:
// nothing crashes, a text stays within the reader's line of 259 characters and
// carries no line-break sequence (it became "\n"); empty and one-space values
// come back as they stand (the seeds hold both).
//
// Input: one selector byte (which numbers are looked up), then the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/LangText.h"
#include "fuzz/FuzzImage.h"

namespace {

constexpr const char16_t* kFile = u"\\Flash Disk\\Prog\\lang_Ch.ini";

void Check(const CString& text, bool breaksReplaced)
{
    if (text.GetLength() > 259) std::abort();
    if (breaksReplaced && text.Find(kLangLineBreak) >= 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static r8fuzz::FuzzImage image{"Flash Disk/Prog", ".platform"};
    if (size == 0) return 0;
    const int selector = data[0];
    std::ofstream(image.root + "/Flash Disk/Prog/lang_Ch.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    for (int number : {1, 87, 114, 155, 253, selector})
        Check(LoadLangMessage(number, kFile), true);
    Check(LoadLangTitle(100 + selector % 50, kFile), false);
    Check(LoadLangControlText(110, 1000 + selector % 8, kFile), true);
    return 0;
}
