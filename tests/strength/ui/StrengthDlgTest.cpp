// The strength program's main dialog through the real pump, in this process with
// the program's own globals: the keypad table and the repeat of a held key on
// the virtual clock, the battery state's warnings and switch-off, the power key,
// the button row's states and its layout on two screen sizes.
//
// Sampler steps are watched on a recording thread that stands in for the
// acquisition thread (the dialog's thread id is pointed at it); commands are
// watched by a dialog whose OnCommand notes the clicks instead of running them.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveView.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/EventLog.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/ClientDC.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ShareTableInTheWay.h"

extern CTestPara g_TestPara;

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

// The physical key that reaches the dialog as `key` after the application's
// keypad remapping (the function keys are swapped in pairs, F4 becomes Esc).
int Physical(int key)
{
    switch (key) {
    case VK_ESCAPE:
        return VK_F4;
    case VK_F1:
        return VK_F13;
    case VK_F2:
        return VK_F12;
    case VK_F3:
        return VK_F11;
    case VK_F4:
        return VK_F10;
    case VK_F13:
        return VK_F1;
    default:
        return key;
    }
}

constexpr UINT kStopRecorder = WM_APP + 77;
constexpr UINT kMarkerCommand = 9000;

// The program's message box showing `text`, answered with its first (IDOK) or
// second (IDCANCEL) button.
bool WaitForPrompt(UiDriver& d, const CString& text, int timeoutMs)
{
    return d.WaitUntil(
        [&] { return d.FindDialog(CPromptDlg::IDD) && d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT) == text; },
        timeoutMs, "prompt");
}

void AnswerPrompt(UiDriver& d, int button)
{
    d.Tap(CPromptDlg::IDD, button);
    d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, 5000, "prompt closed");
}

// A thread with a message queue that notes every thread message and the virtual
// time it was posted (MSG.time): the time of arrival also holds how late a busy
// machine let this thread run.
class ThreadRecorder
{
public:
    struct Entry {
        UINT message;
        std::uint64_t tick;
    };
    ThreadRecorder()
    {
        m_thread = std::thread([this] {
            MSG msg;
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
            m_id = GetCurrentThreadId();
            while (GetMessage(&msg, nullptr, 0, 0) && msg.message != kStopRecorder) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_entries.push_back({msg.message, msg.time});
            }
            platform::EndCurrentQueue();
        });
        while (m_id == 0)
            std::this_thread::yield();
    }
    ~ThreadRecorder()
    {
        PostThreadMessage(m_id, kStopRecorder, 0, 0);
        m_thread.join();
    }
    DWORD Id() const { return m_id; }
    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    std::thread m_thread;
    std::atomic<DWORD> m_id{0};
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The main dialog with its clicks noted instead of run.
class NotingDlg : public CStrengthDlg
{
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (m_bNoteCommands && HIWORD(wParam) == BN_CLICKED) {
            m_commands.push_back(LOWORD(wParam));
            return TRUE;
        }
        return CStrengthDlg::OnCommand(wParam, lParam);
    }
    bool m_bNoteCommands = true;
    std::vector<UINT> m_commands;
};

// Lets the dialog's queue run empty of what a key left in it: a noted marker
// click, twice, since the key's handling may post a click behind the first.
// Moves the virtual clock on to `tick` (if it is not there yet): the timers due
// fire in order, however loaded the machine is.
void AdvanceClockTo(std::uint64_t tick)
{
    const std::uint64_t now = platform::clock::TickMs();
    if (tick > now) platform::clock::AdvanceMs(tick - now);
}

void Settle(UiDriver& d, NotingDlg& dlg)
{
    for (UINT marker : {kMarkerCommand, kMarkerCommand + 1}) {
        d.OnUi([&] { dlg.PostMessage(WM_COMMAND, MAKEWPARAM(marker, BN_CLICKED), 0); });
        d.WaitUntil(
            [&] {
                for (UINT c : dlg.m_commands)
                    if (c == marker) return true;
                return false;
            },
            5000, "marker click");
    }
    d.OnUi(
        [&] { std::erase_if(dlg.m_commands, [](UINT c) { return c == kMarkerCommand || c == kMarkerCommand + 1; }); });
}

// A fresh image with the program's folder and language files, start-up's
// parameters and document, the power switch only noting its use.
class MainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kStrengthProgramFolder, TRUE);
        platform::bench::Set("power", "on_off", "record");
        StartScreenState(true);
        g_UiState.m_bModified = 0;
        PrepareStrengthParameters();
    }
    void TearDown() override { platform::bench::Set("clock", "rate", "1"); }

    // Runs the dialog while `script` drives it; the dialog is ended afterwards.
    void Run(const std::function<void(UiDriver&, NotingDlg&)>& script)
    {
        // Its acquisition thread is a recorder: nothing to stop.
        RunMainDialog<NotingDlg>(ui, script, false);
    }

    static std::vector<std::string> PowerOffEvents()
    {
        std::vector<std::string> lines;
        std::ifstream in(platform::devices::EventLogPath());
        for (std::string line; std::getline(in, line);)
            if (line.find(" power-off") != std::string::npos) lines.push_back(line);
        return lines;
    }

    UiSession ui;
};

// ---- keypad ----

