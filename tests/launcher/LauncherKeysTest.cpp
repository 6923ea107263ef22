// Who gets the keys on a bare X server, as on the instrument: no window manager,
// each program one window of the screen's size, the launcher's below the
// program it started. A program started from the menu, by a tap or by F9, takes
// the keyboard when its window shows; the launcher has it again once the program
// has ended. The keys and the tap go through the X server (XTest), so only the
// server's input focus decides where they land. Where a window manager runs, the
// programs leave the focus to it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/harness/BareXServer.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "tests/launcher/Leftovers.h"

extern char** environ;

namespace
{

namespace pt = platform::testing;

constexpr int kWaitMs = 60000;
constexpr const char* kLauncher = "\\Flash Disk\\V8Uzoz\\R8Main.exe";
constexpr int kPromptDialog = 110; // the testing programs' question box

// Polls `condition` until it holds; false after `timeoutMs`. The processes under
// test and the X server tell nothing else when they are done.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The bare X server, and a connection of the test's own to look at its windows
// and to press keys and tap through it.
class XScreen
{
public:
    XScreen()
    {
        if (!m_server.Running()) return;
        m_display = XOpenDisplay(m_server.Display().c_str());
        // The programs' windows come and go while the test looks at them: a window
        // gone between the tree's query and its property read is no window, not a
        // reason for Xlib's default handler to end the test (and leave the server
        // and the launcher behind).
        if (m_display && !s_next) s_next = XSetErrorHandler(&XScreen::IgnoreGoneWindows);
    }

    ~XScreen()
    {
        if (m_display) XCloseDisplay(m_display);
    }

    bool Installed() const { return m_server.Installed(); }
    Display* Connection() const { return m_display; }
    const std::string& Name() const { return m_server.Display(); }

    // The process that owns the top-level window holding the keyboard; 0 when
    // no window holds it (none, the root, or the window under the pointer).
    long FocusOwner() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == Root()) return 0;
        return PidOf(TopLevelOf(focus));
    }

    // The viewable top-level window of process `pid` (None while there is none).
    Window WindowOf(long pid) const
    {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        Window found = None;
        if (!XQueryTree(m_display, Root(), &root, &parent, &children, &count)) return None;
        for (unsigned int i = 0; i < count && found == None; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
                PidOf(children[i]) == pid)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }

    // A stylus tap at a point of `window` (its own coordinates), through the server.
    void Tap(Window window, int x, int y) const
    {
        Window child = None;
        int rootX = 0, rootY = 0;
        XTranslateCoordinates(m_display, window, Root(), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    // Names a window manager on the root window as a running one does (EWMH),
    // without deciding anything: nothing but the programs moves the focus.
    void NameWindowManager() const
    {
        const Window own = XCreateSimpleWindow(m_display, Root(), 0, 0, 1, 1, 0, 0, 0);
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        for (Window on : {own, Root()})
            XChangeProperty(m_display, on, check, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&own), 1);
        XSync(m_display, False);
    }

    // A press and release of the PC key `keysym`, through the server.
    void Press(KeySym keysym) const { PressCode(XKeysymToKeycode(m_display, keysym)); }

    // A press and release of the key with the X key code `code`.
    void PressCode(unsigned code) const
    {
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

    // A finger on the PC key `keysym`: down on the server until let go.
    void Hold(KeySym keysym) const { Put(keysym, true); }
    void LetGo(KeySym keysym) const { Put(keysym, false); }

    // The key `keysym` held on `window`, repeated `count` times as X repeats it:
    // a release and a press with one time stamp. Qt marks such a release a
    // repeat only when the press is in already when it takes the release, which
    // on a busy machine it often is not; an event between the two (a property
    // change on the window, here) stands for that.
    void RepeatHeld(Window window, KeySym keysym, int count)
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        const Atom between = XInternAtom(m_display, "R8_TEST_BETWEEN", False);
        for (int i = 0; i < count; ++i) {
            const Time time = ServerTime();
            SendKey(window, KeyRelease, code, time);
            XChangeProperty(m_display, window, between, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&i), 1);
            SendKey(window, KeyPress, code, time);
        }
        XSync(m_display, False);
    }

