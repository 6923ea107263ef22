/*
 * Drives the wireless configuration service for console commands and the network dialog.
 * ChooseAdapter picks an adapter from the "-c" option or the service's first one. Each command
 * fills an InterfaceRecord from the service, reads or changes it, and writes the result through
 * Console to the debugger output. A connect builds a WZC_WLAN_CONFIG from options, registry values
 * or a combo selection, sets its key and puts it at the top of the preferred list. The globals
 * g_mapWifiAdapters, g_mapWifiNetworks and g_szWifiAdapter are refilled by enumeration and listing
 * and read by the combo helpers and WzcConnectNetwork, so a list must come before a connect by
 * index.
 */
#include "network/wifi/WifiCommands.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "network/protocol/ProtocolCodec.h"
#include "platform/base/WideCrt.h"
#include "platform/system/DataProtection.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/Codepage.h"
#include "platform/text/Field.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowApi.h"

std::map<CString, CString> g_mapWifiAdapters;
std::map<CString, CString> g_mapWifiNetworks;
// Name of the adapter the service reported first; an empty string means none was found, which
// callers test before going on.
WCHAR g_szWifiAdapter[260] = {};

namespace
{

constexpr std::size_t kAdapterChars = sizeof g_szWifiAdapter / sizeof g_szWifiAdapter[0];
// A key handed in from the dialog is cut to this many characters before it becomes an argument.
constexpr int kMaxKeyChars = 64;

template <typename... Args> void Console(LPCTSTR format, const Args&... args)
{
    CString text;
    text.Format(format, args...);
    // Goes to the debugger output, not to a console window.
    OutputDebugString(text);
}

void WipeSecret(CString& text)
{
    // Overwrites the string's own storage before clearing it, so the secret does not stay behind
    // in the freed buffer.
    std::u16string& s = text.Str();
    ::WipeSecret(s.data(), s.size() * sizeof(char16_t));
    s.clear();
}

void WipeSecret(std::string& text)
{
    ::WipeSecret(text.data(), text.size());
    text.clear();
}

// Holds an interface record of the service and releases what the service put
// into it, whichever way the command ends.
struct InterfaceRecord {
    // Keeps the pointer, not a copy, so the adapter buffer must outlive the record.
    explicit InterfaceRecord(LPWSTR adapter) { entry.wszGuid = adapter; }
    // Runs even when the query failed, so every path that builds a record also releases it.
    ~InterfaceRecord() { WZCDeleteIntfObjEx(&entry); }
    InterfaceRecord(const InterfaceRecord&) = delete;
    InterfaceRecord& operator=(const InterfaceRecord&) = delete;
    INTF_ENTRY_EX entry{};
};

// An argument names option X when it starts with '-' or '/' and the rest is X.
int FindOption(const std::vector<CString>& args, LPCTSTR name)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const CString& arg = args[i];
        // Example: "-ssid" and "/ssid" both name "ssid"; the first matching argument wins.
        if (arg.GetLength() >= 1 && (arg[0] == u'-' || arg[0] == u'/') && arg.Mid(1) == CString(name))
            return static_cast<int>(i);
    }
    return -1;
}

bool HasOption(const std::vector<CString>& args, LPCTSTR name)
{
    return FindOption(args, name) >= 0;
}

// The value after the option; FALSE when the option is missing or last.
BOOL OptionValue(const std::vector<CString>& args, LPCTSTR name, CString& value)
{
    const int at = FindOption(args, name);
    // Example: {"-ssid", "Net"} gives "Net"; {"-ssid"} alone gives FALSE because nothing follows
    // it.
    if (at < 0 || at + 1 >= static_cast<int>(args.size())) return FALSE;
    value = args[at + 1];
    return TRUE;
}

// The adapter a command works on: the value of option "c" unless it is missing
// or looks like an option, else the service's first; FALSE when there is none.
BOOL ChooseAdapter(const std::vector<CString>& args, WCHAR (&adapter)[kAdapterChars])
{
    // Zeroing first keeps the copied name NUL-terminated, since at most kAdapterChars - 1
    // characters are copied.
    std::memset(adapter, 0, sizeof adapter);
    CString named;
    // A value starting with '-' is taken as the next option, so "-c -ssid X" falls back to the
    // first adapter.
    if (OptionValue(args, u"c", named) && !named.IsEmpty() && named[0] != u'-') {
        const int n = named.GetLength() < static_cast<int>(kAdapterChars) - 1 ? named.GetLength()
                                                                              : static_cast<int>(kAdapterChars) - 1;
        std::memcpy(adapter, named.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
        return TRUE;
    }
    // Refills the global, which the fallback then copies whole.
    WzcGetFirstAdapter();
    if (!g_szWifiAdapter[0]) return FALSE;
    std::memcpy(adapter, g_szWifiAdapter, sizeof adapter);
    return TRUE;
}

ULONG DecimalValue(const CString& text)
{
    // Text with no leading digits gives 0.
    return static_cast<ULONG>(_wtoi(text));
}

// The text after "<name>=" up to the next blank.
CString FieldOf(const CString& value, LPCTSTR name)
{
    const CString tag = CString(name) + u"=";
    const int at = value.Find(tag);
    if (at < 0) return CString();
    // Example: "Privacy=1 Auth=0 " with "Auth" gives "0"; the trailing blank written by
    // WzcAddConfigsToMap ends the last field.
    return value.Mid(at + tag.GetLength()).SpanExcluding(u" ");
}

BYTE HexDigit(TCHAR ch)
{
    if (ch >= u'0' && ch <= u'9') return static_cast<BYTE>(ch - u'0');
    // Letters map by subtraction: 'A' (65) minus 55 gives 10, and 'a' (97) minus 87 gives 10.
    if (ch < u'G') return static_cast<BYTE>(ch - 55);
    return static_cast<BYTE>(ch - 87);
}

void PrintUsage()
{
    Console(u"usage: -ssid <name> [-adhoc] [-auth <n>] [-encr <n>] [-key <index/value | auto>] [-eap tls|peap|md5]\n");
}

void PrintExamples()
{
    Console(u"examples:\n"
            u"  -ssid OpenNet\n"
            u"  -ssid WepNet -auth 0 -encr 0 -key 1/<five characters>\n"
            u"  -ssid WepNet -auth 0 -encr 0 -key 2/0x<ten hexadecimal digits>\n"
            u"  -ssid WpaNet -auth 4 -encr 4 -key <pass phrase>\n"
            u"  -ssid WpaNet -auth 3 -encr 4 -key auto -eap tls\n");
}

} // namespace

