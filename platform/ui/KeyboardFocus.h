// Which program's screen gets the keys, where no window manager hands out the
// X server's input focus: on a bare X server, as on the instrument, every
// program is one screen-sized window stacked over the one that started it, and
// the server leaves the focus with whatever window last asked for it (Qt asks
// on every stylus press). On the device the program whose first window shows
// takes the keypad, and when it ends the window beneath — the launcher's — has
// it again; these two calls do the same with the X focus.
//
// Both run on the UI thread and act only on the xcb platform with no window
// manager (one that names itself on the root window through
// _NET_SUPPORTING_WM_CHECK decides the focus on its own); on the offscreen
// platform and everywhere else they do nothing.
#pragma once

namespace platform::ui
{

// The program's first top-level window has shown (later ones never take the
// keys from another program: a notice of a program in the background would
// sit under the screen in front). Called from ShowWindow.
void TakeKeyboardForFirstWindow();

// A program this process started has ended (process `pid`): when the keys were
// with that program's window or with no window at all, the window now in front
// takes them: this process's screen, or the screen of another program still
// covering it (one started beside the ended one). Never from another program
// that holds them.
void TakeKeyboardBackFrom(long pid);

} // namespace platform::ui