// What one press of the PC key `vk` caused with the dialog in `state`: the
// clicks it posted and the thread messages the sampler got. Insert (Sample in
// every state) follows as a marker: once its click is noted, the key before it
// has been handled.
struct KeyOutcome {
    std::vector<UINT> commands;
    std::vector<UINT> sampler;
};

KeyOutcome PressAndNote(UiDriver& d, NotingDlg& dlg, ThreadRecorder& sampler, SHORT state, SHORT dataTaken, int vk)
{
    KeyOutcome outcome;
    d.OnUi([&] {
        g_UiState.m_nSampleState = state;
        g_UiState.m_bDataTaken = dataTaken;
        dlg.UpdateButtons();
        dlg.m_nSampleThreadId = sampler.Id();
        dlg.m_commands.clear();
    });
    sampler.Clear();
    d.PressKey(vk);
    d.PressKey(Physical(VK_F1));
    const bool marked = d.WaitUntil(
        [&] {
            const auto& n = dlg.m_commands;
            return std::count(n.begin(), n.end(), static_cast<UINT>(CStrengthDlg::IDC_SAMPLE)) >
                   (vk == Physical(VK_F1) ? 1 : 0);
        },
        5000, "the marker key");
    EXPECT_TRUE(marked);
    Settle(d, dlg);
    d.OnUi([&] { PostThreadMessage(sampler.Id(), WM_APP + 1, 0, 0); });
    EXPECT_TRUE(d.WaitUntil([&] { return sampler.Count() > 0 && sampler.Entries().back().message == WM_APP + 1; }, 5000,
                            "marker"));
    d.OnUi([&] { outcome.commands = dlg.m_commands; });
    // The marker key's click is the last Sample click.
    const UINT sample = CStrengthDlg::IDC_SAMPLE;
    auto marker = std::find(outcome.commands.rbegin(), outcome.commands.rend(), sample);
    if (marker != outcome.commands.rend()) outcome.commands.erase(std::next(marker).base());
    for (const auto& e : sampler.Entries())
        if (e.message != WM_APP + 1) outcome.sampler.push_back(e.message);
    return outcome;
}

TEST_F(MainDialogTest, KeysActByStateAsTheTableSays)
{
    struct Case {
        SHORT state;
        SHORT dataTaken;
        int key;
        UINT command; // 0: none
        UINT sampler; // 0: none
    } cases[] = {
        // Idle: commands of enabled buttons only.
        {0, 0, VK_ESCAPE, CStrengthDlg::IDC_EXIT, 0},
        {0, 0, VK_F1, CStrengthDlg::IDC_SAMPLE, 0},
        {0, 0, VK_F3, 0, 0}, // Save disabled without data
        {0, 1, VK_F3, CStrengthDlg::IDC_SAVE, 0},
        {0, 0, VK_F13, 0, 0}, // Retest disabled without data
        {0, 1, VK_F13, CStrengthDlg::IDC_RETEST, 0},
        {0, 1, VK_F2, 0, 0},
        {0, 1, VK_F4, 0, 0},
        // Measuring: sampler steps, Sample and Save; Esc swallowed.
        {1, 0, VK_ESCAPE, 0, 0},
        {1, 0, VK_F1, CStrengthDlg::IDC_SAMPLE, 0},
        {1, 0, VK_F3, CStrengthDlg::IDC_SAVE, 0},
        {1, 0, VK_F13, 0, 0},
        {1, 0, VK_F2, 0, WM_SAMPLE_GAIN_UP},
        {1, 0, VK_F4, 0, WM_SAMPLE_GAIN_DOWN},
        {1, 0, VK_LEFT, 0, WM_SAMPLE_DELAY_UP},
        {1, 0, VK_RIGHT, 0, WM_SAMPLE_DELAY_DOWN},
        {1, 0, VK_UP, 0, WM_SAMPLE_THRESHOLD_UP},
        {1, 0, VK_DOWN, 0, WM_SAMPLE_THRESHOLD_DOWN},
        {3, 0, VK_F2, 0, WM_SAMPLE_GAIN_UP},
        {3, 0, VK_ESCAPE, 0, 0},
        {4, 0, VK_F3, 0, 0}, // Save disabled while calibrating
        {4, 0, VK_F1, CStrengthDlg::IDC_SAMPLE, 0},
        {4, 0, VK_UP, 0, WM_SAMPLE_THRESHOLD_UP},
    };
    ThreadRecorder sampler;
    Run([&](UiDriver& d, NotingDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << " data " << c.dataTaken << " key " << c.key);
            const KeyOutcome got = PressAndNote(d, dlg, sampler, c.state, c.dataTaken, Physical(c.key));
            if (c.command)
                EXPECT_EQ(got.commands, std::vector<UINT>{c.command});
            else
                EXPECT_TRUE(got.commands.empty()) << got.commands.front();
            if (c.sampler)
                EXPECT_EQ(got.sampler, std::vector<UINT>{c.sampler});
            else
                EXPECT_TRUE(got.sampler.empty()) << got.sampler.front();
        }
    });
}

// The key table of this program in docs/using.md: rows of PC key(s), the function while
// idle and the function while measuring.
struct KeyRow {
    std::vector<std::string> keys;
    std::string idle, measuring;
};

