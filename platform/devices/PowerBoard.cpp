#include "platform/devices/PowerBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/base/BenchSettings.h"
#include "platform/devices/EventLog.h"

namespace platform::devices
{
namespace
{

std::string HexOf(const std::vector<unsigned char>& bytes)
{
    std::string text;
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += two;
    }
    return text;
}

// The board: the master side of the pair, its own hold on the slave side and
// the thread that answers. It ends with the process's static objects: its
// destructor stops the thread and waits for it, so no command is still being
// answered (logged, looked up in the bench settings) while the objects the
// answer uses are destroyed at exit.
class Board
{
public:
    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    const std::string& Slave() const { return m_slave; }

private:
    void Serve();
    // Waits until `fd` is ready for `events` or the board is told to stop.
    bool WaitFor(int fd, short events);
    bool WriteAll(const unsigned char* data, std::size_t size);

    std::string m_slave;
    int m_master = -1;
    int m_hold = -1;
    int m_wake[2] = {-1, -1};
    pid_t m_owner = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Board::Board()
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return;
    }
    // The board's own hold on the slave side: without it the master reads an
    // error whenever no program has the port open.
    int hold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (hold < 0) {
        ::close(master);
        return;
    }
    // Raw from the start: the line discipline must neither echo the commands back
    // to the board nor translate the reply bytes.
    termios t{};
    if (::tcgetattr(hold, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(hold, TCSANOW, &t);
    }
    // The master never blocks the thread: it waits in poll, beside the pipe that
    // tells it to stop, also while a full input queue of the port holds a reply.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0 || ::fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
        for (int& fd : m_wake)
            if (fd >= 0) ::close(fd);
        m_wake[0] = m_wake[1] = -1;
        ::close(hold);
        ::close(master);
        return;
    }
    m_master = master;
    m_hold = hold;
    m_owner = ::getpid();
    m_slave = name;
    m_thread = std::thread([this] { Serve(); });
}

Board::~Board()
{
    if (m_thread.joinable()) {
        if (::getpid() == m_owner) {
            m_stop.store(true);
            const char byte = 1;
            ssize_t n;
            do {
                n = ::write(m_wake[1], &byte, 1);
            } while (n < 0 && errno == EINTR);
            m_thread.join();
        } else {
            // A child of fork has no thread of the board to wait for (and its
            // pipe is the parent's too: a byte from here would stop the parent's).
            m_thread.detach();
        }
    }
    for (int fd : {m_master, m_hold, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

bool Board::WaitFor(int fd, short events)
{
    for (;;) {
        if (m_stop.load()) return false;
        pollfd p[2] = {{fd, events, 0}, {m_wake[0], POLLIN, 0}};
        int n = ::poll(p, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (p[1].revents != 0) return false;
        if (p[0].revents & events) return true;
        // An error or hang-up of the master: the board's own slave descriptor
        // keeps the pair up, so this would be a fault of the host.
        if (p[0].revents != 0) return false;
    }
}

bool Board::WriteAll(const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(m_master, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                if (!WaitFor(m_master, POLLOUT)) return false;
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void Board::Serve()
{
    unsigned char buffer[256];
    for (;;) {
        if (!WaitFor(m_master, POLLIN)) return;
        ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // The board's own slave descriptor keeps the pair up; an error here
            // would be a fault of the host: stop serving rather than spin.
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            // Bytes still unanswered when the board ends stay unanswered.
            if (m_stop.load()) return;
            char tag[4];
            std::snprintf(tag, sizeof tag, "%02X", buffer[i]);
            LogEvent("power-board-command", tag);
            std::vector<unsigned char> reply = PowerBoard::Answer(buffer[i]);
            if (reply.empty()) continue;
            if (!WriteAll(reply.data(), reply.size())) return;
            LogEvent("power-board-reply", HexOf(reply));
        }
    }
}

} // namespace

std::string PowerBoard::SlaveNode()
{
    static Board board;
    return board.Slave();
}

std::vector<unsigned char> PowerBoard::Answer(unsigned char command)
{
    if (bench::GetBool("power_board", "silent", false)) return {};
    if (command == kCommandValue) {
        auto value =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(bench::GetInt("power_board", "value", 10000)));
        return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    }
    if (command == kCommandDigits) {
        std::string digits = bench::Get("power_board", "digits", "37");
        digits.resize(2, '0');
        return {static_cast<unsigned char>(digits[0]), static_cast<unsigned char>(digits[1])};
    }
    return {};
}

} // namespace platform::devices
