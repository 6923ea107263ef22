/*
 * Tests the emulated WinSock layer against a host-side LoopbackPeer that uses the host's own
 * sockets, so the far end does not go through the layer under test. The WinSock fixture starts the
 * layer in SetUp and cleans it up in TearDown. It keeps a TempImage whose bench settings some
 * tests change: timeouts, the simulated network and the host map. The tests cover error codes,
 * ending a blocked call by closing its socket from another thread, exact-length reads over split
 * and merged segments, inet_addr and gethostbyname, and the listen/accept, datagram and
 * socket-type paths. WaitUntilBlocked reads /proc to tell when a worker thread is asleep in a
 * socket call, so the main thread closes or shuts down the socket only under a call that has
 * really started.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/WinSock.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/support/TempImage.h"

using r8test::LoopbackPeer;

namespace
{

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(USHORT port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // Goes through the layer's inet_addr, so every address in these tests depends on its parsing.
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

int Connect(SOCKET s, USHORT port)
{
    sockaddr_in a = Loopback(port);
    return connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

// The system's receive loop: exactly n bytes or failure.
bool ReceiveExactly(SOCKET s, char* buf, int n)
{
    // Returns false on an orderly end (0) or an error; bytes read before that stay in buf.
    int held = 0;
    while (held < n) {
        int r = recv(s, buf + held, n - held, 0);
        if (r <= 0) return false;
        held += r;
    }
    return true;
}

bool Sleeping(const std::string& statPath)
{
    // /proc/<tid>/stat reads "tid (name) state ...", and the name may itself hold ')', so the last
    // one is searched for; the state letter is two characters after it, and 'S' means an
    // interruptible sleep.
    std::ifstream in(statPath);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// True once the thread has slept without a break for a fifth of a second: a
// thread blocked in a socket call sleeps until it is woken, while a short sleep
// on the way to the call (a lock, the kernel waiting for buffer memory, the
// emulator's own locks) ends within that time.
bool WaitUntilBlocked(pid_t tid, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const auto end = Clock::now() + limit;
    // The default time point marks "not asleep"; any awake sample resets it, so only an unbroken
    // 200 ms sleep counts.
    auto asleepSince = Clock::time_point{};
    while (Clock::now() < end) {
        if (!Sleeping(path)) {
            asleepSince = {};
        } else if (asleepSince == Clock::time_point{}) {
            asleepSince = Clock::now();
        } else if (Clock::now() - asleepSince >= std::chrono::milliseconds(200)) {
            return true;
        }
        // Polls every millisecond until the limit, then gives up with false.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class WinSock : public testing::Test
{
protected:
    // Version 2.2 is requested, and TearDown's single cleanup balances it.
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &m_data), 0); }
    void TearDown() override { WSACleanup(); }

    SOCKET Stream()
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        // EXPECT, not ASSERT: the test goes on with INVALID_SOCKET and fails at its next call.
        EXPECT_NE(s, INVALID_SOCKET);
        return s;
    }

    // The bench settings some tests change (timeouts, network, host map) live in this image.
    r8test::TempImage m_image;
    WSADATA m_data{};
};

// ---- errors ---------------------------------------------------------------------

TEST_F(WinSock, ConnectOnConnectedSocketFailsWith10056AndKeepsTheConnection)
{
    LoopbackPeer peer;
    SOCKET s = Stream();
    ASSERT_EQ(Connect(s, peer.Port()), 0);
    int fd = peer.Accept();

    // A second connect on the same socket fails with WSAEISCONN; the send after it shows the first
    // connection is still up.
    EXPECT_EQ(Connect(s, peer.Port()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);

    EXPECT_EQ(send(s, "ping", 4, 0), 4);
    EXPECT_EQ(LoopbackPeer::ReceiveExactly(fd, 4), "ping");
    LoopbackPeer::Close(fd);
}

TEST_F(WinSock, ConnectToPortWithoutListenerFailsWith10061)
{
    SOCKET s = Stream();
    // Nothing listens on UnusedPort's port, so the connection is refused.
    EXPECT_EQ(Connect(s, LoopbackPeer::UnusedPort()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(WinSock, SendAfterPeerCloseFailsWithoutSignal)
{
    LoopbackPeer peer;
    SOCKET s = Stream();
    ASSERT_EQ(Connect(s, peer.Port()), 0);
    // The peer accepts and closes at once.
    LoopbackPeer::Close(peer.Accept());

    // The first sends may still be taken; the peer's reset then fails the next.
    const std::string block(1024, 'x');
    int r = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Sends 1 KiB blocks until one fails or 10 s pass; the loop has no body.
    while (Clock::now() < end && (r = send(s, block.data(), static_cast<int>(block.size()), 0)) != SOCKET_ERROR) {
    }
    ASSERT_EQ(r, SOCKET_ERROR);
    const int error = WSAGetLastError();
    // Either error is accepted: the point is that send fails and returns rather than signalling.
    EXPECT_TRUE(error == WSAECONNRESET || error == WSAESHUTDOWN) << error;
}

TEST_F(WinSock, SendAfterOwnShutdownFailsWith10058)
{
    LoopbackPeer peer;
    SOCKET s = Stream();
    ASSERT_EQ(Connect(s, peer.Port()), 0);
    int fd = peer.Accept();
    // Closes only this socket's sending side.
    ASSERT_EQ(shutdown(s, SD_SEND), 0);
    EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    // The peer sees an orderly end.
    EXPECT_EQ(LoopbackPeer::ReceiveExactly(fd, 1), "");
    LoopbackPeer::Close(fd);
}

TEST_F(WinSock, RecvReturnsZeroOnOrderlyClose)
{
    LoopbackPeer peer;
    SOCKET s = Stream();
    ASSERT_EQ(Connect(s, peer.Port()), 0);
    int fd = peer.Accept();
    LoopbackPeer::SendBytes(fd, "ab");
    LoopbackPeer::Close(fd);
    char buf[8];
    int held = 0, r;
    // Reads until recv returns 0; both bytes arrive before that end.
    while ((r = recv(s, buf + held, static_cast<int>(sizeof buf) - held, 0)) > 0)
        held += r;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(held)), "ab");
}

TEST_F(WinSock, ClosedSocketNumberIsNeverReused)
{
    SOCKET first = Stream();
    ASSERT_EQ(closesocket(first), 0);
    // Fifty new sockets are made and closed, and none may get the closed number.
    for (int i = 0; i < 50; ++i) {
        SOCKET s = Stream();
        EXPECT_NE(s, first);
        closesocket(s);
    }
    // The old number then names no socket for send or closesocket, and INVALID_SOCKET names none
    // for recv.
    EXPECT_EQ(send(first, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(first), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(recv(INVALID_SOCKET, nullptr, 0, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSock, StartupIsCountedAndTheLastCleanupClosesSockets)
{
    WSADATA again{};
    // SetUp made the first startup, so this is the second.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &again), 0);
    EXPECT_EQ(again.wVersion, MAKEWORD(2, 2));
    SOCKET s = Stream();
    // One cleanup leaves the count at 1, so sockets can still be made.
    ASSERT_EQ(WSACleanup(), 0);
    EXPECT_NE(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET) << "one startup is still counted";

    // The second cleanup reaches zero, so socket and gethostbyname now fail with
    // WSANOTINITIALISED.
    ASSERT_EQ(WSACleanup(), 0);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    // Started again for TearDown's cleanup; s was closed by the last cleanup and now names no
    // socket.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &again), 0);
    EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSock, ConnectGivesUpAfterTheBenchTimeoutWith10060)
{
    // Half a second, so the unanswered request times out quickly.
    m_image.SetBench("net", "connect_timeout_s", "0.5");
    // A listener whose queue is full drops further connection requests unanswered.
    LoopbackPeer peer(0);
    int error = 0;
    // Up to four attempts, stopping at the first failure, since earlier connects may still find
    // room in the queue.
    for (int i = 0; i < 4 && error == 0; ++i) {
        if (Connect(Stream(), peer.Port()) == SOCKET_ERROR) error = WSAGetLastError();
    }
    EXPECT_EQ(error, WSAETIMEDOUT);
}

TEST_F(WinSock, ConnectNeedsTheSimulatedNetworkWhenTheBenchSaysSo)
{
    LoopbackPeer peer;
    // With association required and no network named, connect fails with WSAENETUNREACH.
    m_image.SetBench("net", "require_association", "1");
    EXPECT_EQ(Connect(Stream(), peer.Port()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);

    // The simulated adapter associates with a network in range named at start.
    m_image.SetBench("wifi.net.1", "ssid", "Lab");
    m_image.SetBench("wifi.net.1", "privacy", "1");
    m_image.SetBench("wifi.net.1", "ip", "192.168.1.20");
    m_image.SetBench("wifi", "initial_ssid", "Lab");
    // Once the network is named as the initial one, the next connect goes through.
    EXPECT_EQ(Connect(Stream(), peer.Port()), 0);
    LoopbackPeer::Close(peer.Accept());
}

TEST_F(WinSock, LingerOptionsOnStreamSocketsOnly)
{
    SOCKET s = Stream();
    BOOL yes = TRUE;
    linger off{0, 0};
    // SO_DONTLINGER takes a BOOL, and SO_LINGER takes a linger structure.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_DONTLINGER, reinterpret_cast<const char*>(&yes), sizeof yes), 0);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off), 0);
    // An option length of 2 is shorter than a linger structure, so the layer reports WSAEFAULT.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), 2), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    SOCKET d = socket(AF_INET, SOCK_DGRAM, 0);
    // Linger options are refused on a datagram socket with WSAENOPROTOOPT.
    EXPECT_EQ(setsockopt(d, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
}

// ---- wake-up ----------------------------------------------------------------------

struct Blocked {
    // Used as the suffix of the test name and by PrintTo.
    const char* name;
    // Prepares a socket on which `call` blocks; returns it.
    std::function<SOCKET(LoopbackPeer& peer, std::vector<int>& peerFds)> prepare;
    std::function<bool(SOCKET, USHORT peerPort)> call; // true when the call failed
};

// Lets gtest print a parameter by its name.
void PrintTo(const Blocked& b, std::ostream* os)
{
    *os << b.name;
}

class WakeUp : public WinSock, public testing::WithParamInterface<Blocked>
{
};

TEST_P(WakeUp, ClosesocketFromAnotherThreadEndsTheBlockedCallAtOnce)
{
    // A 600 s connect timeout keeps the Connect case from ending by timeout within the 6 s wait
    // below.
    m_image.SetBench("net", "connect_timeout_s", "600");
    // Backlog 0 leaves the listener a queue of one place, which the Connect case fills.
    LoopbackPeer peer(0);
    std::vector<int> peerFds;
    SOCKET s = GetParam().prepare(peer, peerFds);
    ASSERT_NE(s, INVALID_SOCKET);

    // The blocked thread owns copies of what it uses: should the call never
    // return, the test fails and the thread is left behind, not joined forever.
    struct Outcome {
        std::atomic<pid_t> tid{0};
        std::promise<std::pair<bool, int>> result;
    };
    // Shared with the detached thread, so the promise and the id stay alive for it even after the
    // test has returned.
    auto outcome = std::make_shared<Outcome>();
    auto done = outcome->result.get_future();
    std::thread([outcome, call = GetParam().call, s, port = peer.Port()] {
        // The thread's kernel id, which WaitUntilBlocked needs for its /proc path.
        outcome->tid = gettid();
        bool failed = call(s, port);
        // The error is read on the calling thread, where WinSock keeps the last error.
        outcome->result.set_value({failed, WSAGetLastError()});
    }).detach();
    // Waits until the thread has published its id.
    while (outcome->tid == 0)
        std::this_thread::yield();
    // The socket is closed only once the thread sleeps inside the call, so the close ends the call
    // and not the setup before it.
    ASSERT_TRUE(WaitUntilBlocked(outcome->tid));

    ASSERT_EQ(closesocket(s), 0);
    // The link's Stop waits six times one second for its receive thread.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(6)), std::future_status::ready);
    auto [failed, error] = done.get();
    EXPECT_TRUE(failed);
    // The ended call reports WSAEINTR.
    EXPECT_EQ(error, WSAEINTR);
    // The peer sides of the connected cases are closed last.
    for (int fd : peerFds)
        LoopbackPeer::Close(fd);
}

SOCKET ConnectedTo(LoopbackPeer& peer, std::vector<int>& peerFds)
{
    // Connects through the layer; the peer's accepted side goes into peerFds so it can be closed
    // at the end.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (Connect(s, peer.Port()) != 0) return INVALID_SOCKET;
    peerFds.push_back(peer.Accept());
    return s;
}

const Blocked kBlocked[] = {
    {"Recv", ConnectedTo,
     [](SOCKET s, USHORT) {
         char buf[17];
         return recv(s, buf, sizeof buf, 0) == SOCKET_ERROR;
     }},
    {"Send", ConnectedTo,
     [](SOCKET s, USHORT) {
         // The peer never reads: one send of more than both ends' buffers can
         // ever hold blocks for good, so the socket is closed under that call and
         // never between two calls.
         static const std::string block(64 << 20, 'x');
         // 64 << 20 sends 64 MiB in one call.
         return send(s, block.data(), static_cast<int>(block.size()), 0) == SOCKET_ERROR;
     }},
    {"Accept",
     [](LoopbackPeer&, std::vector<int>&) {
         // The layer's own listener with no client, so accept waits.
         SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in a = Loopback(0);
         if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0) return INVALID_SOCKET;
         return s;
     },
     [](SOCKET s, USHORT) { return accept(s, nullptr, nullptr) == INVALID_SOCKET; }},
    {"Connect",
     [](LoopbackPeer& peer, std::vector<int>&) {
         // Fill the peer's one-place queue so that the next request goes unanswered.
         SOCKET first = socket(AF_INET, SOCK_STREAM, 0);
         if (Connect(first, peer.Port()) != 0) return INVALID_SOCKET;
         // A fresh socket is returned, and its connect is the call that blocks.
         return socket(AF_INET, SOCK_STREAM, 0);
     },
     [](SOCKET s, USHORT port) { return Connect(s, port) == SOCKET_ERROR; }},
};

// Test names come from each parameter's name: Recv, Send, Accept, Connect.
INSTANTIATE_TEST_SUITE_P(WinSock, WakeUp, testing::ValuesIn(kBlocked),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- framing ----------------------------------------------------------------------

TEST_F(WinSock, ExactLengthReadsGetSplitAndMergedFrames)
{
    LoopbackPeer peer;
    SOCKET s = Stream();
    ASSERT_EQ(Connect(s, peer.Port()), 0);
    int fd = peer.Accept();
    // Three frames of 19, 26 and 33 bytes, with letters cycling over five from 'A' + i.
    std::string frames[3];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 19 + 7 * i; ++k)
            frames[i] += static_cast<char>('A' + i + k % 5);
    }
    // Frame 0 arrives one byte per segment and frames 1 and 2 in one send, so the reads must join
    // the first frame and split the merged two.
    auto writer = std::async(std::launch::async, [&] {
        LoopbackPeer::SendOneByteSegments(fd, frames[0]);
        LoopbackPeer::SendBytes(fd, frames[1] + frames[2]);
    });
    for (const std::string& frame : frames) {
        std::string got(frame.size(), '\0');
        // Each read asks for exactly one frame's length.
        ASSERT_TRUE(ReceiveExactly(s, got.data(), static_cast<int>(got.size())));
        EXPECT_EQ(got, frame);
    }
    // Joins the writer and rethrows any exception from it.
    writer.get();
    LoopbackPeer::Close(fd);
}

// ---- resolve ----------------------------------------------------------------------

TEST(InetAddr, ParsesTheClassicFormsAndNothingElse)
{
    struct Case {
        const char* text;
        // Worked values: in "10.1.513" the last part fills 16 bits (513 = 0x0201), and in
        // "10.65537" it fills 24 bits (65537 = 0x010001). "3232235786" is the whole 32-bit value
        // 0xC0A8010A. "0x7f" is hex and "0177" octal for 127, while "08" is a bad octal number.
        // Spaces, empty parts, a trailing dot and a fifth part all fail.
        ULONG hostOrder;
    } cases[] = {
        {"192.168.1.10", 0xC0A8010A},    {"127.0.0.1", 0x7F000001},   {"0.0.0.0", 0},
        {"10.1.513", 0x0A010201},        {"10.65537", 0x0A010001},    {"3232235786", 0xC0A8010A},
        {"0x7f.1", 0x7F000001},          {"0177.0.0.01", 0x7F000001}, {"1.2.3.256", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},      {"1.2.3.4 ", INADDR_NONE},   {" 1.2.3.4", INADDR_NONE},
        {"1..3.4", INADDR_NONE},         {"1.2.3.", INADDR_NONE},     {"08.1.1.1", INADDR_NONE},
        {"collect.server", INADDR_NONE}, {"", INADDR_NONE},
    };
    for (const auto& c : cases) {
        // The table holds host order and inet_addr returns network order, so values go through
        // htonl; INADDR_NONE is all ones and the same either way.
        const ULONG expected = c.hostOrder == INADDR_NONE ? INADDR_NONE : htonl(c.hostOrder);
        EXPECT_EQ(inet_addr(c.text), expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

ULONG FirstAddress(const hostent* h)
{
    ULONG a = 0;
    // Copies the first address out byte by byte, in network order, without assuming its alignment.
    std::memcpy(&a, h->h_addr, sizeof a);
    return a;
}

TEST_F(WinSock, BenchHostMapAnswersAndTheAddressConnects)
{
    LoopbackPeer peer;
    m_image.SetBench("net.hosts", "collect.server", "127.0.0.1");
    // Looked up in a different case from the map's key, so the match ignores case.
    hostent* h = gethostbyname("Collect.Server");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_addrtype, AF_INET);
    EXPECT_EQ(h->h_length, 4);
    // Only one address: the list ends after the first.
    EXPECT_EQ(h->h_addr_list[1], nullptr);

    sockaddr_in a = Loopback(peer.Port());
    a.sin_addr.s_addr = FirstAddress(h);
    SOCKET s = Stream();
    EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    LoopbackPeer::Close(peer.Accept());
}

TEST_F(WinSock, DottedTextAndUnknownNames)
{
    // Dotted text is answered without the host map.
    hostent* h = gethostbyname("192.168.1.10");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FirstAddress(h), inet_addr("192.168.1.10"));

    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST_F(WinSock, ResolverResultBelongsToTheCallingThread)
{
    m_image.SetBench("net.hosts", "a.example", "10.0.0.1");
    m_image.SetBench("net.hosts", "b.example", "10.0.0.2");
    // The second lookup runs on another thread; this thread's result must still hold its own
    // address and name.
    hostent* mine = gethostbyname("a.example");
    ASSERT_NE(mine, nullptr);
    std::thread([] { ASSERT_NE(gethostbyname("b.example"), nullptr); }).join();
    EXPECT_EQ(FirstAddress(mine), inet_addr("10.0.0.1"));
    EXPECT_STREQ(mine->h_name, "a.example");
}

// ---- the calls no command reaches ----------------------------------------------------

TEST_F(WinSock, ListenAcceptAndAddressesThroughTheLayer)
{
    SOCKET listener = Stream();
    sockaddr_in any = Loopback(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    // Bound to port 0, so getsockname then gives the port chosen.
    ASSERT_EQ(listen(listener, SOMAXCONN), 0);
    sockaddr_in bound{};
    int len = sizeof bound;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &len), 0);

    SOCKET client = Stream();
    ASSERT_EQ(Connect(client, ntohs(bound.sin_port)), 0);
    sockaddr_in from{};
    len = sizeof from;
    SOCKET server = accept(listener, reinterpret_cast<sockaddr*>(&from), &len);
    ASSERT_NE(server, INVALID_SOCKET);

    sockaddr_in clientLocal{}, clientPeer{};
    len = sizeof clientLocal;
    ASSERT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&clientLocal), &len), 0);
    len = sizeof clientPeer;
    ASSERT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&clientPeer), &len), 0);
    // 16 is sizeof(sockaddr_in).
    EXPECT_EQ(len, 16);
    // The accepted side sees the client's local port, and the client's peer is the listener.
    EXPECT_EQ(from.sin_port, clientLocal.sin_port);
    EXPECT_EQ(clientPeer.sin_port, bound.sin_port);
    EXPECT_EQ(clientPeer.sin_addr.s_addr, inet_addr("127.0.0.1"));

    char buf[3];
    EXPECT_EQ(send(server, "abc", 3, 0), 3);
    EXPECT_TRUE(ReceiveExactly(client, buf, 3));
    EXPECT_EQ(std::string(buf, 3), "abc");

    // A length of 8 is too short for a sockaddr_in, which gives WSAEFAULT.
    len = 8;
    EXPECT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&clientPeer), &len), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// The error of a failed bind is its own, in every build (a port in use is 10048).
TEST_F(WinSock, BindToAPortInUseFailsWith10048)
{
    SOCKET first = Stream();
    sockaddr_in any = Loopback(0);
    ASSERT_EQ(bind(first, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(listen(first, SOMAXCONN), 0);
    sockaddr_in bound{};
    int len = sizeof bound;
    ASSERT_EQ(getsockname(first, reinterpret_cast<sockaddr*>(&bound), &len), 0);

    SOCKET second = Stream();
    // Cleared first, so a stale WSAEADDRINUSE cannot pass the check.
    WSASetLastError(0);
    // Binds the exact address and port the first socket holds.
    EXPECT_EQ(bind(second, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(second);
    closesocket(first);
}

TEST_F(WinSock, DatagramSendtoArrivesWhole)
{
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = Loopback(0);
    ASSERT_EQ(bind(receiver, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    int len = sizeof at;
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &len), 0);

    // An explicit IPPROTO_UDP protocol is accepted as well as 0.
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_EQ(sendto(sender, "datagram", 8, 0, reinterpret_cast<const sockaddr*>(&at), sizeof at), 8);
    char buf[32];
    // recv on the datagram socket gets all 8 bytes in one call.
    EXPECT_EQ(recv(receiver, buf, sizeof buf, 0), 8);
    EXPECT_EQ(std::string(buf, 8), "datagram");
}

TEST_F(WinSock, RecvfromGivesTheSenderAndShutdownEndsItsWait)
{
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = Loopback(0);
    ASSERT_EQ(bind(receiver, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    int len = sizeof at;
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &len), 0);

    SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(sendto(sender, "abc", 3, 0, reinterpret_cast<const sockaddr*>(&at), sizeof at), 3);
    // An empty datagram is sent too, to be read after the first one.
    ASSERT_EQ(sendto(sender, "", 0, 0, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    sockaddr_in senderEnd{};
    len = sizeof senderEnd;
    ASSERT_EQ(getsockname(sender, reinterpret_cast<sockaddr*>(&senderEnd), &len), 0);

    char buf[16];
    sockaddr_in from{};
    // A length of 8 cannot hold the sender, so the call fails with WSAEFAULT; the datagram stays
    // for the next receive, which gets "abc".
    len = 8;
    EXPECT_EQ(recvfrom(receiver, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    len = sizeof from;
    ASSERT_EQ(recvfrom(receiver, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(len, 16);
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(from.sin_port, senderEnd.sin_port);
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
    // An empty datagram is 0 bytes from its sender, not an end.
    from = {};
    len = sizeof from;
    EXPECT_EQ(recvfrom(receiver, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len), 0);
    EXPECT_EQ(from.sin_port, senderEnd.sin_port);

    // A receive waiting for the next datagram ends when the socket is shut down.
    std::atomic<pid_t> tid{0};
    // A receive on another thread that waits for a datagram that never comes.
    auto waiting = std::async(std::launch::async, [&] {
        tid = gettid();
        char b[4];
        const int r = recvfrom(receiver, b, sizeof b, 0, nullptr, nullptr);
        return std::make_pair(r, WSAGetLastError());
    });
    while (tid == 0)
        std::this_thread::yield();
    // Shut down only after the thread sleeps in the call.
    ASSERT_TRUE(WaitUntilBlocked(tid));
    EXPECT_EQ(shutdown(receiver, SD_BOTH), 0);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), std::make_pair(SOCKET_ERROR, WSAESHUTDOWN));
    // After the shutdown, a plain recv fails the same way.
    EXPECT_EQ(recv(receiver, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    closesocket(receiver);
    closesocket(sender);
}

TEST_F(WinSock, SocketRefusesWhatTheDeviceDoesNotOffer)
{
    // Family 23 is not offered and gives WSAEAFNOSUPPORT; type 3 is refused with
    // WSAESOCKTNOSUPPORT, and a stream socket asking for UDP with WSAEPROTONOSUPPORT.
    EXPECT_EQ(socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, 3, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEPROTONOSUPPORT);
}

} // namespace
