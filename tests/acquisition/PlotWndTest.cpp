// The plot window's memory image: its rectangles, where traces put their
// points, clamping, colour sets and the ticks and labels of an axis.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>
#include <vector>

#include "acquisition/PlotWnd.h"
#include "platform/gdi/GdiQt.h"
#include "platform/resources/DialogStyles.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowClasses.h"

namespace
{

struct TestPlot : CPlotWnd {
    explicit TestPlot(int scheme = 0) : CPlotWnd(scheme) {}
    using CPlotWnd::FillCovered;
    void Redraw() override { ++m_nRedraws; }
    int m_nRedraws = 0;
    QImage Image() { return platform::gdi::ImageOf(static_cast<HBITMAP>(m_bmpMem.GetSafeHandle())); }
};

// A plot window whose client area is width x height (the static edge takes one
// pixel on each side), on a parent popup.
class PlotFixture : public ::testing::Test
{
protected:
    void Make(TestPlot& plot, int width, int height, int margin)
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), u"p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480),
                                      nullptr, 0));
        plot.m_nMargin = static_cast<SHORT>(margin);
        plot.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width + 2, height + 2), &m_parent, 99);
        ASSERT_EQ(plot.m_rcClient.Width(), width);
        ASSERT_EQ(plot.m_rcClient.Height(), height);
    }
    void TearDown() override
    {
        if (m_parent.GetSafeHwnd()) m_parent.DestroyWindow();
    }

    // The topmost pixel of a colour: its x and y (-1, -1 when there is none).
    static QPoint Topmost(const QImage& image, QRgb color)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) return {x, y};
        return {-1, -1};
    }
    static int Count(const QImage& image, QRect area, QRgb color)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
        return n;
    }

    // A pixel of the colour black within one pixel of p.
    static bool BlackNear(const QImage& image, QPoint p)
    {
        for (int y = p.y() - 1; y <= p.y() + 1; ++y)
            for (int x = p.x() - 1; x <= p.x() + 1; ++x)
                if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == 0) return true;
        return false;
    }

    platform::testing::UiSession m_ui;
    CWnd m_parent;
};

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

TEST_F(PlotFixture, RectanglesLeaveTheLabelStrip)
{
    TestPlot plot;
    Make(plot, 400, 210, 1);
    EXPECT_EQ(plot.m_rcPlot, CRect(1, 1, 400, 210));
    EXPECT_EQ(plot.m_rcData, CRect(1, 1, 400, 189));
    EXPECT_EQ(Count(plot.Image(), QRect(0, 0, 400, 210), kWhite), 400 * 210) << "the background fills the image";
}

// ResizePlot takes the window's new size: a memory image of the new client size,
// the margin now on all four edges, and the subclass's picture composed again.
TEST_F(PlotFixture, ResizeMakesTheImageOfTheNewSizeWithTheMarginAllRound)
{
    TestPlot plot;
    Make(plot, 400, 210, 2);
    plot.MoveWindow(0, 0, 302, 212); // client 300 x 210
    const int redraws = plot.m_nRedraws;
    plot.ResizePlot();
    EXPECT_EQ(plot.m_rcClient, CRect(0, 0, 300, 210));
    EXPECT_EQ(plot.m_rcPlot, CRect(2, 2, 298, 208));
    EXPECT_EQ(plot.m_rcData, CRect(2, 2, 298, 208 - 206 * 22 / 210));
    const QImage image = plot.Image();
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 210);
    EXPECT_EQ(plot.m_nRedraws, redraws + 1);
}

TEST_F(PlotFixture, TracesPlaceTheirValues)
{
    TestPlot plot;
    Make(plot, 600, 300, 0);
    plot.m_dScaleY = 0.05; // 4000 counts = 200 pixels
    const int L = plot.m_rcData.left;
    const int B = plot.m_rcData.bottom;
    std::vector<float> values(2048, 0.0f);

    // 256 values over 512 pixels: value i at x = L + 2i.
    values[100] = 4000.0f;
    plot.DrawTrace({RGB(0, 0, 0), 0, 512, 256, 1, 0, values.data()});
    EXPECT_EQ(Topmost(plot.Image(), kBlack), QPoint(L + 200, B - 200));

    // 2048 values over 512 pixels: values 0, 4, 8, ... at consecutive pixels;
    // value 402 is skipped, however high.
    plot.DrawBackground();
    values[100] = 0.0f;
    values[400] = 3000.0f;
    values[402] = 4000.0f;
    plot.DrawTraceDense({RGB(0, 0, 0), 0, 512, 2048, 1, 0, values.data()});
    EXPECT_EQ(Topmost(plot.Image(), kBlack), QPoint(L + 100, B - 150));
}

