#include "network/wifi/WifiCommands.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "network/protocol/ProtocolCodec.h"
#include "platform/base/WideCrt.h"
#include "platform/system/LocalMemory.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/Codepage.h"
#include "platform/text/Field.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowApi.h"


std::map<CString, CString> g_mapWifiAdapters;
std::map<CString, CString> g_mapWifiNetworks;
WCHAR g_szWifiAdapter[260] = {};

namespace {

constexpr std::size_t kAdapterChars = sizeof g_szWifiAdapter / sizeof g_szWifiAdapter[0];
constexpr int kMaxKeyChars = 64;

template <typename... Args>
void Console(LPCTSTR format, const Args&... args)
{
    CString text;
    text.Format(format, args...);
    OutputDebugString(text);
}

void WipeSecret(CString& text)
{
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
    explicit InterfaceRecord(LPWSTR adapter) { entry.wszGuid = adapter; }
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
    if (at < 0 || at + 1 >= static_cast<int>(args.size())) return FALSE;
    value = args[at + 1];
    return TRUE;
}

ULONG DecimalValue(const CString& text)
{
    return static_cast<ULONG>(_wtoi(text));
}

// The text after "<name>=" up to the next blank.
CString FieldOf(const CString& value, LPCTSTR name)
{
    const CString tag = CString(name) + u"=";
    const int at = value.Find(tag);
    if (at < 0) return CString();
    return value.Mid(at + tag.GetLength()).SpanExcluding(u" ");
}

BYTE HexDigit(TCHAR ch)
{
    if (ch >= u'0' && ch <= u'9') return static_cast<BYTE>(ch - u'0');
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
    if (!raw.pData || raw.dwDataLen < offsetof(WZC_802_11_CONFIG_LIST, Config)) return 0;
    const auto* list = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(raw.pData);
    const std::size_t room = (raw.dwDataLen - offsetof(WZC_802_11_CONFIG_LIST, Config)) / sizeof(WZC_WLAN_CONFIG);
    return list->NumberOfItems < room ? list->NumberOfItems : room;
}

void WzcAddConfigsToMap(const RAW_DATA& raw)
{
    const std::size_t count = ConfigCount(raw);
    const auto* list = reinterpret_cast<const WZC_802_11_CONFIG_LIST*>(raw.pData);
    for (std::size_t i = 0; i < count; ++i) {
        const WZC_WLAN_CONFIG& config = list->Config[i];
        CString value;
        value.Format(u"Privacy=%d Auth=%d ", static_cast<int>(config.Privacy),
                     static_cast<int>(config.AuthenticationMode));
        g_mapWifiNetworks[SsidFromBytes(config.Ssid.Ssid, config.Ssid.SsidLength)] = value;
    }
}

CString SsidFromBytes(const UCHAR* bytes, ULONG length)
{
    const ULONG n = length < 32 ? length : 32;
    return CString(platform::text::GbkToWide(std::string_view(reinterpret_cast<const char*>(bytes), n)));
}

void SsidToBytes(const CString& ssid, UCHAR bytes[32], ULONG& length)
{
    length = static_cast<ULONG>(GbkToField(reinterpret_cast<char*>(bytes), 32, ssid, false));
}

void MaskKeyMaterial(BYTE keyMaterial[32])
{
    for (int i = 0; i < 32; ++i)
        keyMaterial[i] ^= WZC_KEY_MATERIAL_MASK[(7 * i) % 13];
}

void WzcEnumCards()
{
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
        g_mapWifiAdapters[name] = name;
        Console(u"wifi-card [%d] = %s\n", static_cast<int>(i), name.GetString());
    }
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
        const std::size_t n = name.size() < kAdapterChars - 1 ? name.size() : kAdapterChars - 1;
        std::memcpy(g_szWifiAdapter, name.data(), n * sizeof(WCHAR));
        g_szWifiAdapter[n] = 0;
    }
    LocalFree(table.pIntfs);
}

void WzcListNetworks()
{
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
    if ((flags & INTF_BSSID) && bssid.dwDataLen == 6 && bssid.pData)
        for (int i = 0; i < 6; ++i)
            any = any || bssid.pData[i] != 0;
    associated = any ? 1 : 0;
    const RAW_DATA& raw = entry.rdSSID;
    if ((flags & INTF_SSID) && raw.pData && raw.dwDataLen >= offsetof(NDIS_802_11_SSID, Ssid)) {
        const auto* s = reinterpret_cast<const NDIS_802_11_SSID*>(raw.pData);
        const std::size_t room = raw.dwDataLen - offsetof(NDIS_802_11_SSID, Ssid);
        const ULONG length = s->SsidLength < room ? s->SsidLength : static_cast<ULONG>(room);
        ssid = SsidFromBytes(s->Ssid, length);
    }
}

