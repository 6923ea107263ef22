// The waveform view of a testing program's main screen while frames arrive,
// one table for the three programs. A frame draws over the picture the last one
// left; after each change a user brings about between frames (the threshold,
// the delay and the gain stepped by their keys, the transducers taken off so
// that the trace shrinks to noise and put back, a point taken so that the next
// point's name shows, the other language, and a cursor placed and moved while
// idle before sampling again), the view's picture is the one a new view draws
// whole from the same frame, and its texts are the frame's.
//
// The main dialog runs on the simulated board with frames arriving; keys and
// taps go through the real input path.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <string>

#include "acquisition/WaveView.h"
#include "framework/LangText.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/gdi/GdiQt.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/ui/WindowApi.h"
#include "records/SonicPoint.h"

namespace r8test
{

// The program's main dialog counting the frames it shows.
template <class Dlg> class FrameCountedDlg : public Dlg
{
public:
    std::atomic<long> frames{0};
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam) override
    {
        const bool shown = wParam == 1 && g_UiState.m_nSampleState != 0;
        const LRESULT result = Dlg::OnFrameReady(wParam, lParam);
        if (shown) frames.fetch_add(1);
        return result;
    }
};

// What sets a program apart here.
struct FramesProgram {
    const char* firstPointName = ""; // the name shown before any point is taken
    const char* nextPointName = "";  // and once the first point is taken
};

namespace frames
{

constexpr int kWaitMs = 60000;

inline QImage PictureOf(CWaveView& view)
{
    return platform::gdi::ImageOf(static_cast<HBITMAP>(view.m_bmpMem.GetSafeHandle()));
}

// On the UI thread: the view's picture as its last drawing left it against a
// new view of the same size and kind drawing the point and readout block it
// shows, over a picture filled whole.
inline ::testing::AssertionResult DrawnAsWhole(CWaveView& shown)
{
    CWnd* parent = shown.GetParent();
    CRect rect;
    shown.GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    CWaveView whole(g_UiState.m_nColorScheme);
    whole.m_nGainBarFull = shown.m_nGainBarFull;
    whole.m_nGainBarShortest = shown.m_nGainBarShortest;
    whole.m_bKeepCaptionOnReset = shown.m_bKeepCaptionOnReset;
    if (!whole.Create(nullptr, nullptr, shown.GetStyle() & ~WS_VISIBLE, rect, parent, 0x7FF0))
        return ::testing::AssertionFailure() << "no second view";
    whole.m_pInfo = shown.m_pInfo;
    whole.m_pComponent = shown.m_pComponent;
    *whole.m_pPoint = *shown.m_pPoint;
    whole.m_nPan = shown.m_nPan;
    whole.Redraw();
    const QImage a = PictureOf(shown), b = PictureOf(whole);
    whole.DestroyWindow();
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "pictures of other sizes";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << (a.pixel(x, y) & 0xFFFFFF)
                       << " instead of " << (b.pixel(x, y) & 0xFFFFFF);
    return ::testing::AssertionSuccess();
}

inline std::string Utf8(const CString& text)
{
    return QString::fromUtf16(text.GetString(), text.GetLength()).toStdString();
}

} // namespace frames

template <class Dlg>
void CheckFramesDrawnWhole(platform::testing::UiDriver& d, FrameCountedDlg<Dlg>& dlg, const FramesProgram& program)
{
    using frames::kWaitMs;
    CWaveView* view = nullptr;
    d.OnUi([&] { view = dlg.GetWaveView(); });
    ASSERT_NE(view, nullptr);
    // Waits for n more frames, then holds the view's picture against the same
    // frame drawn whole (no frame comes while the UI thread looks).
    auto after = [&](int n, const char* what) {
        long from = 0;
        d.OnUi([&] { from = dlg.frames.load(); });
        ASSERT_TRUE(d.WaitUntil([&] { return dlg.frames.load() >= from + n; }, kWaitMs, "frames")) << what;
        d.OnUi([&] { EXPECT_TRUE(frames::DrawnAsWhole(*view)) << what; });
    };
    auto caption = [&] {
        std::string name;
        d.OnUi([&] { name = frames::Utf8(view->m_strCaption); });
        return name;
    };
    auto state = [&] {
        int s = -1;
        d.OnUi([&] { s = g_UiState.m_nSampleState; });
        return s;
    };

    ASSERT_TRUE(d.Tap(Dlg::IDD, Dlg::IDC_SAMPLE));
    ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nSampleState != 0; }, kWaitMs, "sampling"));
    for (int i = 0; i < 4; ++i)
        after(1, "a frame like the last");
    EXPECT_EQ(caption(), program.firstPointName);

    d.PressKey(VK_UP);
    after(2, "the threshold stepped up");
    d.PressKey(VK_LEFT);
    after(2, "the delay stepped on");
    d.PressKey(VK_F2);
    after(2, "the gain stepped up");
    d.PressKey(VK_F4);
    d.PressKey(VK_F4);
    after(2, "the gain stepped down");

    platform::testing::SetNoiseOnly(true);
    after(3, "the transducers taken off: the trace shrinks to noise");
    platform::testing::SetNoiseOnly(false);
    after(3, "the transducers back on");

    // F11 (Save) takes the next frame with an arrival as a point.
    ASSERT_TRUE(d.WaitUntil([&] { return dlg.m_bRunReading != FALSE; }, kWaitMs, "a reading of the run"));
    int counter = 0;
    d.OnUi([&] { counter = g_UiState.m_nPointCounter; });
    d.PressKey(VK_F11);
    ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nPointCounter == counter + 1; }, kWaitMs, "the point taken"));
    after(2, "the next point");
    EXPECT_EQ(caption(), program.nextPointName);

    for (const int language : {1, 0}) {
        d.OnUi([&] { g_UiState.SetLanguage(language); });
        after(2, language ? "the other language" : "the first language again");
        d.OnUi([&] {
            EXPECT_EQ(frames::Utf8(view->m_strStatus), frames::Utf8(LoadLangMessage(70, g_UiState.m_strLangFile)))
                << "language " << language;
        });
    }

    // Idle with the point: a cursor on the plot moved by its keys, then the
    // next run draws over it.
    ASSERT_TRUE(d.Tap(Dlg::IDD, Dlg::IDC_SAMPLE));
    ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nSampleState == 0; }, kWaitMs, "stopped"));
    CRect plot;
    d.OnUi([&] {
        plot = view->m_rcData;
        view->ClientToScreen(&plot);
    });
    d.TapAt(plot.left + plot.Width() / 3, plot.top + plot.Height() / 4);
    d.PressKey(VK_RIGHT);
    d.PressKey(VK_DOWN);
    ASSERT_TRUE(d.WaitUntil([&] { return view->m_ptCursor.x > 0; }, kWaitMs, "the cursor placed"));
    ASSERT_TRUE(d.Tap(Dlg::IDD, Dlg::IDC_SAMPLE));
    ASSERT_TRUE(d.WaitUntil([&] { return g_UiState.m_nSampleState != 0; }, kWaitMs, "sampling again"));
    after(1, "the first frame after the cursor");
    after(2, "sampling on");
    EXPECT_NE(state(), 0);
}

} // namespace r8test
