#include "platform/testing/harness/ControlChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/base/VirtualClock.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowApi.h"

namespace platform::testing {

// Defined with the session: wakes waiters after each dispatched message.
void ObserveDispatches();

namespace {

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'n' ? '\n' : (c == 'r' ? '\r' : c);
    }
    return out;
}

std::string Ok(const CString& value)
{
    return "ok " + Escape(text::WideToUtf8(value.Str()));
}

std::string Result(bool ok, const char* why)
{
    return ok ? std::string("ok") : std::string("err ") + why;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One line from `fd` into `line` (without the line feed); false at the end.
bool ReadLine(int fd, std::string& pending, std::string& line)
{
    for (;;) {
        const std::size_t at = pending.find('\n');
        if (at != std::string::npos) {
            line = pending.substr(0, at);
            pending.erase(0, at + 1);
            return true;
        }
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buf, static_cast<std::size_t>(n));
        // A client that never ends its line cannot make the program hold more.
        if (pending.size() > 64 * 1024) return false;
    }
}

void Serve(int listener)
{
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Only a process of the user running the program may drive it; the
        // socket's mode alone would not stop a root-owned or shared folder.
        ucred peer{};
        socklen_t peerLength = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        std::string pending, line;
        while (ReadLine(fd, pending, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!WriteAll(fd, ExecuteControlCommand(line) + "\n")) break;
        }
        ::close(fd);
    }
}

}  // namespace

std::string ExecuteControlCommand(const std::string& line)
{
    static UiDriver driver;
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    std::string verb;
    in >> verb;
    auto rest = [&] {
        std::string text;
        std::getline(in >> std::ws, text);
        return text;
    };
    long a = 0, b = 0, c = 0, d = 0;
    if (verb == "key" && in >> a) return driver.PressKey(static_cast<int>(a)), "ok";
    if (verb == "keydown" && in >> a) return driver.KeyDown(static_cast<int>(a)), "ok";
    if (verb == "keyup" && in >> a) return driver.KeyUp(static_cast<int>(a)), "ok";
    if (verb == "type") return driver.TypeText(CString(text::Utf8ToWide(Unescape(rest())))), "ok";
    if (verb == "tap" && in >> a >> b)
        return Result(driver.Tap(static_cast<UINT>(a), static_cast<UINT>(b)), "no such window");
    if (verb == "tapat" && in >> a >> b) return driver.TapAt(static_cast<int>(a), static_cast<int>(b)), "ok";
    if (verb == "drag" && in >> a >> b >> c >> d) {
        driver.Drag(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
        return "ok";
    }
    long row = 0, col = 0;
    if (verb == "tapcell" && in >> a >> b >> row >> col)
        return Result(driver.TapGridCell(static_cast<UINT>(a), static_cast<UINT>(b), static_cast<int>(row),
                                         static_cast<int>(col)),
                      "no such cell in view");
    if (verb == "answer" && in >> a) return Result(driver.Answer(static_cast<int>(a)), "no message box");
    if (verb == "wait" && in >> a >> b)
        return Result(driver.WaitForDialog(static_cast<UINT>(a), static_cast<int>(b)) != nullptr, "timeout");
    if (verb == "waitbox" && in >> a) {
        const CString part(text::Utf8ToWide(Unescape(rest())));
        return Result(driver.WaitForMessageBox(part, static_cast<int>(a)) != nullptr, "timeout");
    }
    if (verb == "text" && in >> a >> b) {
        if (b && !driver.FindControl(static_cast<UINT>(a), static_cast<UINT>(b))) return "err no such window";
        return Ok(driver.Text(static_cast<UINT>(a), static_cast<UINT>(b)));
    }
    if (verb == "gridtext" && in >> a >> b >> row >> col)
        return Ok(driver.GridText(static_cast<UINT>(a), static_cast<UINT>(b), static_cast<int>(row),
                                  static_cast<int>(col)));
    if (verb == "visible" && in >> a >> b)
        return driver.IsVisible(static_cast<UINT>(a), static_cast<UINT>(b)) ? "ok 1" : "ok 0";
    if (verb == "enabled" && in >> a >> b)
        return driver.IsEnabled(static_cast<UINT>(a), static_cast<UINT>(b)) ? "ok 1" : "ok 0";
    if (verb == "focus") {
        HWND focus = driver.FocusedControl();
        int id = 0;
        driver.OnUi([&] { id = focus ? ::GetDlgCtrlID(focus) : 0; });
        return "ok " + std::to_string(id);
    }
    if (verb == "screenshot") {
        const std::string path = rest();
        return Result(!path.empty() && driver.Screenshot(path), "not saved");
    }
    if (verb == "advance" && in >> a && a >= 0) {
        clock::AdvanceMs(static_cast<std::uint64_t>(a));
        return "ok";
    }
    return "err bad command";
}

bool StartControlServer(const std::string& socketPath)
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(socketPath.c_str());
    // Made with no access for others from the start, not chmod-ed afterwards.
    const mode_t old = ::umask(0177);  // 0600: connecting needs write access only
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 1) != 0) {
        ::close(fd);
        return false;
    }
    ObserveDispatches();
    std::thread(Serve, fd).detach();
    return true;
}

ControlClient::~ControlClient()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool ControlClient::Connect(const std::string& socketPath, int timeoutMs)
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The program has not made its socket yet; nothing else to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ControlClient::Command(const std::string& line)
{
    std::string reply;
    if (m_fd < 0 || !WriteAll(m_fd, line + "\n") || !ReadLine(m_fd, m_pending, reply)) return "err closed";
    return reply;
}

std::string ControlClient::Value(const std::string& line)
{
    const std::string reply = Command(line);
    if (reply.rfind("ok ", 0) != 0) return {};
    return Unescape(reply.substr(3));
}

}  // namespace platform::testing
