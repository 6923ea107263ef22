// Internal calls shared by the files of the window functions (WindowApi.h).
#pragma once

#include "platform/ui/WindowManager.h"

namespace platform::ui
{

inline WindowManager& WM()
{
    return WindowManager::Get();
}

// The window for a call that must run on the window's own thread.
Window* OwnWindow(HWND hwnd);

// Sends WM_SIZE with the window's client size.
void SendSize(Window* w);

} // namespace platform::ui
