// The control channel: a test drives a program that runs as a process of its
// own (started from its CE path in a device image) as UiDriver drives dialogs in
// the test's process — keys, taps, drags, waits, texts, screenshots, the clock.
//
// The program listens only when it was started with R8_CONTROL_SOCKET naming a
// Unix socket path (the layer's main() starts the server before InitInstance);
// the socket is made with mode 0600 and serves one client at a time. The
// protocol is one UTF-8 line per command and one line per reply, "ok [value]" or
// "err <reason>"; line breaks inside a value are sent as "\n":
//   key VK | keydown VK | keyup VK | type TEXT | tap IDD ID | tapat X Y
//   drag X1 Y1 X2 Y2 | tapcell IDD ID ROW COL | answer ID
//   wait IDD MS | waitbox MS TEXT | text IDD ID | gridtext IDD ID ROW COL
//   visible IDD ID | enabled IDD ID | focus | screenshot PATH | advance MS
// The server's thread is a driver thread: each command runs its work on the UI
// thread and waits for it, so the program's own loops keep running.
#pragma once

#include <string>

namespace platform::testing {

// Starts the server thread on `socketPath`; false when the socket cannot be made.
bool StartControlServer(const std::string& socketPath);
// Answers one command line (without the line feed); the server's work, callable
// in-process for tests of the protocol.
std::string ExecuteControlCommand(const std::string& line);

class ControlClient {
public:
    ControlClient() = default;
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    // Connects, trying again until the program has made its socket; false after
    // `timeoutMs`.
    bool Connect(const std::string& socketPath, int timeoutMs);
    // Sends one command and returns the reply line ("err closed" when the program is gone).
    std::string Command(const std::string& line);
    // TRUE when the reply starts with "ok".
    bool Ok(const std::string& line) { return Command(line).rfind("ok", 0) == 0; }
    // The value of an "ok <value>" reply, line breaks restored ("" on an error).
    std::string Value(const std::string& line);

private:
    int m_fd = -1;
    std::string m_pending;
};

}  // namespace platform::testing
