// A dialog with Chinese texts in every control kind, saved as a PNG: looked at
// once by eye when written, kept as a smoke test of the whole drawing path.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/SliderCtrl.h"
#include "platform/ui/WindowApi.h"

TEST(Screenshot, DialogWithEveryControlKind)
{
    platform::testing::UiSession ui;
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(250));
    dlg.CenterWindow();
    static_cast<CProgressCtrl*>(dlg.GetDlgItem(108))->SetPos(40);
    static_cast<CSliderCtrl*>(dlg.GetDlgItem(109))->SetPos(70);
    dlg.SendDlgItemMessage(102, CB_SETCURSEL, 1);
    dlg.SendDlgItemMessage(107, LB_SETCURSEL, 2);
    dlg.CheckDlgButton(106, BST_CHECKED);
    dlg.CheckRadioButton(104, 105, 104);
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();

    std::string path = ui.Image().Root() + "/every-control.png";
    ASSERT_TRUE(ui.Driver().Screenshot(path));
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(640, 480));
    auto count = [&](CRect r, QRgb colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += shot.pixel(x, y) == colour;
        return n;
    };
    // The Chinese line is drawn in black inside its frame; the progress bar is
    // filled to 40 %; the caption bar carries the title.
    CRect line = ui.Driver().WindowRect(250, 110);
    line.DeflateRect(1, 1);
    EXPECT_GT(count(line, qRgb(0, 0, 0)), 100);
    CRect bar = ui.Driver().WindowRect(250, 108);
    bar.DeflateRect(2, 2);
    int filled = count(CRect(bar.left, bar.top + 1, bar.right, bar.top + 2),
                       platform::gdi::PixelOf(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_NEAR(filled, bar.Width() * 40 / 100, 2);
    CRect dialog = ui.Driver().WindowRect(250, 0);
    EXPECT_GT(count(CRect(dialog.left + 1, dialog.top + 1, dialog.right - 1, dialog.top + 24),
                    platform::gdi::PixelOf(GetSysColor(COLOR_CAPTIONTEXT))),
              50);
    if (const char* keep = std::getenv("R8_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);

    // The offscreen run saved the shown dialog on its own, too.
    ui.PumpUntilIdle();
    bool saved = false;
    for (const auto& e : std::filesystem::directory_iterator(ui.Image().Screenshots()))
        saved = saved || e.path().filename().string().find("-250.png") != std::string::npos;
    EXPECT_TRUE(saved);
}
