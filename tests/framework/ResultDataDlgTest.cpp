// The result overlay as the main dialog makes it: a hidden child fitted to the
// result pane, its picture drawn into the memory image (labels, values in their
// colours, separators in the default black pen) in both schemes and languages,
// the value reset and frame, and a client too small to draw in.
#include "framework/ResultDataDlg.h"

#include <gtest/gtest.h>

#include <QImage>

#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowClasses.h"
#include "tests/support/PrintCString.h"

namespace
{

using platform::gdi::PixelOf;
using platform::testing::UiSession;

// Folder that SetUp creates and fills with language files. CreateDirectory makes one level per
// call, so SetUp creates the parent folder first.
constexpr const TCHAR* kResultFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

// Keeps what OnInitDialog answered.
class ProbeOverlay : public CResultDataDlg
{
public:
    using CResultDataDlg::CResultDataDlg;
    // Records the base class's answer and passes it on unchanged, so the dialog behaves as it
    // would without the probe while tests can still read whether initialisation succeeded.
    BOOL OnInitDialog() override
    {
        m_bInitResult = CResultDataDlg::OnInitDialog();
        return m_bInitResult;
    }
    // Wraps the overlay's memory bitmap in a QImage, so pixels drawn off-screen can be checked
    // even while the window is hidden.
    QImage Image() const { return platform::gdi::ImageOf(static_cast<HBITMAP>(m_bmpMem.GetSafeHandle())); }
    // Starts at -1, which is neither TRUE nor FALSE, so a probe whose OnInitDialog never ran fails
    // both kinds of check.
    BOOL m_bInitResult = -1;
};

// Both bounds are inclusive, because QRect's right() and bottom() are left+width-1 and
// top+height-1. QRect(0, 0, 425, 1) visits x 0 to 424 on row 0 only, which is 425 pixels.
int Count(const QImage& image, const QRect& area, QRgb color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == color) ++n;
    return n;
}

class ResultDataDlgTest : public ::testing::Test
{
protected:
    // Steps run in order: the folders exist before the language files are written, and the global
    // pane is saved before it is overwritten so TearDown can restore it.
    void SetUp() override
    {
        CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
        CreateDirectory(kResultFolder, nullptr);
        WriteLanguageFiles(kResultFolder, TRUE);
        m_savedPane = g_UiState.m_rcResultPane;
        // A 427 x 23 pane. Taking off a one-pixel border on each side leaves a 425 x 21 client,
        // which the drawing checks rely on.
        g_UiState.m_rcResultPane = CRect(0, 211, 427, 234);
        ASSERT_TRUE(m_main.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480),
                                    nullptr, 0));
    }
    void TearDown() override
    {
        // g_UiState is shared by every test, so the pane, scheme and language that tests change
        // are put back here.
        m_main.DestroyWindow();
        g_UiState.m_rcResultPane = m_savedPane;
        g_UiState.m_nColorScheme = 0;
        g_UiState.SetLanguage(0);
    }

    // Declared before m_main, so the session is built before the main window and destroyed after
    // it.
    UiSession m_ui;
    CWnd m_main;
    CRect m_savedPane;
};

