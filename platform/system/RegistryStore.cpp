/*
 * Turns the registry file's JSON into a RegistryStore and back, refusing the whole file on the
 * first broken rule. Keys live in one map indexed by root and folded path, so lookups ignore case
 * while each Key keeps the spelling it was created with. CreateKey adds every missing ancestor,
 * and SetValue replaces a value whose folded name matches or appends a new one. Parse builds the
 * store through those same two calls, so a loaded store obeys the same rules as one built by API
 * calls.
 */
#include "platform/system/RegistryStore.h"

#include <json/json.h>

#include <memory>
#include <set>
#include <sstream>

#include "platform/system/ImagePath.h"
#include "platform/text/Codepage.h"

namespace platform
{
namespace
{

constexpr const char* kFormat = "r8-registry-1";

// Exact UTF-8 only: a name that would not survive the way back is refused.
bool Utf8ToName(const std::string& utf8, std::u16string& out)
{
    // A name is accepted only when converting it back gives the same bytes, so two different UTF-8
    // spellings can never become one name.
    out = text::Utf8ToWide(utf8);
    return text::WideToUtf8(out) == utf8;
}

// Both letter cases are accepted, although Serialise writes only lower case.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool FromHex(const std::string& hex, std::vector<BYTE>& out)
{
    // The size cap is checked before resize, so oversized hex never allocates; odd lengths are
    // refused, and "00000000" gives 4 bytes.
    if (hex.size() % 2 != 0 || hex.size() / 2 > RegistryStore::kMaxValueBytes) return false;
    out.resize(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // For example, "ff" gives 15 * 16 + 15 = 255.
        out[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    return true;
}

std::string ToHex(const std::vector<BYTE>& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (BYTE b : data) {
        // The high nibble comes first, so 0x4f becomes "4f".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// "a\\\\b" splits into "a", "" and "b", and a trailing separator yields an empty last part;
// ValidPath refuses both through the empty-part check.
std::vector<std::u16string_view> Components(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        auto sep = path.find(u'\\', start);
        parts.push_back(path.substr(start, sep == std::u16string_view::npos ? std::u16string_view::npos : sep - start));
        if (sep == std::u16string_view::npos) break;
        start = sep + 1;
    }
    return parts;
}

} // namespace

RegistryStore::Id RegistryStore::MakeId(Root root, std::u16string_view path)
{
    // Two spellings that fold alike share one map entry.
    return {static_cast<int>(root), imagepath::Fold(path)};
}

bool RegistryStore::ValidPath(std::u16string_view path)
{
    // The total length is checked before splitting; an empty path is the root key itself.
    if (path.size() > kMaxPath) return false;
    if (path.empty()) return true;
    for (auto part : Components(path)) {
        if (part.empty() || part.size() > kMaxComponent) return false;
        for (char16_t c : part)
            if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool RegistryStore::KeyExists(Root root, std::u16string_view path) const
{
    // The root of each tree always exists, even with no entry in the map.
    return path.empty() || m_keys.count(MakeId(root, path)) != 0;
}

bool RegistryStore::CreateKey(Root root, std::u16string_view path)
{
    // Nothing is created for the root, and the call reports false. The path is not validated here.
    if (path.empty()) return false;
    bool created = false;
    std::size_t end = 0;
    for (;;) {
        // For "A\B\C", the prefixes "A", "A\B" and "A\B\C" are visited in that order.
        end = path.find(u'\\', end);
        std::u16string_view prefix = path.substr(0, end);
        // Existing keys are left untouched and keep their original case.
        auto [it, inserted] = m_keys.try_emplace(MakeId(root, prefix));
        if (inserted) {
            it->second.root = root;
            it->second.path = std::u16string(prefix);
        }
        if (end == std::u16string_view::npos) {
            // Only the last component decides the result, so "A\B" reports true when "A" already
            // existed.
            created = inserted;
            break;
        }
        ++end;
    }
    return created;
}

const RegistryStore::Value* RegistryStore::FindValue(Root root, std::u16string_view path,
                                                     std::u16string_view name) const
{
    auto it = m_keys.find(MakeId(root, path));
    if (it == m_keys.end()) return nullptr;
    std::u16string folded = imagepath::Fold(name);
    for (const auto& v : it->second.values)
        if (imagepath::Fold(v.name) == folded) return &v;
    return nullptr;
}

void RegistryStore::SetValue(Root root, std::u16string_view path, Value value)
{
    auto it = m_keys.find(MakeId(root, path));
    if (it == m_keys.end()) {
        // Only the root key is made on demand; a value for any other missing key is dropped
        // silently.
        if (!path.empty()) return;
        it = m_keys.try_emplace(MakeId(root, path)).first;
        it->second.root = root;
    }
    std::u16string folded = imagepath::Fold(value.name);
    for (auto& v : it->second.values) {
        if (imagepath::Fold(v.name) == folded) {
            // The name keeps the case it was first given, as the device does.
            v.type = value.type;
            v.data = std::move(value.data);
            return;
        }
    }
    // New values keep insertion order, which Serialise writes out.
    it->second.values.push_back(std::move(value));
}

std::optional<RegistryStore> RegistryStore::Parse(std::string_view bytes)
{
    // The size limit is checked before any parsing work.
    if (bytes.size() > kMaxFileBytes) return std::nullopt;
    Json::Value doc;
    try {
        Json::CharReaderBuilder builder;
        // Strict mode rejects comments, trailing text and duplicate member names; the stack limit
        // also bounds nesting depth.
        Json::CharReaderBuilder::strictMode(&builder.settings_);
        builder.settings_["stackLimit"] = 64;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &doc, &errors)) return std::nullopt;
        if (!doc.isObject() || !doc["format"].isString() || doc["format"].asString() != kFormat) return std::nullopt;
        const Json::Value& keys = doc["keys"];
        if (!keys.isArray() || keys.size() > kMaxKeys) return std::nullopt;
        RegistryStore store;
        std::set<Id> listed;
        for (const auto& k : keys) {
            if (!k.isObject() || !k["root"].isString() || !k["path"].isString() || !k["values"].isArray())
                return std::nullopt;
            Root root;
            if (k["root"].asString() == "HKLM")
                root = LocalMachine;
            else if (k["root"].asString() == "HKCU")
                root = CurrentUser;
            else
                return std::nullopt;
            std::u16string path;
            if (!Utf8ToName(k["path"].asString(), path) || !ValidPath(path)) return std::nullopt;
            // Only explicitly listed keys count as duplicates, so an ancestor made implicitly may
            // still be listed later.
            if (!listed.insert(MakeId(root, path)).second) return std::nullopt;
            if (!path.empty()) store.CreateKey(root, path);
            if (store.m_keys.size() > kMaxKeys) return std::nullopt;
            // Value names must be unique per key once folded.
            std::set<std::u16string> names;
            for (const auto& v : k["values"]) {
                if (!v.isObject() || !v["name"].isString() || !v["type"].isUInt() || !v["data"].isString())
                    return std::nullopt;
                Value value;
                if (!Utf8ToName(v["name"].asString(), value.name) || value.name.size() > kMaxValueName)
                    return std::nullopt;
                if (!names.insert(imagepath::Fold(value.name)).second) return std::nullopt;
                // Any unsigned type number is kept as it is; it is not checked against the REG_
                // constants.
                value.type = v["type"].asUInt();
                if (!FromHex(v["data"].asString(), value.data)) return std::nullopt;
                store.SetValue(root, path, std::move(value));
            }
        }
        return store;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string RegistryStore::Serialise() const
{
    Json::Value doc(Json::objectValue);
    doc["format"] = kFormat;
    Json::Value& keys = doc["keys"] = Json::Value(Json::arrayValue);
    // The map order puts HKLM before HKCU and each ancestor before its descendants, and implied
    // ancestors are written as entries of their own.
    for (const auto& [id, key] : m_keys) {
        Json::Value k(Json::objectValue);
        k["root"] = key.root == LocalMachine ? "HKLM" : "HKCU";
        k["path"] = text::WideToUtf8(key.path);
        Json::Value& values = k["values"] = Json::Value(Json::arrayValue);
        for (const auto& v : key.values) {
            Json::Value jv(Json::objectValue);
            jv["name"] = text::WideToUtf8(v.name);
            jv["type"] = Json::UInt(v.type);
            jv["data"] = ToHex(v.data);
            values.append(jv);
        }
        keys.append(k);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "None";
    // The output ends with a trailing newline.
    return Json::writeString(builder, doc) + "\n";
}

} // namespace platform
