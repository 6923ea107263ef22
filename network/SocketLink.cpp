#include "network/SocketLink.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/LastError.h"
#include "platform/text/Codepage.h"
#include "platform/threads/ThreadApi.h"
#include "platform/threads/ThreadQueue.h"

namespace
{

constexpr int kFirstRead = 17;
constexpr int kLastStartOffset = 11;
constexpr int kMinFrameLength = 11;
constexpr int kDefaultBufferSize = 16024;
// The most a datagram over IPv4 carries; a receive buffer of this size never
// cuts one.
constexpr int kMaxDatagram = 65507;

std::atomic<bool> g_bWinSockStarted{false};
std::mutex g_winSockStartLock;

int StartWinSock()
{
    std::lock_guard<std::mutex> hold(g_winSockStartLock);
    if (g_bWinSockStarted) return 0;
    WSADATA data{};
    const int result = WSAStartup(MAKEWORD(2, 2), &data);
    if (result == 0) g_bWinSockStarted = true;
    return result;
}

bool SameEnd(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

} // namespace

CSocketLink::CSocketLink()
{
    m_nLastError = StartWinSock();
}

CSocketLink::~CSocketLink()
{
    Stop();
}

BOOL CSocketLink::Create(int type, int bufferSize)
{
    std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
    if (!g_bWinSockStarted) return FALSE;
    if (m_socket != INVALID_SOCKET) {
        // The socket of a loop that ended by itself is closed here; a live one
        // is refused.
        if (m_nState >= StateCreated) {
            m_nLastError = WSAEACCES;
            return FALSE;
        }
        DisposeSocket();
    }
    if (type != TypeStream && type != TypeDatagram) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    const SOCKET s =
        type == TypeStream ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    if (type == TypeStream) {
        // Lingering off: close returns at once and the system finishes sending.
        const BOOL dontLinger = TRUE;
        linger off{0, 0};
        if (setsockopt(s, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&dontLinger), sizeof dontLinger) !=
                0 ||
            setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off) != 0) {
            m_nLastError = WSAGetLastError();
            closesocket(s);
            return FALSE;
        }
    }
    m_socket = s;
    m_nBufferSize = bufferSize == 0 ? kDefaultBufferSize : bufferSize;
    if (type == TypeDatagram) m_bPeerKnown = FALSE;
    m_queueReceived.Clear();
    m_nQueuedBytes = 0;
    m_nSocketType = type;
    m_nState = StateCreated;
    return TRUE;
}

BOOL CSocketLink::Connect(LPCTSTR address, UINT port)
{
    std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
    if (!g_bWinSockStarted) return FALSE;
    // A socket whose loop ended by itself is as good as closed.
    if (m_socket == INVALID_SOCKET || m_nState < StateCreated) {
        m_nLastError = WSAENOTSOCK;
        return FALSE;
    }
    const bool datagram = m_nSocketType == TypeDatagram;
    if (m_nState > (datagram ? StateConnected : StateCreated)) {
        m_nLastError = WSAEISCONN;
        return FALSE;
    }
    if (port >= 65536) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    std::u16string text = address ? std::u16string(address) : std::u16string();
    if (text.size() > 255) text.resize(255);
    const std::string host = platform::text::WideToGbk(text);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<USHORT>(port));
    peer.sin_addr.s_addr = inet_addr(host.c_str());
    if (peer.sin_addr.s_addr == INADDR_NONE) {
        hostent* entry = gethostbyname(host.c_str());
        if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) {
            m_nLastError = WSAGetLastError();
            return FALSE;
        }
        std::memcpy(&peer.sin_addr, entry->h_addr_list[0], sizeof peer.sin_addr);
    }
    {
        std::lock_guard<std::mutex> addr(m_addrLock);
        m_addrPeer = peer;
    }
    if (datagram) {
        m_bPeerKnown = TRUE;
        m_nState = StateConnected;
        ++m_nConnectCount;
        return TRUE;
    }
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    m_nState = StateConnected;
    if (!StartThread(&CSocketLink::ReceiveThreadProc, m_hReceiveThread, m_dwReceiveThreadId, m_nReceiveLoop)) {
        m_nState = StateCreated;
        return FALSE;
    }
    ++m_nConnectCount;
    return TRUE;
}