// What a trace notes as covered holds every pixel it drew, at every pen width:
// the next fill leaves nothing of it behind.
TEST_F(PlotFixture, AFillOfWhatATraceCoveredLeavesNothingOfIt)
{
    TestPlot plot;
    Make(plot, 300, 200, 1);
    plot.m_dScaleY = 0.04;
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> value(-400.0f, 5200.0f);
    const QImage blank = [&] {
        plot.DrawBackground();
        return plot.Image();
    }();
    int drawn = 0;
    for (int width = 1; width <= 9; ++width)
        for (int n = 0; n < 12; ++n) {
            SCOPED_TRACE(testing::Message() << "width " << width << " trace " << n);
            std::vector<float> values(600);
            float v = 2000.0f;
            for (float& x : values) {
                // Steep bursts, flat runs and values beyond the plot's edges.
                v = n % 3 == 0   ? value(random)
                    : n % 3 == 1 ? v + (value(random) - 2400.0f) / 8
                                 : std::round(v / 400) * 400;
                x = v;
            }
            plot.DrawBackground();
            const int count = 50 + 50 * (n % 6);
            const CPlotTrace trace{RGB(0, 0, 0), 0, 290, count, width, 0, values.data()};
            if (n % 4 == 3)
                plot.DrawTraceDense({RGB(0, 0, 0), 0, 290, 580, width, 0, values.data()});
            else if (n % 4 == 2)
                plot.DrawTraceSegments({RGB(0, 0, 0), 0, 145, 580, width, 0, values.data()});
            else
                plot.DrawTrace(trace);
            drawn += plot.Image() != blank;
            plot.FillCovered();
            ASSERT_EQ(Count(plot.Image(), plot.Image().rect(), kBlack), 0);
        }
    EXPECT_EQ(drawn, 9 * 12);
}

TEST_F(PlotFixture, ValuesOutsideTheDataRectangleLieOnItsEdges)
{
    TestPlot plot;
    Make(plot, 200, 210, 1);
    plot.m_dScaleY = plot.m_rcData.Height() / 4096.0;
    const float values[] = {-500.0f, -500.0f, 9000.0f, 9000.0f};
    plot.DrawTrace({RGB(0, 0, 0), 0, 8, 4, 1, 0, values});
    const QImage image = plot.Image();
    const CRect& d = plot.m_rcData;
    EXPECT_EQ(image.pixel(d.left, d.bottom) & 0xFFFFFF, kBlack & 0xFFFFFF);
    EXPECT_EQ(image.pixel(d.left + 4, d.top) & 0xFFFFFF, kBlack & 0xFFFFFF);
    EXPECT_EQ(Count(image, QRect(0, 0, 200, d.top), kBlack), 0) << "nothing above the data rectangle";
    EXPECT_EQ(Count(image, QRect(0, d.bottom + 1, 200, 209 - d.bottom), kBlack), 0) << "nothing below it";
}

TEST_F(PlotFixture, EmptyTracesDrawNothing)
{
    TestPlot plot;
    Make(plot, 100, 100, 0);
    const float values[] = {100.0f, 200.0f};
    plot.DrawTrace({RGB(0, 0, 0), 0, 50, 0, 1, 0, values});
    plot.DrawTrace({RGB(0, 0, 0), 0, 50, 2, 1, 0, nullptr});
    plot.DrawTraceDense({RGB(0, 0, 0), 0, 50, 0, 1, 0, values});
    EXPECT_EQ(Count(plot.Image(), QRect(0, 0, 100, 100), kBlack), 0);
}