private:
    void Put(KeySym keysym, bool down) const
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

    void SendKey(Window window, int type, KeyCode code, Time time) const
    {
        XEvent event{};
        XKeyEvent& key = event.xkey;
        key.type = type;
        key.display = m_display;
        key.window = window;
        key.root = Root();
        key.subwindow = None;
        key.time = time;
        key.x = key.y = key.x_root = key.y_root = 1;
        key.keycode = code;
        key.same_screen = True;
        XSendEvent(m_display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    // The server's time now, from the notice of a property change on a window of
    // the test's own.
    Time ServerTime()
    {
        if (m_clock == None) {
            m_clock = XCreateSimpleWindow(m_display, Root(), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(m_display, m_clock, PropertyChangeMask);
        }
        const Atom tick = XInternAtom(m_display, "R8_TEST_TICK", False);
        XChangeProperty(m_display, m_clock, tick, XA_INTEGER, 32, PropModeReplace, nullptr, 0);
        XSync(m_display, False);
        XEvent event{};
        WaitUntil([&] { return XCheckTypedWindowEvent(m_display, m_clock, PropertyNotify, &event) == True; }, kWaitMs);
        return event.xproperty.time;
    }

    static int IgnoreGoneWindows(Display* display, XErrorEvent* error)
    {
        if (error->error_code == BadWindow) return 0;
        return s_next ? s_next(display, error) : 0;
    }

    Window Root() const { return DefaultRootWindow(m_display); }

    Window TopLevelOf(Window window) const
    {
        for (;;) {
            Window root = None, parent = None, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(m_display, window, &root, &parent, &children, &count)) return window;
            if (children) XFree(children);
            if (parent == root || parent == None) return window;
            window = parent;
        }
    }

    long PidOf(Window window) const
    {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32 && items == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    static inline XErrorHandler s_next = nullptr;
    pt::BareXServer m_server{640, 480, kWaitMs};
    Display* m_display = nullptr;
    Window m_clock = None;
};

using r8test::Leftovers;
using r8test::Running;

// The screen rectangle of control `id` from a "windows" listing, as {l, t, r, b}.
bool RectOf(const std::string& windows, int id, int rect[4])
{
    std::istringstream lines(windows);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string cls, idText, idd, corners;
        if (!(fields >> cls >> idText >> idd >> corners) || idText != std::to_string(id)) continue;
        return std::sscanf(corners.c_str(), "%d,%d,%d,%d", &rect[0], &rect[1], &rect[2], &rect[3]) == 4;
    }
    return false;
}

// The launcher started on a bare X server in an image of its own, its
// calibration reminder (a first start's) answered: the menu is up, in
// `menuWindow`. Members end in reverse: the processes before the image, the
// image before the server.
class LauncherMenuOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!x.Installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server to test on";
        ASSERT_NE(x.Connection(), nullptr) << "Xvfb did not start";
        image.emplace(pt::TestImage::Options{true, false, true});
        launcher = pt::StartProgram(kLauncher, {}, true, x.Name());
        ASSERT_GT(launcher, 0);
        leftovers.pids.push_back(launcher);
        ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs));
        ASSERT_EQ(menu.Command("wait 127 60000"), "ok");
        ASSERT_EQ(menu.Command("tap 127 1"), "ok");
        ASSERT_EQ(menu.Command("wait 102 60000"), "ok");
        ASSERT_TRUE(WaitUntil([&] { return x.WindowOf(launcher) != None; }, kWaitMs));
        menuWindow = x.WindowOf(launcher);
    }

    XScreen x;
    std::optional<pt::TestImage> image;
    Leftovers leftovers;
    pid_t launcher = -1;
    pt::ControlClient menu;
    Window menuWindow = None;
};

} // namespace