std::size_t ConfigCount(const RAW_DATA& raw)
{
    // Too short to hold even the count means no entries, which also covers an empty RAW_DATA.
    if (!raw.pData || raw.dwDataLen < offsetof(WZC_802_11_CONFIG_LIST, Config)) return 0;
    const auto* list = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(raw.pData);
    const std::size_t room = (raw.dwDataLen - offsetof(WZC_802_11_CONFIG_LIST, Config)) / sizeof(WZC_WLAN_CONFIG);
    // The reported count is capped by what the bytes can hold. Example: room for 2 whole configs
    // with NumberOfItems 5 gives 2.
    return list->NumberOfItems < room ? list->NumberOfItems : room;
}

void WzcAddConfigsToMap(const RAW_DATA& raw)
{
    const std::size_t count = ConfigCount(raw);
    const auto* list = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(raw.pData);
    for (std::size_t i = 0; i < count; ++i) {
        const WZC_WLAN_CONFIG& config = list->Config[i];
        CString value;
        // Written with a trailing blank so FieldOf can cut each field at the next space.
        value.Format(u"Privacy=%d Auth=%d ", static_cast<int>(config.Privacy),
                     static_cast<int>(config.AuthenticationMode));
        // Keyed by SSID, so a later entry with the same name replaces the earlier one's numbers.
        g_mapWifiNetworks[SsidFromBytes(config.Ssid.Ssid, config.Ssid.SsidLength)] = value;
    }
}

CString SsidFromBytes(const UCHAR* bytes, ULONG length)
{
    // Never reads more than 32 bytes, whatever length the record claims.
    const ULONG n = length < 32 ? length : 32;
    return CString(platform::text::GbkToWide(std::string_view(reinterpret_cast<const char*>(bytes), n)));
}

void SsidToBytes(const CString& ssid, UCHAR bytes[32], ULONG& length)
{
    // The return of GbkToField becomes the length, so at most 32 bytes are written.
    length = static_cast<ULONG>(GbkToField(reinterpret_cast<char*>(bytes), 32, ssid, false));
}

void MaskKeyMaterial(BYTE keyMaterial[32])
{
    // Each byte is XORed with an entry of WZC_KEY_MATERIAL_MASK picked by (7 * i) % 13; applying
    // it twice restores the bytes.
    for (int i = 0; i < 32; ++i)
        keyMaterial[i] ^= WZC_KEY_MATERIAL_MASK[(7 * i) % 13];
}

void WzcEnumCards()
{
    // Cleared first, so a failed enumeration leaves no stale adapters.
    g_mapWifiAdapters.clear();
    INTFS_KEY_TABLE table{};
    const DWORD status = WZCEnumInterfaces(nullptr, &table);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCEnumInterfaces() error 0x%08X\n", status);
        return;
    }
    if (table.dwNumIntfs == 0) Console(u"system has no wireless card.\n");
    for (DWORD i = 0; i < table.dwNumIntfs; ++i) {
        const CString name(table.pIntfs[i].wszGuid);
        // Keyed and valued by the same name, giving a sorted, duplicate-free list for the adapter
        // combo.
        g_mapWifiAdapters[name] = name;
        Console(u"wifi-card [%d] = %s\n", static_cast<int>(i), name.GetString());
    }
    // The service's interface array is released once it has been read.
    LocalFree(table.pIntfs);
}

void WzcGetFirstAdapter()
{
    g_szWifiAdapter[0] = 0;
    INTFS_KEY_TABLE table{};
    const DWORD status = WZCEnumInterfaces(nullptr, &table);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCEnumInterfaces() error 0x%08X\n", status);
        return;
    }
    if (table.dwNumIntfs == 0) {
        Console(u"system has no wireless card.\n");
    } else {
        const std::u16string_view name(table.pIntfs[0].wszGuid);
        // Longer names are cut to kAdapterChars - 1 characters so the NUL always fits.
        const std::size_t n = name.size() < kAdapterChars - 1 ? name.size() : kAdapterChars - 1;
        std::memcpy(g_szWifiAdapter, name.data(), n * sizeof(WCHAR));
        g_szWifiAdapter[n] = 0;
    }
    LocalFree(table.pIntfs);
}

void WzcListNetworks()
{
    // Cleared before anything can fail, so the network combo never shows an earlier adapter's
    // networks.
    g_mapWifiNetworks.clear();
    WzcGetFirstAdapter();
    if (!g_szWifiAdapter[0]) return;
    {
        InterfaceRecord record(g_szWifiAdapter);
        DWORD outFlags = 0;
        const DWORD status = WZCQueryInterfaceEx(nullptr, INTF_ALL, &record.entry, &outFlags);
        if (status != ERROR_SUCCESS) {
            Console(u"WZCQueryInterfaceEx() error 0x%08X\n", status);
            return;
        }
        // Visible first, then preferred: the preferred entry's numbers win.
        WzcAddConfigsToMap(record.entry.rdBSSIDList);
        WzcAddConfigsToMap(record.entry.rdStSSIDList);
    }
    WZC_CONTEXT context{};
    DWORD contextFlags = 0;
    WZCQueryContext(nullptr, 0, &context, &contextFlags);
}

