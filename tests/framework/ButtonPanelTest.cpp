// The button panel through the real pump, over a stand-in main dialog that
// records what reaches it: the commands by state, the layout while idle and
// sampling, showing and the size toggle, the auto-repeat of a held button on
// the virtual clock, and keys handed on to the main dialog through the keypad
// mapping a second time.
#include "framework/ButtonPanel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/Sample.h"
#include "acquisition/SampleMessages.h"
#include "acquisition/WaveInfo.h"
#include "acquisition/WaveMessages.h"
#include "acquisition/WaveView.h"
#include "framework/LangText.h"
#include "framework/MainScreen.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/FileApi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/threads/Clock.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowClasses.h"
#include "tests/support/PrintCString.h"

// The test application object; SetUp points its m_pMainWnd at the fake dialog and TearDown sets it
// back to null before that window is destroyed, so it never points at a destroyed window between
// tests.
extern CTestApp* g_testApp;

namespace
{

using platform::testing::UiSession;
using Events = std::vector<std::string>;

// CreateDirectory makes one level per call, so SetUp creates the parent folder first and then this
// one, into which it writes the language files.
constexpr const TCHAR* kFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

// Upper-case hexadecimal with no prefix, so message 0x6CA becomes "6CA" and the recorded events
// read as "view 6CA" or "main 6BF".
std::string Hex(UINT message)
{
    // Sixteen characters hold the eight hex digits of any 32-bit UINT and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%X", message);
    return text;
}

// The acquisition thread's queue: the thread messages posted to it, in order.
class SamplerProbe
{
public:
    // Blocks until Run has published its thread id, so Id() never returns 0 and posts made after
    // construction have a thread to go to.
    SamplerProbe()
    {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate covers both a spurious wakeup and Run notifying before this wait began.
        m_changed.wait(lock, [&] { return m_id != 0; });
    }
    ~SamplerProbe()
    {
        // Sends the private quit message, which ends Run's loop, so the join can return.
        PostThreadMessage(m_id, kQuit, 0, 0);
        m_thread.join();
    }
    // FakeMain reports this as the sample thread id, so every thread message the panel posts for
    // acquisition is collected here.
    DWORD Id() const { return m_id; }
    // Everything posted before the call, oldest first; the list starts again.
    std::vector<UINT> Take()
    {
        // The lock is held while the marker is posted and released inside the wait, so Run can
        // record. The marker is queued behind everything posted earlier, so once Run sees it, all
        // of those messages are in m_messages.
        std::unique_lock<std::mutex> lock(m_lock);
        // Reset first, so a marker seen in an earlier call cannot satisfy this wait.
        m_marked = false;
        PostThreadMessage(m_id, kMarker, 0, 0);
        m_changed.wait(lock, [&] { return m_marked; });
        std::vector<UINT> taken;
        taken.swap(m_messages);
        return taken;
    }

private:
    // Control messages for Run only; neither kMarker nor kQuit is ever added to m_messages.
    static constexpr UINT kMarker = WM_USER + 0x3F0;
    static constexpr UINT kQuit = WM_USER + 0x3F1;
    // The id is stored under the lock and the waiting constructor is woken after the lock is
    // released.
    void Run()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_id = GetCurrentThreadId();
        }
        m_changed.notify_all();
        MSG msg;
        // The loop ends on kQuit, or when GetMessage returns 0. Each message is handled under
        // m_lock, so Take never sees a half-updated list.
        while (GetMessage(&msg, nullptr, 0, 0) && msg.message != kQuit) {
            std::lock_guard<std::mutex> lock(m_lock);
            if (msg.message == kMarker)
                m_marked = true;
            else
                m_messages.push_back(msg.message);
            // Take is woken after every message, but only the marker satisfies its predicate.
            m_changed.notify_all();
        }
    }
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Stays 0 until Run sets it; the constructor waits on exactly that change.
    DWORD m_id = 0;
    // Set by Run when it sees the marker, and cleared by Take before it posts the next one.
    bool m_marked = false;
    // Every non-control thread message received since the last Take, in arrival order.
    std::vector<UINT> m_messages;
};

