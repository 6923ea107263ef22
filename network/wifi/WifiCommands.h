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
// overwritten before it is given back, and nothing keeps the last key.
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
