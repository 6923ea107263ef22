// From WM_FRAME_READY to the redrawn waveform view: the newest frame copied into
// the shown point (FillWaveRecord), the picture composed in the memory image and
// painted to the window, against only repainting the unchanged image (the block
// copy every paint costs anyway).
#include <benchmark/benchmark.h>

#include <cmath>

#include "acquisition/Sample.h"
#include "acquisition/WaveView.h"
#include "platform/resources/DialogStyles.h"
#include "platform/testing/harness/TestImage.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "strength/data/SonicComponent.h"
#include "strength/data/TestPara.h"

namespace {

constexpr int kSamples = 2048;

struct Scene {
    platform::testing::TestImage image;
    CWnd owner;
    CWaveView view;
    CWaveInfo info;
    CSonicComponent component;
    CTestPara para;
    CSample sample;

    Scene()
    {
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
    }
    ~Scene() { owner.DestroyWindow(); }
};

void BM_FrameToRedrawnView(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        scene.sample.FillWaveRecord(*scene.view.m_pPoint, 0, 0);
        scene.view.Redraw();
        ::UpdateWindow(scene.view.GetSafeHwnd());
    }
}
BENCHMARK(BM_FrameToRedrawnView);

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

}  // namespace