// The waveform view, with the messages the panel posts to it recorded instead
// of acted on.
class RecordingView : public CWaveView
{
public:
    // Make points this at FakeMain's list, so the view's entries interleave in true order with the
    // dialog's own "update", "fill" and "show" entries.
    Events* m_pEvents = nullptr;
    // Records the message and returns 0, so CWaveView's own handling of these four messages never
    // runs.
    LRESULT Record(UINT message)
    {
        m_pEvents->push_back("view " + Hex(message));
        return 0;
    }
    LRESULT OnPanForwardMsg(WPARAM, LPARAM) { return Record(WM_WAVE_PAN_FORWARD); }
    LRESULT OnPanBackMsg(WPARAM, LPARAM) { return Record(WM_WAVE_PAN_BACK); }
    LRESULT OnCursorUpMsg(WPARAM, LPARAM) { return Record(WM_WAVE_CURSOR_UP); }
    LRESULT OnPickMsg(WPARAM, LPARAM) { return Record(WM_WAVE_PICK); }
    DECLARE_MESSAGE_MAP()
};

// Only these four messages are recorded; every other message goes on to CWaveView as usual.
BEGIN_MESSAGE_MAP(RecordingView, CWaveView)
ON_MESSAGE(WM_WAVE_PAN_FORWARD, OnPanForwardMsg)
ON_MESSAGE(WM_WAVE_PAN_BACK, OnPanBackMsg)
ON_MESSAGE(WM_WAVE_CURSOR_UP, OnCursorUpMsg)
ON_MESSAGE(WM_WAVE_PICK, OnPickMsg)
END_MESSAGE_MAP()

// The main dialog's side: what the panel calls and posts, and the keys that
// reach it.
class FakeMain : public CWnd, public CMainScreen
{
public:
    CSample* GetSample() override { return &m_sample; }
    // The probe's thread id, so the thread messages the panel sends to the sampler can be read
    // back with m_sampler.Take().
    DWORD GetSampleThreadId() override { return m_sampler.Id(); }
    CWaveView* GetWaveView() override { return &m_view; }
    CButtonPanel* GetButtonPanel() override { return &m_panel; }
    // These overrides only record a name, plus the number passed in where there is one, giving
    // strings such as "fill 0" or "show 2".
    void UpdateWaveInfo() override { m_events.push_back("update"); }
    void FillGrid(int nMode) override { m_events.push_back("fill " + std::to_string(nMode)); }
    void ShowPoint(int nPoint) override { m_events.push_back("show " + std::to_string(nPoint)); }
    // Stays -1 until a test sets it; with -1, CommandsByState expects 1089 and 1090 to do nothing.
    int GetCurrentPointCount() override { return m_nPointCount; }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Only key-downs addressed to this window itself are recorded, not those for the panel or
        // the view. These are the keys KeyHidesThePanel… checks.
        if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) m_keys.push_back(pMsg->wParam);
        return CWnd::PreTranslateMessage(pMsg);
    }
    // Recorded with the "main " prefix; CommandsByState expects this entry when 1088 is pressed
    // while sampling.
    LRESULT OnAcceptPoint(WPARAM, LPARAM)
    {
        m_events.push_back("main " + Hex(WM_ACCEPT_POINT));
        return 1;
    }
    // Counted only; the VK_F14 case expects two requests from a single key press.
    LRESULT OnPowerOffRequest(WPARAM, LPARAM)
    {
        ++m_nPowerOffRequests;
        return 0;
    }

    // The order matters. The main window must exist to parent the view and the panel. The view
    // gets its events, info and sample before the panel is created. The panel's handle can only be
    // given to the view after Create. The panel ends up hidden, so each test shows it through
    // WM_SHOW_BUTTON_PANEL.
    bool Make()
    {
        // A borderless 640 x 480 popup at the origin, so its client coordinates equal screen
        // coordinates and PanelRect can compare directly with the configured rectangles.
        if (!CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0))
            return false;
        m_view.m_pEvents = &m_events;
        // Make reads g_UiState's rectangles, so SetUp must set them before calling Make.
        m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, g_UiState.m_rcWaveView, this, 99);
        m_info.m_hOwnerWnd = m_hWnd;
        m_view.m_pInfo = &m_info;
        m_view.m_pSample = &m_sample;
        // A failed Create makes Make return false, which the ASSERT in SetUp reports.
        if (!m_panel.Create(CButtonPanel::IDD, this)) return false;
        m_view.m_hButtonPanel = m_panel.GetSafeHwnd();
        m_panel.MoveWindow(&g_UiState.m_rcButtonPanel, TRUE);
        m_panel.ShowWindow(SW_HIDE);
        return true;
    }

    // Members are built in declaration order: the probe's thread runs before anything else, and
    // m_panel is built last of the window objects. They are destroyed in reverse, so the sampler
    // thread is joined last.
    SamplerProbe m_sampler;
    CSample m_sample;
    CWaveInfo m_info;
    RecordingView m_view;
    CButtonPanel m_panel{this};
    // The point count the panel reads through GetCurrentPointCount.
    int m_nPointCount = -1;
    Events m_events;
    std::vector<WPARAM> m_keys;
    int m_nPowerOffRequests = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FakeMain, CWnd)
