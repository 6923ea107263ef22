// Filling the result grid as the testing programs do after loading a component:
// the row count set, then every cell's text, format and colours, each of which
// redraws its cell (and so asks where the cell lies), with the current row made
// visible and given the header's height at the end. A flaw component holds up
// to 100 x 100 points: filling ten times the rows must cost about ten times as
// much, not a hundred (goal: 10 000 rows at most 12 times 1 000).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/Ratios.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowClasses.h"

namespace
{

constexpr int kColumns = 5;

void FillGrid(CGridCtrl& grid, int rows)
{
    grid.SetRowCount(rows + 1);
    grid.SetColumnCount(kColumns);
    grid.SetFixedRowCount(1);
    for (int r = 1; r <= rows; ++r) {
        CString name;
        name.Format(u"%d-%d", (r - 1) / 100 + 1, (r - 1) % 100 + 1);
        for (int c = 0; c < kColumns; ++c) {
            grid.SetItemText(r, c, c == 0 ? name : CString(u"123.45"));
            grid.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            if (c > 0) grid.SetItemBkColour(r, c, RGB(255, 255, 255));
        }
    }
    grid.EnsureVisible(rows, 1);
    grid.SetRowHeight(rows, grid.GetRowHeight(0));
}

void BM_FillResultGrid(benchmark::State& state)
{
    platform::testing::EnsureGui();
    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            CGridCtrl grid;
            grid.Create(CRect(0, 40, 640, 440), &host, 100, WS_CHILD | WS_VISIBLE);
            state.ResumeTiming();
            FillGrid(grid, rows);
            state.PauseTiming();
            grid.DestroyWindow();
        }
        state.ResumeTiming();
    }
    host.DestroyWindow();
}
BENCHMARK(BM_FillResultGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunAlternatingWithRatios(
        argc, argv,
        {{"filling 10 000 rows / filling 1 000 rows", "BM_FillResultGrid/10000", "BM_FillResultGrid/1000", 12.0}});
}