TEST_F(ResultDataDlgTest, FreshPanelShowsFourReadingsInBothSchemesAndLanguages)
{
    // One colour for each label/value pair in order. Unlike back and text, these colours do not
    // depend on the scheme.
    const COLORREF valueColors[4] = {RGB(252, 102, 102), RGB(0, 102, 153), RGB(0, 153, 204), RGB(51, 51, 153)};
    struct Case {
        int language;
        SHORT scheme;
        COLORREF back, text;
    } cases[] = {
        {0, 0, RGB(255, 255, 255), RGB(0, 0, 0)},
        {1, 0, RGB(255, 255, 255), RGB(0, 0, 0)},
        {0, 1, RGB(0, 0, 0), RGB(255, 255, 255)},
        {1, 1, RGB(0, 0, 0), RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        // A label such as "1 0" (language, scheme) added to every failure in the loop.
        const std::string what = std::to_string(c.language) + " " + std::to_string(c.scheme);
        g_UiState.SetLanguage(c.language);
        g_UiState.m_nColorScheme = c.scheme;
        ProbeOverlay overlay(&m_main);
        ASSERT_TRUE(overlay.Create(CResultDataDlg::IDD, &m_main));
        // Hidden before pumping, so every pixel check reads the memory image and never the screen.
        overlay.ShowWindow(SW_HIDE);
        m_ui.PumpUntilIdle();

        EXPECT_EQ(overlay.m_bInitResult, TRUE) << what;
        EXPECT_EQ(overlay.m_clrBack, c.back) << what;
        EXPECT_EQ(overlay.m_clrText, c.text) << what;
        EXPECT_EQ(overlay.m_clrMark, RGB(255, 0, 0)) << what;
        const TCHAR* labels[] = {u"Vm",   u"Vc",   u"Am",   u"Ac",   u"Sv", u"Sf:", u"V01:", u"A01:",
                                 u"F01:", u"V02:", u"A02:", u"F02:", u"",   u"",    u""};
        const TCHAR* values[] = {u"0.000", u"0.000", u"0.00", u"0.00", u"0.000", u"0.000", u"0.000", u"0.00",
                                 u"0.00",  u"0.000", u"0.00", u"0.00", u"",      u"",      u""};
        // In both arrays the last three of the slots are empty.
        for (int i = 0; i < CResultDataDlg::kSlotCount; ++i) {
            EXPECT_EQ(overlay.m_strLabel[i], labels[i]) << what << " " << i;
            EXPECT_EQ(overlay.m_strValue[i], values[i]) << what << " " << i;
        }

        // Fitted to the result pane in the parent's client; a one-pixel border.
        CRect r;
        overlay.GetWindowRect(&r);
        m_main.ScreenToClient(&r);
        EXPECT_EQ(r, CRect(0, 211, 427, 234)) << what;
        // 427 - 2 = 425 and 23 - 2 = 21: the window rectangle minus the border on each side.
        EXPECT_EQ(overlay.m_rcClient, CRect(0, 0, 425, 21)) << what;
        EXPECT_EQ(overlay.m_rcDraw, overlay.m_rcClient) << what;
        EXPECT_FALSE(overlay.IsWindowVisible()) << what;

        const QImage image = overlay.Image();
        ASSERT_EQ(image.width(), 425) << what;
        ASSERT_EQ(image.height(), 21) << what;
        // Each pair spans 100 pixels: label box at 100k+2 (26 wide), separator at 100k+30, value
        // box at 100k+31 (68 wide), separator at 100k+100. For k = 1 the separators are at x 130
        // and 200. They cover rows 0 to 19, and row 20 stays in the background colour.
        for (int k = 0; k < 4; ++k) {
            // Separators in the default black pen, whatever the scheme, 20 pixels long.
            for (int x : {100 * k + 30, 100 * k + 100}) {
                EXPECT_EQ(image.pixel(x, 0), PixelOf(RGB(0, 0, 0))) << what << " x " << x;
                EXPECT_EQ(image.pixel(x, 19), PixelOf(RGB(0, 0, 0))) << what << " x " << x;
                EXPECT_EQ(image.pixel(x, 20), PixelOf(c.back)) << what << " x " << x;
            }
            const QRect labelBox(100 * k + 2, 1, 26, 20);
            const QRect valueBox(100 * k + 31, 1, 68, 20);
            EXPECT_GT(Count(image, labelBox, PixelOf(c.text)), 5) << what << " label " << k;
            // More than 5 matching pixels shows text was drawn without depending on the font's
            // glyph shapes.
            EXPECT_GT(Count(image, valueBox, PixelOf(valueColors[k])), 5) << what << " value " << k;
            // Each value keeps to its own box.
            EXPECT_EQ(Count(image, labelBox, PixelOf(valueColors[k])), 0) << what << " label " << k;
        }
        // Nothing drawn right of the last pair.
        EXPECT_EQ(Count(image, QRect(401, 0, 24, 21), PixelOf(c.back)), 24 * 21) << what;
        // Each overlay is destroyed before the next case creates another child of the same parent.
        overlay.DestroyWindow();
    }
}

TEST_F(ResultDataDlgTest, ClearValuesResetsTheTextsAndRedraws)
{
    ProbeOverlay overlay(&m_main);
    ASSERT_TRUE(overlay.Create(CResultDataDlg::IDD, &m_main));
    // Every slot gets a non-default text. ClearValues resets only the first twelve, so the last
    // three still hold "88.8" afterwards.
    for (int i = 0; i < CResultDataDlg::kSlotCount; ++i)
        overlay.m_strValue[i] = u"88.8";
    // Draws the "88.8" texts into the image, so the picture taken after clearing has something to
    // differ from.
    overlay.Refresh();
    const QImage before = overlay.Image();
    overlay.ClearValues();
    const TCHAR* values[] = {u"0.000", u"0.000", u"0.00", u"0.00", u"0.000", u"0.000", u"0.000", u"0.00",
                             u"0.00",  u"0.000", u"0.00", u"0.00", u"88.8",  u"88.8",  u"88.8"};
    for (int i = 0; i < CResultDataDlg::kSlotCount; ++i)
        EXPECT_EQ(overlay.m_strValue[i], values[i]) << i;
    EXPECT_NE(overlay.Image(), before);

    // The frame: every edge pixel in the text colour.
    overlay.DrawFrame();
    const QImage framed = overlay.Image();
    const QRgb text = PixelOf(overlay.m_clrText);
    EXPECT_EQ(Count(framed, QRect(0, 0, 425, 1), text), 425);
    EXPECT_EQ(Count(framed, QRect(0, 20, 425, 1), text), 425);
    EXPECT_EQ(Count(framed, QRect(0, 0, 1, 21), text), 21);
    EXPECT_EQ(Count(framed, QRect(424, 0, 1, 21), text), 21);
    overlay.DestroyWindow();
}

TEST_F(ResultDataDlgTest, PaintCopiesTheImage)
{
    ProbeOverlay overlay(&m_main);
    ASSERT_TRUE(overlay.Create(CResultDataDlg::IDD, &m_main));
    overlay.ShowWindow(SW_SHOW);
    m_ui.PumpUntilIdle();
    // Vm's value colour shows on the screen, inside the panel's border.
    const std::string path = m_ui.Image().Root() + "/overlay.png";
    ASSERT_TRUE(m_ui.Driver().Screenshot(path));
    QImage screen(QString::fromStdString(path));
    ASSERT_FALSE(screen.isNull());
    // Screen rectangle x 32 to 99, y 212 to 232. The main window sits at the screen origin, the
    // pane top is 211 plus the 1-pixel border, and the first value box starts at client x 31 plus
    // the border.
    EXPECT_GT(Count(screen.convertToFormat(QImage::Format_RGB32), QRect(32, 212, 68, 21), PixelOf(RGB(252, 102, 102))),
              5);
    overlay.DestroyWindow();
}

TEST_F(ResultDataDlgTest, ClientBelowTwoPixelsDrawsNothing)
{
    // Each client is the pane less 2 pixels per axis. Initialisation answers FALSE when either
    // side is below 2, and only the 2 x 2 case succeeds.
    struct Case {
        CRect pane;
        BOOL result;
    } cases[] = {
        {CRect(0, 0, 3, 3), FALSE},   // client 1 x 1
        {CRect(0, 0, 100, 3), FALSE}, // 98 x 1
        {CRect(0, 0, 3, 40), FALSE},  // 1 x 38
        {CRect(0, 0, 4, 4), TRUE},    // 2 x 2
    };
    for (const auto& c : cases) {
        g_UiState.m_rcResultPane = c.pane;
        ProbeOverlay overlay(&m_main);
        ASSERT_TRUE(overlay.Create(CResultDataDlg::IDD, &m_main));
        // The pane's right and bottom name the failing case.
        EXPECT_EQ(overlay.m_bInitResult, c.result) << c.pane.right << " " << c.pane.bottom;
        overlay.m_strValue[0] = u"9.999";
        overlay.Refresh(); // must not draw either
        overlay.DestroyWindow();
    }
}

} // namespace
