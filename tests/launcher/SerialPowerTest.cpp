// The power board's operator and its thread: the decoding of both reply modes
// and the command rules on the operator alone, then the whole road through the
// thread's messages, the serial port (a pseudo-terminal's slave node set up with
// termios) and the simulated power board behind COM4: hex command out, reply
// bytes in, decoded value posted to the target window, the periodic timer, stop.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "launcher/SerialOperator.h"
#include "launcher/SerialPwrThread.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/VirtualClock.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/threads/ThreadApi.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"

namespace
{

namespace pt = platform::testing;

constexpr int kWaitMs = 10000;
constexpr UINT kValueMsg = WM_USER + 0x300;
constexpr UINT kOtherMsg = WM_USER + 0x301;

// The target window: records every value the operator posts.
class CValueSink : public CWnd
{
public:
    struct Value {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Value&) const = default;
    };
    std::vector<Value> m_values;

    BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), u"sink", WS_POPUP, CRect(0, 0, 4, 4), nullptr, 0); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kValueMsg || message == kOtherMsg) {
            m_values.push_back({message, wParam, lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

using V = CValueSink::Value;

void Feed(CSerialOperator& op, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        op.OnSerialChar(static_cast<WPARAM>(b), 4);
}

// ---- The operator alone, on the UI thread, without a port ----

struct OperatorFixture : ::testing::Test {
    pt::UiSession ui;
    CValueSink sink;
    CSerialOperator op;

    void SetUp() override
    {
        ASSERT_TRUE(sink.Make());
        op.m_hTarget = sink.GetSafeHwnd();
        op.m_nTargetMsg = kValueMsg;
    }
    std::vector<V> Values()
    {
        ui.PumpUntilIdle();
        return sink.m_values;
    }
};

TEST_F(OperatorFixture, ConstructionValues)
{
    CSerialOperator fresh;
    EXPECT_EQ(fresh.m_nPortNumber, 4);
    EXPECT_EQ(fresh.m_nBaud, 9600);
    EXPECT_EQ(fresh.m_nDataBits, 8);
    EXPECT_EQ(fresh.m_cParity, 'N');
    EXPECT_EQ(fresh.m_nStopBits, 1);
    EXPECT_EQ(fresh.m_nReplyMode, 1);
    EXPECT_EQ(fresh.m_nReplyLength, 0);
    EXPECT_TRUE(fresh.m_bPortOpen);
    EXPECT_FALSE(fresh.m_port.IsOpen());
    EXPECT_TRUE(fresh.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_STREQ(fresh.GetRuntimeClass()->m_lpszClassName, "CSerialOperator");
}

TEST_F(OperatorFixture, HexReplyDecodedWhenTheNextReplyBegins)
{
    op.m_nReplyLength = 4;
    Feed(op, {0x10, 0x27, 0x00, 0x00});
    EXPECT_TRUE(Values().empty()) << "a reply is complete only when the next one starts";
    EXPECT_EQ(op.m_strReply, CString(u"10270000"));
    Feed(op, {0xFB});
    EXPECT_EQ(Values(), (std::vector<V>{{kValueMsg, 10000, 1}}));
    // The next reply, -5 least significant first, ends with the third one's first byte.
    Feed(op, {0xFF, 0xFF, 0xFF, 0x01});
    EXPECT_EQ(Values(), (std::vector<V>{{kValueMsg, 10000, 1}, {kValueMsg, 5, 2}}));
}

TEST_F(OperatorFixture, HexReplyEdgeValues)
{
    struct Case {
        std::vector<int> bytes;
        WPARAM magnitude;
        LPARAM sign;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, 1},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x7FFFFFFF, 1},
        {{0x00, 0x00, 0x00, 0x80}, 0x80000000u, 2}, // the magnitude of INT_MIN still fits
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1, 2},
    };
    op.m_nReplyLength = 4;
    for (const Case& c : cases) {
        sink.m_values.clear();
        op.m_nReceived = 0;
        op.m_strReply.Empty();
        for (int b : c.bytes)
            op.OnSerialChar(static_cast<WPARAM>(b), 4);
        op.OnSerialChar(0, 4);
        EXPECT_EQ(Values(), (std::vector<V>{{kValueMsg, c.magnitude, c.sign}})) << c.magnitude;
    }
}

TEST_F(OperatorFixture, LongHexReplyKeepsItsLastFourBytes)
{
    op.m_nReplyLength = 6;
    Feed(op, {0xAA, 0xBB, 0x01, 0x02, 0x03, 0x04, 0x00});
    EXPECT_EQ(Values(), (std::vector<V>{{kValueMsg, 0x04030201, 1}}));
}

TEST_F(OperatorFixture, DecimalRepliesInSinglePrecision)
{
    op.m_nReplyMode = 2;
    op.m_nReplyLength = 2;
    Feed(op, {'3', '7', '1', '5', '2', '9', 'x', '4'});
    EXPECT_EQ(Values(),
              (std::vector<V>{{kValueMsg, 307, 1}, {kValueMsg, 104, 1}, {kValueMsg, 208, 1}, {kValueMsg, 4, 1}}));
    EXPECT_FALSE(op.m_bSecondDigit);
    EXPECT_EQ(op.m_fDecimal, 0.0f);
}

TEST_F(OperatorFixture, SetCommandKeepsWhatZeroOrEmptyLeaves)
{
    op.SetCommand(nullptr, 0, u"A1", 0, 0, 4);
    EXPECT_EQ(op.m_hTarget, sink.GetSafeHwnd());
    EXPECT_EQ(op.m_nTargetMsg, kValueMsg);
    EXPECT_EQ(op.m_strCommand, CString(u"A1"));
    EXPECT_EQ(op.m_nReplyMode, 1);
    op.SetCommand(sink.GetSafeHwnd(), 0, u"", 0, 0, 2); // a message number of 0 keeps both
    EXPECT_EQ(op.m_nTargetMsg, kValueMsg);
    EXPECT_EQ(op.m_strCommand, CString(u"A1"));
    EXPECT_EQ(op.m_nReplyMode, 2);
    op.SetCommand(sink.GetSafeHwnd(), kOtherMsg, u"A2", 0, 0, 3); // other lengths keep the mode
    EXPECT_EQ(op.m_nTargetMsg, kOtherMsg);
    EXPECT_EQ(op.m_nReplyLength, 3);
    EXPECT_EQ(op.m_nReplyMode, 2);
}

TEST_F(OperatorFixture, WithoutWindowStopDoesNothingAndStrayBytesAreDropped)
{
    op.m_nReplyLength = 4;
    Feed(op, {1, 2});
    op.StopCommand(1); // no window: nothing is cleared
    EXPECT_EQ(op.m_nReceived, 2);
    EXPECT_EQ(op.m_nReplyLength, 4);
    // After a stop the reply length is 0: bytes are no longer gathered or posted.
    op.m_nReplyLength = 0;
    op.m_nReceived = 0;
    op.m_strReply.Empty();
    for (int i = 0; i < 1000; ++i)
        op.OnSerialChar(0x55, 4);
    EXPECT_TRUE(Values().empty());
    EXPECT_TRUE(op.m_strReply.IsEmpty());
}

TEST_F(OperatorFixture, ClosedPortSendsNothing)
{
    op.m_nPortNumber = 9; // the instrument has no COM9
    EXPECT_FALSE(op.OpenPort());
    EXPECT_FALSE(op.m_bPortOpen);
    op.SetCommand(nullptr, 0, u"A1", 0, 0, 4);
    op.SendRepeated(u"A1");
    EXPECT_TRUE(pt::Events("power-board-command").empty());
}

// ---- The whole road: thread, port, pseudo-terminal, simulated board ----

struct PowerRoad : ::testing::Test {
    pt::UiSession ui;
    CValueSink sink;
    CSerialPwrThread* thread = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(sink.Make());
        thread = static_cast<CSerialPwrThread*>(
            AfxBeginThread(RUNTIME_CLASS(CSerialPwrThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
        ASSERT_NE(thread, nullptr);
        thread->m_bAutoDelete = FALSE;
        thread->ResumeThread();
    }
    void TearDown() override
    {
        if (!thread) return;
        thread->PostThreadMessage(WM_QUIT, 0, 0);
        EXPECT_EQ(WaitForSingleObject(thread->m_hThread, kWaitMs), WAIT_OBJECT_0);
        EXPECT_EQ(thread->m_pOperator, nullptr) << "the operator goes with its thread";
        delete thread;
    }

    void Open(int port = 4)
    {
        auto* r = new PWR_OPEN_PARAM;
        r->hTarget = sink.GetSafeHwnd();
        r->nPortNumber = port;
        ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_OPEN, reinterpret_cast<WPARAM>(r), 0));
    }
    void Command(UINT message, const CString& text, UINT_PTR timer, UINT period, int length)
    {
        auto* r = new PWR_COMMAND_PARAM;
        r->hTarget = sink.GetSafeHwnd();
        r->nMessage = message;
        r->strCommand = text;
        r->nTimerId = timer;
        r->nPeriod = period;
        r->nReplyLength = length;
        ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SET_COMMAND, reinterpret_cast<WPARAM>(r), 0));
    }
    bool WaitValues(std::size_t n)
    {
        return ui.PumpUntil([&] { return sink.m_values.size() >= n; }, kWaitMs);
    }
    // Bytes the port has received and queued to the operator so far.
    static std::size_t ReceivedBytes()
    {
        std::size_t n = 0;
        for (const std::string& line : pt::Events("serial-received"))
            n += (line.size() - line.find(' ') - 1) / 2;
        return n;
    }
    bool WaitReceived(std::size_t n)
    {
        return ui.PumpUntil([&] { return ReceivedBytes() >= n; }, kWaitMs);
    }
    bool WaitCommands(const std::string& hex, std::size_t n)
    {
        return ui.PumpUntil([&] { return pt::Events("power-board-command", hex).size() >= n; }, kWaitMs);
    }
};

