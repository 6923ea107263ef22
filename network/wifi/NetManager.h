// CNetManager: the strength program's answer to "is the instrument on a working
// network link?" for the status strip. The link test asks "UIO1:" for the first
// bound adapter and its media state and the IP helper for that adapter's
// address, and accepts the link when the adapter holds an address in the same
// /24 range as its DHCP server (compared by text up to the last '.').
//
// Lifecycle: one global instance (GetNetManager), built during static
// initialisation and living until the process ends. It owns the "UIO1:" handle:
// invalid until the first link test, then kept; a test that cannot open the
// device tries again next time. The test has no cache. UI thread only.
//
// Not carried: the monitor thread, the registry readers, the own scan and the
// connect by name of the device's class, which nothing calls; the connect kept
// the last key in clear, which this program never does.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

class CNetManager
{
public:
    CNetManager();
    ~CNetManager();
    CNetManager(const CNetManager&) = delete;
    CNetManager& operator=(const CNetManager&) = delete;

    // An empty name stands for whichever adapter the driver binds first; a
    // non-empty one must be that adapter. Every failure is FALSE, silently.
    bool IsNetworkConnected(CString adapterName);
    // The adapter's current address ("" for none or "0.0.0.0") and its DHCP
    // server's address ("" for none), from the IP helper's adapter list.
    void GetAdapterAddresses(const CString& adapterName, CString& ipAddress, CString& serverAddress);

    HANDLE m_hNdisUio;
};

CNetManager& GetNetManager();

// The adapter name in "UIO1:"'s answer to the binding query (`size` bytes): the
// UTF-16 text at the record's name offset up to its NUL or the answer's end;
// "" when the answer is too short or the offset lies outside it.
CString BoundAdapterName(const BYTE* answer, std::size_t size);
