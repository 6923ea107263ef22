#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "network/SocketLink.h"
#include "tests/network/CollectServer.h"
#include "tests/network/FrameBytes.h"
#include "tests/network/RawPeer.h"
#include "tests/support/TempImage.h"

using namespace r8test;

namespace
{

class ProbeLink : public CSocketLink
{
public:
    ~ProbeLink() override { Stop(); }

    std::atomic<int> receives{0};
    std::atomic<int> closes{0};
    std::atomic<int> lastReason{-1};

protected:
    void OnReceive() override { ++receives; }
    void OnClose(int reason) override
    {
        lastReason = reason;
        ++closes;
    }
};

std::string Frame(const std::string& text)
{
    return ReplyFrame(0xFE, 0x00, Counted(text));
}

std::string PoppedFrame(CSocketLink& link)
{
    std::vector<BYTE> frame;
    if (!link.PopFrame(frame)) return {};
    return std::string(frame.begin(), frame.end());
}

class SocketLink : public testing::Test
{
protected:
    void Connect(ProbeLink& link)
    {
        ASSERT_TRUE(link.Create(1, 4096));
        ASSERT_TRUE(link.Connect(u"127.0.0.1", m_peer.Port())) << link.m_nLastError;
        ASSERT_TRUE(m_peer.Accept());
        EXPECT_EQ(link.m_nState, CSocketLink::StateConnected);
    }
    bool WaitFrames(CSocketLink& link, int n)
    {
        return CollectServer::WaitUntil([&] { return link.GetQueuedFrameCount() >= n; }, std::chrono::seconds(20));
    }

