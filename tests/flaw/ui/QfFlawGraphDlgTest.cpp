// The grid map inside the flaw main dialog, through the real pump: the
// picture (measured points, the current point, the analysis's marks only in
// the Chinese interface and only while idle), point selection by a tap, and
// the scroll offsets the window keeps within their ranges.
#include <gtest/gtest.h>

#include <QImage>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "flaw/ui/QfFlawGraphDlg.h"
#include "framework/LangText.h"
#include "framework/ResultDataDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/CutLabels.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"

extern CSysPara g_SysPara;

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kLines = 8;
constexpr int kPerLine = 4;
constexpr int kMeasured = 23;

class QfFlawGraphDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kFlawProgramFolder, FALSE);
        StartScreenState(false);
        g_SysPara.m_nLanguage = 0;
        g_FlawPara.m_nLines = kLines;
        g_FlawPara.m_nPointsPerLine = kPerLine;
    }

    // A component of kMeasured valid points on the grid, shown as data.
    static void Measure(CFlawDlg& dlg)
    {
        g_FlawDoc.NewDocument(g_FlawPara);
        g_FlawDoc.GrowPointLists(kLines * kPerLine, kPerLine);
        CSonicComponent* s = g_FlawDoc.CurrentSonic();
        CFlawComponent* f = g_FlawDoc.CurrentFlaw();
        s->m_nPointCount = f->m_nPointCount = kMeasured;
        for (int i = 0; i < kMeasured; ++i) {
            s->m_arrPoints[i].m_nValid = 1;
            f->m_arrPoints[i].m_nValid = 1;
        }
        // The readings in place, as storing them leaves the document.
        g_FlawDoc.NoteUnreadPoints();
        g_UiState.m_bDataTaken = 1;
        g_UiState.m_nPointCounter = kMeasured;
        dlg.m_pGridMap->ResetToPoint(1);
    }

    // The picture's colour at the node of point n (line by line).
    static COLORREF NodeColour(CQfFlawGraphDlg& map, int n, int dx = 0)
    {
        const QImage image = platform::gdi::ImageOf(static_cast<HBITMAP>(map.m_bmpPlan.GetSafeHandle()));
        const int x = map.m_rcGrid.left + ((n - 1) % kPerLine + 1) * map.m_nCellWidth - map.m_siHorz.nPos + dx;
        const int y = map.m_rcGrid.top + ((n - 1) / kPerLine + 1) * map.m_nCellHeight - map.m_siVert.nPos;
        return platform::gdi::ColorOf(image.pixel(x, y));
    }

    UiSession ui;
};

TEST_F(QfFlawGraphDlgTest, DrawsMeasuredPointsTheCurrentOneAndMarksOnlyInChineseWhileIdle)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            Measure(dlg);
            CQfFlawGraphDlg& map = *dlg.m_pGridMap;
            map.SelectPoint(14);
            for (int n = 1; n <= kLines * kPerLine; ++n) {
                const COLORREF c = NodeColour(map, n);
                if (n == 14)
                    EXPECT_EQ(c, RGB(0, 255, 0)) << n;
                else if (n <= kMeasured)
                    EXPECT_EQ(c, RGB(255, 0, 0)) << n;
                else
                    EXPECT_NE(c, RGB(255, 0, 0)) << n;
            }

            // Point 5 abnormal in velocity: a thick square 4 pixels inside its
            // cell, whose left edge lies 16 pixels left of the node.
            g_FlawDoc.CurrentFlaw()->m_arrPoints[4].m_nVelocityFlag = FLAG_ABNORMAL;
            const struct {
                const char* what;
                SHORT language;
                SHORT state;
                bool marked;
            } cases[] = {
                {"Chinese, idle", 0, 0, true},
                {"English", 1, 0, false},
                {"Chinese, sampling", 0, 1, false},
            };
            for (const auto& c : cases) {
                g_SysPara.m_nLanguage = c.language;
                g_UiState.m_nSampleState = c.state;
                map.Redraw();
                EXPECT_EQ(NodeColour(map, 5, -16) == RGB(255, 0, 0), c.marked) << c.what;
            }
            g_SysPara.m_nLanguage = 0;
            g_UiState.m_nSampleState = 0;

            // A record whose counts outrun its point list (as a file may bring)
            // leaves the missing cells empty.
            g_FlawDoc.CurrentFlaw()->m_arrPoints.SetSize(kMeasured - 5);
            for (int i = 0; i < kMeasured - 5; ++i)
                g_FlawDoc.CurrentFlaw()->m_arrPoints[i].m_nVelocityFlag = FLAG_ABNORMAL;
            map.Redraw();
            EXPECT_EQ(NodeColour(map, 5, -16), RGB(255, 0, 0));
            EXPECT_NE(NodeColour(map, kMeasured - 2, -16), RGB(255, 0, 0));
        });
    });
}

