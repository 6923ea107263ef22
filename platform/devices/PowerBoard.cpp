#include "platform/devices/PowerBoard.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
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

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void Serve(int master)
{
    unsigned char buffer[256];
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The board's own slave descriptor keeps the pair up; an error here
            // would be a fault of the host: stop serving rather than spin.
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char tag[4];
            std::snprintf(tag, sizeof tag, "%02X", buffer[i]);
            LogEvent("power-board-command", tag);
            std::vector<unsigned char> reply = PowerBoard::Answer(buffer[i]);
            if (reply.empty()) continue;
            if (!WriteAll(master, reply.data(), reply.size())) return;
            LogEvent("power-board-reply", HexOf(reply));
        }
    }
}

struct Pair {
    std::string slave;
};

Pair StartBoard()
{
    Pair pair;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return pair;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return pair;
    }
    // The board's own hold on the slave side: without it the master reads an
    // error whenever no program has the port open.
    int hold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (hold < 0) {
        ::close(master);
        return pair;
    }
    // Raw from the start: the line discipline must neither echo the commands back
    // to the board nor translate the reply bytes.
    termios t{};
    if (::tcgetattr(hold, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(hold, TCSANOW, &t);
    }
    std::thread(Serve, master).detach();
    pair.slave = name;
    return pair;
}

} // namespace

std::string PowerBoard::SlaveNode()
{
    static std::once_flag once;
    static Pair pair;
    std::call_once(once, [] { pair = StartBoard(); });
    return pair.slave;
}

std::vector<unsigned char> PowerBoard::Answer(unsigned char command)
{
    if (bench::GetBool("power_board", "silent", false)) return {};
    if (command == kCommandValue) {
        auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(bench::GetInt("power_board", "value", 10000)));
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