void WzcQueryAssociation(CString& ssid, int& associated)
{
    WzcGetFirstAdapter();
    if (!g_szWifiAdapter[0]) return;
    {
        InterfaceRecord record(g_szWifiAdapter);
        DWORD flags = 0;
        if (WZCQueryInterfaceEx(nullptr, INTF_ALL, &record.entry, &flags) != ERROR_SUCCESS) return;
        WzcReadAssociation(record.entry, flags, ssid, associated);
    }
    WZC_CONTEXT context{};
    DWORD contextFlags = 0;
    WZCQueryContext(nullptr, 0, &context, &contextFlags);
}

void WzcReadAssociation(const INTF_ENTRY_EX& entry, DWORD flags, CString& ssid, int& associated)
{
    const RAW_DATA& bssid = entry.rdBSSID;
    bool any = false;
    // Associated only when the BSSID was reported, is exactly six bytes and is not all zero.
    if ((flags & INTF_BSSID) && bssid.dwDataLen == 6 && bssid.pData)
        for (int i = 0; i < 6; ++i)
            any = any || bssid.pData[i] != 0;
    associated = any ? 1 : 0;
    const RAW_DATA& raw = entry.rdSSID;
    if ((flags & INTF_SSID) && raw.pData && raw.dwDataLen >= offsetof(NDIS_802_11_SSID, Ssid)) {
        const auto* s = reinterpret_cast<const NDIS_802_11_SSID*>(raw.pData);
        const std::size_t room = raw.dwDataLen - offsetof(NDIS_802_11_SSID, Ssid);
        // The length is capped by the bytes actually present after the length field.
        const ULONG length = s->SsidLength < room ? s->SsidLength : static_cast<ULONG>(room);
        ssid = SsidFromBytes(s->Ssid, length);
    }
}

BOOL WzcSetKey(WZC_WLAN_CONFIG& config, const CString& key, BOOL& needsEap)
{
    needsEap = FALSE;
    // Matched without case, so "AUTO" also asks for EAP instead of a key.
    const bool automatic = key.CompareNoCase(u"auto") == 0;
    if (config.Privacy == Ndis802_11WEPEnabled) {
        if (automatic) {
            needsEap = TRUE;
            return TRUE;
        }
        // The index digit 1 to 4 and the '/' come first. Example: "2/abcde" is index 2 with the
        // value "abcde".
        if (key.GetLength() < 2 || key[0] < u'1' || key[0] > u'4' || key[1] != u'/') {
            Console(u"invalid key index\n");
            return FALSE;
        }
        CString value = key.Mid(2);
        const int length = value.GetLength();
        // Five or thirteen characters are taken as raw bytes, using the low byte of each
        // character.
        if (length == 5 || length == 13) {
            for (int i = 0; i < length; ++i)
                config.KeyMaterial[i] = static_cast<BYTE>(value[i] & 0xFF);
            config.KeyLength = static_cast<ULONG>(length);
        } else {
            const int digits = length - 2;
            // Example: "0x0123456789" has 10 hex digits and gives 5 bytes; 26 digits give 13.
            if (value.Left(2) != CString(u"0x") || (digits != 10 && digits != 26)) {
                Console(u"invalid key value\n");
                WipeSecret(value);
                return FALSE;
            }
            for (int i = 0; i < digits / 2; ++i)
                config.KeyMaterial[i] =
                    static_cast<BYTE>((HexDigit(value[2 + 2 * i]) << 4) + HexDigit(value[3 + 2 * i]));
            config.KeyLength = static_cast<ULONG>(digits / 2);
        }
        WipeSecret(value);
        // Digits 1 to 4 are stored as indexes 0 to 3.
        config.KeyIndex = static_cast<ULONG>(key[0] - u'1');
        // The key material is stored masked, never in the form it was typed.
        MaskKeyMaterial(config.KeyMaterial);
        config.dwCtlFlags |= WZCCTL_WEPK_PRESENT;
        return TRUE;
    }
    if (config.Privacy == Ndis802_11Encryption2Enabled || config.Privacy == Ndis802_11Encryption3Enabled) {
        if (automatic) {
            needsEap = TRUE;
        } else {
            // A pass phrase must be 8 to 63 characters; "auto" skips this check and asks for EAP
            // instead.
            if (key.GetLength() < 8 || key.GetLength() > 63) {
                Console(u"WPA-PSK/TKIP key should be 8-63 char long string\n");
                return FALSE;
            }
            std::string phrase = key.ToAnsi();
            WZCPassword2Key(&config, phrase.c_str());
            WipeSecret(phrase);
            // A pass phrase always gives a 32-byte key.
            config.KeyLength = 32;
            MaskKeyMaterial(config.KeyMaterial);
            config.dwCtlFlags |= WZCCTL_WEPK_PRESENT | WZCCTL_WEPK_XFORMAT | WZCCTL_ONEX_ENABLED;
        }
        config.EapolParams.bEnable8021x = 1;
        config.EapolParams.dwEapFlags = 0x80000000u;
        config.EapolParams.dwEapType = 13;
        config.WPAMCastCipher = 4;
    }
    // Any other privacy value is accepted with no key set.
    return TRUE;
}