ON_MESSAGE(WM_ACCEPT_POINT, OnAcceptPoint)
ON_MESSAGE(WM_POWER_OFF_REQUEST, OnPowerOffRequest)
END_MESSAGE_MAP()

class ButtonPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
        CreateDirectory(kFolder, nullptr);
        WriteLanguageFiles(kFolder, TRUE);
        // g_UiState is shared across tests, so every field the panel reads is set here rather than
        // inherited from the previous test.
        g_UiState.SetLanguage(0);
        g_UiState.m_nSampleState = 0;
        g_UiState.m_bDataTaken = 1;
        g_UiState.m_nShownPoint = 1;
        // The layout of a 640 x 480 screen.
        g_UiState.m_rcWaveView = CRect(0, 0, 427, 212);
        // The panel is 240 x 100. While sampling it shows as 80, 210, 320, 260, which is half as
        // high.
        g_UiState.m_rcButtonPanel = CRect(80, 210, 320, 310);
        ASSERT_TRUE(main.Make());
        g_testApp->m_pMainWnd = &main;
        // Lets the messages from creating the windows settle before a test starts.
        ui.PumpUntilIdle();
    }
    // TearDown clears m_pMainWnd first and destroys the panel before its parent. It then resets
    // the shared state, putting m_bDataTaken back to 0 rather than SetUp's 1.
    void TearDown() override
    {
        g_testApp->m_pMainWnd = nullptr;
        main.m_panel.DestroyWindow();
        main.DestroyWindow();
        g_UiState.SetLanguage(0);
        g_UiState.m_nSampleState = 0;
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_nShownPoint = 1;
    }

    CButtonPanel& Panel() { return main.m_panel; }
    // Finds the button's slot by searching kButtonIds. An unknown id fails the test but still
    // returns the first button, so the caller gets a usable reference.
    CButton& Button(UINT id)
    {
        for (int i = 0; i < CButtonPanel::kButtonCount; ++i)
            if (CButtonPanel::kButtonIds[i] == id) return Panel().m_buttons[i];
        ADD_FAILURE() << "no button " << id;
        return Panel().m_buttons[0];
    }
    CString Caption(UINT id)
    {
        CString text;
        Button(id).GetWindowText(text);
        return text;
    }
    // The button's rectangle in the panel's client coordinates.
    CRect Place(UINT id)
    {
        // The screen rectangle is converted to the panel's client coordinates, so the expected
        // places do not depend on where the panel sits.
        CRect r;
        Button(id).GetWindowRect(&r);
        Panel().ScreenToClient(&r);
        return r;
    }
    CRect PanelRect()
    {
        CRect r;
        Panel().GetWindowRect(&r);
        return r;
    }
    LRESULT Show()
    {
        // SendMessage returns the handler's answer directly; the pump afterwards runs anything the
        // handler posted.
        LRESULT shown = Panel().SendMessage(WM_SHOW_BUTTON_PANEL, 0, 0);
        ui.PumpUntilIdle();
        return shown;
    }
    void Command(UINT id)
    {
        // Sends BN_CLICKED with the button's own handle, as a real click would, without going
        // through stylus input.
        Panel().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Button(id).GetSafeHwnd()));
        ui.PumpUntilIdle();
    }
    // Screen coordinates, as the driver's stylus and tap calls take them here.
    CPoint CentreOf(UINT id)
    {
        CRect r;
        Button(id).GetWindowRect(&r);
        return r.CenterPoint();
    }
    // Pumps until `ms` virtual milliseconds have passed.
    void PumpFor(DWORD ms)
    {
        // Unsigned subtraction of ticks stays correct if the counter wraps. The ASSERT fails if
        // the 20000 limit is reached first.
        const DWORD start = GetTickCount();
        ASSERT_TRUE(ui.PumpUntil([&] { return GetTickCount() - start >= ms; }, 20000));
    }

    UiSession ui;
    FakeMain main;
};

