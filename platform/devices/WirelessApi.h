// The wireless adapter as programs reach it: the configuration service's client
// calls (WZC...), the NDIS user-mode driver "UIO1:" and the IP helper's adapter
// list. Records are our own declarations with the platform's field names; where
// the device's record holds a pointer in a 32-bit slot the field is pointer-sized
// here, so callers fill and read fields by name and pass sizeof(record).
//
// Memory: lists and records handed out by these calls are C-heap blocks, released
// with LocalFree (enumeration) or WZCDeleteIntfObjEx (interface records), as on
// the platform.
//
// Thread safety: any thread may call; the adapter's state is shared by the image
// (the preferred list in ".platform/wifi.preferred") and derived from bench.ini.
#pragma once

#include "platform/base/Win32Types.h"

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232L
#endif

// ---- Configuration service ------------------------------------------------------

// Field flags of WZCQueryInterfaceEx / WZCSetInterfaceEx.
#define INTF_ALL 0x7FFFFFFFu
#define INTF_PREFLIST 0x00040000u
#define INTF_SSID 0x01000000u
#define INTF_BSSID 0x02000000u
#define INTF_BSSIDLIST 0x04000000u
#define INTF_MEDIASTATE 0x00000010u
#define INTF_ENABLED 0x00008000u  // dwCtlFlags' INTFCTL_ENABLED
#define INTF_PMKCACHE 0x00100000u // dwPMKCacheFlags, ulPMKCacheEntries

// INTF_ENTRY_EX.dwCtlFlags: the service configures the adapter.
#define INTFCTL_ENABLED 0x00008000u

// INTF_ENTRY_EX.dwPMKCacheFlags. PMKCACHE_FLUSH is only ever set: a set request
// carrying it empties the cache before the other settings are taken.
#define PMKCACHE_ENABLED 0x00000001u
#define PMKCACHE_OPPORTUNISTIC 0x00000002u
#define PMKCACHE_PREAUTH 0x00000004u
#define PMKCACHE_FLUSH 0x80000000u

// WZC_WLAN_CONFIG.dwCtlFlags
#define WZCCTL_WEPK_PRESENT 0x00000001u
#define WZCCTL_WEPK_XFORMAT 0x00000002u
#define WZCCTL_ONEX_ENABLED 0x00000010u

// Privacy (the service's WEP-status numbers).
#define Ndis802_11WEPEnabled 0
#define Ndis802_11WEPDisabled 1
#define Ndis802_11Encryption2Enabled 4
#define Ndis802_11Encryption3Enabled 6

#define WZC_CTXT_LOGGING_ON 0x00000001u

// Field flags of WZCSetContext: which timers the call sets.
#define WZC_CONTEXT_CTL_TIMER_TR 0x00000002u
#define WZC_CONTEXT_CTL_TIMER_TP 0x00000004u
#define WZC_CONTEXT_CTL_TIMER_TC 0x00000008u
#define WZC_CONTEXT_CTL_TIMER_TF 0x00000010u

// The service un-masks key material with this before use: byte i of the 32-byte
// KeyMaterial is XORed with byte (7 * i) % 13 of the mask, by the caller when it
// hands a configuration over and by the service when it reads one.
extern const BYTE WZC_KEY_MATERIAL_MASK[13];

struct RAW_DATA {
    DWORD dwDataLen;
    LPBYTE pData;
};

struct NDIS_802_11_SSID {
    ULONG SsidLength;
    UCHAR Ssid[32];
};

struct NDIS_802_11_CONFIGURATION_FH {
    ULONG Length;
    ULONG HopPattern;
    ULONG HopSet;
    ULONG DwellTime;
};

struct NDIS_802_11_CONFIGURATION {
    ULONG Length;
    ULONG BeaconPeriod; // Kusec
    ULONG ATIMWindow;
    ULONG DSConfig; // the channel's frequency, kHz
    NDIS_802_11_CONFIGURATION_FH FHConfig;
};

// Rates in units of 500 kbit/s; bit 7 marks a basic rate; a 0 ends the list.
using NDIS_802_11_RATES = UCHAR[8];

struct WZC_EAPOL_PARAMS {
    BOOL bEnable8021x;
    DWORD dwEapFlags;
    DWORD dwEapType;
    DWORD dwAuthDataLen;
    BYTE* pbAuthData;
};

struct WZC_WLAN_CONFIG {
    ULONG Length; // sizeof(WZC_WLAN_CONFIG)
    DWORD dwCtlFlags;
    BYTE MacAddress[6];
    NDIS_802_11_SSID Ssid;
    ULONG Privacy;
    LONG Rssi;
    NDIS_802_11_CONFIGURATION Configuration;
    ULONG InfrastructureMode; // 1 infrastructure, 0 ad hoc
    NDIS_802_11_RATES SupportedRates;
    ULONG KeyIndex;
    ULONG KeyLength;
    BYTE KeyMaterial[32];
    ULONG AuthenticationMode;
    WZC_EAPOL_PARAMS EapolParams;
    DWORD WPAMCastCipher;
};

// A list of configurations; Config has NumberOfItems entries (allocate
// sizeof(WZC_802_11_CONFIG_LIST) + (n - 1) * sizeof(WZC_WLAN_CONFIG)).
struct WZC_802_11_CONFIG_LIST {
    ULONG NumberOfItems;
    ULONG Index;
    WZC_WLAN_CONFIG Config[1];
};

struct INTF_KEY_ENTRY {
    LPWSTR wszGuid;
};