void WzcAddPreferred(LPWSTR adapter, const WZC_WLAN_CONFIG& config, const CString& ssid)
{
    InterfaceRecord record(adapter);
    DWORD outFlags = 0;
    // The current preferred list is read first so it can be kept below the new entry.
    DWORD status = WZCQueryInterfaceEx(nullptr, INTF_ALL, &record.entry, &outFlags);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCQueryInterfaceEx() error dwStatus=0x%0X, dwOutFlags=0x%0X", status, outFlags);
        return;
    }
    const RAW_DATA old = record.entry.rdStSSIDList;
    const std::size_t count = ConfigCount(old);
    const std::size_t bytes = sizeof(WZC_802_11_CONFIG_LIST) + count * sizeof(WZC_WLAN_CONFIG);
    std::vector<BYTE> block(bytes, 0);
    auto* list = reinterpret_cast<WZC_802_11_CONFIG_LIST*>(block.data());
    // The new config is entry 0 and the old entries follow in their own order, so the new network
    // heads the list.
    list->NumberOfItems = static_cast<ULONG>(count + 1);
    list->Config[0] = config;
    if (count > 0) {
        const auto* oldList = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(old.pData);
        Console(u"SSID List has [%d] entries.\n", static_cast<int>(count));
        Console(u"adding %s to the top of [Preferred Networks]\n", ssid.GetString());
        list->Index = oldList->Index;
        for (std::size_t i = 0; i < count; ++i)
            list->Config[i + 1] = oldList->Config[i];
    }
    // The block must stay alive until the set call returns, because the record only points at it.
    record.entry.rdStSSIDList = RAW_DATA{static_cast<DWORD>(bytes), block.data()};
    status = WZCSetInterfaceEx(nullptr, INTF_PREFLIST, &record.entry, &outFlags);
    if (status != ERROR_SUCCESS)
        Console(u"WZCSetInterfaceEx() error dwStatus=0x%0X, dwOutFlags=0x%0X", status, outFlags);
    // The service's own list goes back into the record for its release.
    record.entry.rdStSSIDList = old;
    ::WipeSecret(block.data(), block.size());
}

WzcConnectSettings::~WzcConnectSettings()
{
    // Whatever path the connect takes, the key text is wiped when the settings go.
    WipeSecret(key);
}

void WzcConnectWith(LPWSTR adapter, WzcConnectSettings& settings)
{
    WZC_WLAN_CONFIG config{};
    config.Length = sizeof(WZC_WLAN_CONFIG);
    config.dwCtlFlags = 0;
    // The bytes the service reported, so a name in the ANSI code page (and the
    // pass phrase's salt) is the network's own.
    SsidToBytes(settings.ssid, config.Ssid.Ssid, config.Ssid.SsidLength);
    // A non-ad-hoc connect uses mode 1, which WriteConfigList prints as infrastructure.
    config.InfrastructureMode = settings.adhoc ? 0 : 1;
    config.AuthenticationMode = settings.authentication;
    config.Privacy = settings.encryption;

    BOOL needsEap = FALSE;
    WzcSetKey(config, settings.key, needsEap);
    // The key text is no longer needed once it has been turned into key material, whatever
    // WzcSetKey returned.
    WipeSecret(settings.key);
    bool go = true;
    if (needsEap) {
        if (!settings.hasEap) {
            Console(u"need eap-type for this option\n");
            go = false;
        } else if (settings.eap.CompareNoCase(u"tls") != 0 && settings.eap.CompareNoCase(u"peap") != 0 &&
                   settings.eap.CompareNoCase(u"md5") != 0) {
            Console(u"invalid eap type\n");
            go = false;
        }
    }
    // A rejected key still puts the network into the list, without key material.
    if (go) WzcAddPreferred(adapter, config, settings.ssid);
    ::WipeSecret(&config, sizeof config);
}

void WzcConnect(std::vector<CString>& args)
{
    // "-?" prints usage and does nothing else.
    if (HasOption(args, u"?")) {
        PrintUsage();
        return;
    }
    // Examples are printed as well, and the connect still goes ahead.
    if (HasOption(args, u"ex") || HasOption(args, u"example")) PrintExamples();

    WCHAR adapter[kAdapterChars] = {};
    // The adapter is settled before the SSID is checked, so a missing adapter ends the command
    // silently.
    if (!ChooseAdapter(args, adapter)) return;

    WzcConnectSettings settings;
    if (!OptionValue(args, u"ssid", settings.ssid)) {
        Console(u"no SSID is given\n");
        return;
    }
    settings.adhoc = HasOption(args, u"adhoc");
    CString text;
    // The short form is tried first; the long form is read only when the short one has no value.
    if (OptionValue(args, u"auth", text) || OptionValue(args, u"authentication", text))
        settings.authentication = DecimalValue(text);
    if (OptionValue(args, u"encr", text) || OptionValue(args, u"encryption", text))
        settings.encryption = DecimalValue(text);
    // With no "-key" the settings keep their own default key.
    OptionValue(args, u"key", settings.key);
    settings.hasEap = OptionValue(args, u"eap", settings.eap);
    WzcConnectWith(adapter, settings);
}

// ---- the further commands ----

namespace
{

// A value of an option that must be 0 or 1. FALSE, with the reason written,
// when it is given with anything else or without a value.
BOOL SwitchOption(const std::vector<CString>& args, LPCTSTR name, BOOL& given, BOOL& on)
{
    // An absent option is accepted and leaves on unchanged; only a given one is checked.
    given = HasOption(args, name);
    if (!given) return TRUE;
    CString value;
    // Example: "-enable 1" gives on TRUE; "-enable yes", or "-enable" as the last argument, is
    // refused.
    if (!OptionValue(args, name, value) || (value != CString(u"0") && value != CString(u"1"))) {
        Console(u"invalid value for -%s: 0 or 1\n", name);
        return FALSE;
    }
    on = value == CString(u"1");
    return TRUE;
}

// A number of milliseconds: decimal digits only, within 32 bits.
BOOL MillisecondsOf(const CString& text, DWORD& ms)
{
    // More than ten digits can never fit in 32 bits, and the cap also keeps the 64-bit sum from
    // overflowing.
    if (text.IsEmpty() || text.GetLength() > 10) return FALSE;
    unsigned long long value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return FALSE;
        value = value * 10 + static_cast<unsigned>(text[i] - u'0');
    }
    // Example: "4294967296" passes the length check but is refused here.
    if (value > 0xFFFFFFFFull) return FALSE;
    ms = static_cast<DWORD>(value);
    return TRUE;
}