// Idle without data answers 0 and stays hidden. Idle with data shows the whole rectangle. States
// 1, 3 and 4 show the upper half. State 2 answers 1 but stays hidden.
TEST_F(ButtonPanelTest, ShowsByStateAndDataTaken)
{
    struct Case {
        SHORT state, dataTaken;
        LRESULT result;
        bool visible;
        CRect rect;
    } cases[] = {
        {0, 0, 0, false, {}},
        {0, 1, 1, true, CRect(80, 210, 320, 310)},
        {1, 0, 1, true, CRect(80, 210, 320, 260)},
        {3, 1, 1, true, CRect(80, 210, 320, 260)},
        {4, 1, 1, true, CRect(80, 210, 320, 260)},
        {2, 1, 1, false, {}}, // no sampling state the panel knows: laid out as before, not shown
    };
    for (const auto& c : cases) {
        // Each case starts from a hidden panel, so visibility comes from this Show alone.
        Panel().ShowWindow(SW_HIDE);
        g_UiState.m_nSampleState = c.state;
        g_UiState.m_bDataTaken = c.dataTaken;
        EXPECT_EQ(Show(), c.result) << c.state << " " << c.dataTaken;
        EXPECT_EQ(Panel().IsWindowVisible() != FALSE, c.visible) << c.state << " " << c.dataTaken;
        if (c.visible) {
            EXPECT_EQ(PanelRect(), c.rect) << c.state;
            // The focus must land on the panel or one of its buttons, so the next key goes to the
            // panel.
            EXPECT_TRUE(CWnd::GetFocus() == &Panel() || Panel().IsChild(CWnd::GetFocus())) << c.state;
        }
    }
}

// With both flags set, the panel is whole in every state. 1088 is enabled while idle, and in
// states 1 and 4 only when data is taken; it is never enabled in state 3.
TEST_F(ButtonPanelTest, FlawLayoutShowsBothRowsWhileSamplingAndBlankOnlyWhereAPointCanBeTaken)
{
    Panel().m_bWholeWhileSampling = TRUE;
    Panel().m_bBlankNeedsData = TRUE;
    const CRect whole(80, 210, 320, 310);
    struct Case {
        SHORT state, dataTaken;
        bool blank; // 1088 enabled
    } cases[] = {
        {1, 0, false}, {1, 1, true}, {3, 1, false}, {4, 0, false}, {4, 1, true}, {0, 1, true}, {1, 1, true},
    };
    for (const auto& c : cases) {
        Panel().ShowWindow(SW_HIDE);
        g_UiState.m_nSampleState = c.state;
        g_UiState.m_bDataTaken = c.dataTaken;
        EXPECT_EQ(Show(), 1) << c.state << " " << c.dataTaken;
        EXPECT_EQ(PanelRect(), whole) << c.state;
        EXPECT_EQ(Button(1088).IsWindowEnabled() != FALSE, c.blank) << c.state << " " << c.dataTaken;
        // The second row lies inside the panel: Blank can be reached.
        CRect blank, panel;
        Button(1088).GetWindowRect(&blank);
        Panel().GetWindowRect(&panel);
        CRect inside;
        // The intersection equals Blank's rectangle only when Blank lies entirely inside the
        // panel.
        EXPECT_TRUE(inside.IntersectRect(&blank, &panel) && inside.EqualRect(&blank)) << c.state;
    }
}

TEST_F(ButtonPanelTest, CaptionsFollowStateAndLanguage)
{
    struct Case {
        int language;
        SHORT state;
        const TCHAR* captions[4];
    } cases[] = {
        {0, 0, {u"左移波形", u"右移波形", u"", u"保存"}}, {0, 1, {u"上移", u"下移", u"", u"保存空点"}},
        {0, 3, {u"上移", u"下移", u"", u"保存空点"}},     {1, 0, {u"Wave ←", u"Wave →", u"", u"Save"}},
        {1, 4, {u"Wave ↑", u"Wave ↓", u"", u"Blank"}},
    };
    // The four ids, in the order of each case's captions.
    const UINT ids[4] = {1085, 1086, 3, 1088};
    for (const auto& c : cases) {
        g_UiState.SetLanguage(c.language);
        g_UiState.m_nSampleState = c.state;
        Show();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Caption(ids[i]), c.captions[i]) << c.language << " " << c.state << " " << i;
        // Button 3 keeps an empty caption and is hidden in every case; state 3 shares state 1's
        // captions.
        EXPECT_FALSE(Button(3).IsWindowVisible());
        // The other eight keep their placeholders.
        EXPECT_EQ(Caption(1089), u"Button5");
        EXPECT_EQ(Caption(1096), u"Button12");
    }
    // A state the panel does not know changes nothing.
    g_UiState.SetLanguage(0);
    // After idle captions in language 0, a Show in state 2 with language 1 leaves those captions
    // as they are.
    g_UiState.m_nSampleState = 0;
    Show();
    g_UiState.SetLanguage(1);
    g_UiState.m_nSampleState = 2;
    Show();
    EXPECT_EQ(Caption(1085), u"左移波形");
}

