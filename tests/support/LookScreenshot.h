// A screenshot for a person to look at after a UI test, kept in the build
// folder's screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/harness/UiDriver.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"

// The screen as it is once every shown window has painted what is pending.
inline void Shot(platform::testing::UiDriver& d, const std::string& name)
{
    const char* dir = std::getenv("R8_BUILD_DIR");
    const std::string folder = std::string(dir ? dir : ".") + "/screenshots";
    std::filesystem::create_directories(folder);
    std::vector<HWND> shown;
    for (const auto& w : d.ListWindows())
        if (w.visible && w.parent == nullptr) shown.push_back(w.hwnd);
    d.OnUi([&] {
        for (HWND h : shown)
            if (::IsWindow(h)) ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(platform::ui::SaveScreenshot(folder + "/" + name + ".png")) << name;
    });
}
