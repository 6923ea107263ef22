// CSocketLink: one TCP link to the collection server. It starts WinSock once per
// process, connects by dotted address or host name, sends whole buffers, and
// runs one receive thread per connection that cuts the incoming stream into
// frames of the server format, queues them and tells the owner (OnReceive).
//
// Lifecycle: the owner calls Stop, Create(1, 4096) and Connect for each
// (re)connection, then Send for each frame. Stop (and the destructor):
//   1. shuts the socket down in both directions, so a blocked receive returns;
//   2. waits for the receive thread to end (no time limit: it ends at once);
//   3. closes the socket and clears the received-frame queue.
// A receive loop that ends by itself (the server closed the link, a read
// failed) shuts the socket down, sets the state to 0 and calls OnClose(0); its
// socket is closed later under the link mutex, by Stop or the next Create. No
// thread closes its own handle, so a socket number is never closed twice.
//
// Threading: Send may be called from any thread; one send mutex keeps a frame's
// bytes together on the wire. Stop, Create and Connect take the link mutex, which
// a caller also holds (LinkMutex) around its state tests so that two threads
// never reconnect over each other. OnReceiveData, OnReceive and OnClose run on
// the receive thread, which takes neither mutex; Stop must not be called there.
//
// Left out: the listening and datagram modes and the text helpers, which the
// program never uses (Create refuses type 2 with WSAEINVAL).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "network/ReceiveQueue.h"
#include "platform/base/CString.h"
#include "platform/net/WinSock.h"

class CSocketLink
{
public:
    enum LinkState { StateNone = 0, StateClosing = 1, StateCreated = 2, StateConnected = 3, StateListening = 4 };

    CSocketLink();
    virtual ~CSocketLink();
    CSocketLink(const CSocketLink&) = delete;
    CSocketLink& operator=(const CSocketLink&) = delete;

    // type 1 (stream) only; bufferSize 0 means 16024. FALSE with m_nLastError
    // 10013 when a live socket exists, 10022 for another type.
    BOOL Create(int type = 1, int bufferSize = 0);
    // Dotted address or host name (first 255 characters). FALSE with 10038 (no
    // socket), 10056 (already connected), 10022 (port >= 65536) or the socket error.
    BOOL Connect(LPCTSTR address, UINT port);
    // The whole buffer, or -1 (10057 not connected, 10014 no data, else the
    // socket error; bytes already sent stay sent).
    int Send(const void* buffer, int length);
    // As Stop, but keeps the queued frames.
    void Close();
    void Stop();

    int GetQueuedFrameCount() const { return m_queueReceived.GetCount(); }
    int PeekFrameLength() const { return m_queueReceived.PeekHeadLength(); }
    // Hands out the oldest queued frame; FALSE when none is queued.
    BOOL PopFrame(std::vector<BYTE>& frame);

    // Held around state tests and Stop/Create/Connect by whoever reconnects.
    std::recursive_mutex& LinkMutex() { return m_linkMutex; }
    // Number of successful connects so far (a reconnect can tell whether another
    // thread reconnected meanwhile).
    int GetConnectCount() const { return m_nConnectCount.load(); }

    // Reads one frame from `receive` (recv semantics: bytes, 0 closed, < 0 error):
    // 17 bytes, then the frame start among their first 12, then the rest. Bytes
    // without a frame start are dropped up to the next possible 'H'; a frame with
    // L below 11 is no frame start. FALSE when the source fails or closes.
    static BOOL ReceiveFrame(const std::function<int(BYTE*, int)>& receive, std::vector<BYTE>& frame);
    // The first offset i in 0 ... 11 (and i + 6 <= count) with 'H' at i and i + 5,
    // equal length words and L >= 11; -1 when none.
    static int FindFrameStart(const BYTE* bytes, int count);

    std::atomic<SOCKET> m_socket{INVALID_SOCKET};
    int m_nSocketType = 1;
    std::atomic<int> m_nState{StateNone};
    sockaddr_in m_addrPeer{};
    int m_nAddrLen = sizeof(sockaddr_in);
    std::atomic<BOOL> m_bPeerKnown{FALSE};
    std::atomic<int> m_nReceiveLoop{0}; // 0 stopped, 2 running, 1 ending
    std::atomic<int> m_nLastError{0};
    int m_nBufferSize = 16024;
    CReceiveQueue m_queueReceived;
    std::atomic<int> m_nQueuedBytes{0};

protected:
    virtual void OnReceive() {}
    // Offered each received frame first; TRUE when the handler took it.
    virtual BOOL OnReceiveData(std::vector<BYTE>& frame)
    {
        (void)frame;
        return FALSE;
    }
    // 0: the stream connection failed or was closed by the peer.
    virtual void OnClose(int reason) { (void)reason; }

private:
    static DWORD ReceiveThreadProc(LPVOID parameter);
    void ReceiveLoop();
    // Shuts down, joins the receive thread and closes the socket; under the link mutex.
    void DisposeSocket();

    std::recursive_mutex m_linkMutex;
    std::mutex m_sendMutex;
    HANDLE m_hReceiveThread = nullptr;
    DWORD m_dwReceiveThreadId = 0;
    std::atomic<int> m_nConnectCount{0};
};
