// CSocketLink: one socket of the strength program. It starts WinSock once per
// process, connects by dotted address or host name, sends whole buffers, and
// runs one receive thread per connection that cuts the incoming stream into
// frames of the server format, queues them and tells the owner (OnReceive).
// Beside that client side, which the upload uses, the link can listen (an
// accept loop offers each connection to OnAccept, and Attach adopts one), work
// on datagrams, and send and read text lines; nothing in the program uses these.
//
// Lifecycle: the owner calls Stop, Create(1, 4096) and Connect for each
// (re)connection, then Send for each frame. Stop (and the destructor):
//   1. shuts the socket down in both directions, so a blocked receive or accept
//      returns;
//   2. waits for the receive and accept threads to end (no time limit: they end
//      at once);
//   3. closes the socket and clears the received-frame queue.
// A loop that ends by itself (the server closed the link, a read or accept
// failed) shuts the socket down, sets the state to 0 and calls OnClose with its
// reason; its socket is closed later under the link mutex, by Stop or the next
// Create. No thread closes its own handle, so a socket number is never closed
// twice.
//
// Queue: a peer cannot make the link hold more than about kMaxQueuedBytes.
// Once that many bytes wait unread, a stream link's receive loop waits for the
// owner to read (the peer is held back by the connection itself, nothing is
// lost) and a datagram link drops what arrives meanwhile, as a datagram network
// may.
//
// Datagrams: each datagram is one frame of the queue, and each buffer sent goes
// out in datagrams of at most m_nBufferSize bytes. A connected datagram link
// takes datagrams only from its peer; a listening one answers the sender of the
// last datagram it took (its peer is known from the first one on).
//
// Threading: Send may be called from any thread; one send mutex keeps a frame's
// bytes together on the wire. Stop, Create, Connect, Listen and Attach take the
// link mutex, which a caller also holds (LinkMutex) around its state tests so
// that two threads never reconnect over each other. OnReceiveData, OnReceive
// and OnClose run on the receive thread, OnAccept and the accept loop's OnClose
// on the accept thread; neither thread takes the link mutex, and Stop must not
// be called on them. A class that overrides a handler calls Stop in its own
// destructor, so no handler runs on a half-destroyed object.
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
    enum LinkType { TypeStream = 1, TypeDatagram = 2 };
    enum LineEnd { LineEndNul = 0, LineEndCrLf = 1, LineEndLf = 2 };
    // Unread bytes at which the receive loop stops taking more from the peer.
    static constexpr int kMaxQueuedBytes = 1 << 20;

    CSocketLink();
    virtual ~CSocketLink();
    CSocketLink(const CSocketLink&) = delete;
    CSocketLink& operator=(const CSocketLink&) = delete;

    // Type 1 (stream) or 2 (datagram); bufferSize 0 means 16024. FALSE with
    // m_nLastError 10013 when a live socket exists, 10022 for another type.
    BOOL Create(int type = 1, int bufferSize = 0);
    // Dotted address or host name (first 255 characters). FALSE with 10038 (no
    // socket), 10056 (a stream link already connected or listening, a datagram
    // link listening), 10022 (port >= 65536) or the socket error. A datagram
    // link only takes the address as its peer.
    BOOL Connect(LPCTSTR address, UINT port);
    // Binds the port (0: one the system picks) on all interfaces into
    // m_addrLocal and goes to state 4: a stream link listens with the backlog
    // and starts the accept loop, a datagram link starts its receive loop.
    // FALSE with 10038 (no socket), 10056 (state 3 or 4), 10022 (port >= 65536)
    // or the socket error.
    BOOL Listen(UINT port, int backlog);
    // Adopts an accepted stream socket: state 3 and a receive thread. A socket
    // whose peer address cannot be read is shut down and closed (FALSE with the
    // socket error); the link's own socket is closed before it adopts one.
    BOOL Attach(SOCKET socket);
    // The whole buffer, or -1 (10057 not connected, 10014 no data, else the
    // socket error; bytes already sent stay sent). A datagram link without a
    // known peer sends nothing and returns 0 (10057).
    int Send(const void* buffer, int length);
    // The text in the ANSI code page, without its terminating NUL.
    int SendText(LPCTSTR text);
    // As SendText, followed by the line end of m_nLineEnd, all in one send;
    // any other m_nLineEnd sends nothing and returns 0.
    int SendLine(LPCTSTR text);
    // Only a size above 0 is taken.
    void SetBufferSize(int n);
    // As Stop, but keeps the queued frames.
    void Close();
    void Stop();

    int GetQueuedFrameCount() const { return m_queueReceived.GetCount(); }
    int PeekFrameLength() const { return m_queueReceived.PeekHeadLength(); }
    // Hands out the oldest queued frame (what a Read left of it); FALSE when
    // none is queued.
    BOOL PopFrame(std::vector<BYTE>& frame);
    // Up to n queued bytes, oldest frames first; 0 for no buffer or n below 1.
    int Read(void* buffer, int n);
    // When the queued bytes hold a line end (LF, or NUL while m_nLineEnd is 0),
    // takes them up to and including it and returns them as text from the ANSI
    // code page, up to the first NUL among them (a NUL ends the text, as in any
    // string, also before an LF); else empties the text and returns FALSE.
    BOOL ReadLine(CString& text);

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
    std::atomic<int> m_nSocketType{TypeStream};
    std::atomic<int> m_nState{StateNone};
    // Written by Connect, the accept loop, Attach and a listening datagram
    // link's receive loop; read it when the link is quiet or on its own threads.
    sockaddr_in m_addrPeer{};
    sockaddr_in m_addrLocal{}; // the end bound by Listen
    int m_nAddrLen = sizeof(sockaddr_in);
    std::atomic<BOOL> m_bPeerKnown{FALSE};
    std::atomic<int> m_nReceiveLoop{0}; // 0 stopped, 2 running, 1 ending
    std::atomic<int> m_nAcceptLoop{0};  // the same for the accept loop
    int m_nLineEnd = LineEndCrLf;
    std::atomic<int> m_nLastError{0};
    std::atomic<int> m_nBufferSize{0};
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
    // Offered each accepted connection; TRUE when the handler took the socket
    // (to Attach it to another link), FALSE to have it shut down and closed.
    virtual BOOL OnAccept(SOCKET socket)
    {
        (void)socket;
        return FALSE;
    }
    // 0: the stream connection failed or was closed by the peer; 1: a datagram
    // receive failed; 2: the accept loop ended.
    virtual void OnClose(int reason) { (void)reason; }