TEST_F(ButtonPanelTest, FirstFourButtonsPlacedInTwoRowsOfTheWholeRectangle)
{
    // At 240 x 280, the four 105 x 112 buttons fit as 7 + 105 + 15 + 105 + 8 across and 14 + 112 +
    // 28 + 112 + 14 down.
    g_UiState.m_rcButtonPanel = CRect(80, 200, 320, 480); // 240 x 280
    struct Case {
        SHORT state;
        CRect panel;
    } cases[] = {
        {0, CRect(80, 200, 320, 480)}, {1, CRect(80, 200, 320, 340)}, // half high, still laid out for the whole height
    };
    for (const auto& c : cases) {
        g_UiState.m_nSampleState = c.state;
        Show();
        EXPECT_EQ(PanelRect(), c.panel) << c.state;
        // In state 1 the panel is only 140 high, yet the second row stays at 154 to 266, outside
        // its visible part.
        EXPECT_EQ(Place(1085), CRect(7, 14, 112, 126)) << c.state;
        EXPECT_EQ(Place(1086), CRect(127, 14, 232, 126)) << c.state;
        EXPECT_EQ(Place(3), CRect(7, 154, 112, 266)) << c.state;
        EXPECT_EQ(Place(1088), CRect(127, 154, 232, 266)) << c.state;
        // The fifth keeps its template place: 12-point units are 2 x 2 pixels.
        EXPECT_EQ(Place(1089), CRect(6, 110, 124, 150)) << c.state;
        // The placed buttons use g_UiState's third font.
        EXPECT_EQ(Button(1085).GetFont(), &g_UiState.m_fonts[2]);
    }
}

// Hiding with F5 and showing again gives half height, but m_bExpanded stays 1 and the caption
// stays "<<". The next press therefore clears it to 0, and the size stays half.
TEST_F(ButtonPanelTest, SizeToggleKeepsItsStateWhileHidden)
{
    g_UiState.m_nSampleState = 1;
    main.m_nPointCount = 3;
    const CRect half(80, 210, 320, 260), whole(80, 210, 320, 310);
    Show();
    EXPECT_EQ(PanelRect(), half);
    struct Step {
        bool hideAndShow; // else press 1090
        CRect rect;
        SHORT expanded;
        const TCHAR* caption;
    } steps[] = {
        {false, whole, 1, u"<<"},
        {true, half, 1, u"<<"}, // shown half high again, still counted as enlarged
        {false, half, 0, u">>"},
        {false, whole, 1, u"<<"},
    };
    for (const auto& s : steps) {
        if (s.hideAndShow) {
            // Any key hides a shown panel, as KeyHidesThePanel… checks.
            ui.Driver().PressKey(VK_F5);
            ui.PumpUntilIdle();
            EXPECT_FALSE(Panel().IsWindowVisible());
            Show();
        } else {
            Command(1090);
        }
        EXPECT_EQ(PanelRect(), s.rect);
        EXPECT_EQ(Panel().m_bExpanded, s.expanded);
        EXPECT_EQ(Caption(1090), s.caption);
    }
}