    TempImage m_image;
    RawPeer m_peer;
};

TEST_F(SocketLink, TwoFramesInOneSegmentAreQueuedInOrder)
{
    ProbeLink link;
    Connect(link);
    m_peer.Send(Frame("one") + Frame("second"));
    ASSERT_TRUE(WaitFrames(link, 2));
    EXPECT_EQ(PoppedFrame(link), Frame("one"));
    EXPECT_EQ(PoppedFrame(link), Frame("second"));
    EXPECT_EQ(link.receives, 2);
    link.Stop();
}

TEST_F(SocketLink, AFrameInSmallSegmentsIsQueuedOnceWhole)
{
    ProbeLink link;
    Connect(link);
    const std::string frame = Frame(std::string(200, 'x'));
    m_peer.Send(frame, 3);
    ASSERT_TRUE(WaitFrames(link, 1));
    EXPECT_EQ(PoppedFrame(link), frame);
    EXPECT_EQ(link.GetQueuedFrameCount(), 0);
    link.Stop();
}

TEST_F(SocketLink, GarbageBeforeAFrameIsDropped)
{
    // A false start with L below 11 must not be taken for a frame either.
    const std::string falseStart = std::string("H") + Le16(4) + Le16(4) + "H";
    const std::string cases[] = {"abc",
                                 std::string(11, 'z'),
                                 std::string(12, 'z'),
                                 std::string(16, 'z'),
                                 std::string(17, 'z'),
                                 std::string(40, '\x01'),
                                 falseStart,
                                 "HabcdH" + falseStart};
    ProbeLink link;
    Connect(link);
    int expected = 0;
    for (const std::string& garbage : cases) {
        const std::string frame = Frame("after " + std::to_string(expected));
        m_peer.Send(garbage + frame);
        ++expected;
        ASSERT_TRUE(WaitFrames(link, 1)) << expected;
        EXPECT_EQ(PoppedFrame(link), frame) << expected;
    }
    link.Stop();
}

TEST_F(SocketLink, PeerCloseEndsTheLoopOnceAndKeepsQueuedFrames)
{
    ProbeLink link;
    Connect(link);
    m_peer.Send(Frame("last words"));
    ASSERT_TRUE(WaitFrames(link, 1));
    m_peer.Close();
    ASSERT_TRUE(CollectServer::WaitUntil([&] { return link.closes > 0; }));
    EXPECT_EQ(link.lastReason, 0);
    EXPECT_EQ(link.m_nState, CSocketLink::StateNone);
    EXPECT_EQ(link.GetQueuedFrameCount(), 1);
    EXPECT_EQ(link.Send("x", 1), -1);
    EXPECT_EQ(link.m_nLastError, WSAENOTCONN);
    link.Stop();
    EXPECT_EQ(link.closes, 1);
    // The next connection on the same object works.
    RawPeer second;
    ASSERT_TRUE(link.Create(1, 4096));
    ASSERT_TRUE(link.Connect(u"127.0.0.1", second.Port()));
    ASSERT_TRUE(second.Accept());
    second.Send(Frame("again"));
    ASSERT_TRUE(WaitFrames(link, 1));
    EXPECT_EQ(PoppedFrame(link), Frame("again"));
    link.Stop();
    EXPECT_EQ(link.closes, 1);
}

TEST_F(SocketLink, StopWhileReceivingEndsWithoutOnClose)
{
    ProbeLink link;
    Connect(link);
    link.Stop();
    EXPECT_EQ(link.m_nState, CSocketLink::StateNone);
    EXPECT_EQ(link.closes, 0);
    EXPECT_EQ(link.m_socket.load(), INVALID_SOCKET);
    EXPECT_EQ(m_peer.ReceiveAll(), "");
}

TEST_F(SocketLink, SendDeliversEveryByte)
{
    ProbeLink link;
    Connect(link);
    std::string data(10000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(link.Send(data.data(), 10000), 10000);
    EXPECT_EQ(m_peer.Receive(10000), data);
    link.Stop();
}

TEST_F(SocketLink, FramesOfTwoThreadsNeverInterleave)
{
    ProbeLink link;
    Connect(link);
    const int perThread = 40;
    auto sender = [&link](char fill) {
        const std::string frame = Frame(std::string(200, fill)) + std::string(60000, fill);
        for (int i = 0; i < perThread; ++i)
            link.Send(frame.data(), static_cast<int>(frame.size()));
    };
    std::thread a(sender, 'a');
    std::thread b(sender, 'b');
    const std::size_t unit = Frame(std::string(200, 'a')).size() + 60000;
    for (int i = 0; i < 2 * perThread; ++i) {
        const std::string got = m_peer.Receive(unit);
        ASSERT_EQ(got.size(), unit);
        const char fill = got.back();
        EXPECT_TRUE(got == Frame(std::string(200, fill)) + std::string(60000, fill)) << "unit " << i;
    }
    a.join();
    b.join();
    link.Stop();
}

TEST_F(SocketLink, RefusedCallsGiveTheirErrorNumbers)
{
    ProbeLink link;
    EXPECT_FALSE(link.Connect(u"127.0.0.1", m_peer.Port()));
    EXPECT_EQ(link.m_nLastError, WSAENOTSOCK);
    EXPECT_FALSE(link.Create(3, 0));
    EXPECT_EQ(link.m_nLastError, WSAEINVAL);
    ASSERT_TRUE(link.Create(1, 0));
    EXPECT_EQ(link.m_nBufferSize, 16024);
    EXPECT_FALSE(link.Create(1, 4096));
    EXPECT_EQ(link.m_nLastError, WSAEACCES);
    EXPECT_EQ(link.Send("x", 1), -1);
    EXPECT_EQ(link.m_nLastError, WSAENOTCONN);
    EXPECT_FALSE(link.Connect(u"127.0.0.1", 65536));
    EXPECT_EQ(link.m_nLastError, WSAEINVAL);
    ASSERT_TRUE(link.Connect(u"127.0.0.1", m_peer.Port()));
    ASSERT_TRUE(m_peer.Accept());
    EXPECT_EQ(link.Send("x", 0), -1);
    EXPECT_EQ(link.m_nLastError, WSAEFAULT);
    EXPECT_EQ(link.Send(nullptr, 5), -1);
    EXPECT_FALSE(link.Connect(u"127.0.0.1", m_peer.Port()));
    EXPECT_EQ(link.m_nLastError, WSAEISCONN);
    // The connection is untouched.
    EXPECT_EQ(link.Send("ok", 2), 2);
    EXPECT_EQ(m_peer.Receive(2), "ok");
    link.Stop();
}

TEST_F(SocketLink, HostNamesAreResolved)
{
    m_image.SetBench("net.hosts", "collect.server", "127.0.0.1");
    ProbeLink link;
    ASSERT_TRUE(link.Create(1, 4096));
    ASSERT_TRUE(link.Connect(u"collect.server", m_peer.Port())) << link.m_nLastError;
    ASSERT_TRUE(m_peer.Accept());
    link.Stop();

    ASSERT_TRUE(link.Create(1, 4096));
    EXPECT_FALSE(link.Connect(u"no-such-host.invalid", m_peer.Port()));
    EXPECT_GE(link.m_nLastError, WSAHOST_NOT_FOUND);
    EXPECT_LE(link.m_nLastError, WSANO_DATA);
    EXPECT_FALSE(link.Connect(u"127.0.0.1", RawPeer::UnusedPort()));
    EXPECT_EQ(link.m_nLastError, WSAECONNREFUSED);
    link.Stop();
}

// The frame cutter on its own, fed from memory in pieces of every size.
TEST(FrameCutter, FramesComeOutWholeWhateverThePieces)
{
    const std::string f1 = Frame("first");
    const std::string f2 = Frame(std::string(300, 'y'));
    const std::string stream = "\x07\x07" + f1 + std::string(25, 'q') + f2;
    for (int piece : {1, 2, 5, 16, 17, 18, 100, 1000}) {
        std::size_t at = 0;
        auto source = [&](BYTE* to, int n) {
            const int take = std::min<int>({n, piece, static_cast<int>(stream.size() - at)});
            if (take <= 0) return 0;
            std::memcpy(to, stream.data() + at, static_cast<std::size_t>(take));
            at += static_cast<std::size_t>(take);
            return take;
        };
        std::vector<BYTE> frame;
        ASSERT_TRUE(CSocketLink::ReceiveFrame(source, frame)) << piece;
        EXPECT_EQ(std::string(frame.begin(), frame.end()), f1) << piece;
        ASSERT_TRUE(CSocketLink::ReceiveFrame(source, frame)) << piece;
        EXPECT_EQ(std::string(frame.begin(), frame.end()), f2) << piece;
        EXPECT_FALSE(CSocketLink::ReceiveFrame(source, frame)) << piece;
    }
}

TEST(FrameCutter, AStreamThatEndsOrFailsMidFrameGivesNoFrame)
{
    const std::string f = Frame("cut short");
    for (std::size_t keep :
         {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{17}, std::size_t{18}, f.size() - 1}) {
        std::size_t at = 0;
        auto source = [&](BYTE* to, int n) {
            const int take = std::min<int>(n, static_cast<int>(keep - at));
            if (take <= 0) return -1;
            std::memcpy(to, f.data() + at, static_cast<std::size_t>(take));
            at += static_cast<std::size_t>(take);
            return take;
        };
        std::vector<BYTE> frame;
        EXPECT_FALSE(CSocketLink::ReceiveFrame(source, frame)) << keep;
    }
}

} // namespace
