/*
 * Each call opens a key, queries or sets one value and closes the key before checking the result,
 * so no handle outlives a call. ReadText holds the string reading shared by the address and the
 * update key. ReadUpdatePublicKey also turns 64 hexadecimal digits into 32 bytes.
 */
#include "launcher/RegistryAccess.h"

#include <string>

#include "platform/base/LastError.h"

namespace
{

int HexDigit(char16_t c)
{
    // A non-hex character gives -1, which ReadUpdatePublicKey treats as invalid data.
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A REG_SZ or REG_MULTI_SZ value as text up to its first terminator, at most
// `maxChars` characters; FALSE when it cannot be read.
BOOL ReadText(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD maxChars, CString& text)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
    // The buffer holds maxChars characters plus a terminator; a longer value does not fit, so the
    // query fails and FALSE is returned rather than a cut value.
    std::u16string buffer(maxChars + 1, u'\0');
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(TCHAR));
    DWORD type = 0;
    LONG result = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_MULTI_SZ)) return FALSE;
    // A stored string need not end in a zero, so one is forced into the last slot. CString stops
    // at the first zero, which keeps only a multi-string's first string.
    buffer[maxChars] = u'\0';
    text = CString(buffer.c_str());
    return TRUE;
}

} // namespace

DWORD GetRegDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kRegReadFailed;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    LONG result = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : kRegReadFailed;
}

void SetRegDword(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    // A failure to open the key or to set the value is not reported to the caller.
    RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

CString ReadIpAddress()
{
    CString text;
    // The device reads into 20 characters: 19 and the terminator.
    if (!ReadText(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms\\TcpIp", u"IpAddress", 19, text)) return CString();
    return text;
}

BOOL ReadUpdatePublicKey(std::array<BYTE, 32>& key)
{
    // Whoever could change the registry could put their own key there and sign
    // an updater with it.
    if (!platform::RegistryIsPrivate()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    CString text;
    // Exactly 64 characters are required, so a shorter value also fails here.
    if (!ReadText(HKEY_LOCAL_MACHINE, u"Install", u"UpdatePublicKey", 64, text) || text.GetLength() != 64) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    for (int i = 0; i < 32; ++i) {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        // High digit first: "1f" gives 1 * 16 + 15 = 31. A bad digit ends the loop with the bytes
        // before it already stored in key.
        key[static_cast<std::size_t>(i)] = static_cast<BYTE>(high * 16 + low);
    }
    return TRUE;
}
