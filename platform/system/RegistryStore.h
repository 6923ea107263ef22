// The registry's content as the image keeps it in ".platform/registry": keys under
// the two roots, each with its values (name, type, raw bytes exactly as they were
// set). Key and value names compare without regard to ASCII case and keep the case
// they were created with. The file is JSON:
//
//   {"format": "r8-registry-1",
//    "keys": [{"root": "HKLM", "path": "Comm\\RT28701\\Parms",
//              "values": [{"name": "OpMode", "type": 4, "data": "00000000"}]}]}
//
// "data" is the value's bytes in lower-case hex. Every ancestor of a listed key
// exists too. A file that breaks any rule (unknown root, empty or oversized name,
// control characters, duplicate key or value, bad hex, too large) is refused as a
// whole: a half-read registry would serve wrong values silently.
//
// Not thread-safe; Registry.cpp guards the process's copy and the file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Win32Types.h"

namespace platform
{

class RegistryStore
{
public:
    enum Root { LocalMachine = 0, CurrentUser = 1 };

    struct Value {
        std::u16string name;
        DWORD type = 0;
        std::vector<BYTE> data;
        bool operator==(const Value&) const = default;
    };
    struct Key {
        Root root = LocalMachine;
        std::u16string path; // "\" separated, as created; "" for the root itself
        std::vector<Value> values;
        bool operator==(const Key&) const = default;
    };

    static constexpr std::size_t kMaxFileBytes = 4u << 20;
    static constexpr std::size_t kMaxKeys = 10000;
    static constexpr std::size_t kMaxComponent = 255;
    static constexpr std::size_t kMaxPath = 512;
    static constexpr std::size_t kMaxValueName = 16383;
    static constexpr std::size_t kMaxValueBytes = 1u << 20;

    // nullopt for anything that is not a complete, valid store; never throws.
    static std::optional<RegistryStore> Parse(std::string_view bytes);
    std::string Serialise() const;

    // A path is valid when every "\" separated component is non-empty, at most
    // kMaxComponent units long and free of control characters.
    static bool ValidPath(std::u16string_view path);

    bool KeyExists(Root root, std::u16string_view path) const;
    // Creates the key and its ancestors; true when the key was new.
    bool CreateKey(Root root, std::u16string_view path);
    const Value* FindValue(Root root, std::u16string_view path, std::u16string_view name) const;
    // The key must exist.
    void SetValue(Root root, std::u16string_view path, Value value);

    bool operator==(const RegistryStore&) const = default;

private:
    using Id = std::pair<int, std::u16string>; // root, folded path
    static Id MakeId(Root root, std::u16string_view path);
    std::map<Id, Key> m_keys;
};

} // namespace platform
