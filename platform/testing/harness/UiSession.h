// The window system of a test process: the QApplication on the main thread (the
// offscreen platform under ctest), started once and kept for the process, and
// per test a fresh device image and the clean-up of windows left behind.
//
//   platform::testing::UiSession ui;
//   INT_PTR r = ui.Run([&] { return dlg.DoModal(); },
//                      [&](UiDriver& d) { d.WaitForDialog(110, 5000); d.PressKey(VK_RETURN); });
//
// Run calls `body` on the UI thread while `script` drives it from a driver
// thread; when the body has returned, the loop keeps running until the script
// has finished. Without a script, PumpUntilIdle dispatches what is queued.
#pragma once

#include <functional>

#include "platform/testing/harness/TestImage.h"
#include "platform/testing/harness/UiDriver.h"

namespace platform::testing
{

class UiSession
{
public:
    UiSession();
    ~UiSession();

    TestImage& Image() { return m_image; }
    UiDriver& Driver() { return m_driver; }

    INT_PTR Run(const std::function<INT_PTR()>& body, const std::function<void(UiDriver&)>& script);
    // Dispatches messages (with the full pre-translation) until nothing is left
    // to do: no posted message, no paint, no timer due now.
    void PumpUntilIdle();
    // Dispatches until `predicate` holds; false after `timeoutMs`.
    bool PumpUntil(const std::function<bool()>& predicate, int timeoutMs);

private:
    TestImage m_image;
    UiDriver m_driver;
};

// Makes the QApplication and starts the window system on the calling thread,
// once per process (the harness calls it; tests rarely need to).
void EnsureGui();

} // namespace platform::testing
