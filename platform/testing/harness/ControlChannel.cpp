#include "platform/testing/harness/ControlChannel.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/base/DeviceImage.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/system/ImagePath.h"
#include "platform/system/Shell.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowApi.h"

extern char** environ;

namespace platform::testing
{

// Defined with the session: wakes waiters after each dispatched message.
void ObserveDispatches();

namespace
{

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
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

} // namespace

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
    if (verb == "key" && in >> a) {
        long hold = 0;
        if (!(in >> hold)) hold = 0;
        if (hold < 0) return "err bad command";
        driver.PressKey(static_cast<int>(a), static_cast<int>(hold));
        return "ok";
    }
    if (verb == "keydown" && in >> a) return driver.KeyDown(static_cast<int>(a)), "ok";
    if (verb == "keyup" && in >> a) return driver.KeyUp(static_cast<int>(a)), "ok";
    if (verb == "keystate" && in >> a) return GetAsyncKeyState(static_cast<int>(a)) ? "ok 1" : "ok 0";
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
    if (verb == "waitname") {
        // The name may hold spaces: the time is the last word.
        const std::string args = rest();
        const std::size_t space = args.find_last_of(' ');
        if (space == std::string::npos || space == 0) return "err bad command";
        char* end = nullptr;
        const long ms = std::strtol(args.c_str() + space + 1, &end, 10);
        if (*end != '\0' || end == args.c_str() + space + 1) return "err bad command";
        const CString name(text::Utf8ToWide(Unescape(args.substr(0, args.find_last_not_of(' ', space) + 1))));
        return Result(driver.WaitForDialog(name, static_cast<int>(ms)) != nullptr, "timeout");
    }
    if (verb == "waitbox" && in >> a) {
        const CString part(text::Utf8ToWide(Unescape(rest())));
        return Result(driver.WaitForMessageBox(part, static_cast<int>(a)) != nullptr, "timeout");
    }
    if (verb == "text" && in >> a >> b) {
        if (b && !driver.FindControl(static_cast<UINT>(a), static_cast<UINT>(b))) return "err no such window";
        return Ok(driver.Text(static_cast<UINT>(a), static_cast<UINT>(b)));
    }
    if (verb == "gridtext" && in >> a >> b >> row >> col)
        return Ok(
            driver.GridText(static_cast<UINT>(a), static_cast<UINT>(b), static_cast<int>(row), static_cast<int>(col)));
    if (verb == "gridrows" && in >> a >> b) {
        if (!driver.FindControl(static_cast<UINT>(a), static_cast<UINT>(b))) return "err no such window";
        return "ok " + std::to_string(driver.GridRowCount(static_cast<UINT>(a), static_cast<UINT>(b)));
    }
    if (verb == "checked" && in >> a >> b) {
        if (!driver.FindControl(static_cast<UINT>(a), static_cast<UINT>(b))) return "err no such window";
        return driver.IsChecked(static_cast<UINT>(a), static_cast<UINT>(b)) ? "ok 1" : "ok 0";
    }
    if (verb == "comboitems" && in >> a >> b) {
        if (!driver.FindControl(static_cast<UINT>(a), static_cast<UINT>(b))) return "err no such window";
        CString joined;
        const auto items = driver.ComboItems(static_cast<UINT>(a), static_cast<UINT>(b));
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) joined += u'\n';
            joined += items[i];
        }
        return Ok(joined);
    }
    if (verb == "combotext" && in >> a >> b) {
        if (!driver.FindControl(static_cast<UINT>(a), static_cast<UINT>(b))) return "err no such window";
        return Ok(driver.ComboText(static_cast<UINT>(a), static_cast<UINT>(b)));
    }
    if (verb == "windows") {
        std::string listing;
        for (const auto& w : driver.ListWindows()) {
            std::string text = text::WideToUtf8(w.text.Str());
            std::string flat;
            for (char ch : text)
                flat += ch == '\n' ? std::string("\\n") : std::string(1, ch);
            if (!listing.empty()) listing += '\n';
            listing += text::WideToUtf8(w.className.Str()) + " " + std::to_string(w.id) + " " +
                       std::to_string(w.templateId) + " " + std::to_string(w.rect.left) + "," +
                       std::to_string(w.rect.top) + "," + std::to_string(w.rect.right) + "," +
                       std::to_string(w.rect.bottom) + (w.visible ? " 1" : " 0") + (w.enabled ? " 1 " : " 0 ") + flat;
        }
        return "ok " + Escape(listing);
    }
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

std::string ControlFolder()
{
    const std::string state = PlatformStateDir();
    return state.empty() ? std::string() : state + "/ctl";
}