TEST_F(PowerRoad, HexValueOutAndBack)
{
    platform::bench::Set("power_board", "value", "10000");
    Open();
    Command(kValueMsg, u"a1", 0, 0, 4); // sent once at once
    ASSERT_TRUE(WaitCommands("A1", 1));
    // The first reply is decoded when the next one begins.
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_NOW, 0, 0));
    ASSERT_TRUE(WaitValues(1));
    EXPECT_EQ(sink.m_values[0], (V{kValueMsg, 10000, 1}));
    EXPECT_TRUE(thread->m_bPortOpen);
    EXPECT_EQ(pt::Events("power-board-reply").front(), "10270000");

    // A negative reading goes out as its magnitude with lParam 2.
    platform::bench::Set("power_board", "value", "-5");
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_NOW, 0, 0));
    ASSERT_TRUE(WaitCommands("A1", 3));
    Command(0, u"", 0, 0, 4); // timer 0, empty text: the previous command once more
    ASSERT_TRUE(WaitValues(3));
    EXPECT_EQ(sink.m_values[1], (V{kValueMsg, 10000, 1}));
    EXPECT_EQ(sink.m_values[2], (V{kValueMsg, 5, 2}));
}

TEST_F(PowerRoad, DecimalRepliesAndSendFive)
{
    platform::bench::Set("power_board", "digits", "15");
    Open();
    Command(kValueMsg, u"A2", 0, 0, 2);
    ASSERT_TRUE(WaitValues(1));
    EXPECT_EQ(sink.m_values[0], (V{kValueMsg, 104, 1}));
    auto* five = new PWR_COMMAND_PARAM;
    five->strCommand = u"A2";
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_FIVE, reinterpret_cast<WPARAM>(five), 0));
    ASSERT_TRUE(WaitValues(6));
    EXPECT_EQ(sink.m_values.size(), 6u);
    for (const V& v : sink.m_values)
        EXPECT_EQ(v, (V{kValueMsg, 104, 1}));
    EXPECT_EQ(pt::Events("power-board-command", "A2").size(), 6u);
}

