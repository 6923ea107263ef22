// Keypad and stylus input. The PC keyboard stands in for the keypad: F1..F12
// give VK 112..123, Insert (or F13) gives 124 and Pause (or F14) gives 125; a
// keypad's F1..F14 count by their key codes where the platform gives them. One
// WM_KEYDOWN per press and one WM_KEYUP per release (auto-repeat is dropped),
// lParam 1 for both, queued to the focus window, else the active window. The
// left mouse button is the stylus: WM_LBUTTONDOWN, WM_MOUSEMOVE while down
// (wParam MK_LBUTTON), WM_LBUTTONUP, in client coordinates of the capture window
// or of the window under the point (WindowManager::HitTest).
#pragma once

#include <QPoint>

#include "platform/ui/UiTypes.h"

namespace platform::ui
{

// The virtual key of a Qt key, 0 for keys the device does not have. `scanCode`
// is the platform's code of the key (QKeyEvent::nativeScanCode), 0 where it
// gives none: the keypad's F1..F14 and a board's power button (F14) go by it,
// whatever the key's symbol.
int VirtualKeyOf(int qtKey, bool keypad, unsigned scanCode = 0);
void KeyInput(int vk, bool down);
// A character typed by a key that has no virtual key of its own (a comma, a
// shifted symbol, another layout's letter): WM_CHAR to the window that takes
// the keys, as TranslateMessage gives it for the keys that have one.
void CharInput(char16_t c);
enum class Stylus { Down, Move, Up };
void StylusInput(Stylus kind, QPoint screen);

} // namespace platform::ui