CString RatesText(const NDIS_802_11_RATES& rates)
{
    CString text;
    for (BYTE rate : rates) {
        // The rate array ends at its first zero byte.
        if (rate == 0) break;
        if (!text.IsEmpty()) text += u" ";
        // Example: 0x96 drops its top bit, giving 22, which RateText writes as "11.0".
        text += RateText(rate);
    }
    return text;
}

void WriteConfigList(LPCTSTR title, const RAW_DATA& raw)
{
    // The pointer below is dereferenced only when the count is above zero.
    const std::size_t count = ConfigCount(raw);
    Console(u"%s SSID List has [%d] entries.\n", title, static_cast<int>(count));
    const auto* list = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(raw.pData);
    for (std::size_t i = 0; i < count; ++i) {
        const WZC_WLAN_CONFIG& c = list->Config[i];
        // The key material stays unwritten: only whether the entry has a key.
        Console(u"  [%d] MAC = %s, SSID = %s, Privacy = %d, Auth = %d, key = %s, RSSI = %d dBm, %s, Channel = %d, "
                u"Rates = %s\n",
                static_cast<int>(i), MacText(c.MacAddress, 6).GetString(),
                SsidText(c.Ssid.Ssid, c.Ssid.SsidLength).GetString(), static_cast<int>(c.Privacy),
                static_cast<int>(c.AuthenticationMode), (c.dwCtlFlags & WZCCTL_WEPK_PRESENT) ? u"present" : u"none",
                static_cast<int>(c.Rssi), c.InfrastructureMode ? u"infrastructure" : u"ad hoc",
                ChannelOfFrequency(c.Configuration.DSConfig), RatesText(c.SupportedRates).GetString());
    }
}

// Queries the adapter's record for `fields`; FALSE, with the error written, when
// the service cannot answer.
BOOL QueryRecord(InterfaceRecord& record, DWORD fields, DWORD& flags)
{
    flags = 0;
    const DWORD status = WZCQueryInterfaceEx(nullptr, fields, &record.entry, &flags);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCQueryInterfaceEx() error 0x%08X\n", status);
        return FALSE;
    }
    return TRUE;
}

BOOL SetRecord(InterfaceRecord& record, DWORD fields)
{
    DWORD flags = 0;
    const DWORD status = WZCSetInterfaceEx(nullptr, fields, &record.entry, &flags);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCSetInterfaceEx() error dwStatus=0x%0X, dwOutFlags=0x%0X\n", status, flags);
        return FALSE;
    }
    return TRUE;
}

void WritePmkCache(const INTF_ENTRY_EX& entry)
{
    Console(u"PMK cache: enable = %d, opportunistic = %d, preauth = %d, entries = %u\n",
            (entry.dwPMKCacheFlags & PMKCACHE_ENABLED) ? 1 : 0,
            (entry.dwPMKCacheFlags & PMKCACHE_OPPORTUNISTIC) ? 1 : 0,
            (entry.dwPMKCacheFlags & PMKCACHE_PREAUTH) ? 1 : 0, static_cast<unsigned>(entry.ulPMKCacheEntries));
}

void WriteTimers(const WZC_CONTEXT& context)
{
    Console(u"tmTr = %u ms\ntmTp = %u ms\ntmTc = %u ms\ntmTf = %u ms\n", static_cast<unsigned>(context.tmTr),
            static_cast<unsigned>(context.tmTp), static_cast<unsigned>(context.tmTc),
            static_cast<unsigned>(context.tmTf));
}

void SwitchService(std::vector<CString>& args, bool on)
{
    WCHAR adapter[kAdapterChars] = {};
    if (!ChooseAdapter(args, adapter)) return;
    InterfaceRecord record(adapter);
    DWORD flags = 0;
    if (!QueryRecord(record, INTF_ENABLED, flags)) return;
    // Only the INTFCTL_ENABLED bit changes; the other control flags are written back as the
    // service reported them.
    record.entry.dwCtlFlags =
        on ? (record.entry.dwCtlFlags | INTFCTL_ENABLED) : (record.entry.dwCtlFlags & ~INTFCTL_ENABLED);
    if (!SetRecord(record, INTF_ENABLED)) return;
    Console(u"wireless configuration service %s for %s\n", on ? u"enabled" : u"disabled", CString(adapter).GetString());
}

// Registry values are read whole up to this size; "key" in its protected form
// is far shorter.
constexpr DWORD kMaxToolValueBytes = 2048;
constexpr LPCTSTR kToolKey = u"Comm\\WZCTOOL";

void ReadToolValue(HKEY key, LPCTSTR name, WzcRegistryValue& value)
{
    value.present = FALSE;
    value.data.clear();
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    // A value that exists is marked present even when it cannot be used, so WzcToolSettings
    // reports it instead of treating it as absent.
    value.present = TRUE;
    value.type = type;
    // Too long to be any of the settings: kept as a value of no use (refused).
    if (size > kMaxToolValueBytes) {
        // REG_NONE makes TextOf and NumberOf refuse the value.
        value.type = REG_NONE;
        return;
    }
    value.data.assign(size, 0);
    // The second read may report a different size; the buffer is then resized to what was actually
    // returned.
    if (size > 0 && RegQueryValueEx(key, name, nullptr, &type, value.data.data(), &size) != ERROR_SUCCESS) {
        ::WipeSecret(value.data.data(), value.data.size());
        value.data.clear();
        value.type = REG_NONE; // changed under us: refused as unreadable
        return;
    }
    value.data.resize(size);
}

// A REG_SZ's text: UTF-16 up to the first NUL (an odd last byte is dropped).
BOOL TextOf(const WzcRegistryValue& value, CString& text)
{
    text.Empty();
    if (value.type != REG_SZ) return FALSE;
    std::u16string& s = text.Str();
    // Little-endian pairs: bytes 'A' 0 'B' 0 0 0 give "AB".
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
        if (c == 0) break;
        s.push_back(c);
    }
    return TRUE;
}