std::vector<KeyRow> ReadmeKeyTable(const std::string& program)
{
    std::vector<KeyRow> rows;
    const char* source = std::getenv("R8_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/docs/using.md");
    auto trim = [](std::string t) {
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) inSection = line == "### " + program;
        if (!inSection || !line.starts_with("| ") || line.starts_with("| PC key") || line.starts_with("|---")) continue;
        std::vector<std::string> cells;
        for (std::size_t p = 1, bar; (bar = line.find('|', p)) != std::string::npos; p = bar + 1)
            cells.push_back(trim(line.substr(p, bar - p)));
        if (cells.size() != 3) continue;
        KeyRow row{{}, cells[1], cells[2]};
        for (std::size_t p = 0;;) {
            const std::size_t or_ = cells[0].find(" or ", p);
            row.keys.push_back(cells[0].substr(p, or_ - p));
            if (or_ == std::string::npos) break;
            p = or_ + 4;
        }
        rows.push_back(row);
    }
    return rows;
}

// The virtual key the platform makes of a PC key named as docs/using.md names it.
int PcKey(const std::string& name)
{
    static const std::map<std::string, int> keys = {
        {"Insert", Qt::Key_Insert}, {"Pause", Qt::Key_Pause}, {"Esc", Qt::Key_Escape},
        {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},     {"Tab", Qt::Key_Tab},     {"Enter", Qt::Key_Return},
    };
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1])))
        return platform::ui::VirtualKeyOf(Qt::Key_F1 + std::stoi(name.substr(1)) - 1, false);
    auto found = keys.find(name);
    return found == keys.end() ? 0 : platform::ui::VirtualKeyOf(found->second, false);
}

TEST_F(MainDialogTest, TheReadmeKeyTableIsWhatTheKeysDo)
{
    const std::vector<KeyRow> rows = ReadmeKeyTable("R8X00Strength");
    ASSERT_GE(rows.size(), 10u) << "the table for R8X00Strength in docs/using.md";
    // What a function named in the table is: a click, a step of the sampler, or
    // a move of the waveform cursor (dx, dy).
    struct Function {
        UINT command = 0;
        UINT sampler = 0;
        int dx = 0, dy = 0;
    };
    const std::map<std::string, Function> functions = {
        {"Sample", {CStrengthDlg::IDC_SAMPLE}},
        {"Stop", {CStrengthDlg::IDC_SAMPLE}},
        {"Retest", {CStrengthDlg::IDC_RETEST}},
        {"Save", {CStrengthDlg::IDC_SAVE}},
        {"Exit", {CStrengthDlg::IDC_EXIT}},
        {"tap on the focused button", {CStrengthDlg::IDC_SAMPLE}}, // the focus is put on Sample
        {"gain up", {0, WM_SAMPLE_GAIN_UP}},
        {"gain down", {0, WM_SAMPLE_GAIN_DOWN}},
        {"delay +10 points", {0, WM_SAMPLE_DELAY_UP}},
        {"delay −10 points", {0, WM_SAMPLE_DELAY_DOWN}},
        {"threshold up", {0, WM_SAMPLE_THRESHOLD_UP}},
        {"threshold down", {0, WM_SAMPLE_THRESHOLD_DOWN}},
        {"waveform cursor left", {0, 0, -1, 0}},
        {"waveform cursor right", {0, 0, 1, 0}},
        {"waveform cursor up", {0, 0, 0, -1}},
        {"waveform cursor down", {0, 0, 0, 1}},
        {"—", {}},
    };
    const CString question = LoadLangMessage(141, g_UiState.m_strLangFile);
    ThreadRecorder sampler;
    Run([&](UiDriver& d, NotingDlg& dlg) {
        for (const KeyRow& row : rows) {
            for (const std::string& key : row.keys) {
                const int vk = PcKey(key);
                ASSERT_NE(vk, 0) << "a PC key the test does not know: " << key;
                for (const SHORT state : {0, 1}) {
                    // The condition in brackets is met: a point is taken while idle.
                    std::string name = state == 0 ? row.idle : row.measuring;
                    name = name.substr(0, name.find(" ("));
                    SCOPED_TRACE(testing::Message() << key << (state == 0 ? " idle: " : " measuring: ") << name);
                    if (name == "switch-off question") {
                        d.OnUi([&] {
                            g_UiState.m_nSampleState = state;
                            dlg.UpdateButtons();
                        });
                        d.PressKey(vk);
                        ASSERT_TRUE(WaitForPrompt(d, question, 10000));
                        AnswerPrompt(d, IDCANCEL);
                        continue;
                    }
                    auto found = functions.find(name);
                    ASSERT_NE(found, functions.end()) << "a function the test does not know";
                    const Function& f = found->second;
                    CPoint before, after;
                    d.OnUi([&] {
                        // The stylus last in the plot, the cursor at its centre, the
                        // focus on Sample.
                        CWaveView* view = dlg.m_pWaveView;
                        const CPoint centre = view->m_rcPlot.CenterPoint();
                        view->MoveCursor(centre.x, centre.y);
                        CPoint screen = centre;
                        view->ClientToScreen(&screen);
                        platform::SetLastCursorPos(screen);
                        dlg.GotoDlgCtrl(&dlg.m_btnSample);
                        before = view->m_ptCursor;
                    });
                    const KeyOutcome got = PressAndNote(d, dlg, sampler, state, state == 0 ? 1 : 0, vk);
                    d.OnUi([&] { after = dlg.m_pWaveView->m_ptCursor; });
                    EXPECT_EQ(got.commands, f.command ? std::vector<UINT>{f.command} : std::vector<UINT>{});
                    EXPECT_EQ(got.sampler, f.sampler ? std::vector<UINT>{f.sampler} : std::vector<UINT>{});
                    EXPECT_EQ(after.x - before.x, f.dx);
                    EXPECT_EQ(after.y - before.y, f.dy);
                }
            }
        }
    });
}

