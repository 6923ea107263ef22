/*
 * Decodes the bytes as UTF-16LE and returns 1 only when the first m_nLanguage= found at a line
 * start or after the mark is followed by 1.
 */
#include "platform/outside/SystemLanguage.h"

#include <string>

int SystemLanguageOf(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    const std::u16string key = u"m_nLanguage=";
    for (std::size_t at = text.find(key); at != std::u16string::npos; at = text.find(key, at + 1)) {
        if (at != 0 && text[at - 1] != u'\n' && text[at - 1] != u'\uFEFF') continue;
        return at + key.size() < text.size() && text[at + key.size()] == u'1' ? 1 : 0;
    }
    return 0;
}