// In idle, 1089 moves the shown point down one and 1090 moves it up one. Neither moves it past 1
// or the point count, and neither does anything with count -1. Idle 1091 posts only at zoom 0.1.
// In every other state, 1085 and 1093 add 32 to the baseline and 1086 and 1094 subtract 32.
TEST_F(ButtonPanelTest, CommandsByState)
{
    struct Case {
        SHORT state;
        UINT id;
        int pointCount;
        SHORT shown;
        float zoom;
        Events events;
        std::vector<UINT> sampler;
        int baselineStep;
        bool autoReset;
        SHORT shownAfter;
    } cases[] = {
        // Idle.
        {0, 1085, 5, 3, 1.0f, {"update", "view 6CA"}, {}, 0, false, 3},
        {0, 1086, 5, 3, 1.0f, {"update", "view 6CB"}, {}, 0, false, 3},
        {0, 3, 5, 3, 1.0f, {"view 6C8"}, {}, 0, false, 3},
        {0, 1088, 5, 3, 1.0f, {"view 6BE"}, {}, 0, false, 3},
        {0, 1089, 5, 3, 1.0f, {"fill 0", "show 2"}, {}, 0, false, 2},
        {0, 1089, 5, 1, 1.0f, {}, {}, 0, false, 1},
        {0, 1089, 5, 6, 1.0f, {}, {}, 0, false, 6},
        {0, 1089, -1, 3, 1.0f, {}, {}, 0, false, 3},
        {0, 1090, 5, 3, 1.0f, {"fill 0", "show 4"}, {}, 0, false, 4},
        {0, 1090, 5, 5, 1.0f, {}, {}, 0, false, 5},
        {0, 1090, 5, 0, 1.0f, {}, {}, 0, false, 0},
        {0, 1090, -1, 3, 1.0f, {}, {}, 0, false, 3},
        {0, 1091, 5, 3, 0.2f, {}, {}, 0, false, 3},
        {0, 1091, 5, 3, 0.1f, {}, {WM_SAMPLE_THRESHOLD_UP}, 0, false, 3},
        {0, 1092, 5, 3, 0.1f, {}, {}, 0, false, 3},
        {0, 1093, 5, 3, 1.0f, {"update", "view 6CA"}, {}, 0, false, 3},
        {0, 1094, 5, 3, 1.0f, {"update", "view 6CB"}, {}, 0, false, 3},
        {0, 1095, 5, 3, 1.0f, {}, {}, 0, false, 3},
        {0, 1096, 5, 3, 1.0f, {}, {}, 0, false, 3},
        // Sampling.
        {1, 1085, 5, 3, 1.0f, {}, {}, 32, false, 3},
        {1, 1086, 5, 3, 1.0f, {}, {}, -32, false, 3},
        {1, 3, 5, 3, 1.0f, {}, {WM_SAMPLE_DELAY_UP}, 0, false, 3},
        {1, 1088, 5, 3, 1.0f, {"main 6BF"}, {}, 0, false, 3},
        {1, 1089, 5, 3, 1.0f, {}, {}, 0, true, 3},
        {1, 1089, -1, 3, 1.0f, {}, {}, 0, false, 3},
        {1, 1091, 5, 3, 1.0f, {}, {WM_SAMPLE_THRESHOLD_UP}, 0, false, 3},
        {1, 1092, 5, 3, 1.0f, {}, {WM_SAMPLE_THRESHOLD_DOWN}, 0, false, 3},
        {1, 1093, 5, 3, 1.0f, {}, {}, 32, false, 3},
        {1, 1094, 5, 3, 1.0f, {}, {}, -32, false, 3},
        {1, 1095, 5, 3, 1.0f, {}, {}, 0, false, 3},
        {1, 1096, 5, 3, 1.0f, {}, {}, 0, false, 3},
        {3, 1085, 5, 3, 1.0f, {}, {}, 32, false, 3},
        {4, 1092, 5, 3, 1.0f, {}, {WM_SAMPLE_THRESHOLD_DOWN}, 0, false, 3},
        {2, 1086, 5, 3, 1.0f, {}, {}, -32, false, 3}, // any state but idle steps the baseline
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.state) + " " + std::to_string(c.id) + " " +
                                 std::to_string(c.pointCount) + " " + std::to_string(c.shown);
        g_UiState.m_nSampleState = c.state;
        g_UiState.m_nShownPoint = c.shown;
        main.m_nPointCount = c.pointCount;
        main.m_view.m_fZoom = c.zoom;
        // Every case starts from baseline 100 with no reset request, so baselineStep is the whole
        // change made by the command.
        main.m_sample.SetBaseline(100);
        main.m_sample.m_bResetRequest = FALSE;
        // Drains whatever earlier cases left in the queue, so the Take after the command sees only
        // this command's messages.
        main.m_sampler.Take();
        main.m_events.clear();

        Command(c.id);

        EXPECT_EQ(main.m_events, c.events) << what;
        EXPECT_EQ(main.m_sampler.Take(), c.sampler) << what;
        EXPECT_EQ(main.m_sample.GetBaseline(), 100 + c.baselineStep) << what;
        EXPECT_EQ(main.m_sample.m_bResetRequest.load() != FALSE, c.autoReset) << what;
        EXPECT_EQ(g_UiState.m_nShownPoint, c.shownAfter) << what;
    }
}

TEST_F(ButtonPanelTest, BaselineStepsWrapAsSixteenBits)
{
    struct Case {
        UINT id;
        SHORT before, after;
    } cases[] = {{1085, 32760, -32744}, {1086, -32760, 32744}, {1093, -16, 16}};
    // A step of ±32 wraps as a SHORT: 32760 + 32 = 32792, and 32792 − 65536 = −32744. Likewise
    // −32760 − 32 wraps to 32744.
    g_UiState.m_nSampleState = 1;
    for (const auto& c : cases) {
        main.m_sample.SetBaseline(c.before);
        Command(c.id);
        EXPECT_EQ(main.m_sample.GetBaseline(), c.after) << c.id;
    }
}

