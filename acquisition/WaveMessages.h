// Window messages of the waveform view (the same numbers in every testing program).
#pragma once

#define WM_WAVE_REDRAW 0x6BC
#define WM_WAVE_RESET 0x6BD
#define WM_WAVE_PICK 0x6BE // to the view; the view posts it on to its owner
#define WM_WAVE_CURSOR_LEFT 0x6C6
#define WM_WAVE_CURSOR_RIGHT 0x6C7
#define WM_WAVE_CURSOR_UP 0x6C8
#define WM_WAVE_CURSOR_DOWN 0x6C9
#define WM_WAVE_PAN_FORWARD 0x6CA
#define WM_WAVE_PAN_BACK 0x6CB
#define WM_WAVE_RESERVED1 0x6D6 // answered 1, nothing sends them
#define WM_WAVE_RESERVED2 0x6D7
#ifndef WM_SHOW_BUTTON_PANEL
#define WM_SHOW_BUTTON_PANEL 0x720 // to the button panel: show yourself
#endif
