#include "network/SocketLink.h"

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
        // The socket of a receive loop that ended by itself is closed here; a
        // live one is refused.
        if (m_nState >= StateCreated) {
            m_nLastError = WSAEACCES;
            return FALSE;
        }
        DisposeSocket();
    }
    if (type != 1) {
        m_nLastError = WSAEINVAL;
        return FALSE;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    // Lingering off: close returns at once and the system finishes sending.
    const BOOL dontLinger = TRUE;
    linger off{0, 0};
    if (setsockopt(s, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&dontLinger), sizeof dontLinger) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off) != 0) {
        m_nLastError = WSAGetLastError();
        closesocket(s);
        return FALSE;
    }
    m_socket = s;
    m_nBufferSize = bufferSize == 0 ? 16024 : bufferSize;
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
    if (m_socket == INVALID_SOCKET) {
        m_nLastError = WSAENOTSOCK;
        return FALSE;
    }
    if (m_nState > StateCreated) {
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
    m_addrPeer = peer;
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&m_addrPeer), sizeof m_addrPeer) != 0) {
        m_nLastError = WSAGetLastError();
        return FALSE;
    }
    m_nState = StateConnected;
    m_nReceiveLoop = 2;
    m_hReceiveThread = CreateThread(nullptr, 0, &CSocketLink::ReceiveThreadProc, this, 0, &m_dwReceiveThreadId);
    if (!m_hReceiveThread) {
        m_nReceiveLoop = 0;
        m_nLastError = static_cast<int>(GetLastError());
        m_nState = StateCreated;
        return FALSE;
    }
    ++m_nConnectCount;
    return TRUE;
}

int CSocketLink::Send(const void* buffer, int length)
{
    if (!g_bWinSockStarted) return -1;
    if (m_nState < StateConnected || m_nState == StateListening) {
        m_nLastError = WSAENOTCONN;
        return -1;
    }
    if (!buffer || length < 1) {
        m_nLastError = WSAEFAULT;
        return -1;
    }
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
        // A receive thread already ended by itself still needs its handle closed.
        if (m_hReceiveThread && GetCurrentThreadId() != m_dwReceiveThreadId) {
            WaitForSingleObject(m_hReceiveThread, INFINITE);
            CloseHandle(m_hReceiveThread);
            m_hReceiveThread = nullptr;
        }
    }
    m_queueReceived.Clear();
    m_nQueuedBytes = 0;
}

void CSocketLink::DisposeSocket()
{
    // State 1 first: the receive loop then knows the end is ours, not the peer's.
    m_nState = StateClosing;
    const SOCKET s = m_socket;
    shutdown(s, SD_BOTH);
    if (m_hReceiveThread && GetCurrentThreadId() != m_dwReceiveThreadId) {
        WaitForSingleObject(m_hReceiveThread, INFINITE);
        CloseHandle(m_hReceiveThread);
        m_hReceiveThread = nullptr;
    }
    closesocket(s);
    m_socket = INVALID_SOCKET;
    m_bPeerKnown = FALSE;
    m_nState = StateNone;
}

BOOL CSocketLink::PopFrame(std::vector<BYTE>& frame)
{
    ReceivedFrame entry;
    if (!m_queueReceived.RemoveHead(entry)) return FALSE;
    m_nQueuedBytes -= static_cast<int>(entry.m_buffer.size()) - entry.m_nReadPos;
    frame = std::move(entry.m_buffer);
    return TRUE;
}

DWORD CSocketLink::ReceiveThreadProc(LPVOID parameter)
{
    static_cast<CSocketLink*>(parameter)->ReceiveLoop();
    return 0;
}

void CSocketLink::ReceiveLoop()
{
    const SOCKET s = m_socket;
    auto receive = [s](BYTE* buffer, int count) { return recv(s, reinterpret_cast<char*>(buffer), count, 0); };
    while (m_nReceiveLoop == 2) {
        std::vector<BYTE> frame;
        if (!ReceiveFrame(receive, frame)) {
            m_nLastError = WSAGetLastError();
            m_bPeerKnown = FALSE;
            break;
        }
        m_bPeerKnown = TRUE;
        if (!OnReceiveData(frame)) {
            const int length = static_cast<int>(frame.size());
            m_queueReceived.Append(ReceivedFrame{std::move(frame), 0});
            m_nQueuedBytes += length;
            OnReceive();
        }
    }
    m_nReceiveLoop = 1;
    // Broke by itself (not through Stop or Close, which set state 1 first).
    int state = m_nState.load();
    while (state > StateClosing) {
        if (m_nState.compare_exchange_weak(state, StateNone)) {
            shutdown(s, SD_BOTH);
            OnClose(0);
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
