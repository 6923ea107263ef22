#include "network/netplansdlg/PlanList.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "framework/DataNames.h"
#include "platform/text/Codepage.h"

namespace
{

// The code as it is shown and sent, or nothing when that would be another code
// than the server's: not UTF-8, a NUL inside (the field would end there) or a
// character the ANSI code page lacks (it would become '?').
std::optional<CString> PlanCodeOf(std::string_view utf8)
{
    if (!IsValidUtf8(utf8)) return std::nullopt;
    const std::u16string wide = platform::text::Utf8ToWide(utf8);
    if (wide.find(u'\0') != std::u16string::npos) return std::nullopt;
    bool lacking = false;
    platform::text::WideToGbk(wide, &lacking);
    if (lacking) return std::nullopt;
    char field[kPlanCodeBytes] = {};
    CopyToGbkField(field, sizeof field, CString(wide));
    return ReadGbkField(field, sizeof field);
}

std::vector<CString> ParseArray(std::string_view text, bool& faulty)
{
    std::vector<CString> codes;
    faulty = true;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    builder["failIfExtra"] = false;
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return codes;
        if (!root.isArray()) return codes;
        faulty = false;
        for (const Json::Value& plan : root) {
            if (!plan.isObject()) continue;
            const Json::Value* code =
                plan.find(std::string_view("planCode").data(), std::string_view("planCode").data() + 8);
            if (code == nullptr || !code->isString()) continue;
            const char* begin = nullptr;
            const char* end = nullptr;
            code->getString(&begin, &end);
            const std::string_view value(begin, static_cast<std::size_t>(end - begin));
            if (const auto code = PlanCodeOf(value)) {
                codes.push_back(*code);
            } else {
                faulty = true;
            }
        }
    } catch (const std::exception&) {
        // Nesting past the limit: the text is no plan list.
        codes.clear();
        faulty = true;
    }
    return codes;
}

std::vector<CString> ScanPlanNo(std::string_view text, bool& faulty)
{
    std::vector<CString> codes;
    constexpr std::string_view key = "planNo";
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = text.find(key, at);
        if (found == std::string_view::npos) break;
        // Past the key's closing quote and the colon: the next quote opens the value.
        const std::size_t open = text.find('"', found + key.size() + 2);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view value = text.substr(open + 1, close - open - 1);
        if (const auto code = PlanCodeOf(value))
            codes.push_back(*code);
        else
            faulty = true;
        at = close + 1;
    }
    return codes;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int trail = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            trail = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            trail = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            trail = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i - 1 < static_cast<std::size_t>(trail)) return false;
        for (int k = 1; k <= trail; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(trail) + 1;
    }
    return true;
}

std::vector<CString> ParsePlanCodes(int mode, std::string_view utf8, bool* faulty)
{
    bool fault = false;
    std::vector<CString> codes;
    if (utf8.size() > kPlanListMaxBytes) utf8 = utf8.substr(0, kPlanListMaxBytes);
    try {
        if (mode == 0)
            codes = ParseArray(utf8, fault);
        else if (mode == 1)
            codes = ScanPlanNo(utf8, fault);
    } catch (const std::exception&) {
        // Out of memory while collecting: no plans rather than a dead dialog.
        codes.clear();
        fault = true;
    }
    if (faulty) *faulty = fault;
    return codes;
}