BOOL CSocketLink::Listen(UINT port, int backlog)
{
    std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
    if (!g_bWinSockStarted) return FALSE;
    if (m_socket == INVALID_SOCKET || m_nState < StateCreated) {
        m_nLastError = WSAENOTSOCK;
        return FALSE;
    }
    if (m_nState >= StateConnected) {
        m_nLastError = WSAEISCONN;
        return FALSE;
    }
    if (port >= 65536) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    const SOCKET s = m_socket;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<USHORT>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    // The end as bound: for port 0 the one the system picked.
    int length = sizeof local;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    m_addrLocal = local;
    if (m_nSocketType == TypeDatagram) {
        m_nState = StateListening;
        if (!StartThread(&CSocketLink::ReceiveThreadProc, m_hReceiveThread, m_dwReceiveThreadId, m_nReceiveLoop)) {
            m_nState = StateCreated;
            return FALSE;
        }
        return TRUE;
    }
    if (listen(s, backlog) != 0) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    m_nState = StateListening;
    if (!StartThread(&CSocketLink::AcceptThreadProc, m_hAcceptThread, m_dwAcceptThreadId, m_nAcceptLoop)) {
        m_nState = StateCreated;
        return FALSE;
    }
    return TRUE;
}

BOOL CSocketLink::Attach(SOCKET socket)
{
    std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
    if (!g_bWinSockStarted) return FALSE;
    sockaddr_in peer{};
    int length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        m_nLastError = WSAGetLastError();
        shutdown(socket, SD_BOTH);
        closesocket(socket);
        return FALSE;
    }
    Close();
    m_socket = socket;
    m_nSocketType = TypeStream;
    {
        std::lock_guard<std::mutex> addr(m_addrLock);
        m_addrPeer = peer;
    }
    if (m_nBufferSize == 0) m_nBufferSize = kDefaultBufferSize;
    m_nState = StateConnected;
    if (!StartThread(&CSocketLink::ReceiveThreadProc, m_hReceiveThread, m_dwReceiveThreadId, m_nReceiveLoop)) {
        // The link keeps the socket; Stop or the next Create closes it.
        m_nState = StateCreated;
        return FALSE;
    }
    ++m_nConnectCount;
    return TRUE;
}

int CSocketLink::Send(const void* buffer, int length)
{
    if (!g_bWinSockStarted) return -1;
    const bool datagram = m_nSocketType == TypeDatagram;
    if (m_nState < StateConnected || (m_nState == StateListening && !datagram)) {
        m_nLastError = WSAENOTCONN;
        return -1;
    }
    if (!buffer || length < 1) {
        m_nLastError = WSAEFAULT;
        return -1;
    }
    if (datagram) return SendDatagrams(static_cast<const BYTE*>(buffer), length);
    // One frame at a time on the wire, whichever thread sends it.
    std::lock_guard<std::mutex> hold(m_sendMutex);
    const SOCKET s = m_socket;
    const char* p = static_cast<const char*>(buffer);
    int left = length;
    while (left > 0) {
        const int sent = send(s, p, left, 0);
        if (sent == SOCKET_ERROR) {
            m_nLastError = WSAGetLastError();
            return -1;
        }
        p += sent;
        left -= sent;
    }
    return length;
}

