// The serial port kit on host device nodes: the settings it accepts and how they
// land in termios, the port map of bench.ini, the write limit, the monitor's
// WM_SERIAL_CHAR per byte (and none without EV_RXCHAR), and the simulated power
// board's answers and its end with the process.
#include "platform/devices/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/devices/PowerBoard.h"
#include "platform/devices/SerialPorts.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/TestImage.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"

namespace
{

namespace pt = platform::testing;
using platform::devices::PowerBoard;

// A pseudo-terminal of the test's own, its slave mapped to COM5.
struct Line {
    int master = -1;
    std::string slave;
    Line()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        char name[128];
        if (ptsname_r(master, name, sizeof name) == 0) slave = name;
        platform::bench::Set("serial", "com5", slave);
    }
    ~Line()
    {
        if (master >= 0) close(master);
    }
    // Reads what arrived at the master within a short wait for each block.
    std::string Drain(std::size_t expected)
    {
        std::string got;
        while (got.size() < expected) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            char buffer[1024];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
};

class CCharSink : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> m_chars;
    BOOL Make() { return CreateEx(0, AfxRegisterWndClass(0), u"sink", WS_POPUP, CRect(0, 0, 4, 4), nullptr, 0); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SERIAL_CHAR) {
            m_chars.emplace_back(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(SerialPort, PortMap)
{
    pt::UiSession ui;
    std::string node;
    EXPECT_EQ(platform::devices::SerialPortNode(4, &node), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(node.rfind("/dev/pts/", 0), 0u) << node;
    EXPECT_EQ(node, PowerBoard::SlaveNode()) << "one board per process";
    EXPECT_EQ(platform::devices::SerialPortNode(1, &node), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    platform::bench::Set("serial", "com1", "rm -rf x");
    EXPECT_EQ(platform::devices::SerialPortNode(1, &node), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    platform::bench::Set("serial", "com4", "none");
    EXPECT_EQ(platform::devices::SerialPortNode(4, &node), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SerialPort, RefusedSettingsAndPorts)
{
    pt::UiSession ui;
    Line line;
    ASSERT_FALSE(line.slave.empty());
    struct Case {
        UINT port, baud;
        char parity;
        UINT data, stop;
        DWORD error;
    } cases[] = {
        {5, 12345, 'N', 8, 1, ERROR_INVALID_PARAMETER}, {5, 9600, 'X', 8, 1, ERROR_INVALID_PARAMETER},
        {5, 9600, 'N', 9, 1, ERROR_INVALID_PARAMETER},  {5, 9600, 'N', 4, 1, ERROR_INVALID_PARAMETER},
        {5, 9600, 'N', 8, 3, ERROR_INVALID_PARAMETER},  {6, 9600, 'N', 8, 1, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        CSerialPort port;
        SetLastError(0);
        EXPECT_FALSE(port.InitPort(nullptr, c.port, c.baud, c.parity, c.data, c.stop, EV_RXCHAR, 512)) << c.baud;
        EXPECT_EQ(GetLastError(), c.error) << c.port << " " << c.baud << " " << c.parity;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.StartMonitoring());
        const BYTE b = 1;
        EXPECT_EQ(port.WriteToPort(&b, 1), 0);
    }
    // A node that is no terminal is no serial port.
    platform::bench::Set("serial", "com5", "/dev/null");
    CSerialPort port;
    EXPECT_FALSE(port.InitPort(nullptr, 5, 9600, 'N', 8, 1, EV_RXCHAR, 512));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SerialPort, SettingsReachTheLine)
{
    pt::UiSession ui;
    Line line;
    CSerialPort port;
    // A pseudo-terminal keeps the rate, the stop bits and the raw mode; it always
    // carries 8 data bits without parity, whatever was set.
    ASSERT_TRUE(port.InitPort(nullptr, 5, 19200, 'O', 7, 2, EV_RXCHAR | EV_CTS, 512));
    termios t{};
    ASSERT_EQ(tcgetattr(line.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & ECHO);
    EXPECT_FALSE(t.c_lflag & ICANON);
    EXPECT_FALSE(t.c_iflag & ICRNL);
    EXPECT_FALSE(t.c_oflag & OPOST);
    ASSERT_TRUE(port.InitPort(nullptr, 5, 9600, 'E', 8, 1, EV_RXCHAR, 512));
    ASSERT_EQ(tcgetattr(line.master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
}

TEST(SerialPort, WriteIsCutToTheBufferAndBytesPassUnchanged)
{
    pt::UiSession ui;
    Line line;
    CSerialPort port;
    ASSERT_TRUE(port.InitPort(nullptr, 5, 9600, 'N', 8, 1, EV_RXCHAR, 16));
    std::vector<BYTE> block;
    for (int i = 0; i < 40; ++i)
        block.push_back(static_cast<BYTE>(i == 3 ? '\r' : i == 4 ? '\n' : 0xF0 + i % 16));
    EXPECT_EQ(port.WriteToPort(block.data(), static_cast<int>(block.size())), 16);
    std::string got = line.Drain(16);
    EXPECT_EQ(got, std::string(block.begin(), block.begin() + 16));
    EXPECT_EQ(port.WriteToPort(nullptr, 4), 0);
    EXPECT_EQ(port.WriteToPort(block.data(), 0), 0);
    port.ClosePort();
    EXPECT_EQ(port.WriteToPort(block.data(), 4), 0);
}

TEST(SerialPort, MonitorPostsEveryByteWithThePortNumber)
{
    pt::UiSession ui;
    Line line;
    CCharSink sink;
    ASSERT_TRUE(sink.Make());
    CSerialPort port;
    ASSERT_TRUE(port.InitPort(&sink, 5, 9600, 'N', 8, 1, EV_RXCHAR | EV_CTS, 512));
    ASSERT_TRUE(port.StartMonitoring());
    EXPECT_FALSE(port.StartMonitoring()) << "one monitor";
    const std::string sent("\x00\x0d\x0a\xff"
                           "A",
                           5);
    ASSERT_EQ(write(line.master, sent.data(), sent.size()), 5);
    ASSERT_TRUE(ui.PumpUntil([&] { return sink.m_chars.size() >= 5; }, 10000));
    std::vector<std::pair<WPARAM, LPARAM>> want;
    for (char c : sent)
        want.emplace_back(static_cast<BYTE>(c), 5);
    EXPECT_EQ(sink.m_chars, want);
    port.ClosePort();
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPort, WithoutRxCharEventNothingIsPosted)
{
    pt::UiSession ui;
    Line line;
    CCharSink sink;
    ASSERT_TRUE(sink.Make());
    CSerialPort port;
    ASSERT_TRUE(port.InitPort(&sink, 5, 9600, 'N', 8, 1, EV_CTS, 512));
    ASSERT_TRUE(port.StartMonitoring());
    ASSERT_EQ(write(line.master, "xyz", 3), 3);
    // The monitor logs each block after its posts, so the log line settles it.
    ASSERT_TRUE(ui.PumpUntil([&] { return !pt::Events("serial-received").empty(); }, 10000));
    ui.PumpUntilIdle();
    EXPECT_TRUE(sink.m_chars.empty());
}

TEST(PowerBoard, Answers)
{
    pt::UiSession ui;
    platform::bench::Set("power_board", "value", "-2");
    EXPECT_EQ(PowerBoard::Answer(0xA1), (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF}));
    platform::bench::Set("power_board", "digits", "9");
    EXPECT_EQ(PowerBoard::Answer(0xA2), (std::vector<unsigned char>{'9', '0'}));
    EXPECT_TRUE(PowerBoard::Answer(0x00).empty());
    platform::bench::Set("power_board", "silent", "1");
    EXPECT_TRUE(PowerBoard::Answer(0xA1).empty());
}

// Made before the board (so ended after it, among the static objects at exit):
// the process's image and the port, which it looks at once the board has ended.
struct BoardEndWitness {
    pt::TestImage image;
    int port = -1;
    ~BoardEndWitness()
    {
        // A board that has ended has closed the master side: the port hangs up.
        pollfd p{port, POLLIN, 0};
        const bool hungUp = poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
        if (!hungUp) {
            std::fprintf(stderr, "the board outlived the static objects\n");
            std::_Exit(3);
        }
    }
};

// A burst of commands, their replies never read: the board is still answering
// (and logging) when the process ends, or waits for room in the port's full
// input queue.
[[noreturn]] void EndWhileTheBoardAnswers()
{
    static BoardEndWitness witness;
    witness.port = open(PowerBoard::SlaveNode().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (witness.port < 0) std::_Exit(4);
    const std::vector<unsigned char> burst(100000, PowerBoard::kCommandValue);
    std::size_t sent = 0;
    while (sent < burst.size()) {
        ssize_t n = write(witness.port, burst.data() + sent, burst.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    pollfd first{witness.port, POLLIN, 0};
    if (sent == 0 || poll(&first, 1, 10000) != 1) std::_Exit(5);
    std::exit(0);
}

TEST(PowerBoard, EndsWithTheProcessWhileAnswering)
{
    // A process of its own, whose first board is made there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWhileTheBoardAnswers(), ::testing::ExitedWithCode(0), "");
}

} // namespace