TEST_F(MainDialogTest, HeldKeyRepeatsAfterHalfASecondThenEveryTenMilliseconds)
{
    ThreadRecorder sampler;
    Run([&](UiDriver& d, NotingDlg& dlg) {
        d.OnUi([&] {
            g_UiState.m_nSampleState = 1;
            dlg.UpdateButtons();
            dlg.m_nSampleThreadId = sampler.Id();
        });
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            sampler.Clear();
            d.KeyDown(VK_LEFT);
            ASSERT_TRUE(d.WaitUntil([&] { return sampler.Count() >= 8; }, 10000, "repeats"));
            d.KeyUp(VK_LEFT);
            const auto got = sampler.Entries();
            for (const auto& e : got)
                EXPECT_EQ(e.message, static_cast<UINT>(WM_SAMPLE_DELAY_UP));
            // Once on the press, again after 500 ms, then every 10 ms. A busy
            // machine runs some timers late and two posts come together, so the
            // steady period is the median.
            const auto first = got[1].tick - got[0].tick;
            EXPECT_GE(first, 490u);
            std::vector<std::uint64_t> gaps;
            for (size_t i = 2; i < got.size(); ++i)
                gaps.push_back(got[i].tick - got[i - 1].tick);
            std::sort(gaps.begin(), gaps.end());
            EXPECT_LT(gaps[gaps.size() / 2], 100u);
            // Released: nothing more comes, and the delay is back at 500 ms.
            Settle(d, dlg);
            const size_t after = sampler.Count();
            const auto released = platform::clock::TickMs();
            d.WaitUntil([&] { return platform::clock::TickMs() > released + 300; }, 5000, "quiet time");
            EXPECT_LE(sampler.Count(), after + 1);
            USHORT delay = 0;
            int running = 1;
            d.OnUi([&] {
                delay = dlg.m_nRepeatDelay;
                running = dlg.m_bRepeatRunning;
            });
            EXPECT_EQ(delay, 500);
            EXPECT_EQ(running, 0);
        }
    });
}

TEST_F(MainDialogTest, HeldGainKeysStopAtTheGainRange)
{
    ThreadRecorder sampler;
    Run([&](UiDriver& d, NotingDlg& dlg) {
        CSample* sample = nullptr;
        d.OnUi([&] {
            g_UiState.m_nSampleState = 1;
            dlg.UpdateButtons();
            dlg.m_nSampleThreadId = sampler.Id();
            sample = dlg.m_pSample;
        });
        ASSERT_NE(sample, nullptr);
        struct {
            int key;
            SHORT start;
            SHORT end;
        } cases[] = {{VK_F2, 196, 200}, {VK_F4, 6, 2}};
        for (const auto& c : cases) {
            sample->SetGain(c.start);
            d.KeyDown(Physical(c.key));
            ASSERT_TRUE(d.WaitUntil([&] { return sample->GetGain() == c.end; }, 10000, "gain at its limit"));
            // Many more repeats: the gain stays.
            const auto reached = platform::clock::TickMs();
            d.WaitUntil([&] { return platform::clock::TickMs() > reached + 200; }, 5000, "more repeats");
            EXPECT_EQ(sample->GetGain(), c.end);
            d.KeyUp(Physical(c.key));
        }
    });
}

TEST_F(MainDialogTest, IdleArrowsMoveTheViewCursorInThePlotAndThePointsOutside)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        CPoint centre;
        d.OnUi([&] {
            CWaveView* view = dlg.m_pWaveView;
            centre = view->m_rcPlot.CenterPoint();
            view->MoveCursor(centre.x, centre.y);
            CPoint screen = centre;
            view->ClientToScreen(&screen);
            platform::SetLastCursorPos(screen);
        });
        struct {
            int key;
            int dx, dy;
        } moves[] = {{VK_LEFT, -1, 0}, {VK_RIGHT, 1, 0}, {VK_UP, 0, -1}, {VK_DOWN, 0, 1}};
        for (const auto& m : moves) {
            CPoint before, after;
            d.OnUi([&] { before = dlg.m_pWaveView->m_ptCursor; });
            d.PressKey(m.key);
            d.WaitUntil(
                [&] { return dlg.m_pWaveView->m_ptCursor.x != before.x || dlg.m_pWaveView->m_ptCursor.y != before.y; },
                5000, "cursor moved");
            d.OnUi([&] { after = dlg.m_pWaveView->m_ptCursor; });
            EXPECT_EQ(after.x - before.x, m.dx) << m.key;
            EXPECT_EQ(after.y - before.y, m.dy) << m.key;
        }
        // Outside the plot Up and Down walk the points, and the view's cursor stays.
        d.OnUi([&] {
            platform::SetLastCursorPos(CPoint(600, 20));
            g_UiState.m_bDataTaken = 1;
            g_UiState.m_nShownPoint = 1;
        });
        int count = 0;
        d.OnUi([&] { count = dlg.GetCurrentPointCount(); });
        CPoint cursor;
        d.OnUi([&] { cursor = dlg.m_pWaveView->m_ptCursor; });
        d.PressKey(VK_DOWN);
        Settle(d, dlg);
        SHORT shown = 0;
        d.OnUi([&] { shown = g_UiState.m_nShownPoint; });
        EXPECT_EQ(shown, count > 1 ? 2 : 1);
        d.PressKey(VK_UP);
        Settle(d, dlg);
        d.OnUi([&] { shown = g_UiState.m_nShownPoint; });
        EXPECT_EQ(shown, 1);
        d.PressKey(VK_UP); // not below the first point
        Settle(d, dlg);
        d.OnUi([&] { shown = g_UiState.m_nShownPoint; });
        EXPECT_EQ(shown, 1);
        CPoint now;
        d.OnUi([&] { now = dlg.m_pWaveView->m_ptCursor; });
        EXPECT_EQ(now.x, cursor.x);
        EXPECT_EQ(now.y, cursor.y);
    });
}