TEST_F(PowerRoad, CommandTextToBytesAndLongCommandCut)
{
    Open();
    Command(kValueMsg, u"aa 5B 3", 0, 0, 4);
    ASSERT_TRUE(WaitCommands("", 2));
    EXPECT_EQ(pt::Events("power-board-command"), (std::vector<std::string>{"AA", "5B"}));
    std::u16string longCommand;
    for (int i = 0; i < 600; ++i)
        longCommand += u"0C";
    Command(kValueMsg, CString(longCommand), 0, 0, 4);
    ASSERT_TRUE(WaitCommands("0C", 512));
    // A marker after it: once the board has it, every byte before it has arrived.
    Command(kValueMsg, u"5A", 0, 0, 4);
    ASSERT_TRUE(WaitCommands("5A", 1));
    EXPECT_EQ(pt::Events("power-board-command", "0C").size(), 512u);
}

TEST_F(PowerRoad, PeriodicTimerUntilStop)
{
    platform::bench::Set("power_board", "value", "258");
    Open();
    // A period far beyond the test's real duration: only the moved clock makes ticks.
    constexpr UINT kPeriod = 600000;
    Command(kValueMsg, u"A1", 7, kPeriod, 4);
    // A byte the board ignores, sent after the timer was set: once it has arrived,
    // the timer runs.
    auto* mark = new PWR_COMMAND_PARAM;
    mark->strCommand = u"00";
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_FIVE, reinterpret_cast<WPARAM>(mark), 0));
    ASSERT_TRUE(WaitCommands("00", 5));
    EXPECT_TRUE(pt::Events("power-board-command", "A1").empty()) << "nothing is sent before the first tick";
    for (std::size_t tick = 1; tick <= 3; ++tick) {
        platform::clock::AdvanceMs(kPeriod);
        ASSERT_TRUE(WaitCommands("A1", tick)) << "tick " << tick;
    }
    ASSERT_TRUE(WaitValues(2));
    EXPECT_EQ(sink.m_values[0], (V{kValueMsg, 258, 1}));
    EXPECT_EQ(sink.m_values[1], (V{kValueMsg, 258, 1}));
    // The third reply is queued to the operator before the stop, which drops it.
    ASSERT_TRUE(WaitReceived(12));

    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_STOP, 7, 0));
    // After the stop: a decimal command once, answered on another message number.
    Command(kOtherMsg, u"A2", 0, 0, 2);
    ASSERT_TRUE(WaitValues(3));
    EXPECT_EQ(sink.m_values[2], (V{kOtherMsg, 307, 1}));
    const std::size_t ticksBefore = pt::Events("power-board-command", "A1").size();
    platform::clock::AdvanceMs(3 * kPeriod);
    // A round trip after the moved clock: a live timer would have sent by then.
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_NOW, 0, 0));
    ASSERT_TRUE(WaitValues(4));
    EXPECT_EQ(pt::Events("power-board-command", "A1").size(), ticksBefore);
    EXPECT_EQ(sink.m_values.size(), 4u);
}

