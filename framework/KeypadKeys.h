// The keypad of the testing programs: which function key swaps with which, and
// the codes the main dialog's handlers see after the swap, by the key pressed.
//
// A testing program takes the keypad's function keys mirrored: F1 with F13, F2
// with F12, F3 with F11, F4 with F10, F5 with F7, F6 with F8; F9 and F14 keep
// their codes (CTestApp::RemapKeypadKey, before any window sees the key). The
// swap is the instrument's own: its keypad puts each function under the key
// whose code, mirrored, the programs have always handled, and its users' key
// tables hold that. Every handler behind the swap therefore tests the code after
// it, and VK_F1 there is Insert (F13) pressed, not F1: the names below say so.
// The launcher and the soft keyboard take the keys as they come.
#pragma once

#include <array>
#include <utility>

#include "platform/base/Win32Types.h"

namespace keypad
{

// Each pressed key and the code it becomes; applied once, so the list holds
// both directions of every pair.
inline constexpr std::array<std::pair<WPARAM, WPARAM>, 12> kSwap = {{
    {VK_F1, VK_F13},
    {VK_F2, VK_F12},
    {VK_F3, VK_F11},
    {VK_F4, VK_F10},
    {VK_F5, VK_F7},
    {VK_F6, VK_F8},
    {VK_F7, VK_F5},
    {VK_F8, VK_F6},
    {VK_F10, VK_F4},
    {VK_F11, VK_F3},
    {VK_F12, VK_F2},
    {VK_F13, VK_F1},
}};

// The codes after the swap, named by the key pressed.
inline constexpr int kPressedInsert = VK_F1; // Insert or F13: Sample, Stop
inline constexpr int kPressedF12 = VK_F2;    // gain up
inline constexpr int kPressedF11 = VK_F3;    // Save
inline constexpr int kPressedF10 = VK_F4;    // gain down
inline constexpr int kPressedF7 = VK_F5;     // becomes Up
inline constexpr int kPressedF8 = VK_F6;     // becomes Left
inline constexpr int kPressedF5 = VK_F7;     // becomes Down
inline constexpr int kPressedF6 = VK_F8;     // becomes Right
inline constexpr int kPressedF9 = VK_F9;     // becomes a stylus press on the focused control
inline constexpr int kPressedF4 = VK_F10;    // becomes Esc
inline constexpr int kPressedF3 = VK_F11;    // becomes Backspace
inline constexpr int kPressedF2 = VK_F12;    // becomes Tab
inline constexpr int kPressedF1 = VK_F13;    // Retest
inline constexpr int kPressedPower = VK_F14; // Pause or F14: the switch-off question

} // namespace keypad