BOOL NumberOf(const WzcRegistryValue& value, ULONG& number)
{
    // Exactly four bytes, little-endian: 01 00 00 00 gives 1.
    if (value.type != REG_DWORD || value.data.size() != 4) return FALSE;
    number = static_cast<ULONG>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                (static_cast<ULONG>(value.data[3]) << 24));
    return TRUE;
}

BOOL Refused(LPCTSTR name)
{
    // Returns FALSE so that callers can end with return Refused(...).
    Console(u"registry value \"%s\" of HKEY_CURRENT_USER\\%s has the wrong type or size\n", name, kToolKey);
    return FALSE;
}

} // namespace

CString MacText(const BYTE* bytes, std::size_t length)
{
    // Any length other than six, or no bytes, gives the fixed placeholder text.
    if (!bytes || length != 6) return CString(u"<INVLID MAC>");
    CString text;
    text.Format(u"%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
    return text;
}

CString SsidText(const UCHAR* bytes, ULONG length)
{
    // An empty SSID gives a visible placeholder instead of an empty field.
    if (!bytes || length == 0) return CString(u"<NULL>");
    return SsidFromBytes(bytes, length);
}

CString RateText(BYTE rate)
{
    CString text;
    // The top bit is dropped and the rest counts steps of 0.5. Example: 0x82 gives 2, written as
    // "1.0".
    text.Format(u"%.1f", (rate & 0x7F) * 0.5);
    return text;
}

int ChannelOfFrequency(ULONG kHz)
{
    const ULONG mhz = kHz / 1000;
    // Example: 2437000 kHz is 2437 MHz, and (2437 - 2412) / 5 + 1 gives channel 6.
    if (mhz >= 2412 && mhz <= 2483) return static_cast<int>((mhz - 2412) / 5 + 1);
    if (mhz == 2484) return 14;
    // Anything outside the 2.4 GHz band gives 0.
    return 0;
}

void WzcWriteInterface(const INTF_ENTRY_EX& entry, DWORD flags)
{
    Console(u"wifi-card = %s\n", entry.wszGuid ? entry.wszGuid : u"<NULL>");
    Console(u"description = %s\n", entry.wszDescr ? entry.wszDescr : u"<NULL>");
    if (flags & INTF_ENABLED)
        Console(u"service = %s\n", (entry.dwCtlFlags & INTFCTL_ENABLED) ? u"enabled" : u"disabled");
    if (flags & INTF_MEDIASTATE)
        Console(u"media state = %s\n", entry.ulMediaState == MEDIA_STATE_CONNECTED ? u"connected" : u"disconnected");
    Console(u"infrastructure mode = %d\nauthentication mode = %d\nprivacy = %d\n", entry.nInfraMode, entry.nAuthMode,
            entry.nWepStatus);
    CString ssid(u"<NULL>");
    const RAW_DATA& raw = entry.rdSSID;
    if ((flags & INTF_SSID) && raw.pData && raw.dwDataLen >= offsetof(NDIS_802_11_SSID, Ssid)) {
        const auto* s = reinterpret_cast<const NDIS_802_11_SSID*>(raw.pData);
        const std::size_t room = raw.dwDataLen - offsetof(NDIS_802_11_SSID, Ssid);
        ssid = SsidText(s->Ssid, s->SsidLength < room ? s->SsidLength : static_cast<ULONG>(room));
    }
    Console(u"SSID = %s\n", ssid.GetString());
    const RAW_DATA& bssid = entry.rdBSSID;
    // When the BSSID was not reported, the null pointer makes MacText print its placeholder.
    Console(u"BSSID = %s\n", MacText((flags & INTF_BSSID) ? bssid.pData : nullptr, bssid.dwDataLen).GetString());
    if (flags & INTF_PMKCACHE) WritePmkCache(entry);
    if (flags & INTF_BSSIDLIST) WriteConfigList(u"[Available Networks]", entry.rdBSSIDList);
    // The preferred list is always written; when it was not reported, the empty RAW_DATA makes it
    // show zero entries.
    WriteConfigList(u"[Preferred Networks]", (flags & INTF_PREFLIST) ? entry.rdStSSIDList : RAW_DATA{0, nullptr});
}

void WzcQueryInterface(std::vector<CString>& args)
{
    WCHAR adapter[kAdapterChars] = {};
    if (!ChooseAdapter(args, adapter)) return;
    InterfaceRecord record(adapter);
    DWORD flags = 0;
    if (!QueryRecord(record, INTF_ALL, flags)) return;
    WzcWriteInterface(record.entry, flags);
}

void WzcPmkCache(std::vector<CString>& args)
{
    WCHAR adapter[kAdapterChars] = {};
    if (!ChooseAdapter(args, adapter)) return;
    BOOL enableGiven = FALSE, enable = FALSE, opportunisticGiven = FALSE, opportunistic = FALSE, preauthGiven = FALSE,
         preauth = FALSE;
    // All three switches are checked before the service is touched, so one bad value changes
    // nothing.
    if (!SwitchOption(args, u"enable", enableGiven, enable) ||
        !SwitchOption(args, u"opportunistic", opportunisticGiven, opportunistic) ||
        !SwitchOption(args, u"preauth", preauthGiven, preauth))
        return;
    const bool flush = HasOption(args, u"flush");
    {
        InterfaceRecord record(adapter);
        DWORD flags = 0;
        if (!QueryRecord(record, INTF_PMKCACHE, flags)) return;
        if (!(flags & INTF_PMKCACHE)) {
            Console(u"the PMK cache of %s cannot be reached\n", CString(adapter).GetString());
            return;
        }
        if (enableGiven || opportunisticGiven || preauthGiven || flush) {
            DWORD settings =
                record.entry.dwPMKCacheFlags & (PMKCACHE_ENABLED | PMKCACHE_OPPORTUNISTIC | PMKCACHE_PREAUTH);
            const auto apply = [&settings](BOOL given, BOOL on, DWORD bit) {
                if (given) settings = on ? (settings | bit) : (settings & ~bit);
            };
            apply(enableGiven, enable, PMKCACHE_ENABLED);
            apply(opportunisticGiven, opportunistic, PMKCACHE_OPPORTUNISTIC);
            apply(preauthGiven, preauth, PMKCACHE_PREAUTH);
            // The flush bit is added only for this one set call.
            record.entry.dwPMKCacheFlags = settings | (flush ? PMKCACHE_FLUSH : 0);
            if (!SetRecord(record, INTF_PMKCACHE)) return;
            if (flush) Console(u"PMK cache flushed\n");
        }
    }
    // The first record has been released by now; a fresh query shows the flags the service
    // actually kept.
    InterfaceRecord after(adapter);
    DWORD flags = 0;
    if (QueryRecord(after, INTF_PMKCACHE, flags)) WritePmkCache(after.entry);
}

void WzcResetPreferred(std::vector<CString>& args)
{
    WCHAR adapter[kAdapterChars] = {};
    if (!ChooseAdapter(args, adapter)) return;
    InterfaceRecord record(adapter);
    DWORD flags = 0;
    if (!QueryRecord(record, INTF_PREFLIST, flags)) return;
    // Counted before the list is replaced, for the message below.
    const std::size_t count = (flags & INTF_PREFLIST) ? ConfigCount(record.entry.rdStSSIDList) : 0;
    // An empty list goes to the service; the service's own goes back for the release.
    const RAW_DATA old = record.entry.rdStSSIDList;
    record.entry.rdStSSIDList = RAW_DATA{0, nullptr};
    const BOOL done = SetRecord(record, INTF_PREFLIST);
    record.entry.rdStSSIDList = old;
    if (done) Console(u"[Preferred Networks] emptied: [%d] entries removed\n", static_cast<int>(count));
}

void WzcTimers(std::vector<CString>& args)
{
    struct Timer {
        LPCTSTR name;
        DWORD field;
        // A pointer to member, so one loop can parse each option straight into its own context
        // field.
        DWORD WZC_CONTEXT::*value;
    } const timers[] = {
        {u"tmTr", WZC_CONTEXT_CTL_TIMER_TR, &WZC_CONTEXT::tmTr},
        {u"tmTp", WZC_CONTEXT_CTL_TIMER_TP, &WZC_CONTEXT::tmTp},
        {u"tmTc", WZC_CONTEXT_CTL_TIMER_TC, &WZC_CONTEXT::tmTc},
        {u"tmTf", WZC_CONTEXT_CTL_TIMER_TF, &WZC_CONTEXT::tmTf},
    };
    WZC_CONTEXT context{};
    DWORD fields = 0;
    for (const Timer& timer : timers) {
        if (!HasOption(args, timer.name)) continue;
        CString text;
        // Any bad value ends the command before anything is set, even if earlier timers parsed.
        if (!OptionValue(args, timer.name, text) || !MillisecondsOf(text, context.*timer.value)) {
            Console(u"invalid value for -%s: milliseconds 0 to 4294967295\n", timer.name);
            return;
        }
        // Each parsed timer adds its own control bit, so only the given timers are changed.
        fields |= timer.field;
    }
    DWORD flags = 0;
    DWORD status = ERROR_SUCCESS;
    // With no timer options nothing is set, and the current values are only printed.
    if (fields) {
        status = WZCSetContext(nullptr, fields, &context, &flags);
        if (status != ERROR_SUCCESS) {
            Console(u"WZCSetContext() error 0x%08X\n", status);
            return;
        }
    }
    WZC_CONTEXT now{};
    status = WZCQueryContext(nullptr, 0, &now, &flags);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCQueryContext() error 0x%08X\n", status);
        return;
    }
    WriteTimers(now);
}

