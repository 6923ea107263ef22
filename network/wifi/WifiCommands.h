// The strength program's only road to the WiFi adapter: the wireless
// configuration service's client calls, run in the manner of a command-line
// tool. A dispatcher takes a list index and a text; the connect command takes
// an option list ("-ssid", "-auth", "-encr", "-key" ...). Results pass through
// two global ordered maps. Every command works on the first wireless adapter
// the service lists. Diagnostics go to the console output (the image's debug
// log), which the device does not show; they never hold a key.
//
// Keys: a typed key lives only for one connect call. Every copy the commands
// make of it (8-bit text, option list, pass phrase, configuration record) is
// overwritten before it is given back, and nothing keeps the last key. The
// registry connect's key is kept protected in the registry (a clear one is
// protected the first time it is read) and never written out.
//
// UI thread only: the globals are not guarded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/devices/WirelessApi.h"

class CComboBox;

// Adapter name -> adapter name, and SSID -> "Privacy=<n> Auth=<n> ". Keys are
// ordered by their UTF-16 code units (upper case before lower case); the n-th
// network is the n-th key in this order, counted from 0.
extern std::map<CString, CString> g_mapWifiAdapters;
extern std::map<CString, CString> g_mapWifiNetworks;
// The adapter the commands work on: the service's first, "" when there is none.
extern WCHAR g_szWifiAdapter[260];

// ---- operations for the dialogs and the status strip ----
// Enumerates the adapters into the (unemptied) adapter combo in map order;
// with at least one, selects entry 0 and fills the network combo.
void FillAdapterCombo(CComboBox* adapters, CComboBox* networks);
// Lists the networks into the emptied network combo at positions 0, 1, 2 ...
// in map order (the combo is unsorted, so its index is the map's); entry 0
// selected when there is one.
void FillNetworkCombo(CComboBox* adapters, CComboBox* networks);
// Connects to the combo's selected network with `key`. An empty key shows
// MSG_255 and sends nothing; nothing is reported otherwise (the status strip
// shows the link when it comes).
void ConnectSelectedNetwork(CComboBox* networks, const CString& key);
// The association: `associated` 1 and `ssid` the network when the service
// reports a BSSID; both keep the caller's values when it cannot answer.
void GetAssociatedNetwork(CString& ssid, int& associated);

// ---- the commands ----
// "e" enumerates the adapters, "l" lists the networks; any other text is a key
// for the index-th network.
void WzcCommand(int index, const char* text);
// The connect branch of the dispatcher: the index-th network with `key` (8-bit
// text in the ANSI code page).
void WzcConnectNetwork(int index, const char* key);
void WzcEnumCards();
void WzcGetFirstAdapter();
void WzcListNetworks();
void WzcQueryAssociation(CString& ssid, int& associated);
// The connect command over an option list (the first element is the program
// name); see WzcOption for how options are named.
void WzcConnect(std::vector<CString>& args);

// The settings of one connect, taken from an option list or from the registry.
// The key is a secret: it is overwritten when the settings go.
struct WzcConnectSettings {
    WzcConnectSettings() = default;
    ~WzcConnectSettings();
    WzcConnectSettings(const WzcConnectSettings&) = delete;
    WzcConnectSettings& operator=(const WzcConnectSettings&) = delete;

    CString ssid;
    BOOL adhoc = FALSE;
    ULONG authentication = 0;
    ULONG encryption = 1; // the privacy number
    CString key = u"auto";
    BOOL hasEap = FALSE;
    CString eap;
};
// Steps 5 to 7 of a connect on `adapter`: the configuration, its key, the
// 802.1X check and the preferred list.
void WzcConnectWith(LPWSTR adapter, WzcConnectSettings& settings);

// ---- the further commands of the set ----
// Each takes an option list as the connect does (the first element is the
// program name) and works on the adapter of option "c", else on the first one.
// They write what they find and do to the console output; none of them writes
// key material.
//
// The interface's details: state, association, and the visible and preferred
// networks with MAC address, SSID, privacy, signal, mode, channel and rates.
void WzcQueryInterface(std::vector<CString>& args);
// The PMK cache: "-enable 0|1", "-opportunistic 0|1", "-preauth 0|1" change its
// settings, "-flush" empties it; the settings are written out afterwards.
void WzcPmkCache(std::vector<CString>& args);
// Empties the preferred list.
void WzcResetPreferred(std::vector<CString>& args);
// The service's timers: "-tmTr <ms>", "-tmTp <ms>", "-tmTc <ms>", "-tmTf <ms>"
// set them; all four are written out afterwards.
void WzcTimers(std::vector<CString>& args);
// A new scan, and the association started over.
void WzcRefresh(std::vector<CString>& args);
// Switch the service on or off for the adapter.
void WzcEnableService(std::vector<CString>& args);
void WzcDisableService(std::vector<CString>& args);
// The connect with its settings from HKEY_CURRENT_USER "Comm\WZCTOOL".
void WzcConnectFromRegistry(std::vector<CString>& args);