TEST_F(LauncherMenuOnX, TheStartedProgramHasTheKeysAndTheMenuHasThemBackWhenItEnds)
{

    // Each program started from the menu, then left by Exit with the keys alone.
    const struct {
        const char* name;
        int button;
        bool byTap; // a tap on the button; otherwise Down to it and F9
    } starts[] = {
        {"R8X00Strength", 1062, true},
        {"R8X00Flaw", 1063, false},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        if (s.byTap) {
            int rect[4];
            ASSERT_TRUE(RectOf(menu.Value("windows"), s.button, rect));
            x.Tap(menuWindow, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
        } else {
            x.Press(XK_Down);
            ASSERT_TRUE(WaitUntil([&] { return menu.Value("focus") == std::to_string(s.button); }, kWaitMs))
                << "the menu does not answer Down; focus " << menu.Value("focus");
            x.Press(XK_F9);
        }
        pt::ControlClient program;
        ASSERT_TRUE(program.ConnectToProgram(s.name, kWaitMs));
        const long pid = program.Pid();
        leftovers.pids.push_back(pid);
        ASSERT_EQ(program.Command("wait 102 60000"), "ok");
        EXPECT_TRUE(WaitUntil([&] { return x.FocusOwner() == pid; }, kWaitMs))
            << "the keyboard is with process " << x.FocusOwner() << " (launcher " << launcher << ")";

        // Insert samples and stops again; Esc asks whether to leave.
        const std::string idle = program.Value("text 102 1000");
        x.Press(XK_Insert);
        EXPECT_TRUE(WaitUntil([&] { return program.Value("text 102 1000") != idle; }, kWaitMs))
            << "Insert did not sample";
        x.Press(XK_Insert);
        EXPECT_TRUE(WaitUntil([&] { return program.Value("text 102 1000") == idle; }, kWaitMs))
            << "Insert did not stop";
        x.Press(XK_Escape);
        ASSERT_EQ(program.Command("wait " + std::to_string(kPromptDialog) + " 60000"), "ok")
            << "Esc did not reach the program's Exit";
        EXPECT_TRUE(Running(launcher)) << "the launcher took the Esc";
        x.Press(XK_Return);
        ASSERT_TRUE(WaitUntil([&] { return !Running(pid); }, kWaitMs)) << "the program did not end";

        EXPECT_TRUE(WaitUntil([&] { return x.FocusOwner() == launcher; }, kWaitMs))
            << "the keyboard is with process " << x.FocusOwner() << " after the program ended";
        if (HasFailure()) return;
    }

    // The menu has the keys and keeps running: Esc leaves it on the screen.
    const std::string focused = menu.Value("focus");
    x.Press(XK_Escape);
    x.Press(XK_Down);
    EXPECT_TRUE(WaitUntil([&] { return menu.Value("focus") != focused; }, kWaitMs))
        << "the menu did not take Down after Esc";
    EXPECT_TRUE(Running(launcher)) << "Esc ended the menu";
}

TEST(LauncherKeys, AWindowManagerKeepsTheFocusToItself)
{
    XScreen x;
    if (!x.Installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server to test on";
    ASSERT_NE(x.Connection(), nullptr) << "Xvfb did not start";
    x.NameWindowManager();
    pt::TestImage image(pt::TestImage::Options{true, false, true});
    Leftovers leftovers;
    const pid_t launcher = pt::StartProgram(kLauncher, {}, true, x.Name());
    ASSERT_GT(launcher, 0);
    leftovers.pids.push_back(launcher);
    pt::ControlClient menu;
    ASSERT_TRUE(menu.ConnectToProgram("R8Main", kWaitMs));
    // Shown, its first window would have taken the focus by now.
    ASSERT_EQ(menu.Command("wait 127 60000"), "ok");
    EXPECT_EQ(x.FocusOwner(), 0) << "the launcher took the focus from the window manager";
}

// Two programs started from the menu, the second beside the first (it cannot
// have the board and says so): when the second ends, the first still covers the
// menu and has the keys again; the launcher, beneath, takes none of them.
TEST_F(LauncherMenuOnX, WhenOneOfTwoStartedProgramsEndsTheOneStillInFrontHasTheKeys)
{

    // The flaw program, sampling.
    int rect[4];
    ASSERT_TRUE(RectOf(menu.Value("windows"), 1063, rect));
    x.Tap(menuWindow, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
    pt::ControlClient flaw;
    ASSERT_TRUE(flaw.ConnectToProgram("R8X00Flaw", kWaitMs));
    const long flawPid = flaw.Pid();
    leftovers.pids.push_back(flawPid);
    ASSERT_EQ(flaw.Command("wait 102 60000"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return x.FocusOwner() == flawPid; }, kWaitMs));
    const std::string idle = flaw.Value("text 102 1000");
    x.Press(XK_Insert);
    ASSERT_TRUE(WaitUntil([&] { return flaw.Value("text 102 1000") != idle; }, kWaitMs)) << "Insert did not sample";
    const std::string sampling = flaw.Value("text 102 1000");

    // The strength program started beside it from the menu beneath: its notice
    // that the board is another program's, then Exit.
    ASSERT_EQ(menu.Command("tap 102 1062"), "ok");
    pt::ControlClient strength;
    ASSERT_TRUE(strength.ConnectToProgram("R8X00Strength", kWaitMs));
    const long strengthPid = strength.Pid();
    leftovers.pids.push_back(strengthPid);
    ASSERT_EQ(strength.Command("waitbox 60000 不能打开FPGA采集接口"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return x.FocusOwner() == strengthPid; }, kWaitMs))
        << "the keyboard is with process " << x.FocusOwner();
    x.Press(XK_Return);
    ASSERT_TRUE(
        WaitUntil([&] { return strength.Value("windows").find("不能打开FPGA采集接口") == std::string::npos; }, kWaitMs))
        << "Enter did not answer the notice";
    x.Press(XK_Escape);
    ASSERT_EQ(strength.Command("wait " + std::to_string(kPromptDialog) + " 60000"), "ok")
        << "Esc did not reach the strength program's Exit";
    x.Press(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return !Running(strengthPid); }, kWaitMs)) << "the strength program did not end";

    // The flaw program is in front and has the keys: Esc while sampling does
    // nothing there, and the menu beneath takes none.
    EXPECT_TRUE(WaitUntil([&] { return x.FocusOwner() == flawPid; }, kWaitMs))
        << "the keyboard is with process " << x.FocusOwner() << " (launcher " << launcher << ", flaw " << flawPid
        << ")";
    x.Press(XK_Escape);
    x.Press(XK_Insert);
    EXPECT_TRUE(WaitUntil([&] { return flaw.Value("text 102 1000") == idle; }, kWaitMs))
        << "Insert did not stop the flaw program's sampling";
    EXPECT_TRUE(Running(launcher)) << "the launcher took the Esc";
    EXPECT_TRUE(Running(flawPid));
    EXPECT_NE(sampling, idle);
}

