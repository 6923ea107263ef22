// The control channel: a test drives a program that runs as a process of its
// own (started from its CE path in a device image) as UiDriver drives dialogs in
// the test's process — keys, taps, drags, waits, texts, screenshots, the clock.
//
// A program listens only when it was started with the test-control variable
// R8_TEST_CONTROL set (to anything but ""); a device never has it. Every program
// started in the image by a driven program inherits the variable, so each one
// listens on a socket of its own, "<image>/.platform/ctl/<program>-<pid>.sock"
// (<program>: its file name without the extension). The folder is made 0700 and
// the socket is chmod-ed to 0600 right after bind, inside that folder, so it is
// never open to others; a peer of another user is dropped all the same
// (SO_PEERCRED). The layer's main() starts the server before InitInstance. The
// socket is removed when the process ends through exit(); programs end with
// _exit, so clients skip sockets of processes that no longer run.
//
// One client at a time; one UTF-8 line per command and one line per reply,
// "ok [value]" or "err <reason>"; line breaks inside a value are sent as "\n"
// (a backslash as "\\"):
//   key VK [MS] | keydown VK | keyup VK | keystate VK | type TEXT | tap IDD ID | tapat X Y
//   drag X1 Y1 X2 Y2 | tapcell IDD ID ROW COL | answer ID
//   wait IDD MS | waitname NAME MS | waitbox MS TEXT
//   text IDD ID | gridtext IDD ID ROW COL | gridrows IDD ID
//   checked IDD ID | comboitems IDD ID | combotext IDD ID
//   visible IDD ID | enabled IDD ID | focus | windows | screenshot PATH | advance MS
// "key VK MS" holds the key MS ms of the program's clock before it is let go;
// "keystate VK" says whether the program has the key down (as input arrives).
// NAME is a caption or a run-time class name ("CInputDlg"), the rest of the line.
// Yes/no values are "1"/"0". "comboitems" answers the items one a line;
// "windows" one line per window in creation order:
//   CLASS ID IDD LEFT,TOP,RIGHT,BOTTOM VISIBLE ENABLED TEXT
// (screen rectangle; TEXT last, its own line breaks written as "\n").
// The server's thread is a driver thread: each command runs its work on the UI
// thread and waits for it, so the program's own loops keep running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::testing
{

// The environment variable that makes a program serve the channel.
inline constexpr const char* kTestControlVariable = "R8_TEST_CONTROL";

// "<image>/.platform/ctl" of the current image.
std::string ControlFolder();
// Where `program` (file name without extension) running as `pid` listens.
std::string ControlSocketPath(const std::string& program, long pid);

// Starts the server thread on this process's own socket; false when the socket
// cannot be made. `program` names the socket (file name without extension).
bool StartControlServer(const std::string& program);
// Answers one command line (without the line feed); the server's work, callable
// in-process for tests of the protocol.
std::string ExecuteControlCommand(const std::string& line);

// Starts the program at `cePath` of the current image as ShellExecuteEx does (the
// CE path resolved in the image, `arguments` as its one argument, R8_DEVICE_ROOT
// and R8_CE_PATH set), with the test-control variable set and the offscreen
// screen, or, given an X `display` (":N"), a window on that display. The caller
// reaps it (waitpid). -1 when the file is not there or not executable. Without
// `control` the program gets no channel, as on the device (a benchmark timing
// its start).
pid_t StartProgram(const std::string& cePath, const std::string& arguments = {}, bool control = true,
                   const std::string& display = {});

class ControlClient
{
public:
    ControlClient() = default;
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    // Connects, trying again until the program has made its socket; false after
    // `timeoutMs`.
    bool Connect(const std::string& socketPath, int timeoutMs);
    // Connects to a running `program` of the current image (name compared without
    // regard to ASCII case), the newest when several run, leaving out the
    // processes in `besides`; waits for one to listen, false after `timeoutMs`.
    bool ConnectToProgram(const std::string& program, int timeoutMs, const std::vector<long>& besides = {});
    // The process at the other end (0 before a connection).
    long Pid() const { return m_pid; }
    // Sends one command and returns the reply line ("err closed" when the program is gone).
    std::string Command(const std::string& line);
    // TRUE when the reply starts with "ok".
    bool Ok(const std::string& line) { return Command(line).rfind("ok", 0) == 0; }
    // The value of an "ok <value>" reply, line breaks restored ("" on an error).
    std::string Value(const std::string& line);

private:
    bool Adopt(int fd);

    int m_fd = -1;
    long m_pid = 0;
    std::string m_pending;
};

} // namespace platform::testing