int CSocketLink::SendDatagrams(const BYTE* bytes, int length)
{
    if (!m_bPeerKnown) {
        m_nLastError = WSAENOTCONN;
        return 0;
    }
    sockaddr_in to;
    {
        std::lock_guard<std::mutex> addr(m_addrLock);
        to = m_addrPeer;
    }
    const int size = m_nBufferSize;
    const int piece = std::min(size > 0 ? size : kDefaultBufferSize, kMaxDatagram);
    {
        std::lock_guard<std::mutex> hold(m_sendMutex);
        const SOCKET s = m_socket;
        for (int at = 0; at < length; at += piece) {
            const int n = std::min(piece, length - at);
            if (sendto(s, reinterpret_cast<const char*>(bytes + at), n, 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to) != n) {
                m_nLastError = WSAGetLastError();
                return -1;
            }
        }
    }
    // The socket has its own end now, so replies can be received on it. A
    // running loop is looked at without the link mutex: a handler on the
    // receive thread that sends must not wait for a Stop that waits for it.
    if (m_nReceiveLoop != 0) return length;
    std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
    if (m_nReceiveLoop == 0 && m_nState >= StateConnected && m_socket != INVALID_SOCKET)
        StartThread(&CSocketLink::ReceiveThreadProc, m_hReceiveThread, m_dwReceiveThreadId, m_nReceiveLoop);
    return length;
}

int CSocketLink::SendText(LPCTSTR text)
{
    const std::string bytes = platform::text::WideToGbk(text ? std::u16string_view(text) : std::u16string_view());
    return Send(bytes.data(), static_cast<int>(bytes.size()));
}

int CSocketLink::SendLine(LPCTSTR text)
{
    static const std::string_view kEnds[] = {std::string_view("\0", 1), "\r\n", "\n"};
    const int mode = m_nLineEnd;
    if (mode < LineEndNul || mode > LineEndLf) return 0;
    std::string bytes = platform::text::WideToGbk(text ? std::u16string_view(text) : std::u16string_view());
    bytes.append(kEnds[mode]);
    return Send(bytes.data(), static_cast<int>(bytes.size()));
}

void CSocketLink::SetBufferSize(int n)
{
    if (n > 0) m_nBufferSize = n;
}

void CSocketLink::Close()
{
    std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
    if (!g_bWinSockStarted || m_socket == INVALID_SOCKET) return;
    DisposeSocket();
    m_nLastError = 0;
}

void CSocketLink::Stop()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_linkMutex);
        if (g_bWinSockStarted && m_socket != INVALID_SOCKET) DisposeSocket();
        // A thread already ended by itself still needs its handle closed.
        JoinThread(m_hReceiveThread, m_dwReceiveThreadId);
        JoinThread(m_hAcceptThread, m_dwAcceptThreadId);
    }
    m_queueReceived.Clear();
    m_nQueuedBytes = 0;
}

void CSocketLink::DisposeSocket()
{
    // State 1 first: the loops then know the end is ours, not the peer's.
    m_nState = StateClosing;
    m_queueReceived.WakeWaiters();
    const SOCKET s = m_socket;
    shutdown(s, SD_BOTH);
    JoinThread(m_hReceiveThread, m_dwReceiveThreadId);
    JoinThread(m_hAcceptThread, m_dwAcceptThreadId);
    closesocket(s);
    m_socket = INVALID_SOCKET;
    m_bPeerKnown = FALSE;
    m_nState = StateNone;
}

BOOL CSocketLink::StartThread(DWORD (*proc)(LPVOID), HANDLE& handle, DWORD& id, std::atomic<int>& loop)
{
    // A thread of an earlier loop that ended by itself is reaped first.
    JoinThread(handle, id);
    if (handle) {
        // Asked on that very thread (from one of its handlers): no second loop.
        m_nLastError = WSAEINPROGRESS;
        return FALSE;
    }
    loop = 2;
    handle = CreateThread(nullptr, 0, proc, this, 0, &id);
    if (!handle) {
        loop = 0;
        m_nLastError = static_cast<int>(GetLastError());
        return FALSE;
    }
    return TRUE;
}

