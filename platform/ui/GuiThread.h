// The UI thread: the thread that made the QApplication. StartGui installs on it
// the queue hooks (its waits run the Qt event loop, WM_PAINT and WM_TIMER are
// made when due), the device screen window, the window surfaces for the drawing
// layer and the bundled fonts. The layer's main() and the test harness call it.
//
// With no display (the offscreen platform) every top-level window shown is saved
// as a PNG of the whole device screen in the image's screenshots/ folder, named
// "NNNN-program-IDD.png" with a per-process sequence number.
#pragma once

#include <QImage>
#include <QRegion>

#include <functional>
#include <string>

#include "platform/ui/UiTypes.h"

namespace platform::ui
{

void StartGui();
// Runs `fn` on the UI thread without waiting (from any thread).
void PostToGuiThread(std::function<void()> fn);
// The picture of the device screen for readers (any thread). On the UI thread it
// is brought up to date first; on another thread it is the screen as the UI
// thread's last idle left it (see ScreenPicture).
QImage ScreenImage();
// When the picture ScreenImage gives is composed. The screen window is drawn
// straight from the windows' pixels whatever is chosen here: the picture is
// for readers only.
enum class ScreenPicture {
    // Each time the UI thread goes idle or an UpdateWindow ends, so that a
    // reader on another thread gets at once, without the UI thread, the screen
    // as the last idle left it, also while the UI thread is blocked in a long
    // call (the in-process test harness, whose drivers read it any time). The
    // default.
    Kept,
    // When a reader asks: a reader on another thread has the UI thread compose
    // it at its next idle (or at the end of the next UpdateWindow) and waits
    // for that, up to a few seconds while the UI thread is busy in a long call,
    // after which it takes the picture as last composed. Also at the end of
    // every UpdateWindow, so that a window painted at once before blocking work
    // is in it while the UI thread is blocked (a program driven through the
    // control channel, whose driver reads the screen only for a screenshot).
    AskedOrPaintedNow,
    // Only when a reader asks, as above (a program nobody drives).
    Asked,
};
void SetScreenPicture(ScreenPicture when);
// Kept (true) or Asked (false).
void KeepScreenPicture(bool keep);
bool SaveScreenshot(const std::string& path);
// Lets pending outside events (input, calls from other threads) in while a loop
// is busy with a stream of messages; cheap when called often.
void ProcessOutsideEventsIfDue();
bool Offscreen();
// The device screen's Qt window (for input injection by the test harness).
class DeviceScreen;
DeviceScreen* ScreenWindow();

} // namespace platform::ui