TEST_F(ButtonPanelTest, ReleaseButtonEndsTheRepeatOnlyWhileIdle)
{
    for (SHORT state : {0, 1}) {
        g_UiState.m_nSampleState = state;
        Panel().m_bHeld = TRUE;
        // 1095 clears m_bHeld only while idle; while sampling it stays TRUE.
        Command(1095);
        EXPECT_EQ(Panel().m_bHeld, state == 0 ? FALSE : TRUE) << state;
    }
}

TEST_F(ButtonPanelTest, HeldBaselineButtonRepeatsAfterHalfASecondThenEveryTenMilliseconds)
{
    // Slow enough that a busy host still dispatches each tick near its time.
    platform::bench::Set("clock", "rate", "2");
    // The baseline starts at 0, so the baseline divided by 32 counts the steps taken.
    g_UiState.m_nSampleState = 1;
    Show();
    main.m_sample.SetBaseline(0);
    const CPoint at = CentreOf(1085);

    // Virtual ticks at which the baseline was seen to step.
    std::vector<DWORD> steps;
    // Each step gets the tick at which it was first seen. Several steps seen in one check share a
    // tick, which only shortens the measured periods.
    auto watch = [&](size_t count) {
        return ui.PumpUntil(
            [&] {
                const size_t seen = static_cast<size_t>(main.m_sample.GetBaseline() / 32);
                while (steps.size() < seen)
                    steps.push_back(GetTickCount());
                return steps.size() >= count;
            },
            20000);
    };
    const DWORD pressed = GetTickCount();
    ui.Driver().StylusDown(at.x, at.y);
    ASSERT_TRUE(watch(11));
    EXPECT_TRUE(Panel().m_bRepeating);
    EXPECT_EQ(Panel().m_nRepeatDelay, CButtonPanel::kNextRepeatDelay);
    // m_nHeldButton is the one-based position: 1 for 1085, 4 for 1088 and 6 for 1090.
    EXPECT_EQ(Panel().m_nHeldButton, 1);
    ui.Driver().StylusUp(at.x, at.y);
    ui.PumpUntilIdle();

    // The first repeat half a second after the press, the next ten at the short period.
    EXPECT_GE(steps[0] - pressed, 500u);
    // Pressing alone does not step, so the first step is the first repeat. It must come at least
    // half a second after the press.
    EXPECT_LT(steps[0] - pressed, 950u);
    // steps[1] to steps[10] span nine periods; at least 90 ms means about 10 ms or more each.
    EXPECT_GE(steps[10] - steps[1], 90u);
    EXPECT_LT(steps[10] - steps[1], 500u);
    // The release clicks once more, and the timer is gone.
    const SHORT afterRelease = main.m_sample.GetBaseline();
    // The eleven repeats plus the click on release give at least twelve steps.
    EXPECT_GE(afterRelease / 32, 12);
    EXPECT_FALSE(Panel().m_bRepeating);
    EXPECT_EQ(Panel().m_nRepeatDelay, CButtonPanel::kFirstRepeatDelay);
    // A baseline unchanged over 200 ms shows the repeat timer is gone.
    PumpFor(200);
    EXPECT_EQ(main.m_sample.GetBaseline(), afterRelease);
}

// StopRepeat ends a held button's repeat at once, the stylus still down: no
// further step comes, and the next hold starts again from the first delay.
TEST_F(ButtonPanelTest, StopRepeatEndsTheRepeatWhileTheButtonIsStillHeld)
{
    // The repeat is already at the short period before StopRepeat is called, so resetting to the
    // first delay is a real change.
    platform::bench::Set("clock", "rate", "2");
    g_UiState.m_nSampleState = 1;
    Show();
    main.m_sample.SetBaseline(0);
    const CPoint at = CentreOf(1085);
    ui.Driver().StylusDown(at.x, at.y);
    ASSERT_TRUE(ui.PumpUntil([&] { return main.m_sample.GetBaseline() / 32 >= 3; }, 20000));
    ASSERT_EQ(Panel().m_nRepeatDelay, CButtonPanel::kNextRepeatDelay);
    Panel().StopRepeat();
    EXPECT_FALSE(Panel().m_bRepeating);
    EXPECT_EQ(Panel().m_nRepeatDelay, CButtonPanel::kFirstRepeatDelay);
    const SHORT stopped = main.m_sample.GetBaseline();
    // The stylus is still down here, so any step would have to come from a timer still running.
    PumpFor(200); // twenty of the short periods
    EXPECT_EQ(main.m_sample.GetBaseline(), stopped);
    ui.Driver().StylusUp(at.x, at.y);
    ui.PumpUntilIdle();
}