// One value of "Comm\WZCTOOL" as it was read: present or not, type, bytes.
// The bytes are overwritten when the value goes ("key" is a secret).
struct WzcRegistryValue {
    WzcRegistryValue() = default;
    ~WzcRegistryValue();
    WzcRegistryValue(const WzcRegistryValue&) = delete;
    WzcRegistryValue& operator=(const WzcRegistryValue&) = delete;

    BOOL present = FALSE;
    DWORD type = 0;
    std::vector<BYTE> data;
};
struct WzcToolValues {
    WzcRegistryValue ssid, adhoc, authentication, encryption, key, eap;
};
// The connect's settings from the values: "SSID" (REG_SZ, up to its first NUL,
// cut to 32 characters), "adhoc" (REG_DWORD, not 0: ad hoc), "authentication"
// and "encryption" (REG_DWORD), "key" (REG_SZ, stored protected; absent:
// "auto"), "eap" (REG_SZ). FALSE, with the reason on the console output, for a
// missing SSID, a value of another type or size, or a protected key that does
// not unprotect here. `keyInClear` tells a key stored in clear, whatever the
// outcome (the caller stores it protected).
BOOL WzcToolSettings(const WzcToolValues& values, WzcConnectSettings& settings, BOOL& keyInClear);
// Reads the values of HKEY_CURRENT_USER "Comm\WZCTOOL" into `settings`; a key
// found in clear is stored protected at once. FALSE, with the reason on the
// console output, when the key is missing or WzcToolSettings refuses.
BOOL WzcReadToolSettings(WzcConnectSettings& settings);

// The texts the details are written with: a MAC address as six hexadecimal
// pairs, "<INVLID MAC>" when it is not 6 bytes; an SSID, "<NULL>" when empty;
// a rate byte's low 7 bits in 500 kbit/s as "%.1f" Mbit/s; the channel of a
// frequency in kHz (1 to 15 from 2412 to 2483 MHz, 14 at 2484 MHz, else 0).
CString MacText(const BYTE* bytes, std::size_t length);
CString SsidText(const UCHAR* bytes, ULONG length);
CString RateText(BYTE rate);
int ChannelOfFrequency(ULONG kHz);
// Writes the details of an interface record (`flags`: the fields the service filled).
void WzcWriteInterface(const INTF_ENTRY_EX& entry, DWORD flags);

// Sets the key material of `config` from `key` by its privacy; `needsEap` is
// set when the key asks for 802.1X ("auto"). FALSE when the key was rejected
// (nothing of it is set then).
BOOL WzcSetKey(WZC_WLAN_CONFIG& config, const CString& key, BOOL& needsEap);
// Every byte i of the 32-byte key material XOR byte (7 * i) mod 13 of the
// service's mask; the service removes it again.
void MaskKeyMaterial(BYTE keyMaterial[32]);
// Puts `config` first in the adapter's preferred list, the old entries after it.
void WzcAddPreferred(LPWSTR adapter, const WZC_WLAN_CONFIG& config, const CString& ssid);

// Readers of the service's answers. The configurations of a list the service
// handed out (a WZC_802_11_CONFIG_LIST in raw.pData); a count that does not fit
// the bytes it came with is cut to what does.
std::size_t ConfigCount(const RAW_DATA& raw);
// Adds the list's configurations to g_mapWifiNetworks; a later one of the same
// SSID replaces the earlier value.
void WzcAddConfigsToMap(const RAW_DATA& raw);
// The association an interface record tells (`flags`: the fields the service
// filled): `associated` 1 for a BSSID of six bytes not all 0, else 0; `ssid`
// the record's SSID when it has one, else kept.
void WzcReadAssociation(const INTF_ENTRY_EX& entry, DWORD flags, CString& ssid, int& associated);

// The SSID text converted back to the bytes the service reported (ANSI code
// page), at most 32; the length in `length`.
void SsidToBytes(const CString& ssid, UCHAR bytes[32], ULONG& length);
CString SsidFromBytes(const UCHAR* bytes, ULONG length);
