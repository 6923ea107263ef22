// The battery state line of the power board, as the strength program hears it:
// when bench.ini [battery] state changes, WM_BATTERY_STATE (0x2B0A, wParam = the
// new state, lParam 0) is posted to the process's main window. Absent = no state.
//
// The window system installs the poster once it exists (a function that posts to
// AfxGetMainWnd(), returning FALSE while there is no main window); installing it
// starts a watcher thread that looks at the setting whenever bench.ini changes
// (and once at its start) and is never ended. A change seen while there is no main window is not kept for later.
// The message only ever comes from this in-process simulator: nothing outside
// the process can make it.
#pragma once

#include "platform/base/Win32Types.h"

namespace platform::devices
{

constexpr UINT kBatteryStateMessage = 0x2B0A;

using MainWindowPoster = BOOL (*)(UINT message, WPARAM wParam, LPARAM lParam);

void SetMainWindowPoster(MainWindowPoster poster);
// One look at the setting, as the watcher makes it at every change of bench.ini;
// exposed so tests need not wait for the watcher. Returns true when a message was posted.
bool PollBatteryState();

} // namespace platform::devices
