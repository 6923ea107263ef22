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

namespace platform::ui {

void StartGui();
// Runs `fn` on the UI thread without waiting (from any thread).
void PostToGuiThread(std::function<void()> fn);
// The device screen as last composed (any thread; on the UI thread it is brought
// up to date first).
QImage ScreenImage();
// Whether the picture ScreenImage gives is composed again each time the UI
// thread goes idle, so that a reader on another thread (a test driver, the
// control channel) gets the screen as the last idle left it. Without it the
// screen window is drawn straight from the windows' pixels and the picture is
// composed only when the UI thread asks for it (a program nobody drives). On
// by default.
void KeepScreenPicture(bool keep);
bool SaveScreenshot(const std::string& path);
// Lets pending outside events (input, calls from other threads) in while a loop
// is busy with a stream of messages; cheap when called often.
void ProcessOutsideEventsIfDue();
bool Offscreen();
// The device screen's Qt window (for input injection by the test harness).
class DeviceScreen;
DeviceScreen* ScreenWindow();

}  // namespace platform::ui
