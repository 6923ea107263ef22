#include "network/netplansdlg/PlanList.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <string>

#include "framework/DataNames.h"
#include "platform/text/Codepage.h"

namespace
{

CString PlanCodeOf(std::string_view utf8)
{
    char field[kPlanCodeBytes] = {};
    const CString wide(platform::text::Utf8ToWide(utf8));
    CopyToGbkField(field, sizeof field, wide);
    return ReadGbkField(field, sizeof field);
}

std::vector<CString> ParseArray(std::string_view text)
{
    std::vector<CString> codes;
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
        for (const Json::Value& plan : root) {
            if (!plan.isObject()) continue;
            const Json::Value* code = plan.find(std::string_view("planCode").data(), std::string_view("planCode").data() + 8);
            if (code == nullptr || !code->isString()) continue;
            const char* begin = nullptr;
            const char* end = nullptr;
            code->getString(&begin, &end);
            codes.push_back(PlanCodeOf(std::string_view(begin, static_cast<std::size_t>(end - begin))));
        }
    } catch (const std::exception&) {
        // Nesting past the limit: the text is no plan list.
        codes.clear();
    }
    return codes;
}

std::vector<CString> ScanPlanNo(std::string_view text)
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
        codes.push_back(PlanCodeOf(text.substr(open + 1, close - open - 1)));
        at = close + 1;
    }
    return codes;
}

} // namespace

std::vector<CString> ParsePlanCodes(int mode, std::string_view utf8)
{
    if (utf8.size() > kPlanListMaxBytes) utf8 = utf8.substr(0, kPlanListMaxBytes);
    try {
        if (mode == 0) return ParseArray(utf8);
        if (mode == 1) return ScanPlanNo(utf8);
    } catch (const std::exception&) {
        // Out of memory while collecting: no plans rather than a dead dialog.
    }
    return {};
}