TEST_F(MainDialogTest, TabFromExitWrapsToTheFirstEnabledButton)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        for (SHORT state : {0, 1}) {
            d.OnUi([&] {
                g_UiState.m_nSampleState = state;
                dlg.UpdateButtons();
                dlg.GotoDlgCtrl(&dlg.m_btnExit);
            });
            d.PressKey(VK_TAB);
            Settle(d, dlg);
            HWND focus = d.FocusedControl();
            HWND expected = nullptr;
            d.OnUi([&] { expected = (state == 0 ? dlg.m_btnParam : dlg.m_btnSample).GetSafeHwnd(); });
            EXPECT_EQ(focus, expected) << state;
        }
    });
}

// The main screen ends only through Exit and its question: Enter that no
// button takes (the dialog's OK, with the focus on the screen itself) does
// nothing, and Cancel (a close) is Esc: nothing while measuring, Exit while
// idle. Through the dialog's own OK and Cancel the program ended at once,
// while sampling too, with no question and nothing saved.
TEST_F(MainDialogTest, EnterThatNoButtonTakesAndCancelEndTheMainScreenOnlyThroughExit)
{
    ThreadRecorder sampler;
    Run([&](UiDriver& d, NotingDlg& dlg) {
        const CString question = LoadLangMessage(140, g_UiState.m_strLangFile);
        HWND window = nullptr;
        d.OnUi([&] {
            // The commands run as they are.
            dlg.m_bNoteCommands = false;
            dlg.m_nSampleThreadId = sampler.Id();
            window = dlg.GetSafeHwnd();
        });
        // While its window is there the dialog is too (an ended one's goes first).
        auto running = [&] {
            bool on = false;
            d.OnUi([&] { on = ::IsWindow(window) && dlg.ContinueModal(); });
            return on;
        };
        for (const SHORT state : {1, 0}) {
            SCOPED_TRACE(state == 0 ? "idle" : "measuring");
            d.OnUi([&] {
                g_UiState.m_nSampleState = state;
                dlg.UpdateButtons();
                ::SetFocus(window);
            });
            d.PressKey(VK_RETURN);
            ASSERT_TRUE(running()) << "Enter ended the main screen";
            d.OnUi([&] { ::SendMessage(window, WM_CLOSE, 0, 0); });
            ASSERT_TRUE(running()) << "Cancel ended the main screen";
            if (state == 0) {
                // Exit's question: No keeps the program.
                ASSERT_TRUE(WaitForPrompt(d, question, 10000));
                AnswerPrompt(d, IDCANCEL);
                EXPECT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, 10000, "answered"));
                EXPECT_TRUE(running());
            }
        }
        d.OnUi([&] { g_UiState.m_nSampleState = 0; });
    });
}

// ---- battery ----

TEST_F(MainDialogTest, LowBatteryWarnsThreeTimesAndRepeatsDoNotRestartThem)
{
    // The clock is moved on in steps, so the load of the machine cannot move a
    // warning by more than the little real time that passes between the steps.
    Run([&](UiDriver& d, NotingDlg& dlg) {
        const CString text = LoadLangMessage(142, g_UiState.m_strLangFile);
        auto noPromptAt = [&](std::uint64_t tick) {
            AdvanceClockTo(tick);
            Settle(d, dlg);
            return d.FindDialog(CPromptDlg::IDD) == nullptr;
        };
        const auto start = platform::clock::TickMs();
        d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 1, 0); });
        Settle(d, dlg);
        // 1 s, 301 s and 601 s after the first report, each seen within 5 s.
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t due = start + 1000 + 300000 * static_cast<std::uint64_t>(i);
            EXPECT_TRUE(noPromptAt(due - 5000)) << i;
            AdvanceClockTo(due + 5000);
            ASSERT_TRUE(WaitForPrompt(d, text, 30000)) << i;
            AnswerPrompt(d, IDOK);
            // The low state is reported again while warnings are pending: that
            // must not restart the count.
            if (i < 2) d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 1, 0); });
        }
        // No fourth warning from the reports made while they were pending ...
        EXPECT_TRUE(noPromptAt(platform::clock::TickMs() + 400000));
        // ... but a report after they ran out starts three more.
        const auto again = platform::clock::TickMs();
        d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 1, 0); });
        Settle(d, dlg);
        AdvanceClockTo(again + 6000);
        ASSERT_TRUE(WaitForPrompt(d, text, 30000));
        AnswerPrompt(d, IDOK);
        // The state going up ends the pending warnings.
        d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 2, 0); });
        Settle(d, dlg);
        EXPECT_TRUE(noPromptAt(platform::clock::TickMs() + 700000));
        int pending = -1;
        d.OnUi([&] { pending = dlg.m_nLowBatteryPrompts; });
        EXPECT_EQ(pending, 0);
    });
}