private:
    static DWORD ReceiveThreadProc(LPVOID parameter);
    static DWORD AcceptThreadProc(LPVOID parameter);
    void ReceiveLoop();
    void DatagramLoop();
    void AcceptLoop();
    // The end of a loop: when it ended by itself (not through Stop or Close,
    // which set state 1 first), shut the socket down, state 0, OnClose(reason).
    void EndLoop(SOCKET s, int reason);
    // Queues a received frame and tells OnReceive.
    void QueueFrame(std::vector<BYTE> frame);
    // A datagram from `from`: TRUE when the link takes it (a listening link
    // makes the sender its peer).
    BOOL TakeDatagramFrom(const sockaddr_in& from);
    int SendDatagrams(const BYTE* bytes, int length);
    // Starts a loop's thread with its run state 2; FALSE (the thread's error in
    // m_nLastError, run state 0) when it cannot. Under the link mutex.
    BOOL StartThread(DWORD (*proc)(LPVOID), HANDLE& handle, DWORD& id, std::atomic<int>& loop);
    // Waits for a loop's thread (not the calling one) and releases its handle.
    static void JoinThread(HANDLE& handle, DWORD id);
    // Shuts down, joins both threads and closes the socket; under the link mutex.
    void DisposeSocket();

    std::recursive_mutex m_linkMutex;
    std::mutex m_sendMutex;
    std::mutex m_addrLock; // m_addrPeer
    HANDLE m_hReceiveThread = nullptr;
    DWORD m_dwReceiveThreadId = 0;
    HANDLE m_hAcceptThread = nullptr;
    DWORD m_dwAcceptThreadId = 0;
    std::atomic<int> m_nConnectCount{0};
};