TEST_F(QfFlawGraphDlgTest, TapSelectsMeasuredPointsOnly)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        CRect page;
        d.OnUi([&] {
            Measure(dlg);
            dlg.m_pGridMap->GetWindowRect(&page);
            g_UiState.m_nShownPoint = 1;
        });
        // Cells sit 10 pixels right of and below the nodes; offsets are 0.
        auto cell = [&](int row, int col) { return CPoint(page.left + 30 + 40 * col, page.top + 30 + 40 * row); };
        const struct {
            int row, col;
            int expected; // the current point afterwards
        } taps[] = {
            {3, 2, 10}, // a measured point
            {6, 4, 10}, // beyond the last measured point: nothing
            {6, 3, 23}, // the last point of the incomplete line
        };
        for (const auto& t : taps) {
            const CPoint p = cell(t.row, t.col);
            d.TapAt(p.x, p.y);
            EXPECT_TRUE(d.WaitUntil([&] { return g_UiState.m_nShownPoint == t.expected; }, 5000, "current point"))
                << t.row << "," << t.col;
        }
        d.OnUi([&] { EXPECT_EQ(dlg.m_pGrid->GetItemBkColour(23, 1), RGB(255, 255, 0)); });
    });
}

TEST_F(QfFlawGraphDlgTest, OffsetsStayWithinTheWindowsRangeAndDragsStopAtTheOrigin)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            Measure(dlg);
            CQfFlawGraphDlg& map = *dlg.m_pGridMap;
            // Line down to the end: the window keeps the position at
            // maximum - page + 1, the last place a whole page shows.
            for (int i = 0; i < 40; ++i)
                map.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            SCROLLINFO v{};
            v.cbSize = sizeof v;
            v.fMask = SIF_ALL;
            map.GetScrollInfo(SB_VERT, &v);
            EXPECT_EQ(v.nPos, v.nMax - static_cast<int>(v.nPage) + 1);
            EXPECT_EQ(map.m_siVert.nPos, v.nPos);
            EXPECT_EQ(map.GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u);

            const struct {
                int start;
                int step;
                bool right;
                int expected;
            } drags[] = {
                {30, 50, false, 0}, // towards the origin: stops exactly there
                {100, 50, false, 50},
                {0, 50, true, 50},
                {map.m_siHorz.nMax - 10, 50, true, map.m_siHorz.nMax - 10}, // past the maximum: not taken
            };
            for (const auto& c : drags) {
                SCROLLINFO h{};
                h.cbSize = sizeof h;
                h.fMask = SIF_POS;
                h.nPos = c.start;
                map.SetScrollInfo(SB_HORZ, &h);
                map.GetScrollInfo(SB_HORZ, &h, SIF_POS);
                const int start = h.nPos;
                if (c.right)
                    map.DragScrollRight(c.step);
                else
                    map.DragScrollLeft(c.step);
                map.GetScrollInfo(SB_HORZ, &h, SIF_POS);
                EXPECT_EQ(h.nPos, c.right && c.expected == c.start ? start : c.expected) << c.start << " " << c.step;
            }
        });
    });
}