TEST_F(PowerRoad, MissingPortOpensNothing)
{
    Open(9);
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_NOW, 0, 0));
    // The thread answers in order: once a later command has run, the open has too.
    Command(kValueMsg, u"A1", 0, 0, 4);
    ASSERT_TRUE(ui.PumpUntil([&] { return thread->m_pOperator && !thread->m_bPortOpen; }, kWaitMs));
    EXPECT_TRUE(pt::Events("power-board-command").empty());
}

TEST_F(PowerRoad, SilentBoardPostsNothing)
{
    platform::bench::Set("power_board", "silent", "1");
    Open();
    Command(kValueMsg, u"A1", 0, 0, 4);
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_NOW, 0, 0));
    ASSERT_TRUE(WaitCommands("A1", 2));
    // The board logs a command before it looks whether it is silent: a byte it
    // ignores, once logged, tells that both commands went unanswered.
    auto* mark = new PWR_COMMAND_PARAM;
    mark->strCommand = u"00";
    ASSERT_TRUE(thread->PostThreadMessage(WM_PWR_SEND_FIVE, reinterpret_cast<WPARAM>(mark), 0));
    ASSERT_TRUE(WaitCommands("00", 5));
    // The board speaks again: its first answer is the first value the target sees.
    platform::bench::Set("power_board", "silent", "0");
    Command(kValueMsg, u"A2", 0, 0, 2);
    ASSERT_TRUE(WaitValues(1));
    EXPECT_EQ(sink.m_values, (std::vector<V>{{kValueMsg, 307, 1}}));
    EXPECT_TRUE(thread->m_bPortOpen);
}

} // namespace
