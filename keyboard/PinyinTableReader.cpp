#include "keyboard/PinyinTableReader.h"

#include <algorithm>

#include "platform/base/KernelObject.h"
#include "platform/files/FileApi.h"
#include "platform/text/Codepage.h"

namespace
{

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

// A lead byte of a two-byte character of code page 936, and its trail.
bool IsLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool IsTrail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// The candidates of one record: what decodes to a printable character. The
// converter gives '?' for what it cannot map, so a '?' is kept only when the
// file holds one.
CString Candidates(const std::string& bytes, std::size_t from)
{
    std::u16string out;
    for (std::size_t i = from; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F) out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        std::size_t length = 1;
        if (IsLead(c) && i + 1 < bytes.size() && IsTrail(static_cast<unsigned char>(bytes[i + 1]))) length = 2;
        std::u16string ch = platform::text::GbkToWide(std::string_view(bytes).substr(i, length));
        if (ch.size() == 1 && ch[0] != u'?' && ch[0] >= 0x20) out += ch;
        i += length;
    }
    return CString(std::move(out));
}

} // namespace

void CPinyinTableReader::Feed(const char* data, std::size_t size)
{
    const char* end = data + size;
    while (data < end) {
        const char* mark = std::find(data, end, '#');
        if (!m_bOverlong) {
            const std::size_t room = MAX_RECORD - std::min<std::size_t>(m_record.size(), MAX_RECORD);
            const std::size_t piece = static_cast<std::size_t>(mark - data);
            if (piece > room) {
                m_bOverlong = true;
                m_record.clear();
            } else {
                m_record.append(data, piece);
            }
        }
        if (mark == end) return;
        if (m_bOverlong)
            ++m_nSkipped;
        else
            TakeRecord();
        m_record.clear();
        m_bOverlong = false;
        data = mark + 1;
    }
}

void CPinyinTableReader::Finish()
{
    m_record.clear();
    m_bOverlong = false;
}

void CPinyinTableReader::TakeRecord()
{
    std::size_t i = 0;
    while (i < m_record.size() && IsBlank(static_cast<unsigned char>(m_record[i])))
        ++i;
    std::u16string pinyin;
    for (; i < m_record.size() && m_record[i] >= 'a' && m_record[i] <= 'z'; ++i)
        pinyin += static_cast<char16_t>(m_record[i]);
    m_map.SetAt(CString(std::move(pinyin)), Candidates(m_record, i));
    ++m_nTaken;
}

BOOL LoadPinyinTable(LPCTSTR path, CMapStringToString& map)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    CPinyinTableReader reader(map);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        reader.Feed(buffer, got);
    reader.Finish();
    CloseHandle(file);
    return TRUE;
}
