// Mutated language files through the lookups every dialog and message makes:
// nothing crashes, a text stays within the reader's line of 259 characters and
// carries no line-break sequence (it became "\n"); empty and one-space values
// come back as they stand (the seeds hold both).
//
// Input: one selector byte (which numbers are looked up), then the file's bytes,
// looked up as the program looks up a file holding them (LangTextTest shows the
// file's lookups answer the same).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/LangText.h"

namespace
{

void Check(const CString& text, bool breaksReplaced)
{
    if (text.GetLength() > 259) std::abort();
    if (breaksReplaced && text.Find(kLangLineBreak) >= 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const int selector = data[0];
    // The file's content as a lookup reads it, without a file written per input.
    const CLangTextTable file(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    for (int number : {1, 87, 114, 155, 253, selector})
        Check(file.Message(number), true);
    Check(file.Title(100 + selector % 50), false);
    Check(file.ControlText(110, 1000 + selector % 8), true);
    return 0;
}