void CSocketLink::JoinThread(HANDLE& handle, DWORD id)
{
    if (!handle || GetCurrentThreadId() == id) return;
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    handle = nullptr;
}

BOOL CSocketLink::PopFrame(std::vector<BYTE>& frame)
{
    ReceivedFrame entry;
    if (!m_queueReceived.RemoveHead(entry)) return FALSE;
    m_nQueuedBytes -= static_cast<int>(entry.m_buffer.size()) - entry.m_nReadPos;
    // What a Read took of it is not handed out twice.
    entry.m_buffer.erase(entry.m_buffer.begin(), entry.m_buffer.begin() + entry.m_nReadPos);
    frame = std::move(entry.m_buffer);
    return TRUE;
}

int CSocketLink::Read(void* buffer, int n)
{
    if (!buffer || n < 1) return 0;
    const int copied = m_queueReceived.Read(static_cast<BYTE*>(buffer), n);
    m_nQueuedBytes -= copied;
    return copied;
}

BOOL CSocketLink::ReadLine(CString& text)
{
    const BYTE terminator = m_nLineEnd != LineEndNul ? '\n' : '\0';
    std::string bytes;
    if (!m_queueReceived.TakeThrough(terminator, bytes)) {
        text.Empty();
        return FALSE;
    }
    m_nQueuedBytes -= static_cast<int>(bytes.size());
    // The text ends at its first NUL, also in a line read up to LF: the bytes
    // after it (a frame's binary head, say) would otherwise come out as text.
    bytes.resize(std::min(bytes.find('\0'), bytes.size()));
    text = CString(platform::text::GbkToWide(bytes));
    return TRUE;
}

DWORD CSocketLink::ReceiveThreadProc(LPVOID parameter)
{
    auto* link = static_cast<CSocketLink*>(parameter);
    if (link->m_nSocketType == TypeDatagram)
        link->DatagramLoop();
    else
        link->ReceiveLoop();
    return 0;
}

DWORD CSocketLink::AcceptThreadProc(LPVOID parameter)
{
    static_cast<CSocketLink*>(parameter)->AcceptLoop();
    return 0;
}

void CSocketLink::QueueFrame(std::vector<BYTE> frame)
{
    // Counted first, so the count never falls below what the queue holds.
    m_nQueuedBytes += static_cast<int>(frame.size());
    m_queueReceived.Append(ReceivedFrame{std::move(frame), 0});
    OnReceive();
}

void CSocketLink::ReceiveLoop()
{
    const SOCKET s = m_socket;
    auto receive = [s](BYTE* buffer, int count) { return recv(s, reinterpret_cast<char*>(buffer), count, 0); };
    auto open = [this] { return m_nState > StateClosing; };
    while (m_nReceiveLoop == 2) {
        // A full queue holds the peer back until the owner reads.
        if (!m_queueReceived.WaitForRoom(kMaxQueuedBytes, open)) break;
        std::vector<BYTE> frame;
        if (!ReceiveFrame(receive, frame)) {
            m_nLastError = WSAGetLastError();
            m_bPeerKnown = FALSE;
            break;
        }
        m_bPeerKnown = TRUE;
        if (!OnReceiveData(frame)) QueueFrame(std::move(frame));
    }
    EndLoop(s, 0);
}

BOOL CSocketLink::TakeDatagramFrom(const sockaddr_in& from)
{
    std::lock_guard<std::mutex> addr(m_addrLock);
    if (m_nState == StateListening) {
        m_addrPeer = from;
        return TRUE;
    }
    return SameEnd(from, m_addrPeer) ? TRUE : FALSE;
}