TEST_F(ButtonPanelTest, TapRunsTheCommandOnce)
{
    // Real time: press and release must come within half a second however busy the host is.
    Show();
    const CPoint at = CentreOf(1086);
    main.m_events.clear();
    ui.Driver().TapAt(at.x, at.y);
    ui.PumpUntilIdle();
    // The extra 700 ms is longer than the first repeat delay, so a repeat wrongly started by the
    // tap would show up as more events.
    PumpFor(700);
    EXPECT_EQ(main.m_events, (Events{"update", "view 6CB"}));
}

TEST_F(ButtonPanelTest, HeldButtonsThatNeverRepeat)
{
    // The 1088 case's single "view 6BE" comes from the click on release; its timer ticks add
    // nothing.
    platform::bench::Set("clock", "rate", "5");
    // 240 x 280, so that 1090 shows below the first row once the panel is enlarged.
    g_UiState.m_rcButtonPanel = CRect(80, 200, 320, 480);
    main.m_nPointCount = 3;
    struct Case {
        SHORT state;
        UINT id;
        Events events;
        bool timer;
    } cases[] = {
        {0, 1088, {"view 6BE"}, true}, // saving: the timer runs, the tick does nothing
        {1, 1090, {}, false},          // the size toggle while sampling: no timer at all
    };
    for (const auto& c : cases) {
        g_UiState.m_nSampleState = c.state;
        Show();
        // While sampling, the panel is first enlarged, so the point below the first row where 1090
        // sits lies inside the shown panel.
        if (c.state != 0 && Panel().m_bExpanded == 0) Command(1090);
        const SHORT expandedBefore = Panel().m_bExpanded;
        CRect r;
        Button(c.id).GetWindowRect(&r);
        // Below the first row, where the button is not covered by a placed one.
        const CPoint at(r.left + 10, r.bottom - 4);
        // The point near the button's bottom-left lies below the placed first row, so the placed
        // buttons do not cover it.
        main.m_events.clear();
        ui.Driver().StylusDown(at.x, at.y);
        ui.PumpUntilIdle();
        EXPECT_EQ(Panel().m_nHeldButton, c.id == 1088 ? 4 : 6) << c.id;
        EXPECT_EQ(Panel().m_bRepeating != FALSE, c.timer) << c.id;
        PumpFor(700);
        ui.Driver().StylusUp(at.x, at.y);
        ui.PumpUntilIdle();
        EXPECT_EQ(main.m_events, c.events) << c.id;
        if (c.id == 1090) {
            // expandedBefore was 1 after enlarging, so the click on release is expected to clear
            // it to 0.
            EXPECT_EQ(Panel().m_bExpanded, expandedBefore == 0 ? 1 : 0); // toggled once, by the click
        }
    }
}

// Every key hides the panel, and the main dialog gets exactly one key-down, mapped once, as if no
// panel were up.
TEST_F(ButtonPanelTest, KeyHidesThePanelAndReachesTheMainDialogAsWithoutIt)
{
    // Physical key -> the key-down the main dialog receives (the keypad swap's
    // once, as when no panel is up), and its power-off requests.
    struct Case {
        int key;
        WPARAM arrives;
        int powerOffRequests;
    } cases[] = {
        {VK_F1, VK_F13, 0},  // 112 -> 124 at the panel, posted as 112 -> 124
        {VK_F13, VK_F1, 0},  // Insert: 124 -> 112 at the panel, posted as 124 -> 112
        {VK_F11, VK_F3, 0},  // Save: 122 -> 114, posted as 122 -> 114
        {VK_F12, VK_F2, 0},  // gain up: 123 -> 113, posted as 123 -> 113
        {VK_F5, VK_DOWN, 0}, // mapped to an arrow first, which the swap leaves
        {VK_F2, VK_TAB, 0},        {VK_ESCAPE, VK_ESCAPE, 0},
        {VK_RETURN, VK_RETURN, 0}, {VK_F14, VK_F14, 2}, // the posted key asks to switch off again
    };
    for (const auto& c : cases) {
        g_UiState.m_nSampleState = 0;
        // The previous key hid the panel, so each case shows it again.
        ASSERT_EQ(Show(), 1);
        ASSERT_TRUE(Panel().IsWindowVisible());
        main.m_keys.clear();
        main.m_nPowerOffRequests = 0;
        ui.Driver().PressKey(c.key);
        ui.PumpUntilIdle();
        EXPECT_FALSE(Panel().IsWindowVisible()) << c.key;
        // Exactly one key-down must reach the main dialog; a second copy or a wrong mapping both
        // fail this.
        EXPECT_EQ(main.m_keys, std::vector<WPARAM>{c.arrives}) << c.key;
        EXPECT_EQ(main.m_nPowerOffRequests, c.powerOffRequests) << c.key;
    }
}

} // namespace