TEST_F(MainDialogTest, ExhaustedBatterySwitchesOffAfterThirtySecondsUnlessTheStateRises)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        // 0 followed within 30 s by 2: nothing happens.
        auto start = platform::clock::TickMs();
        d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 0, 0); });
        Settle(d, dlg);
        AdvanceClockTo(start + 10000);
        d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 2, 0); });
        Settle(d, dlg);
        AdvanceClockTo(start + 45000);
        Settle(d, dlg);
        EXPECT_TRUE(PowerOffEvents().empty());

        // 0 that stays: switched off 30 s later.
        start = platform::clock::TickMs();
        d.OnUi([&] { dlg.PostMessage(WM_BATTERY_STATE, 0, 0); });
        Settle(d, dlg);
        AdvanceClockTo(start + 29000);
        Settle(d, dlg);
        EXPECT_TRUE(PowerOffEvents().empty());
        AdvanceClockTo(start + 31000);
        ASSERT_TRUE(d.WaitUntil([&] { return !PowerOffEvents().empty(); }, 20000, "power-off"));
        EXPECT_EQ(PowerOffEvents().size(), 1u);
    });
}

TEST_F(MainDialogTest, ExhaustedBatterySavesTakenDataBeforeSwitchingOff)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        const auto start = platform::clock::TickMs();
        d.OnUi([&] {
            g_UiState.m_bDataTaken = 1;
            g_UiState.m_bModified = 1;
            dlg.PostMessage(WM_BATTERY_STATE, 0, 0);
        });
        Settle(d, dlg);
        AdvanceClockTo(start + 31000);
        ASSERT_TRUE(d.WaitUntil([&] { return !PowerOffEvents().empty(); }, 20000, "power-off"));
        // The component is in its project folder on the flash disk (no card).
        bool saved = false;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ui.Image().Root() + "/Flash Disk"))
            if (e.path().extension() == ".QSW") saved = true;
        EXPECT_TRUE(saved);
    });
}

// ---- power key ----

TEST_F(MainDialogTest, PowerKeyIsIgnoredWhileMeasuringAndAsksWhenIdle)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        const CString question = LoadLangMessage(141, g_UiState.m_strLangFile);
        d.OnUi([&] {
            g_UiState.m_nSampleState = 1;
            dlg.UpdateButtons();
        });
        d.PressKey(125);
        Settle(d, dlg);
        EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr);
        int busy = -1;
        d.OnUi([&] { busy = dlg.m_bPowerOffBusy; });
        EXPECT_EQ(busy, 0);

        d.OnUi([&] {
            g_UiState.m_nSampleState = 0;
            dlg.UpdateButtons();
        });
        // "No" keeps the device on; a second press asks again.
        d.PressKey(125);
        ASSERT_TRUE(WaitForPrompt(d, question, 10000));
        AnswerPrompt(d, IDCANCEL);
        Settle(d, dlg);
        EXPECT_TRUE(PowerOffEvents().empty());
        d.PressKey(125);
        ASSERT_TRUE(WaitForPrompt(d, question, 10000));
        AnswerPrompt(d, IDOK);
        ASSERT_TRUE(d.WaitUntil([&] { return !PowerOffEvents().empty(); }, 10000, "power-off"));
        d.OnUi([&] { busy = dlg.m_bPowerOffBusy; });
        EXPECT_EQ(busy, 0);
    });
}

// ---- buttons and layout ----

TEST_F(MainDialogTest, ButtonStatesFollowTheSamplingState)
{
    struct Case {
        SHORT state;
        SHORT dataTaken;
        bool named;
        bool param, sample, save, retest, file, exit;
        int sampleCaption, exitCaption;
        bool grid;
    } cases[] = {
        {0, 0, true, true, true, false, false, true, true, 30, 33, true},
        {0, 1, true, true, true, true, true, true, true, 30, 33, true},
        {0, 1, false, true, true, false, true, true, true, 30, 33, true},
        {1, 0, true, false, true, true, false, false, true, 31, 32, false},
        {1, 1, false, false, true, false, false, false, true, 31, 32, false},
        {3, 1, true, false, true, true, false, false, true, 31, 32, false},
        {4, 1, true, false, true, false, false, false, true, 31, 32, false},
    };
    Run([&](UiDriver& d, NotingDlg& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << " data " << c.dataTaken << " named " << c.named);
            char saved[sizeof g_TestPara.m_szComponent];
            d.OnUi([&] {
                std::memcpy(saved, g_TestPara.m_szComponent, sizeof saved);
                if (!c.named) g_TestPara.m_szComponent[0] = '\0';
                g_UiState.m_nSampleState = c.state;
                g_UiState.m_bDataTaken = c.dataTaken;
                dlg.UpdateButtons();
                std::memcpy(g_TestPara.m_szComponent, saved, sizeof saved);
            });
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_PARAM), c.param);
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE), c.sample);
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE), c.save);
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST), c.retest);
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_FILE), c.file);
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_EXIT), c.exit);
            EXPECT_EQ(d.Text(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE),
                      LoadLangMessage(c.sampleCaption, g_UiState.m_strLangFile));
            EXPECT_EQ(d.Text(CStrengthDlg::IDD, CStrengthDlg::IDC_EXIT),
                      LoadLangMessage(c.exitCaption, g_UiState.m_strLangFile));
            EXPECT_EQ(d.IsEnabled(CStrengthDlg::IDD, CStrengthDlg::IDC_GRID), c.grid);
            HWND sample = d.FindControl(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE);
            EXPECT_EQ(d.FocusedControl(), sample);
        }
    });
}

