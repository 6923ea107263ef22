// From WM_FRAME_READY to the redrawn waveform view: the newest frame copied into
// the shown point (FillWaveRecord), the readouts refreshed (their status text is
// a language text looked up at every frame), the picture composed in the memory
// image and painted to the window, against only repainting the unchanged image
// (the block copy every paint costs anyway). The whole step must stay within
// 2 ms, a fraction of the board's frame period. The trace is drawn with the
// pen width of the settings (1 by default, 2 as an operator may choose): the
// wider pen may cost at most half as much again.
#include <benchmark/benchmark.h>

#include <cmath>

#include "acquisition/Sample.h"
#include "acquisition/WaveView.h"
#include "bench/support/Ratios.h"
#include "framework/LangText.h"
#include "platform/files/AtomicFile.h"
#include "platform/resources/DialogStyles.h"
#include "platform/testing/harness/TestImage.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "records/SonicComponent.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthSample.h"

namespace
{

constexpr int kSamples = 2048;
constexpr const TCHAR* kLangFile = u"\\Flash Disk\\lang_Ch.ini";

struct Scene {
    platform::testing::TestImage image;
    CWnd owner;
    CWaveView view;
    CWaveInfo info;
    CSonicComponent component;
    CTestPara para;
    CStrengthSample sample;

    explicit Scene(int lineWidth = 1)
    {
        info.m_nLineWidth = static_cast<SHORT>(lineWidth);
        platform::testing::EnsureGui();
        owner.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0);
        view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 40, 640, 340), &owner, 99);
        component.m_fInterval = 0.4f;
        component.m_nPointCount = 1;
        view.m_pInfo = &info;
        view.m_pComponent = &component;
        sample.SetTestPara(&para);
        sample.SetComponent(&component);
        sample.m_nSampleCount = kSamples;
        for (int i = 0; i < kSamples; ++i) {
            double burst = i < 1024 ? 0.0 : 900.0 * std::exp(-(i - 1024) / 300.0) * std::sin((i - 1024) / 8.0);
            sample.m_pWave[i] = static_cast<USHORT>(std::lround(2048.0 + burst));
        }
        sample.m_nOnset = 1024;
        sample.m_nPeak = 880;
        std::string lang = "[MSG_CE]\r\n";
        for (int i = 0; i < 400; ++i)
            lang += "MSG_" + std::to_string(i) + "=text " + std::to_string(i) + "\r\n";
        ReplaceFileContents(kLangFile, lang);
    }
    ~Scene() { owner.DestroyWindow(); }
};

void BM_FrameToRedrawnView(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.sample.FillWaveRecord(*scene.view.m_pPoint, 0, 0);
        scene.info.m_strStatus = LoadLangMessage(70, kLangFile);
        scene.view.Redraw();
        ::UpdateWindow(scene.view.GetSafeHwnd());
    }
}
BENCHMARK(BM_FrameToRedrawnView)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The goal as a ratio: the step against 2 ms of nothing.
void BM_TwoMilliseconds(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.002);
}
BENCHMARK(BM_TwoMilliseconds)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

void BM_RepaintOnly(benchmark::State& state)
{
    Scene scene;
    scene.sample.FillWaveRecord(*scene.view.m_pPoint, 0, 0);
    scene.view.Redraw();
    for (auto _ : state) {
        scene.view.Invalidate(FALSE);
        ::UpdateWindow(scene.view.GetSafeHwnd());
    }
}
BENCHMARK(BM_RepaintOnly);

} // namespace

// The repetitions alternate (see Ratios.h): each round draws with width 1, with
// width 2 and repaints alone next to each other, so a stretch of load meets
// both sides of a pair instead of all of one side's repetitions.
int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"frame to screen with readouts / 2 ms", "BM_FrameToRedrawnView/1",
          "BM_TwoMilliseconds/iterations:10/manual_time", 1.0},
         {"the same, pen width 2 / 2 ms", "BM_FrameToRedrawnView/2", "BM_TwoMilliseconds/iterations:10/manual_time",
          1.0},
         {"frame to screen, pen width 2 / width 1", "BM_FrameToRedrawnView/2", "BM_FrameToRedrawnView/1", 1.5},
         {"frame to screen / repaint only", "BM_FrameToRedrawnView/1", "BM_RepaintOnly", 0}});
}
