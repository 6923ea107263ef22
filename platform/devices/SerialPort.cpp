#include "platform/devices/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/LastError.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/SerialPorts.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/Wnd.h"

namespace
{

bool BaudConstant(UINT baud, speed_t* speed)
{
    struct Rate {
        UINT baud;
        speed_t speed;
    };
    static const Rate kRates[] = {{110, B110},     {300, B300},     {600, B600},      {1200, B1200},
                                  {2400, B2400},   {4800, B4800},   {9600, B9600},    {19200, B19200},
                                  {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const Rate& r : kRates)
        if (r.baud == baud) {
            *speed = r.speed;
            return true;
        }
    return false;
}

bool ApplySettings(int fd, UINT baud, char parity, UINT databits, UINT stopbits)
{
    speed_t speed;
    if (!BaudConstant(baud, &speed)) return false;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    switch (databits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    case 8:
        t.c_cflag |= CS8;
        break;
    default:
        return false;
    }
    switch (parity) {
    case 'N':
    case 'n':
        break;
    case 'E':
    case 'e':
        t.c_cflag |= PARENB;
        break;
    case 'O':
    case 'o':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'M':
    case 'm':
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 'S':
    case 's':
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    if (stopbits == 2)
        t.c_cflag |= CSTOPB;
    else if (stopbits != 1)
        return false;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    ClosePort();
}

BOOL CSerialPort::InitPort(CWnd* pPortOwner, UINT portnr, UINT baud, char parity, UINT databits, UINT stopbits,
                           DWORD dwCommEvents, UINT writebuffersize)
{
    ClosePort();
    std::string node;
    if (DWORD error = platform::devices::SerialPortNode(portnr, &node); error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_OPEN_FAILED);
        return FALSE;
    }
    if (!::isatty(fd) || !ApplySettings(fd, baud, parity, databits, stopbits)) {
        ::close(fd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // What was left in the line before this open belongs to nobody.
    ::tcflush(fd, TCIOFLUSH);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    m_fd = fd;
    m_hOwner = pPortOwner ? pPortOwner->GetSafeHwnd() : nullptr;
    m_nPortNr = portnr;
    m_dwCommEvents = dwCommEvents;
    m_nWriteBufferSize = writebuffersize;
    return TRUE;
}

BOOL CSerialPort::StartMonitoring()
{
    if (m_fd < 0 || m_monitor.joinable()) return FALSE;
    m_monitor = std::thread(&CSerialPort::Monitor, this);
    return TRUE;
}

void CSerialPort::Monitor()
{
    BYTE buffer[256];
    for (;;) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (p[0].revents & POLLIN) {
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return;
            const bool report = (m_dwCommEvents & EV_RXCHAR) != 0;
            std::string hex = "COM" + std::to_string(m_nPortNr) + " ";
            char two[3];
            for (ssize_t i = 0; i < n; ++i) {
                if (report) ::PostMessage(m_hOwner, WM_SERIAL_CHAR, buffer[i], static_cast<LPARAM>(m_nPortNr));
                std::snprintf(two, sizeof two, "%02X", buffer[i]);
                hex += two;
            }
            // Logged after the posts: whoever sees the line knows the characters are queued.
            platform::devices::LogEvent("serial-received", hex);
        } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // The device went away (a USB adapter pulled): nothing more will come.
            return;
        }
    }
}

int CSerialPort::WriteToPort(const BYTE* data, int length)
{
    if (m_fd < 0 || !data || length <= 0) return 0;
    std::size_t left = static_cast<std::size_t>(length);
    if (left > m_nWriteBufferSize) left = m_nWriteBufferSize;
    int written = 0;
    while (left > 0) {
        ssize_t n = ::write(m_fd, data + written, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // A full line: wait for it to drain, but never for ever.
                pollfd p{m_fd, POLLOUT, 0};
                if (::poll(&p, 1, 2000) <= 0) break;
                continue;
            }
            break;
        }
        written += static_cast<int>(n);
        left -= static_cast<std::size_t>(n);
    }
    return written;
}

void CSerialPort::ClosePort()
{
    if (m_monitor.joinable()) {
        const char stop = 1;
        ssize_t ignored = ::write(m_wake[1], &stop, 1);
        (void)ignored;
        m_monitor.join();
    }
    CloseFd(m_fd);
    CloseFd(m_wake[0]);
    CloseFd(m_wake[1]);
    m_hOwner = nullptr;
}