TEST_F(MainDialogTest, RetestButtonBlinksOnlyWhileRetesting)
{
    platform::bench::Set("clock", "rate", "10");
    Run([&](UiDriver& d, NotingDlg& dlg) {
        d.OnUi([&] {
            g_UiState.m_nSampleState = 3;
            dlg.UpdateButtons();
            dlg.SetTimer(CStrengthDlg::kRetestBlinkTimer, 400, nullptr);
        });
        ASSERT_TRUE(d.WaitUntil([&] { return !dlg.m_btnRetest.IsWindowVisible(); }, 5000, "hidden"));
        ASSERT_TRUE(d.WaitUntil([&] { return dlg.m_btnRetest.IsWindowVisible(); }, 5000, "shown"));
        ASSERT_TRUE(d.WaitUntil([&] { return !dlg.m_btnRetest.IsWindowVisible(); }, 5000, "hidden again"));
        d.OnUi([&] { g_UiState.m_nSampleState = 0; });
        ASSERT_TRUE(d.WaitUntil([&] { return dlg.m_btnRetest.IsWindowVisible(); }, 5000, "shown at the end"));
        const auto ended = platform::clock::TickMs();
        d.WaitUntil([&] { return platform::clock::TickMs() > ended + 2000; }, 5000, "after the end");
        EXPECT_TRUE(d.IsVisible(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST));
    });
}

TEST_F(MainDialogTest, RetestButtonIsPaintedYellowOnlyWhileRetesting)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        for (SHORT state : {0, 1, 3, 4}) {
            for (UINT id : {CStrengthDlg::IDC_RETEST, CStrengthDlg::IDC_SAMPLE}) {
                HBRUSH brush = nullptr;
                COLORREF back = 0;
                d.OnUi([&] {
                    g_UiState.m_nSampleState = state;
                    CWnd* button = dlg.GetDlgItem(static_cast<int>(id));
                    CClientDC dc(button);
                    dc.SetBkColor(RGB(1, 2, 3));
                    brush = reinterpret_cast<HBRUSH>(dlg.SendMessage(WM_CTLCOLORBTN,
                                                                     reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                                                     reinterpret_cast<LPARAM>(button->GetSafeHwnd())));
                    back = dc.GetBkColor();
                });
                const bool yellow = state == 3 && id == CStrengthDlg::IDC_RETEST;
                EXPECT_EQ(brush, yellow ? static_cast<HBRUSH>(dlg.m_brRetest) : static_cast<HBRUSH>(g_UiState.m_brBack))
                    << state << " " << id;
                // Every button text stands on yellow; the re-test's background too.
                EXPECT_EQ(back, RGB(255, 255, 0)) << state << " " << id;
            }
        }
    });
}