// The frame routine on a drawn map, unscrolled and scrolled: the picture's
// edge and the line from (50, 50) down to (50, 200) of the map, moved by the
// offsets, turn black (the line's end point left out, as every line); every
// other pixel stays as the map drew it.
TEST_F(QfFlawGraphDlgTest, FrameRoutineFramesThePictureAndDrawsItsLineAtTheOffsets)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            Measure(dlg);
            CQfFlawGraphDlg& map = *dlg.m_pGridMap;
            EXPECT_EQ(map.m_crFrame, RGB(0, 0, 0));
            const struct {
                int sx;
                int sy;
            } offsets[] = {{0, 0}, {7, 30}};
            for (const auto& o : offsets) {
                SCOPED_TRACE(testing::Message() << "offsets " << o.sx << ", " << o.sy);
                SCROLLINFO h{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, o.sx, 0};
                SCROLLINFO v{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, o.sy, 0};
                map.SetScrollInfo(SB_HORZ, &h);
                map.SetScrollInfo(SB_VERT, &v);
                map.Redraw();
                ASSERT_EQ(map.m_siHorz.nPos, o.sx);
                ASSERT_EQ(map.m_siVert.nPos, o.sy);
                const QImage before = platform::gdi::ImageOf(static_cast<HBITMAP>(map.m_bmpPlan.GetSafeHandle()));
                map.DrawFrame();
                const QImage after = platform::gdi::ImageOf(static_cast<HBITMAP>(map.m_bmpPlan.GetSafeHandle()));
                const CRect view = map.m_rcView;
                ASSERT_EQ(after.width(), view.Width());
                ASSERT_EQ(after.height(), view.Height());
                ASSERT_GT(view.Height(), 200);

                const int lineX = 50 - o.sx;
                int blackBefore = 0;
                int wrong = 0;
                for (int y = 0; y < after.height(); ++y) {
                    for (int x = 0; x < after.width(); ++x) {
                        const bool edge =
                            x == view.left || x == view.right - 1 || y == view.top || y == view.bottom - 1;
                        const bool line = x == lineX && y >= 50 - o.sy && y < 200 - o.sy;
                        const QRgb expected = edge || line ? after.pixel(0, 0) : before.pixel(x, y);
                        if (edge || line) blackBefore += platform::gdi::ColorOf(before.pixel(x, y)) == RGB(0, 0, 0);
                        if (after.pixel(x, y) != expected && wrong++ == 0)
                            ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
                    }
                }
                EXPECT_EQ(platform::gdi::ColorOf(after.pixel(0, 0)), RGB(0, 0, 0));
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(blackBefore, 0) << "the map itself drew none of them black";
            }
        });
    });
}

TEST_F(QfFlawGraphDlgTest, OverlayLeavesTheMeanAmplitudeOutOnAnEnglishSystem)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            CResultDataDlg& overlay = *dlg.m_pResultData;
            EXPECT_TRUE(overlay.IsWindowVisible());
            EXPECT_EQ(overlay.ShownSlots(), (std::vector<int>{0, 1, 2, 3}));
            g_SysPara.m_nLanguage = 1;
            EXPECT_EQ(overlay.ShownSlots(), (std::vector<int>{0, 1, 3}));
            overlay.Refresh();
            // Three boxes: nothing right of the third.
            const QImage image = platform::gdi::ImageOf(static_cast<HBITMAP>(overlay.m_bmpMem.GetSafeHandle()));
            const QRgb back = image.pixel(image.width() - 2, 2);
            for (int x = 302; x < image.width() - 1; ++x)
                for (int y = 2; y < image.height() - 2; ++y)
                    ASSERT_EQ(image.pixel(x, y), back) << x << "," << y;
            g_SysPara.m_nLanguage = 0;
        });
    });
}

} // namespace