struct INTFS_KEY_TABLE {
    DWORD dwNumIntfs;
    INTF_KEY_ENTRY* pIntfs; // LocalFree the table's block; the names live in it
};

struct INTF_ENTRY_EX {
    LPWSTR wszGuid; // set by the caller
    LPWSTR wszDescr;
    ULONG ulMediaState; // 0 connected, 1 disconnected
    ULONG ulMediaType;
    ULONG ulPhysicalMediaType;
    INT nInfraMode;
    INT nAuthMode;
    INT nWepStatus;
    DWORD dwCtlFlags;
    DWORD dwCapabilities;
    RAW_DATA rdSSID;       // NDIS_802_11_SSID of the association
    RAW_DATA rdBSSID;      // 6 bytes of the association
    RAW_DATA rdBSSIDList;  // WZC_802_11_CONFIG_LIST of the visible networks
    RAW_DATA rdStSSIDList; // WZC_802_11_CONFIG_LIST of the preferred networks
    RAW_DATA rdCtrlData;
    DWORD dwPMKCacheFlags;   // PMKCACHE_...
    ULONG ulPMKCacheEntries; // keys the cache holds; read only
};

struct WZC_CONTEXT {
    DWORD dwFlags;
    DWORD tmTr; // scan time-out, ms
    DWORD tmTp; // association time-out, ms
    DWORD tmTc; // periodic scan when connected, ms
    DWORD tmTf; // periodic scan when disconnected, ms
};

// 0, or the error code; [wifi] present = 0 gives an empty table, enum_error that code.
DWORD WZCEnumInterfaces(LPWSTR server, INTFS_KEY_TABLE* table);
// Fills the fields of `entry` (wszGuid names the adapter); *outFlags the fields filled.
DWORD WZCQueryInterfaceEx(LPWSTR server, DWORD inFlags, INTF_ENTRY_EX* entry, LPDWORD outFlags);
// INTF_PREFLIST replaces the preferred list from entry->rdStSSIDList (kept in the
// image); INTF_ENABLED switches the service on or off for the adapter by
// entry->dwCtlFlags' INTFCTL_ENABLED; INTF_PMKCACHE takes entry->dwPMKCacheFlags
// (unknown bits: ERROR_INVALID_PARAMETER, nothing set). *outFlags the fields set.
DWORD WZCSetInterfaceEx(LPWSTR server, DWORD inFlags, INTF_ENTRY_EX* entry, LPDWORD outFlags);
// Starts a new scan and the association over again: the adapter drops its
// network and joins again [wifi] associate_delay_ms later.
DWORD WZCRefreshInterfaceEx(LPWSTR server, DWORD inFlags, INTF_ENTRY_EX* entry, LPDWORD outFlags);
// Frees what WZCQueryInterfaceEx put into the record (not the record itself).
void WZCDeleteIntfObjEx(INTF_ENTRY_EX* entry);
DWORD WZCQueryContext(LPWSTR server, DWORD inFlags, WZC_CONTEXT* context, LPDWORD outFlags);
// Sets the timers that inFlags names (WZC_CONTEXT_CTL_TIMER_...); kept in the image.
DWORD WZCSetContext(LPWSTR server, DWORD inFlags, const WZC_CONTEXT* context, LPDWORD outFlags);
// The 802.11i pre-shared key of a pass phrase: PBKDF2-HMAC-SHA1(phrase, SSID, 4096, 32)
// into KeyMaterial (not masked), KeyLength 32.
void WZCPassword2Key(WZC_WLAN_CONFIG* config, const char* passPhrase);

// ---- "UIO1:" ------------------------------------------------------------------------

#define IOCTL_NDISUIO_QUERY_BINDING 0x0012080Cu
#define IOCTL_NDISUIO_NIC_STATISTICS 0x00120824u

struct NDISUIO_QUERY_BINDING {
    ULONG BindingIndex;
    ULONG DeviceNameOffset; // from the record's start, a NUL-ended UTF-16 name
    ULONG DeviceNameLength; // bytes, without the NUL
    ULONG DeviceDescrOffset;
    ULONG DeviceDescrLength;
};

#define MEDIA_STATE_CONNECTED 0
#define MEDIA_STATE_DISCONNECTED 1

struct NIC_STATISTICS {
    ULONG Size;
    LPCWSTR ptcDeviceName; // set by the caller: the adapter asked about
    ULONG DeviceState;
    ULONG MediaType;
    ULONG MediaState;
    ULONG PhysicalMediaType;
    ULONG LinkSpeed;
    ULONGLONG PacketsSent;
    ULONGLONG PacketsReceived;
    ULONG InitTime;
    ULONG ConnectTime;
    ULONG BytesSent;
    ULONG BytesReceived;
    ULONG DirectedBytesReceived;
    ULONG DirectedPacketsReceived;
    ULONG PacketsReceiveErrors;
    ULONG PacketsSendErrors;
    ULONG ResetCount;
    ULONG MediaSenseConnectCount;
    ULONG MediaSenseDisconnectCount;
};

// ---- IP helper -------------------------------------------------------------------------

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_ETHERNET 6
#define IF_TYPE_IEEE80211 71

struct IP_ADDRESS_STRING {
    char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress; // the entry of IpAddressList in use
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    std::int64_t LeaseObtained;
    std::int64_t LeaseExpires;
};

// ERROR_BUFFER_OVERFLOW with *size = bytes needed (also for a NULL buffer),
// ERROR_NO_DATA without adapters, else 0 with one linked entry per adapter.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size);