class MainDialogLayoutTest : public MainDialogTest, public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P(MainDialogLayoutTest, ButtonRowSplitsTheBottomTenthIntoSixths)
{
    const int width = GetParam().first;
    const int height = GetParam().second;
    g_UiState.m_nScreenWidth = width;
    g_UiState.m_nScreenHeight = height;
    Run([&](UiDriver& d, NotingDlg&) {
        const int w = width / 6, h = height / 10, y = height * 9 / 10;
        const struct {
            UINT id;
            int x;
        } row[] = {
            {CStrengthDlg::IDC_PARAM, 0},          {CStrengthDlg::IDC_SAMPLE, w + 1},
            {CStrengthDlg::IDC_SAVE, 2 * w + 2},   {CStrengthDlg::IDC_SPARE, 3 * w + 3},
            {CStrengthDlg::IDC_RETEST, 3 * w + 4}, {CStrengthDlg::IDC_FILE, 4 * w + 5},
            {CStrengthDlg::IDC_EXIT, 5 * w + 6},
        };
        const CRect dialog = d.WindowRect(CStrengthDlg::IDD, 0);
        CRect client;
        d.OnUi([&] {
            AfxGetMainWnd()->GetClientRect(&client);
            AfxGetMainWnd()->ClientToScreen(&client);
        });
        for (const auto& b : row) {
            const CRect r = d.WindowRect(CStrengthDlg::IDD, b.id);
            EXPECT_EQ(r.left - client.left, b.x) << b.id;
            EXPECT_EQ(r.top - client.top, y) << b.id;
            EXPECT_EQ(r.Width(), w) << b.id;
            EXPECT_EQ(r.Height(), h) << b.id;
        }
        EXPECT_EQ(d.Text(CStrengthDlg::IDD, CStrengthDlg::IDC_SPARE),
                  d.Text(CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST));
        // The battery indicator in the top right corner.
        const CRect battery = d.WindowRect(CStrengthDlg::IDD, CStrengthDlg::IDC_BATTERY);
        EXPECT_EQ(battery.left - client.left, width - 48);
        EXPECT_EQ(battery.top - client.top, 4);
        EXPECT_EQ(dialog, CRect(-1, -1, width + 1, height + 1));
        if (width == 640) d.Screenshot(ui.Image().Screenshots() + "/main-640.png");
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, MainDialogLayoutTest,
                         ::testing::Values(std::make_pair(640, 480), std::make_pair(800, 600)));

TEST_F(MainDialogTest, SpareButtonBeneathRetestTakesNoClicks)
{
    Run([&](UiDriver& d, NotingDlg& dlg) {
        d.OnUi([&] {
            g_UiState.m_bDataTaken = 1;
            dlg.UpdateButtons();
            dlg.m_commands.clear();
        });
        // The pixel column where only the spare button lies, and the overlap.
        const CRect spare = d.WindowRect(CStrengthDlg::IDD, CStrengthDlg::IDC_SPARE);
        d.TapAt(spare.left, spare.CenterPoint().y);
        d.TapAt(spare.CenterPoint().x, spare.CenterPoint().y);
        Settle(d, dlg);
        std::vector<UINT> commands;
        d.OnUi([&] { commands = dlg.m_commands; });
        EXPECT_EQ(commands, (std::vector<UINT>{CStrengthDlg::IDC_SPARE, CStrengthDlg::IDC_RETEST}));
    });
}

// ---- language files ----

// The main screen's words and the Exit question's (left open), what -> text.
std::map<std::string, CString> ScreenWords(UiDriver& d, NotingDlg& dlg)
{
    std::map<std::string, CString> words;
    for (UINT id : {CStrengthDlg::IDC_SAMPLE, CStrengthDlg::IDC_PARAM, CStrengthDlg::IDC_SAVE, CStrengthDlg::IDC_RETEST,
                    CStrengthDlg::IDC_SPARE, CStrengthDlg::IDC_FILE, CStrengthDlg::IDC_EXIT})
        if (d.IsVisible(CStrengthDlg::IDD, id)) words["button " + std::to_string(id)] = d.Text(CStrengthDlg::IDD, id);
    for (int col = 0; col < 16; ++col) {
        const CString heading = d.GridText(CStrengthDlg::IDD, CStrengthDlg::IDC_GRID, 0, col);
        if (heading.IsEmpty()) break;
        words["heading " + std::to_string(col)] = heading;
    }
    d.OnUi([&] { dlg.m_bNoteCommands = false; });
    EXPECT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_EXIT));
    EXPECT_TRUE(d.WaitForDialog(CPromptDlg::IDD, 10000));
    for (UINT id :
         {0u, static_cast<UINT>(CPromptDlg::IDC_PROMPT_TEXT), static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
        words["question " + std::to_string(id)] = d.Text(CPromptDlg::IDD, id);
    return words;
}

// Start-up found the language files missing and could not write them (the
// layer's share table a folder or a pipe at the program's first start): the
// main screen and the Exit question show in either language the words the
// written files give, the program's own table's.
TEST_F(MainDialogTest, LanguageFilesStartUpCouldNotWriteGiveTheWordsOfTheProgramsOwnTables)
{
    namespace fs = std::filesystem;
    const char* names[] = {"zh", "en"};
    std::map<std::string, CString> written[2];
    for (int language : {0, 1}) {
        g_UiState.SetLanguage(language);
        Run([&](UiDriver& d, NotingDlg& dlg) {
            written[language] = ScreenWords(d, dlg);
            AnswerPrompt(d, IDCANCEL);
        });
        ASSERT_GT(written[language].size(), 10u) << names[language];
        for (const auto& [what, text] : written[language])
            EXPECT_FALSE(text.IsEmpty()) << what;
    }
    EXPECT_NE(written[0], written[1]);

    const std::string folder = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength";
    const std::string table = ui.Image().Root() + "/.platform/locks/share.table";
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "the share table a pipe" : "the share table a folder");
        // Not there yet, as before a first start.
        for (const CString& name : {CString(kLangFileChinese), CString(kLangFileEnglish)})
            DeleteFile(CString(kStrengthProgramFolder) + name);
        ASSERT_TRUE(r8test::PutShareTableInTheWay(table, pipe));
        // As a program that starts with it so: the table is looked up anew.
        platform::SetDeviceRoot(platform::DeviceRoot());
        InstallProgramFolder(kStrengthProgramFolder, TRUE);
        ASSERT_FALSE(fs::exists(folder + "/lang_Ch.ini"));
        ASSERT_FALSE(fs::exists(folder + "/lang_Eng.ini"));
        for (int language : {0, 1}) {
            SCOPED_TRACE(names[language]);
            g_UiState.SetLanguage(language);
            Run([&](UiDriver& d, NotingDlg& dlg) {
                EXPECT_EQ(ScreenWords(d, dlg), written[language]);
                Shot(d, std::string("strength-unwritten-lang-") + (pipe ? "pipe-" : "folder-") + names[language]);
                AnswerPrompt(d, IDCANCEL);
            });
        }
        fs::remove(table);
        platform::SetDeviceRoot(platform::DeviceRoot());
    }
    g_UiState.SetLanguage(0);
}

} // namespace

// The program's globals are never destroyed: the device ends a program with the
// power switch or _exit. The test process leaves the same way once the tests
// have run, so that the application object outlives every thread that knows it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    _exit(result);
}