namespace
{

// How many windows of a "windows" listing show `text`.
int Shown(const std::string& windows, const std::string& text)
{
    int count = 0;
    for (auto at = windows.find(text); at != std::string::npos; at = windows.find(text, at + text.size()))
        ++count;
    return count;
}

// Whether the launcher `launcher` has a child running other than `other`.
bool StartedAnother(long launcher, long other)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || std::stol(pid) == other)
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, not a ')'.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent && parent == launcher && state != "Z") return true;
    }
    return false;
}

} // namespace

// A held key acts once, wherever X's repeats of it land. Each row holds a key
// on the server, lets X repeat it three times (a release and a press with one
// time stamp, which Qt cannot tell from a new press), and lets it go; then a
// key with a question of its own (the power key) shows that everything before
// it was taken.
//   key   | its press lands on               | its repeats land on
//   Down  | the menu                         | the menu
//   Left  | the program's main screen        | the same (it repeats there by
//         |                                  | its own timer while down)
//   Esc   | the program's main screen        | the exit question it opened
//   Enter | the program's exit question      | the menu, once the program ended
TEST_F(LauncherMenuOnX, AHeldKeyActsOnceWhereverItsRepeatsLand)
{
    constexpr int kRepeats = 3;
    constexpr const char* kExitQuestion = "是否确定退出程序";
    constexpr const char* kPowerQuestion = "是否选择关机";
    // The menu's power question shown and answered No: the keys before it are taken.
    auto menuSettled = [&] {
        x.Press(XK_Pause);
        if (menu.Command("wait 127 60000") != "ok") return false;
        return menu.Command("tap 127 7") == "ok" &&
               WaitUntil([&] { return Shown(menu.Value("windows"), kPowerQuestion) == 0; }, kWaitMs);
    };

    {
        SCOPED_TRACE("Down: the menu");
        const std::string before = menu.Value("focus");
        x.Press(XK_Down);
        ASSERT_TRUE(WaitUntil([&] { return menu.Value("focus") != before; }, kWaitMs)) << "Down did not move";
        const std::string once = menu.Value("focus");
        x.Press(XK_Up);
        ASSERT_TRUE(WaitUntil([&] { return menu.Value("focus") == before; }, kWaitMs)) << "Up did not move back";

        x.Hold(XK_Down);
        x.RepeatHeld(menuWindow, XK_Down, kRepeats);
        x.LetGo(XK_Down);
        ASSERT_TRUE(menuSettled());
        EXPECT_EQ(menu.Value("focus"), once) << "the held Down moved the focus more than once";
    }

    // The strength program, started by a tap, idle.
    int rect[4];
    ASSERT_TRUE(RectOf(menu.Value("windows"), 1062, rect));
    x.Tap(menuWindow, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
    pt::ControlClient program;
    ASSERT_TRUE(program.ConnectToProgram("R8X00Strength", kWaitMs));
    const long pid = program.Pid();
    leftovers.pids.push_back(pid);
    ASSERT_EQ(program.Command("wait 102 60000"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return x.FocusOwner() == pid; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return x.WindowOf(pid) != None; }, kWaitMs));
    const Window programWindow = x.WindowOf(pid);

    {
        // A key that repeats under the program's own timer stays down while held.
        SCOPED_TRACE("Left: the main screen");
        x.Hold(XK_Left);
        x.RepeatHeld(programWindow, XK_Left, kRepeats);
        x.Press(XK_Pause);
        ASSERT_TRUE(WaitUntil([&] { return Shown(program.Value("windows"), kPowerQuestion) == 1; }, kWaitMs))
            << "the power key asked nothing";
        EXPECT_EQ(program.Value("keystate 37"), "1") << "the held Left went up under X's repeats";
        x.LetGo(XK_Left);
        EXPECT_TRUE(WaitUntil([&] { return program.Value("keystate 37") == "0"; }, kWaitMs)) << "Left stays down";
        x.Press(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return Shown(program.Value("windows"), kPowerQuestion) == 0; }, kWaitMs));
    }

    {
        SCOPED_TRACE("Esc: the exit question it opened");
        x.Hold(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return Shown(program.Value("windows"), kExitQuestion) == 1; }, kWaitMs))
            << "Esc did not ask to exit";
        x.RepeatHeld(programWindow, XK_Escape, kRepeats);
        x.LetGo(XK_Escape);
        // The program's power question comes over whatever is up once the keys
        // before it are taken.
        x.Press(XK_Pause);
        ASSERT_TRUE(WaitUntil([&] { return Shown(program.Value("windows"), kPowerQuestion) == 1; }, kWaitMs))
            << "the power key asked nothing";
        EXPECT_EQ(Shown(program.Value("windows"), kExitQuestion), 1) << "the held Esc answered or asked again";
        x.Press(XK_Escape);
        ASSERT_TRUE(WaitUntil([&] { return Shown(program.Value("windows"), kPowerQuestion) == 0; }, kWaitMs));
        if (Shown(program.Value("windows"), kExitQuestion) == 0) {
            x.Press(XK_Escape);
            ASSERT_TRUE(WaitUntil([&] { return Shown(program.Value("windows"), kExitQuestion) == 1; }, kWaitMs));
        }
    }

    {
        SCOPED_TRACE("Enter: the menu, once the program ended");
        const std::string focused = menu.Value("focus");
        x.Hold(XK_Return);
        ASSERT_TRUE(WaitUntil([&] { return !Running(pid); }, kWaitMs)) << "Enter did not end the program";
        ASSERT_TRUE(WaitUntil([&] { return x.FocusOwner() == launcher; }, kWaitMs))
            << "the keyboard is with process " << x.FocusOwner();
        x.RepeatHeld(menuWindow, XK_Return, kRepeats);
        x.LetGo(XK_Return);
        ASSERT_TRUE(menuSettled());
        EXPECT_FALSE(StartedAnother(launcher, pid)) << "the held Enter started a program";
        EXPECT_EQ(menu.Value("focus"), focused);
    }
}

