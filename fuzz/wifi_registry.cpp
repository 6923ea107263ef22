// The registry connect's reader over values of any type, size and content under
// HKEY_CURRENT_USER "Comm\WZCTOOL": it never reads past a value, an accepted
// SSID holds at most 32 characters, a key stored in clear is told and, read
// through the registry, is left there protected (and unprotects to the same
// text), and a protected key of this device reads back as its clear text.
//
// Input: one selector byte (bit 1: the key value is given in its protected form;
// bits 0 and 4 to 7 all set: also read through the registry, whose every write
// waits for the disk, so only now and then), then for each of "SSID", "adhoc",
// "authentication", "encryption", "key" and "eap" a type byte (0: absent), a
// length byte and that many bytes (fewer when the input ends).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/SysPara.h"
#include "framework/UiState.h"
#include "fuzz/FuzzImage.h"
#include "network/wifi/WifiCommands.h"
#include "platform/system/DataProtection.h"
#include "platform/system/Registry.h"
#include "platform/text/Codepage.h"

// The program's globals the WiFi commands read (the language file of their messages).
CSysPara g_SysPara;
CUiState g_UiState(u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\");

namespace
{

const char16_t* const kNames[] = {u"SSID", u"adhoc", u"authentication", u"encryption", u"key", u"eap"};
WzcRegistryValue WzcToolValues::*const kMembers[] = {
    &WzcToolValues::ssid,       &WzcToolValues::adhoc, &WzcToolValues::authentication,
    &WzcToolValues::encryption, &WzcToolValues::key,   &WzcToolValues::eap};

// A REG_SZ's text as the reader takes it: UTF-16 up to the first NUL.
std::u16string TextOf(const std::vector<BYTE>& data)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// A secret is sealed as UTF-8: what comes back is the text UTF-8 can carry.
std::u16string AsSealed(const std::u16string& text)
{
    return platform::text::Utf8ToWide(platform::text::WideToUtf8(text));
}

std::vector<BYTE> Utf16Bytes(const std::u16string& text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Each write replaces the registry file and waits for the disk: a value that is
// already there as wanted is left alone.
void SetValue(HKEY key, LPCTSTR name, const WzcRegistryValue& value)
{
    // A value cannot be removed: an absent one is written as an empty value of no type.
    const DWORD type = value.present ? value.type : REG_NONE;
    std::vector<BYTE> now(4096);
    DWORD nowSize = static_cast<DWORD>(now.size());
    DWORD nowType = 0;
    if (RegQueryValueEx(key, name, nullptr, &nowType, now.data(), &nowSize) == ERROR_SUCCESS && nowType == type &&
        std::vector<BYTE>(now.begin(), now.begin() + nowSize) == value.data)
        return;
    if (RegSetValueEx(key, name, 0, type, value.data.data(), static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The device key that protects the secrets and the registry live in the image.
    static r8fuzz::FuzzImage image{".platform"};
    if (size == 0) return 0;
    const unsigned selector = data[0];
    std::size_t at = 1;
    WzcToolValues values;
    for (WzcRegistryValue WzcToolValues::*member : kMembers) {
        WzcRegistryValue& value = values.*member;
        if (at >= size) break;
        const BYTE type = data[at++];
        const std::size_t length = at < size ? data[at++] : 0;
        const std::size_t n = length < size - at ? length : size - at;
        value.present = type != 0;
        value.type = type;
        value.data.assign(data + at, data + at + n);
        at += n;
    }
    const bool keyText = values.key.present && values.key.type == REG_SZ;
    std::u16string key = keyText ? TextOf(values.key.data) : std::u16string();
    if ((selector & 2) && keyText && !key.empty()) {
        const CString sealed = ProtectToText(CString(key));
        if (sealed.IsEmpty()) std::abort();
        values.key.data = Utf16Bytes(sealed.Str());
        key = AsSealed(key);
    }
    const bool keyProtected = keyText && IsProtectedText(CString(TextOf(values.key.data)));

    WzcConnectSettings settings;
    BOOL keyInClear = FALSE;
    const BOOL read = WzcToolSettings(values, settings, keyInClear);
    if (keyInClear && (!keyText || keyProtected || key.empty())) std::abort();
    if (keyText && (keyInClear || (selector & 2)) && settings.key.Str() != key) std::abort();
    if (read) {
        if (!values.ssid.present || settings.ssid.GetLength() > 32) std::abort();
        if (settings.hasEap != (values.eap.present ? TRUE : FALSE)) std::abort();
    }

    if ((selector & 0xF1) != 0xF1) return 0;
    HKEY handle = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Comm\\WZCTOOL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        std::abort();
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        SetValue(handle, kNames[i], values.*kMembers[i]);
    WzcConnectSettings again;
    const BOOL readAgain = WzcReadToolSettings(again);
    if (keyInClear) {
        // Used once, and now stored protected: the stored text unprotects to the key.
        std::vector<BYTE> stored(4096);
        DWORD storedSize = static_cast<DWORD>(stored.size());
        DWORD type = 0;
        if (RegQueryValueEx(handle, u"key", nullptr, &type, stored.data(), &storedSize) != ERROR_SUCCESS ||
            type != REG_SZ)
            std::abort();
        stored.resize(storedSize);
        CString clear;
        if (ReadStoredSecret(CString(TextOf(stored)), clear) != StoredSecret::Protected || clear.Str() != AsSealed(key))
            std::abort();
    }
    RegCloseKey(handle);
    // The SSID read through the registry is the one read from the values (an
    // absent value, written as one of no type, is refused either way).
    if (read && readAgain && again.ssid != settings.ssid) std::abort();
    return 0;
}