std::string ControlSocketPath(const std::string& program, long pid)
{
    const std::string folder = ControlFolder();
    return folder.empty() ? std::string() : folder + "/" + program + "-" + std::to_string(pid) + ".sock";
}

bool StartControlServer(const std::string& program)
{
    if (program.empty() || program.find('/') != std::string::npos) return false;
    // No image, no channel: the socket lives in the image's state folder.
    const std::string folder = ControlFolder();
    const std::string socketPath = ControlSocketPath(program, static_cast<long>(::getpid()));
    sockaddr_un address;
    if (folder.empty() || !FillAddress(socketPath, address)) return false;
    // The folder keeps others away from the socket before its own mode is set;
    // one left with wider access, or not ours, is not trusted with it.
    ::mkdir(folder.c_str(), 0700);
    struct stat st {
    };
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only a process that ended with this pid can have left a socket here.
    ::unlink(socketPath.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 1) != 0) {
        ::unlink(socketPath.c_str());
        ::close(fd);
        return false;
    }
    static std::string boundPath;
    boundPath = socketPath;
    std::atexit([] { ::unlink(boundPath.c_str()); });
    ObserveDispatches();
    std::thread(Serve, fd).detach();
    return true;
}

pid_t StartProgram(const std::string& cePath, const std::string& arguments, bool control, const std::string& display)
{
    const std::u16string ce = text::Utf8ToWide(cePath);
    auto resolved = imagepath::ResolveFile(ce, false);
    if (resolved.error != ERROR_SUCCESS || ::access(resolved.hostPath.c_str(), X_OK) != 0) return -1;
    const char* replaced[] = {"R8_DEVICE_ROOT=", "R8_CE_PATH=", "R8_TEST_CONTROL=", "QT_QPA_PLATFORM=", "DISPLAY="};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [&](const char* name) { return entry.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    env.push_back("R8_DEVICE_ROOT=" + DeviceRoot());
    env.push_back("R8_CE_PATH=" + text::WideToUtf8(imagepath::NormaliseCePath(ce)));
    if (control) env.push_back(std::string(kTestControlVariable) + "=1");
    if (display.empty()) {
        env.push_back("QT_QPA_PLATFORM=offscreen");
    } else {
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + display);
    }
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argument = arguments;
    std::vector<char*> argv{resolved.hostPath.data()};
    if (!argument.empty()) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Started clean, as ShellExecuteEx starts a program: the test's blocked
    // signals and handlers stay with the test.
    long pid = -1;
    return platform::shell::SpawnClean(resolved.hostPath, argv, envp, pid) == 0 ? static_cast<pid_t>(pid) : -1;
}

ControlClient::~ControlClient()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool ControlClient::Adopt(int fd)
{
    // The other end must be a process of this user, as the server asks of us.
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    m_pid = peer.pid;
    m_pending.clear();
    return true;
}

bool ControlClient::Connect(const std::string& socketPath, int timeoutMs)
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return Adopt(fd);
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The program has not made its socket yet; nothing else to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace
{

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
               return fold(x) == fold(y);
           });
}

struct Listener {
    long pid;
    unsigned long long started;
    std::string path;
};

// The sockets of `program` whose process still runs in the image, newest first.
std::vector<Listener> RunningListeners(const std::string& program, const std::vector<long>& besides)
{
    std::vector<Listener> found;
    const std::string folder = ControlFolder();
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t dash = name.rfind('-');
        if (dash == std::string::npos || name.size() < 5 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
        if (!SameName(name.substr(0, dash), program)) continue;
        const std::string digits = name.substr(dash + 1, name.size() - 5 - dash - 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const long pid = std::stol(digits);
        // A program ended with _exit leaves its socket behind; a recycled pid
        // is told apart by the start time the image recorded.
        if (std::find(besides.begin(), besides.end(), pid) != besides.end() || !devices::ImageProcessRunning(pid))
            continue;
        const std::string started = devices::ProcessStartTime(pid);
        found.push_back({pid, started.empty() ? 0 : std::strtoull(started.c_str(), nullptr, 10), folder + "/" + name});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Listener& a, const Listener& b) {
        return a.started != b.started ? a.started > b.started : a.pid > b.pid;
    });
    return found;
}

} // namespace

bool ControlClient::ConnectToProgram(const std::string& program, int timeoutMs, const std::vector<long>& besides)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto listeners = RunningListeners(program, besides);
        if (!listeners.empty()) {
            sockaddr_un address;
            if (!FillAddress(listeners.front().path, address)) return false;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) return false;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                if (Adopt(fd)) return true; // Adopt closes a refused one
            } else {
                ::close(fd);
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The program has not registered or listened yet; nothing else to wait on.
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

} // namespace platform::testing