// The keypad's Sample (F13) and power (F14) keys by the key codes it sends,
// whatever symbols the server's keymap gives them (XF86Tools, XF86Launch5), and
// a board's own power button (XF86PowerOff) as the power key.
TEST_F(LauncherMenuOnX, TheKeypadsSampleAndPowerKeysWorkByTheirCodes)
{
    constexpr unsigned kF13 = 191, kF14 = 192; // the kernel's KEY_F13, KEY_F14 + 8
    constexpr unsigned kPowerButton = 124;     // KEY_POWER + 8
    for (unsigned power : {kF14, kPowerButton}) {
        SCOPED_TRACE(power);
        x.PressCode(power);
        ASSERT_EQ(menu.Command("wait 127 60000"), "ok") << "the power key did not ask to switch off";
        EXPECT_EQ(menu.Command("text 127 1054"), "ok 是否选择关机？");
        ASSERT_EQ(menu.Command("tap 127 7"), "ok");
        ASSERT_TRUE(WaitUntil([&] { return Shown(menu.Value("windows"), "是否选择关机") == 0; }, kWaitMs));
    }

    int rect[4];
    ASSERT_TRUE(RectOf(menu.Value("windows"), 1063, rect));
    x.Tap(menuWindow, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
    pt::ControlClient flaw;
    ASSERT_TRUE(flaw.ConnectToProgram("R8X00Flaw", kWaitMs));
    leftovers.pids.push_back(flaw.Pid());
    ASSERT_EQ(flaw.Command("wait 102 60000"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return x.FocusOwner() == flaw.Pid(); }, kWaitMs));
    const std::string idle = flaw.Value("text 102 1000");
    x.PressCode(kF13);
    EXPECT_TRUE(WaitUntil([&] { return flaw.Value("text 102 1000") != idle; }, kWaitMs)) << "F13 did not sample";
    x.PressCode(kF13);
    EXPECT_TRUE(WaitUntil([&] { return flaw.Value("text 102 1000") == idle; }, kWaitMs)) << "F13 did not stop";
}
