// The socket link's listening and datagram modes and its text helpers, on
// 127.0.0.1: a listening link hands each connection to another link, which
// adopts it; datagram links find their peer; lines go out with the line end of
// the link and are read back from the queued bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "network/SocketLink.h"
#include "platform/text/Codepage.h"
#include "tests/network/CollectServer.h"
#include "tests/network/FrameBytes.h"
#include "tests/network/RawPeer.h"
#include "tests/support/TempImage.h"

using namespace r8test;

namespace
{

class Link : public CSocketLink
{
public:
    ~Link() override { Stop(); }

    // Where accepted connections go; none: refused.
    CSocketLink* m_pAttachTo = nullptr;
    std::atomic<int> closes{0};
    std::atomic<int> lastReason{-1};

protected:
    BOOL OnAccept(SOCKET socket) override
    {
        if (!m_pAttachTo) return FALSE;
        m_pAttachTo->Attach(socket);
        return TRUE;
    }
    void OnClose(int reason) override
    {
        lastReason = reason;
        ++closes;
    }
};

bool Wait(const std::function<bool()>& condition)
{
    return CollectServer::WaitUntil(condition, std::chrono::seconds(20));
}

std::string Popped(CSocketLink& link)
{
    std::vector<BYTE> frame;
    if (!link.PopFrame(frame)) return "<none>";
    return std::string(frame.begin(), frame.end());
}

std::string Gbk(const std::u16string& text)
{
    return platform::text::WideToGbk(text);
}

// A frame of the server format whose body holds text (the receiver checks
// neither sum nor trailer): 'H', L, L, 'H', body of L bytes, sum, 'T'.
std::string FrameAround(std::string body)
{
    if (body.size() < 11) body.resize(11, '.');
    const int l = static_cast<int>(body.size());
    return "H" + Le16(l) + Le16(l) + "H" + body + "sT";
}

UINT ListenPort(const CSocketLink& link)
{
    return ntohs(link.m_addrLocal.sin_port);
}

USHORT LocalPort(SOCKET s)
{
    sockaddr_in end{};
    int length = sizeof end;
    getsockname(s, reinterpret_cast<sockaddr*>(&end), &length);
    return ntohs(end.sin_port);
}

struct LineEnd {
    int mode;
    bool sends;          // whether SendLine sends at all
    std::string written; // the line end SendLine writes, and the one lines in frames carry
};

const LineEnd kLineEnds[] = {
    {CSocketLink::LineEndNul, true, std::string(1, '\0')},
    {CSocketLink::LineEndCrLf, true, "\r\n"},
    {CSocketLink::LineEndLf, true, "\n"},
    {3, false, "\n"}, // ReadLine still reads up to LF
};

// The text ReadLine gives for a line read up to and including its end: a NUL
// ends the text, CR LF and LF stay in it.
std::u16string AsRead(const std::u16string& line, const LineEnd& end)
{
    if (end.mode == CSocketLink::LineEndNul) return line;
    return line + std::u16string(end.written.begin(), end.written.end());
}

// A frame whose body holds two lines and a tail without a line end.
std::string LinesFrame(const std::u16string& first, const std::u16string& second, const LineEnd& end)
{
    return FrameAround(Gbk(first) + end.written + Gbk(second) + end.written + "tail");
}

// Reads such a frame: its head first (part of the frame), then each line, then
// the rest of the frame.
void ExpectLinesInFrame(CSocketLink& link, const LineEnd& end, const std::u16string& first,
                        const std::u16string& second)
{
    const int total = static_cast<int>(LinesFrame(first, second, end).size());
    ASSERT_TRUE(Wait([&] { return link.m_nQueuedBytes >= total; }));
    char head[6];
    EXPECT_EQ(link.Read(head, 6), 6);
    EXPECT_EQ(link.m_nQueuedBytes, total - 6);
    CString text;
    ASSERT_TRUE(link.ReadLine(text));
    EXPECT_EQ(text.Str(), AsRead(first, end));
    ASSERT_TRUE(link.ReadLine(text));
    EXPECT_EQ(text.Str(), AsRead(second, end));
    text = u"left over";
    EXPECT_FALSE(link.ReadLine(text));
    EXPECT_TRUE(text.IsEmpty());
    char rest[64];
    EXPECT_EQ(link.Read(rest, sizeof rest), 6);
    EXPECT_EQ(std::string(rest, 6), "tailsT");
    EXPECT_EQ(link.m_nQueuedBytes, 0);
    EXPECT_EQ(link.GetQueuedFrameCount(), 0);
}

class SocketLinkModes : public testing::Test
{
protected:
    TempImage m_image;
};

TEST_F(SocketLinkModes, AListeningLinkHandsAClientToAnAttachedLinkAndBothExchangeFramesAndLines)
{
    for (const LineEnd& end : kLineEnds) {
        SCOPED_TRACE(end.mode);
        Link listener, server, client;
        listener.m_pAttachTo = &server;
        ASSERT_TRUE(listener.Create(1, 0));
        ASSERT_TRUE(listener.Listen(0, 5)) << listener.m_nLastError;
        EXPECT_EQ(listener.m_nState, CSocketLink::StateListening);
        EXPECT_EQ(listener.m_addrLocal.sin_addr.s_addr, htonl(INADDR_ANY));
        ASSERT_NE(ListenPort(listener), 0u);

        ASSERT_TRUE(client.Create(1, 4096));
        ASSERT_TRUE(client.Connect(u"127.0.0.1", ListenPort(listener))) << client.m_nLastError;
        ASSERT_TRUE(Wait([&] { return server.m_nState == CSocketLink::StateConnected; }));
        client.m_nLineEnd = server.m_nLineEnd = end.mode;

        // Frames both ways, whole.
        const std::string ping = FrameAround("ping from the client");
        const std::string pong = FrameAround("pong from the server");
        ASSERT_EQ(client.Send(ping.data(), static_cast<int>(ping.size())), static_cast<int>(ping.size()));
        ASSERT_TRUE(Wait([&] { return server.GetQueuedFrameCount() == 1; }));
        EXPECT_EQ(Popped(server), ping);
        ASSERT_EQ(server.Send(pong.data(), static_cast<int>(pong.size())), static_cast<int>(pong.size()));
        ASSERT_TRUE(Wait([&] { return client.GetQueuedFrameCount() == 1; }));
        EXPECT_EQ(Popped(client), pong);

        // Lines both ways, carried in frames (the stream is cut into frames).
        const std::string toServer = LinesFrame(u"第一行 one", u"second", end);
        ASSERT_EQ(client.Send(toServer.data(), static_cast<int>(toServer.size())), static_cast<int>(toServer.size()));
        ExpectLinesInFrame(server, end, u"第一行 one", u"second");
        const std::string toClient = LinesFrame(u"answer", u"二", end);
        ASSERT_EQ(server.Send(toClient.data(), static_cast<int>(toClient.size())), static_cast<int>(toClient.size()));
        ExpectLinesInFrame(client, end, u"answer", u"二");

        // The listener's peer is the client's end; a client leaving ends only
        // the server's connection.
        EXPECT_EQ(ntohs(listener.m_addrPeer.sin_port), LocalPort(client.m_socket));
        client.Stop();
        ASSERT_TRUE(Wait([&] { return server.closes == 1; }));
        EXPECT_EQ(server.lastReason, 0);
        EXPECT_EQ(server.m_nState, CSocketLink::StateNone);
        EXPECT_EQ(listener.m_nState, CSocketLink::StateListening);
        listener.Stop();
        EXPECT_EQ(listener.closes, 0);
    }
}

TEST_F(SocketLinkModes, AttachAdoptsAnAcceptedSocketInPlaceOfItsOwn)
{
    // The link held a connection of its own, and no buffer size yet.
    RawPeer earlier;
    Link server;
    EXPECT_EQ(server.m_nBufferSize, 0);
    ASSERT_TRUE(server.Create(1, 0));
    server.m_nBufferSize = 0;
    ASSERT_TRUE(server.Connect(u"127.0.0.1", earlier.Port()));
    ASSERT_TRUE(earlier.Accept());

    Link listener, client;
    listener.m_pAttachTo = &server;
    ASSERT_TRUE(listener.Create(1, 0));
    ASSERT_TRUE(listener.Listen(0, 1));
    ASSERT_TRUE(client.Create(1, 0));
    ASSERT_TRUE(client.Connect(u"127.0.0.1", ListenPort(listener)));
    ASSERT_TRUE(Wait([&] { return ntohs(server.m_addrPeer.sin_port) == LocalPort(client.m_socket); }));
    EXPECT_EQ(server.m_nState, CSocketLink::StateConnected);
    EXPECT_EQ(server.m_nBufferSize, 16024);
    EXPECT_EQ(server.m_addrPeer.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(earlier.ReceiveAll(), ""); // its own connection was closed
    EXPECT_EQ(server.closes, 0);

    // The adopted socket has its receive thread.
    const std::string frame = FrameAround("after attach");
    ASSERT_EQ(client.Send(frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    ASSERT_TRUE(Wait([&] { return server.GetQueuedFrameCount() == 1; }));
    EXPECT_EQ(Popped(server), frame);

    // A socket without a readable peer is shut down and closed; the link keeps
    // the one it has.
    const SOCKET unconnected = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(unconnected, INVALID_SOCKET);
    EXPECT_FALSE(server.Attach(unconnected));
    EXPECT_EQ(server.m_nLastError, WSAENOTCONN);
    EXPECT_EQ(closesocket(unconnected), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(server.m_nState, CSocketLink::StateConnected);
    EXPECT_EQ(server.Send("ok", 2), 2);
}

TEST_F(SocketLinkModes, ARefusedConnectionIsClosedAndTheListenerGoesOn)
{
    Link listener, first, second;
    ASSERT_TRUE(listener.Create(1, 0));
    ASSERT_TRUE(listener.Listen(0, 5));
    for (Link* client : {&first, &second}) {
        ASSERT_TRUE(client->Create(1, 0));
        ASSERT_TRUE(client->Connect(u"127.0.0.1", ListenPort(listener)));
        ASSERT_TRUE(Wait([&] { return client->closes == 1; }));
        EXPECT_EQ(client->lastReason, 0);
        EXPECT_EQ(client->m_nState, CSocketLink::StateNone);
    }
    EXPECT_EQ(listener.m_nState, CSocketLink::StateListening);
    EXPECT_EQ(listener.closes, 0);
}

// A loop whose socket fails under it (shut down behind the link's back) ends
// by itself: state 0, OnClose once with the loop's reason, the error kept.
TEST_F(SocketLinkModes, ALoopThatFailsClosesTheLinkWithItsReason)
{
    struct Case {
        const char* name;
        std::function<void(Link&)> start;
        int reason;
    };
    const Case cases[] = {
        {"accept loop",
         [](Link& link) {
             ASSERT_TRUE(link.Create(1, 0));
             ASSERT_TRUE(link.Listen(0, 5));
         },
         2},
        {"listening datagram link",
         [](Link& link) {
             ASSERT_TRUE(link.Create(2, 0));
             ASSERT_TRUE(link.Listen(0, 0));
         },
         1},
        {"connected datagram link after its first send",
         [](Link& link) {
             ASSERT_TRUE(link.Create(2, 0));
             ASSERT_TRUE(link.Connect(u"127.0.0.1", 9));
             ASSERT_EQ(link.Send("x", 1), 1);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        c.start(link);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(shutdown(link.m_socket, SD_BOTH), 0);
        ASSERT_TRUE(Wait([&] { return link.closes == 1 && link.m_nAcceptLoop == 0 && link.m_nReceiveLoop == 0; }));
        EXPECT_EQ(link.lastReason, c.reason);
        EXPECT_EQ(link.m_nState, CSocketLink::StateNone);
        EXPECT_NE(link.m_nLastError, 0);
        EXPECT_FALSE(link.m_bPeerKnown);
        EXPECT_EQ(link.Send("x", 1), -1);
        link.Stop();
        EXPECT_EQ(link.closes, 1);
        // The link is whole again after Create.
        ASSERT_TRUE(link.Create(2, 0));
        ASSERT_TRUE(link.Listen(0, 0));
    }
}

TEST_F(SocketLinkModes, ADatagramPairExchangesLinesAndFrames)
{
    for (const LineEnd& end : kLineEnds) {
        SCOPED_TRACE(end.mode);
        Link listening, connected;
        ASSERT_TRUE(listening.Create(2, 0));
        EXPECT_EQ(listening.m_nBufferSize, 16024);
        ASSERT_TRUE(listening.Listen(0, 0)) << listening.m_nLastError;
        EXPECT_EQ(listening.m_nState, CSocketLink::StateListening);
        EXPECT_EQ(listening.m_nReceiveLoop, 2);
        EXPECT_FALSE(listening.m_bPeerKnown);
        ASSERT_TRUE(connected.Create(2, 0));
        ASSERT_TRUE(connected.Connect(u"127.0.0.1", ListenPort(listening)));
        EXPECT_EQ(connected.m_nState, CSocketLink::StateConnected);
        EXPECT_TRUE(connected.m_bPeerKnown);
        EXPECT_EQ(connected.m_nReceiveLoop, 0);
        listening.m_nLineEnd = connected.m_nLineEnd = end.mode;

        const std::string hello = Gbk(u"你好 over there");
        const int sent = connected.SendLine(u"你好 over there");
        if (!end.sends) {
            EXPECT_EQ(sent, 0);
            EXPECT_EQ(connected.m_nReceiveLoop, 0); // nothing went out
            continue;
        }
        ASSERT_EQ(sent, static_cast<int>(hello.size() + end.written.size()));
        EXPECT_EQ(connected.m_nReceiveLoop, 2); // started by the first send
        ASSERT_TRUE(Wait([&] { return listening.GetQueuedFrameCount() == 1; }));
        EXPECT_TRUE(listening.m_bPeerKnown);
        CString text;
        ASSERT_TRUE(listening.ReadLine(text));
        EXPECT_EQ(text.Str(), AsRead(u"你好 over there", end));

        // The listening link answers whoever it heard from.
        ASSERT_GT(listening.SendLine(u"回答"), 0);
        ASSERT_TRUE(Wait([&] { return connected.GetQueuedFrameCount() == 1; }));
        ASSERT_TRUE(connected.ReadLine(text));
        EXPECT_EQ(text.Str(), AsRead(u"回答", end));

        // A buffer larger than the buffer size goes in several datagrams, read
        // back whole; SendText carries no line end.
        connected.SetBufferSize(1000);
        connected.SetBufferSize(0); // ignored
        std::string big(2500, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 13 + 1);
        ASSERT_EQ(connected.Send(big.data(), 2500), 2500);
        ASSERT_EQ(connected.SendText(u"plain"), 5);
        ASSERT_TRUE(Wait([&] { return listening.GetQueuedFrameCount() == 4; }));
        EXPECT_EQ(listening.PeekFrameLength(), 1000);
        std::string got(2600, '\0');
        ASSERT_EQ(listening.Read(got.data(), 2500), 2500);
        EXPECT_EQ(got.substr(0, 2500), big);
        EXPECT_EQ(Popped(listening), "plain");
        EXPECT_EQ(listening.m_nQueuedBytes, 0);

        // Stop ends both receive loops without OnClose.
        listening.Stop();
        connected.Stop();
        EXPECT_EQ(listening.m_nState, CSocketLink::StateNone);
        EXPECT_EQ(listening.closes + connected.closes, 0);
    }
}

TEST_F(SocketLinkModes, AConnectedDatagramLinkTakesOnlyItsPeersDatagrams)
{
    Link listening, connected;
    ASSERT_TRUE(listening.Create(2, 0));
    ASSERT_TRUE(listening.Listen(0, 0));
    ASSERT_TRUE(connected.Create(2, 0));
    ASSERT_TRUE(connected.Connect(u"127.0.0.1", ListenPort(listening)));
    connected.m_nLineEnd = listening.m_nLineEnd = CSocketLink::LineEndLf;
    ASSERT_EQ(connected.SendLine(u"hello"), 6);
    ASSERT_TRUE(Wait([&] { return listening.m_bPeerKnown == TRUE; }));

    // A stranger writes first, then the peer: only the peer's line is queued.
    const SOCKET stranger = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(LocalPort(connected.m_socket));
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(sendto(stranger, "intruder\n", 9, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 9);
    ASSERT_EQ(listening.SendLine(u"from the peer"), 14);
    ASSERT_TRUE(Wait([&] { return connected.GetQueuedFrameCount() == 1; }));
    CString text;
    ASSERT_TRUE(connected.ReadLine(text));
    EXPECT_EQ(text.Str(), u"from the peer\n");
    EXPECT_EQ(connected.GetQueuedFrameCount(), 0);
    closesocket(stranger);
}

// A line read from the start of a frame holds the frame's binary head: the
// text ends at the head's first NUL, in every mode, and the bytes taken are
// those up to the line end all the same.
TEST_F(SocketLinkModes, ALineEndsItsTextAtItsFirstNul)
{
    const std::string frame = "H" + Le16(16) + Le16(16) + "H" + "...abc\r\n" + std::string(8, '.') + "sT";
    const std::size_t lf = frame.find('\n');
    for (const LineEnd& end : kLineEnds) {
        SCOPED_TRACE(end.mode);
        Link listening, connected;
        ASSERT_TRUE(listening.Create(2, 0));
        ASSERT_TRUE(listening.Listen(0, 0));
        ASSERT_TRUE(connected.Create(2, 0));
        ASSERT_TRUE(connected.Connect(u"127.0.0.1", ListenPort(listening)));
        listening.m_nLineEnd = end.mode;
        ASSERT_EQ(connected.Send(frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
        ASSERT_TRUE(Wait([&] { return listening.GetQueuedFrameCount() == 1; }));
        CString text;
        ASSERT_TRUE(listening.ReadLine(text));
        EXPECT_EQ(text.Str(), u"H\x10");
        const std::size_t taken = end.mode == CSocketLink::LineEndNul ? frame.find('\0') + 1 : lf + 1;
        EXPECT_EQ(listening.m_nQueuedBytes, static_cast<int>(frame.size() - taken));
        EXPECT_EQ(Popped(listening), frame.substr(taken));
    }
}

// Every refusal with its result and error number; each starts from a new link.
TEST_F(SocketLinkModes, RefusalsGiveTheirErrorNumbers)
{
    struct Refusal {
        const char* name;
        std::function<void(CSocketLink&, RawPeer&)> prepare;
        std::function<int(CSocketLink&)> call;
        int result;
        int error;
        int stateAfter;
    };
    auto stream = [](CSocketLink& link, RawPeer&) { ASSERT_TRUE(link.Create(1, 0)); };
    auto datagram = [](CSocketLink& link, RawPeer&) { ASSERT_TRUE(link.Create(2, 0)); };
    auto connectedStream = [](CSocketLink& link, RawPeer& peer) {
        ASSERT_TRUE(link.Create(1, 0));
        ASSERT_TRUE(link.Connect(u"127.0.0.1", peer.Port()));
    };
    auto listeningStream = [](CSocketLink& link, RawPeer&) {
        ASSERT_TRUE(link.Create(1, 0));
        ASSERT_TRUE(link.Listen(0, 5));
    };
    auto listeningDatagram = [](CSocketLink& link, RawPeer&) {
        ASSERT_TRUE(link.Create(2, 0));
        ASSERT_TRUE(link.Listen(0, 0));
    };
    auto connectedDatagram = [](CSocketLink& link, RawPeer& peer) {
        ASSERT_TRUE(link.Create(2, 0));
        ASSERT_TRUE(link.Connect(u"127.0.0.1", peer.Port()));
    };
    auto listen = [](CSocketLink& link) { return link.Listen(0, 5); };
    auto connect = [](CSocketLink& link) { return link.Connect(u"127.0.0.1", 9); };
    auto send = [](CSocketLink& link) { return link.Send("x", 1); };
    const Refusal refusals[] = {
        {"listen without a socket", [](CSocketLink&, RawPeer&) {}, listen, FALSE, WSAENOTSOCK, 0},
        {"listen when connected", connectedStream, listen, FALSE, WSAEISCONN, 3},
        {"listen when listening", listeningStream, listen, FALSE, WSAEISCONN, 4},
        {"datagram listen when connected", connectedDatagram, listen, FALSE, WSAEISCONN, 3},
        {"datagram listen when listening", listeningDatagram, listen, FALSE, WSAEISCONN, 4},
        {"listen on port 65536", stream, [](CSocketLink& link) { return link.Listen(65536, 5); }, FALSE, WSAEINVAL, 2},
        {"listen on a port in use", stream,
         [](CSocketLink& link) {
             CSocketLink other;
             other.Create(1, 0);
             other.Listen(0, 5);
             return link.Listen(ntohs(other.m_addrLocal.sin_port), 5);
         },
         FALSE, WSAEADDRINUSE, 2},
        {"connect when listening", listeningStream, connect, FALSE, WSAEISCONN, 4},
        {"datagram connect when listening", listeningDatagram, connect, FALSE, WSAEISCONN, 4},
        {"datagram connect to port 65536", datagram,
         [](CSocketLink& link) { return link.Connect(u"127.0.0.1", 65536); }, FALSE, WSAEINVAL, 2},
        {"send on a listening stream link", listeningStream, send, -1, WSAENOTCONN, 4},
        {"datagram send before a connect", datagram, send, -1, WSAENOTCONN, 2},
        {"datagram send without a peer", listeningDatagram, send, 0, WSAENOTCONN, 4},
        {"datagram send without data", connectedDatagram, [](CSocketLink& link) { return link.Send("x", 0); }, -1,
         WSAEFAULT, 3},
        {"create of another type", [](CSocketLink&, RawPeer&) {}, [](CSocketLink& link) { return link.Create(0, 0); },
         FALSE, WSAEINVAL, 0},
        {"create over a datagram link", listeningDatagram, [](CSocketLink& link) { return link.Create(2, 0); }, FALSE,
         WSAEACCES, 4},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        RawPeer peer;
        CSocketLink link;
        r.prepare(link, peer);
        ASSERT_FALSE(HasFatalFailure());
        link.m_nLastError = 0;
        EXPECT_EQ(r.call(link), r.result);
        EXPECT_EQ(link.m_nLastError, r.error);
        EXPECT_EQ(link.m_nState, r.stateAfter);
    }
}

TEST_F(SocketLinkModes, ReadsTakeNothingWithoutABufferOrALineEnd)
{
    Link listening, connected;
    ASSERT_TRUE(listening.Create(2, 0));
    ASSERT_TRUE(listening.Listen(0, 0));
    ASSERT_TRUE(connected.Create(2, 0));
    ASSERT_TRUE(connected.Connect(u"127.0.0.1", ListenPort(listening)));
    ASSERT_EQ(connected.SendText(u"no end"), 6);
    ASSERT_TRUE(Wait([&] { return listening.m_nQueuedBytes == 6; }));
    char buffer[8];
    EXPECT_EQ(listening.Read(nullptr, 5), 0);
    EXPECT_EQ(listening.Read(buffer, 0), 0);
    CString text(u"kept?");
    listening.m_nLineEnd = CSocketLink::LineEndNul;
    EXPECT_FALSE(listening.ReadLine(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(listening.m_nQueuedBytes, 6);
    // A frame read in part hands out only the rest.
    EXPECT_EQ(listening.Read(buffer, 3), 3);
    EXPECT_EQ(listening.PeekFrameLength(), 3);
    EXPECT_EQ(Popped(listening), "end");
    EXPECT_EQ(listening.m_nQueuedBytes, 0);
    EXPECT_EQ(listening.PeekFrameLength(), 0);
}

// A peer that sends far more than the owner reads: the queue stays near its
// bound while the peer is held back, and every frame arrives, in order.
TEST_F(SocketLinkModes, APeerCannotGrowTheQueuePastItsBound)
{
    RawPeer peer;
    Link link;
    ASSERT_TRUE(link.Create(1, 0));
    ASSERT_TRUE(link.Connect(u"127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    constexpr int kFrames = 64;
    auto frame = [](int i) { return FrameAround(Le16(i) + std::string(65533, static_cast<char>('a' + i % 26))); };
    std::thread sender([&] {
        for (int i = 0; i < kFrames; ++i)
            peer.Send(frame(i));
    });
    // However the test ends, the link's end goes and the sender returns.
    struct Joiner {
        Link& link;
        std::thread& thread;
        ~Joiner()
        {
            link.Stop();
            thread.join();
        }
    } joiner{link, sender};
    ASSERT_TRUE(Wait([&] { return link.m_nQueuedBytes >= CSocketLink::kMaxQueuedBytes; }));
    int most = 0;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(Wait([&] { return link.GetQueuedFrameCount() > 0; })) << i;
        most = std::max(most, link.m_queueReceived.GetByteCount());
        ASSERT_TRUE(Popped(link) == frame(i)) << i;
    }
    EXPECT_LE(most, CSocketLink::kMaxQueuedBytes + 65543);
    EXPECT_EQ(link.m_nQueuedBytes, 0);
}

} // namespace