BOOL WzcSetKey(WZC_WLAN_CONFIG& config, const CString& key, BOOL& needsEap)
{
    needsEap = FALSE;
    const bool automatic = key.CompareNoCase(u"auto") == 0;
    if (config.Privacy == Ndis802_11WEPEnabled) {
        if (automatic) {
            needsEap = TRUE;
            return TRUE;
        }
        if (key.GetLength() < 2 || key[0] < u'1' || key[0] > u'4' || key[1] != u'/') {
            Console(u"invalid key index\n");
            return FALSE;
        }
        CString value = key.Mid(2);
        const int length = value.GetLength();
        if (length == 5 || length == 13) {
            for (int i = 0; i < length; ++i)
                config.KeyMaterial[i] = static_cast<BYTE>(value[i] & 0xFF);
            config.KeyLength = static_cast<ULONG>(length);
        } else {
            const int digits = length - 2;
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
        config.KeyIndex = static_cast<ULONG>(key[0] - u'1');
        MaskKeyMaterial(config.KeyMaterial);
        config.dwCtlFlags |= WZCCTL_WEPK_PRESENT;
        return TRUE;
    }
    if (config.Privacy == Ndis802_11Encryption2Enabled || config.Privacy == Ndis802_11Encryption3Enabled) {
        if (automatic) {
            needsEap = TRUE;
        } else {
            if (key.GetLength() < 8 || key.GetLength() > 63) {
                Console(u"WPA-PSK/TKIP key should be 8-63 char long string\n");
                return FALSE;
            }
            std::string phrase = key.ToAnsi();
            WZCPassword2Key(&config, phrase.c_str());
            WipeSecret(phrase);
            config.KeyLength = 32;
            MaskKeyMaterial(config.KeyMaterial);
            config.dwCtlFlags |= WZCCTL_WEPK_PRESENT | WZCCTL_WEPK_XFORMAT | WZCCTL_ONEX_ENABLED;
        }
        config.EapolParams.bEnable8021x = 1;
        config.EapolParams.dwEapFlags = 0x80000000u;
        config.EapolParams.dwEapType = 13;
        config.WPAMCastCipher = 4;
    }
    return TRUE;
}

void WzcAddPreferred(LPWSTR adapter, const WZC_WLAN_CONFIG& config, const CString& ssid)
{
    InterfaceRecord record(adapter);
    DWORD outFlags = 0;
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
    record.entry.rdStSSIDList = RAW_DATA{static_cast<DWORD>(bytes), block.data()};
    status = WZCSetInterfaceEx(nullptr, INTF_PREFLIST, &record.entry, &outFlags);
    if (status != ERROR_SUCCESS)
        Console(u"WZCSetInterfaceEx() error dwStatus=0x%0X, dwOutFlags=0x%0X", status, outFlags);
    // The service's own list goes back into the record for its release.
    record.entry.rdStSSIDList = old;
    ::WipeSecret(block.data(), block.size());
}

void WzcConnect(std::vector<CString>& args)
{
    if (HasOption(args, u"?")) {
        PrintUsage();
        return;
    }
    if (HasOption(args, u"ex") || HasOption(args, u"example")) PrintExamples();

    WZC_WLAN_CONFIG config{};
    config.Length = sizeof(WZC_WLAN_CONFIG);
    config.dwCtlFlags = 0;

    WCHAR adapter[kAdapterChars] = {};
    CString named;
    if (OptionValue(args, u"c", named) && !named.IsEmpty() && named[0] != u'-') {
        const int n = named.GetLength() < static_cast<int>(kAdapterChars) - 1 ? named.GetLength()
                                                                               : static_cast<int>(kAdapterChars) - 1;
        std::memcpy(adapter, named.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
    } else {
        WzcGetFirstAdapter();
        if (!g_szWifiAdapter[0]) return;
        std::memcpy(adapter, g_szWifiAdapter, sizeof adapter);
    }

    CString ssid;
    if (!OptionValue(args, u"ssid", ssid)) {
        Console(u"no SSID is given\n");
        return;
    }
    // The bytes the service reported, so a name in the ANSI code page (and the
    // pass phrase's salt) is the network's own.
    SsidToBytes(ssid, config.Ssid.Ssid, config.Ssid.SsidLength);

    config.InfrastructureMode = HasOption(args, u"adhoc") ? 0 : 1;
    CString text;
    config.AuthenticationMode =
        OptionValue(args, u"auth", text) || OptionValue(args, u"authentication", text) ? DecimalValue(text) : 0;
    config.Privacy =
        OptionValue(args, u"encr", text) || OptionValue(args, u"encryption", text) ? DecimalValue(text) : 1;
    CString key;
    if (!OptionValue(args, u"key", key)) key = u"auto";

    BOOL needsEap = FALSE;
    WzcSetKey(config, key, needsEap);
    WipeSecret(key);
    bool go = true;
    if (needsEap) {
        CString eap;
        if (!OptionValue(args, u"eap", eap)) {
            Console(u"need eap-type for this option\n");
            go = false;
        } else if (eap.CompareNoCase(u"tls") != 0 && eap.CompareNoCase(u"peap") != 0 &&
                   eap.CompareNoCase(u"md5") != 0) {
            Console(u"invalid eap type\n");
            go = false;
        }
    }
    // A rejected key still puts the network into the list, without key material.
    if (go) WzcAddPreferred(adapter, config, ssid);
    ::WipeSecret(&config, sizeof config);
}

void WzcConnectNetwork(int index, const char* key)
{
    std::vector<CString> args{CString(u"-LLLL")};
    if (index >= 0 && index < static_cast<int>(g_mapWifiNetworks.size())) {
        auto it = g_mapWifiNetworks.begin();
        std::advance(it, index);
        args.push_back(u"-ssid");
        args.push_back(CString(it->first.ToAnsi().c_str()));
        args.push_back(u"-auth");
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
    for (CString& arg : args)
        WipeSecret(arg);
}

void WzcCommand(int index, const char* text)
{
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
    WzcCommand(0, "e");
    int added = 0;
    for (const auto& [name, value] : g_mapWifiAdapters) {
        adapters->AddString(value);
        ++added;
    }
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
    WipeSecret(ansi);
}

void GetAssociatedNetwork(CString& ssid, int& associated)
{
    WzcQueryAssociation(ssid, associated);
}