// The envelope trace, one stroke per pixel column (columns 10 pixels apart here):
// from the previous column's last value to the column's extreme nearer to it, to
// the other extreme, then to its own last value. Which extreme comes first shows
// in the line between two columns, through the point halfway between them.
TEST_F(PlotFixture, SegmentsGoToTheNearerExtremeFirst)
{
    // Three values a column; the column's first, extremes and last value.
    const std::vector<float> values = {50, 50, 50, 60, 100, 20, 40, 10, 80, 70, 90, 5, 5000, -5000, -5000};
    const struct {
        int from, to; // heights of the line's ends
        int other;    // the end had the other extreme come first
    } lines[] = {
        {50, 20, 100}, // previous below the first value: the lowest first
        {20, 10, 80},
        {80, 90, 5}, // previous above the first value: the highest first
    };
    for (int mode : {0, 1}) {
        TestPlot plot;
        Make(plot, 600, 300, 0);
        plot.m_dScaleY = 1.0;
        plot.m_dScaleX = 1.0;
        plot.m_fZoomX = 10.0f;
        const CRect& d = plot.m_rcData;
        // Index i, height v to a pixel; mode 1 runs the index down and the value right.
        auto at = [&](double i, double v) {
            return mode == 0 ? QPoint(d.left + static_cast<int>(i * 10), d.bottom - static_cast<int>(v))
                             : QPoint(d.left + static_cast<int>(v), d.top + static_cast<int>(i * 10));
        };
        plot.DrawTraceSegments({RGB(0, 0, 0), mode, 5, static_cast<int>(values.size()), 1, 0, values.data()});
        const QImage image = plot.Image();
        for (int k = 0; k < 3; ++k) {
            const auto& l = lines[k];
            EXPECT_TRUE(BlackNear(image, at(k + 0.5, (l.from + l.to) / 2.0))) << mode << " line " << k;
            EXPECT_FALSE(BlackNear(image, at(k + 0.5, (l.from + l.other) / 2.0))) << mode << " line " << k;
        }
        // Each column's stroke covers its extremes and nothing beyond them.
        EXPECT_TRUE(BlackNear(image, at(1, 100)) && BlackNear(image, at(2, 10)) && BlackNear(image, at(3, 5)));
        EXPECT_FALSE(BlackNear(image, at(1, 105)) || BlackNear(image, at(3, 95))) << mode;
        // The last column's extremes are held to the data rectangle's edges (in
        // mode 1 its right edge is the image's).
        const QPoint low = at(4, 0);
        const QPoint high = mode == 0 ? QPoint(low.x(), d.top) : QPoint(image.width() - 1, low.y());
        EXPECT_EQ(image.pixel(low) & 0xFFFFFF, kBlack & 0xFFFFFF) << mode;
        EXPECT_EQ(image.pixel(high) & 0xFFFFFF, kBlack & 0xFFFFFF) << mode;
        if (mode == 0) {
            EXPECT_EQ(Count(image, QRect(0, d.bottom + 1, 600, 299 - d.bottom), kBlack), 0);
        }
        m_parent.DestroyWindow();
    }

    TestPlot plot;
    Make(plot, 100, 100, 0);
    plot.DrawTraceSegments({RGB(0, 0, 0), 0, 50, 0, 1, 0, values.data()});
    plot.DrawTraceSegments({RGB(0, 0, 0), 0, 50, 2, 1, 0, nullptr});
    EXPECT_EQ(Count(plot.Image(), QRect(0, 0, 100, 100), kBlack), 0) << "an empty trace draws nothing";
}

TEST_F(PlotFixture, ColourSchemeOneIsLightOnDark)
{
    TestPlot plot(1);
    plot.m_clrBack = plot.m_clr[1];
    Make(plot, 100, 100, 0);
    EXPECT_EQ(plot.TraceColor(), RGB(255, 255, 255));
    EXPECT_EQ(plot.CursorColor(), RGB(0, 0, 255));
    EXPECT_EQ(plot.m_clrDefault[6], RGB(255, 255, 0));
    plot.DrawBackground();
    EXPECT_EQ(Count(plot.Image(), QRect(0, 0, 100, 100), kBlack), 100 * 100);
}

TEST_F(PlotFixture, AxisTicksAndLabels)
{
    for (bool unit : {false, true}) {
        TestPlot plot;
        Make(plot, 300, 120, 0);
        plot.m_dScaleX = 50.0; // one unit per division: labels 0.0, 1.0, 2.0, 3.0
        CPlotAxis axis;
        axis.ptStart = CPoint(20, 100);
        axis.ptEnd = CPoint(220, 100);
        if (unit) axis.strUnit = u"µs";
        plot.DrawAxis(axis);
        const QImage image = plot.Image();
        for (int x = 20; x < 220; x += 10) {
            const int length = (x - 20) % 50 == 0 ? 6 : 3;
            EXPECT_EQ(image.pixel(x, 100 - length) & 0xFFFFFF, kBlack & 0xFFFFFF) << x;
            EXPECT_EQ(image.pixel(x, 100 - length - 1) & 0xFFFFFF, kWhite & 0xFFFFFF) << x;
            EXPECT_EQ(image.pixel(x, 101) & 0xFFFFFF, kWhite & 0xFFFFFF) << "ticks on one side only";
        }
        // Label boxes sit on the major ticks: 20 pixels high, one division wide.
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(Count(image, QRect(20 + 50 * k, 74, 20, 20), kBlack), 0) << "label " << k;
        // At 150 exactly 5 steps remain: enough for a label, but not with a unit text.
        EXPECT_EQ(Count(image, QRect(170, 74, 16, 20), kBlack) > 0, !unit) << unit;
        m_parent.DestroyWindow();
    }
}

} // namespace