void CSocketLink::DatagramLoop()
{
    const SOCKET s = m_socket;
    std::vector<BYTE> buffer(kMaxDatagram);
    while (m_nReceiveLoop == 2) {
        sockaddr_in from{};
        int length = sizeof from;
        const int n = recvfrom(s, reinterpret_cast<char*>(buffer.data()), kMaxDatagram, 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
        if (n == SOCKET_ERROR) {
            m_nLastError = WSAGetLastError();
            m_bPeerKnown = FALSE;
            break;
        }
        if (!TakeDatagramFrom(from)) continue;
        m_bPeerKnown = TRUE;
        if (n == 0) continue;
        std::vector<BYTE> frame(buffer.begin(), buffer.begin() + n);
        if (OnReceiveData(frame)) continue;
        // Only this thread adds, so the room seen here is still there.
        if (m_queueReceived.GetByteCount() >= kMaxQueuedBytes) continue;
        QueueFrame(std::move(frame));
    }
    EndLoop(s, 1);
}

void CSocketLink::AcceptLoop()
{
    const SOCKET listener = m_socket;
    while (m_nAcceptLoop == 2) {
        sockaddr_in from{};
        int length = sizeof from;
        const SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
        if (s == INVALID_SOCKET) {
            m_nLastError = WSAGetLastError();
            break;
        }
        {
            std::lock_guard<std::mutex> addr(m_addrLock);
            m_addrPeer = from;
        }
        if (!OnAccept(s)) {
            shutdown(s, SD_BOTH);
            closesocket(s);
        }
    }
    m_nAcceptLoop = 1;
    // Ended by itself, on the socket the link still has (a handler may have
    // given the link another).
    int state = m_nState.load();
    while (state > StateClosing && m_socket == listener) {
        if (m_nState.compare_exchange_weak(state, StateNone)) {
            shutdown(listener, SD_BOTH);
            m_bPeerKnown = FALSE;
            OnClose(2);
            break;
        }
    }
    m_nAcceptLoop = 0;
}

void CSocketLink::EndLoop(SOCKET s, int reason)
{
    m_nReceiveLoop = 1;
    int state = m_nState.load();
    while (state > StateClosing && m_socket == s) {
        if (m_nState.compare_exchange_weak(state, StateNone)) {
            shutdown(s, SD_BOTH);
            m_bPeerKnown = FALSE;
            OnClose(reason);
            break;
        }
    }
    m_nReceiveLoop = 0;
}

int CSocketLink::FindFrameStart(const BYTE* bytes, int count)
{
    for (int i = 0; i <= kLastStartOffset && i + 6 <= count; ++i) {
        const BYTE* p = bytes + i;
        if (p[0] != 'H' || p[5] != 'H' || p[1] != p[3] || p[2] != p[4]) continue;
        if ((p[1] | (p[2] << 8)) < kMinFrameLength) continue;
        return i;
    }
    return -1;
}

BOOL CSocketLink::ReceiveFrame(const std::function<int(BYTE*, int)>& receive, std::vector<BYTE>& frame)
{
    BYTE head[kFirstRead];
    int held = 0;
    auto fill = [&receive](BYTE* to, int& have, int want) {
        while (have < want) {
            const int n = receive(to + have, want - have);
            if (n <= 0) return false;
            have += n;
        }
        return true;
    };
    for (;;) {
        if (!fill(head, held, kFirstRead)) return FALSE;
        const int start = FindFrameStart(head, kFirstRead);
        if (start >= 0) {
            const int total = (head[start + 1] | (head[start + 2] << 8)) + 8;
            const int have = kFirstRead - start; // L >= 11 makes total >= 19 > have
            frame.assign(total, 0);
            std::memcpy(frame.data(), head + start, static_cast<std::size_t>(have));
            int got = have;
            return fill(frame.data(), got, total) ? TRUE : FALSE;
        }
        // No start among the first 12 offsets: keep from the next 'H' that was
        // not tried yet.
        int keep = kLastStartOffset + 1;
        while (keep < kFirstRead && head[keep] != 'H')
            ++keep;
        held = kFirstRead - keep;
        std::memmove(head, head + keep, static_cast<std::size_t>(held));
    }
}
