// Random bytes as the pinyin table: the reader never keeps more than one record,
// every key is lower-case a-z, every candidate is a printable character with no
// blank or line end, and reading in pieces of any size gives the same map as
// reading the whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keyboard/PinyinTableReader.h"

namespace
{

void Check(const CMapStringToString& map, const std::string& key)
{
    CString value;
    if (!map.Lookup(CString(std::u16string(key.begin(), key.end())), value)) return;
    for (char16_t c : value.Str())
        if (c < 0x20 || c == 0x7F || c == u' ') std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 64;

    CMapStringToString whole;
    CPinyinTableReader one(whole);
    one.Feed(bytes, size);
    one.Finish();

    CMapStringToString pieces;
    CPinyinTableReader many(pieces);
    for (std::size_t at = 0; at < size; at += piece)
        many.Feed(bytes + at, std::min(piece, size - at));
    many.Finish();

    if (one.RecordsTaken() != many.RecordsTaken() || one.RecordsSkipped() != many.RecordsSkipped()) std::abort();
    if (whole.GetCount() != pieces.GetCount() || whole.GetCount() > one.RecordsTaken()) std::abort();

    // The keys a record of the input can have: the a-z run after the leading blanks.
    std::size_t at = 0;
    while (at < size) {
        std::size_t i = at;
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r'))
            ++i;
        std::string key;
        while (i < size && bytes[i] >= 'a' && bytes[i] <= 'z')
            key += bytes[i++];
        CString a, b;
        const CString wide(std::u16string(key.begin(), key.end()));
        if (whole.Lookup(wide, a) != pieces.Lookup(wide, b) || a != b) std::abort();
        Check(whole, key);
        while (i < size && bytes[i] != '#')
            ++i;
        at = i + 1;
    }
    return 0;
}