void WzcRefresh(std::vector<CString>& args)
{
    WCHAR adapter[kAdapterChars] = {};
    if (!ChooseAdapter(args, adapter)) return;
    InterfaceRecord record(adapter);
    DWORD flags = 0;
    const DWORD status = WZCRefreshInterfaceEx(nullptr, INTF_ALL, &record.entry, &flags);
    if (status != ERROR_SUCCESS) {
        Console(u"WZCRefreshInterfaceEx() error 0x%08X\n", status);
        return;
    }
    Console(u"%s refreshed\n", CString(adapter).GetString());
}

void WzcEnableService(std::vector<CString>& args)
{
    SwitchService(args, true);
}

void WzcDisableService(std::vector<CString>& args)
{
    SwitchService(args, false);
}

WzcRegistryValue::~WzcRegistryValue()
{
    ::WipeSecret(data.data(), data.size());
}

BOOL WzcToolSettings(const WzcToolValues& values, WzcConnectSettings& settings, BOOL& keyInClear)
{
    keyInClear = FALSE;
    // The key first: one stored in clear is protected whatever else is wrong.
    if (values.key.present) {
        CString stored;
        if (!TextOf(values.key, stored)) return Refused(u"key");
        CString clear;
        const StoredSecret kind = ReadStoredSecret(stored, clear);
        WipeSecret(stored);
        // A key that cannot be unprotected stops the connect instead of going on with no key.
        if (kind == StoredSecret::Lost) {
            Console(
                u"the key in HKEY_CURRENT_USER\\%s cannot be unprotected on this device; it must be entered again\n",
                kToolKey);
            return FALSE;
        }
        keyInClear = kind == StoredSecret::Clear;
        WipeSecret(settings.key);
        settings.key = clear;
        WipeSecret(clear);
    }
    if (!values.ssid.present) {
        Console(u"no SSID is given\n");
        return FALSE;
    }
    if (!TextOf(values.ssid, settings.ssid)) return Refused(u"SSID");
    // Cut by characters here; SsidToBytes later also limits it to 32 bytes.
    if (settings.ssid.GetLength() > 32) settings.ssid = settings.ssid.Left(32);
    ULONG number = 0;
    if (values.adhoc.present) {
        if (!NumberOf(values.adhoc, number)) return Refused(u"adhoc");
        settings.adhoc = number != 0;
    }
    // NumberOf writes only on success, so a refused value leaves the setting untouched.
    if (values.authentication.present && !NumberOf(values.authentication, settings.authentication))
        return Refused(u"authentication");
    if (values.encryption.present && !NumberOf(values.encryption, settings.encryption)) return Refused(u"encryption");
    if (values.eap.present) {
        if (!TextOf(values.eap, settings.eap)) return Refused(u"eap");
        settings.hasEap = TRUE;
    }
    return TRUE;
}

