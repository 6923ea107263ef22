// The main screen's background carries Chinese area captions under the child
// windows; every program's main screen must keep them covered.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/UiState.h"
#include "platform/gdi/GdiQt.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/MainDialogRun.h"

// A repaint without an erase lets no area caption through, in either
// language, and the English edition draws no Chinese text of its own.
template <class Dlg> void ExpectNoAreaCaptionAndNoChineseInEnglish(platform::testing::UiSession& ui)
{
    auto chinese = [](const std::u16string& text) {
        return std::any_of(text.begin(), text.end(), [](char16_t c) {
            return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
        });
    };
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        g_UiState.SetLanguage(language);
        RunMainDialog<Dlg>(ui, [&](platform::testing::UiDriver& d, Dlg& dlg) {
            d.OnUi([&] {
                std::vector<std::string> drawnChinese;
                platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) {
                    if (chinese(t.text)) drawnChinese.push_back(platform::text::WideToUtf8(t.text));
                });
                dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                platform::gdi::SetTextObserver({});
                if (language == 1) {
                    EXPECT_EQ(drawnChinese, std::vector<std::string>{});
                }
                const QImage screen = platform::ui::ScreenImage();
                int captionPixels = 0;
                for (int y = 0; y < screen.height(); ++y)
                    for (int x = 0; x < screen.width(); ++x)
                        if (screen.pixel(x, y) == platform::gdi::PixelOf(RGB(0, 192, 0))) ++captionPixels;
                EXPECT_EQ(captionPixels, 0);
            });
        });
    }
    g_UiState.SetLanguage(0);
}