// On the 640 x 480 screen a map of more than 10 points a line is wider than its
// page. Scrolled to the last point of a line, and to places where a column of
// nodes would meet the row numbers or the page's edge, in both languages: the
// numbers are whole and lie over neither each other nor a node, every node
// drawn shows whole on the page, and the Chinese legend lies on the page.
TEST_F(QfFlawGraphDlgTest, AWideMapScrolledSidewaysShowsNumbersNodesAndLegendWhole)
{
    constexpr int lines = 4;
    constexpr int perLine = 12;
    g_FlawPara.m_nLines = lines;
    g_FlawPara.m_nPointsPerLine = perLine;
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            g_FlawDoc.NewDocument(g_FlawPara);
            g_FlawDoc.GrowPointLists(lines * perLine, perLine);
            CSonicComponent* s = g_FlawDoc.CurrentSonic();
            CFlawComponent* f = g_FlawDoc.CurrentFlaw();
            s->m_nPointCount = f->m_nPointCount = lines * perLine;
            for (int i = 0; i < lines * perLine; ++i)
                s->m_arrPoints[i].m_nValid = f->m_arrPoints[i].m_nValid = 1;
            g_UiState.m_bDataTaken = 1;
        });
        for (SHORT language : {0, 1}) {
            for (int position : {-1, 356, 330}) { // -1: where the last point of line 1 scrolls the map
                SCOPED_TRACE(testing::Message() << "language " << language << ", position " << position);
                d.OnUi([&] {
                    g_SysPara.m_nLanguage = language;
                    CQfFlawGraphDlg& map = *dlg.m_pGridMap;
                    map.ResetToPoint(1);
                    ASSERT_EQ(map.m_rcView.Width(), 214);
                    auto draw = [&] {
                        if (position < 0) {
                            map.SelectPoint(perLine);
                            return;
                        }
                        SCROLLINFO h{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
                        map.SetScrollInfo(SB_HORZ, &h);
                        map.Redraw();
                    };
                    EXPECT_EQ(CutTexts(draw), std::vector<std::string>{});
                    std::vector<platform::gdi::DrawnText> texts;
                    platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) { texts.push_back(t); });
                    draw();
                    platform::gdi::SetTextObserver({});
                    EXPECT_GT(map.m_siHorz.nPos, 300);

                    const QImage image = platform::gdi::ImageOf(static_cast<HBITMAP>(map.m_bmpPlan.GetSafeHandle()));
                    auto filled = [&](int x, int y) {
                        if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
                        const COLORREF c = platform::gdi::ColorOf(image.pixel(x, y));
                        return c == RGB(255, 0, 0) || c == RGB(0, 255, 0);
                    };
                    int drawn = 0;
                    for (int r = 1; r <= lines; ++r) {
                        for (int c = 1; c <= perLine; ++c) {
                            const int x = map.m_rcGrid.left + c * map.m_nCellWidth - map.m_siHorz.nPos;
                            const int y = map.m_rcGrid.top + r * map.m_nCellHeight - map.m_siVert.nPos;
                            if (!filled(x, y) && !filled(x + 4, y) && !filled(x - 4, y)) continue;
                            ++drawn;
                            const CRect node(x - 5, y - 5, x + 5, y + 5);
                            EXPECT_TRUE(node.left >= 0 && node.right <= image.width() && node.bottom <= image.height())
                                << "node " << r << "," << c << " at " << x << "," << y << " is cut by the page's edge";
                            for (const auto& t : texts) {
                                CRect common;
                                EXPECT_FALSE(common.IntersectRect(&node, &t.box))
                                    << "node " << r << "," << c << " under \"" << platform::text::WideToUtf8(t.text)
                                    << "\"";
                            }
                        }
                    }
                    EXPECT_GE(drawn, 6);
                    int legend = 0;
                    for (const auto& t : texts)
                        if (t.text == u"声时异常" || t.text == u"幅度异常")
                            legend += t.shown.left == t.box.left && t.shown.right == t.box.right &&
                                      t.shown.top == t.box.top && t.shown.bottom == t.box.bottom && t.box.left >= 0 &&
                                      t.box.right <= image.width();
                    EXPECT_EQ(legend, language == 0 ? 2 : 0);
                    if (const char* folder = std::getenv("R8_CUT_SHOTS"))
                        image.save(QString::fromStdString(std::string(folder) + "/flaw-map-" +
                                                          std::to_string(language) + "-" + std::to_string(position) +
                                                          ".png"));
                });
            }
        }
        d.OnUi([&] { g_SysPara.m_nLanguage = 0; });
    });
}