BOOL WzcReadToolSettings(WzcConnectSettings& settings)
{
    HKEY key = nullptr;
    // Write access is needed so that a key found in clear can be stored back protected.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kToolKey, 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        Console(u"registry key HKEY_CURRENT_USER\\%s not found\n", kToolKey);
        return FALSE;
    }
    WzcToolValues values;
    ReadToolValue(key, u"SSID", values.ssid);
    ReadToolValue(key, u"adhoc", values.adhoc);
    ReadToolValue(key, u"authentication", values.authentication);
    ReadToolValue(key, u"encryption", values.encryption);
    ReadToolValue(key, u"key", values.key);
    ReadToolValue(key, u"eap", values.eap);
    BOOL keyInClear = FALSE;
    const BOOL read = WzcToolSettings(values, settings, keyInClear);
    if (keyInClear) {
        // Used this once in clear, and from now on kept protected.
        const CString sealed = ProtectToText(settings.key);
        const std::u16string& text = sealed.Str();
        // An empty protected text counts as a failure, so the clear key is never overwritten with
        // nothing.
        if (sealed.IsEmpty() ||
            RegSetValueEx(key, u"key", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS)
            Console(u"the key in HKEY_CURRENT_USER\\%s could not be stored protected\n", kToolKey);
    }
    // Closed on every path once the key was opened, whether or not the settings could be read.
    RegCloseKey(key);
    return read;
}

void WzcConnectFromRegistry(std::vector<CString>& args)
{
    WCHAR adapter[kAdapterChars] = {};
    // The adapter is chosen before the registry is read, so a missing adapter ends the command
    // silently.
    if (!ChooseAdapter(args, adapter)) return;
    WzcConnectSettings settings;
    if (!WzcReadToolSettings(settings)) return;
    WzcConnectWith(adapter, settings);
}

void WzcConnectNetwork(int index, const char* key)
{
    std::vector<CString> args{CString(u"-LLLL")};
    // An index outside the list adds no SSID, so WzcConnect stops with "no SSID is given".
    if (index >= 0 && index < static_cast<int>(g_mapWifiNetworks.size())) {
        auto it = g_mapWifiNetworks.begin();
        // The map's key order is the same order in which FillNetworkCombo filled the combo, so a
        // combo position names the same entry.
        std::advance(it, index);
        args.push_back(u"-ssid");
        args.push_back(CString(it->first.ToAnsi().c_str()));
        args.push_back(u"-auth");
        // The stored numbers feed the usual options, so the connect checks them the same way as
        // typed options.
        args.push_back(FieldOf(it->second, u"Auth"));
        args.push_back(u"-encr");
        args.push_back(FieldOf(it->second, u"Privacy"));
    }
    args.push_back(u"-key");
    CString wide(key);
    if (wide.GetLength() > kMaxKeyChars) wide = wide.Left(kMaxKeyChars);
    args.push_back(wide);
    WipeSecret(wide);
    WzcConnect(args);
    // Every argument is wiped, since the key is among them.
    for (CString& arg : args)
        WipeSecret(arg);
}

void WzcCommand(int index, const char* text)
{
    // A null text is treated as an empty key.
    const std::string_view command(text ? text : "");
    if (command == "e")
        WzcEnumCards();
    else if (command == "l")
        WzcListNetworks();
    else
        WzcConnectNetwork(index, text ? text : "");
}

void FillAdapterCombo(CComboBox* adapters, CComboBox* networks)
{
    // Refills g_mapWifiAdapters, which the loop below reads.
    WzcCommand(0, "e");
    int added = 0;
    for (const auto& [name, value] : g_mapWifiAdapters) {
        adapters->AddString(value);
        ++added;
    }
    // With no adapters the network combo is left as it was.
    if (added > 0) {
        adapters->SetCurSel(0);
        FillNetworkCombo(adapters, networks);
    }
}

void FillNetworkCombo(CComboBox* adapters, CComboBox* networks)
{
    CString adapter;
    adapters->GetWindowText(adapter);
    const int n = adapter.GetLength() < static_cast<int>(kAdapterChars) - 1 ? adapter.GetLength()
                                                                            : static_cast<int>(kAdapterChars) - 1;
    // The combo text is cut to kAdapterChars - 1 characters and NUL-terminated like the other
    // copies into the global.
    std::memcpy(g_szWifiAdapter, adapter.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
    g_szWifiAdapter[n] = 0;
    WzcCommand(0, "l");
    networks->ResetContent();
    int position = 0;
    for (const auto& [ssid, value] : g_mapWifiNetworks)
        networks->InsertString(position++, ssid);
    if (position > 0) networks->SetCurSel(0);
}

void ConnectSelectedNetwork(CComboBox* networks, const CString& key)
{
    if (key.IsEmpty()) {
        ::MessageBox(nullptr, LoadLangMessage(255, g_SysPara.GetLangFilePath()), u"", MB_OK);
        return;
    }
    std::string ansi = key.ToAnsi();
    // Straight to the connect branch: a key that reads "e" or "l" is still a key.
    WzcConnectNetwork(networks->GetCurSel(), ansi.c_str());
    // The ANSI copy of the key is wiped after the connect has used it.
    WipeSecret(ansi);
}

void GetAssociatedNetwork(CString& ssid, int& associated)
{
    // Reads the adapter the service reports first.
    WzcQueryAssociation(ssid, associated);
}
