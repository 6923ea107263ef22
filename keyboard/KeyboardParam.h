// What a program and the KeyBoard library share: the parameter block of
// Keyboard_ShowKeyboard, the input kinds, the message of the keyboard's OK and
// Cancel keys and the five exports. The program and the library are built
// together from this one header.
//
// The block belongs to the caller. The modeless keyboard keeps its address
// while it is shown and reads it again on every key (kind, limit) and every
// repaint (colours, brushes), so the caller keeps it alive and unchanged until
// the keyboard is hidden. pszTitle is read during the call only.
//
// Layout: the fields keep their order; on this platform pointers and handles are
// 64 bits wide, so the block is 88 bytes (64 on the 32-bit device). Both sides
// are compiled from this declaration; nothing stores the block in a file.
#pragma once

#include <cstddef>

#include "keyboard/ValueRange.h"
#include "platform/base/Win32Types.h"

class CFont;

// Input kinds: the keyboard's layout and the input pad's check.
enum InputKind : INT {
    INPUT_TEXT = 0,           // full keyboard with pinyin; at most nLimit bytes in code page 936
    INPUT_SIGNED_DECIMAL = 1, // numeric keypad with '.' and '-'; range and nLimit decimals
    INPUT_UNSIGNED_DECIMAL = 2,
    INPUT_SIGNED_INTEGER = 3, // numeric keypad with '-'; range
    INPUT_UNSIGNED_INTEGER = 4,
};

// Posted by the keyboard's OK key (wParam 1) and Cancel key (wParam 2), lParam 0,
// to the window that owns the keyboard. Both names are in use for it.
#define WM_KEYBOARD_DONE 0x0C03
#define WM_KEYBOARD_RESULT WM_KEYBOARD_DONE
#define KEYBOARD_DONE_OK 1
#define KEYBOARD_DONE_CANCEL 2

// Results of Keyboard_ShowKeyboard.
#define KEYBOARD_SHOWN 1   // modeless: shown; modal: accepted and written back
#define KEYBOARD_REFUSED 2 // modeless: already visible; modal: cancelled

struct KeyboardParam {
    LPCSTR pszTitle; // the input pad's title, code page 936, NUL-terminated
    INT nInputKind;  // InputKind; any other value: numeric keypad, never accepted by the pad
    INT nX;          // keyboard or pad rectangle, screen pixels
    INT nY;
    INT nWidth;
    INT nHeight;
    INT nLanguage;          // 0 Chinese, 1 English
    KeyboardValue valueMin; // lowest accepted value (float or int by the kind)
    KeyboardValue valueMax; // highest accepted value
    INT nLimit;             // kind 0: most bytes; kinds 1, 2: most decimal places
    CFont* pFont;           // font of every key and of the pad's controls
    HBRUSH hbrDialog;       // background of the dialogs and of every control but buttons
    HBRUSH hbrButton;       // background of the buttons
    COLORREF crText;        // text colour of every control
    COLORREF crBack;        // background behind the text of edits and statics
    BYTE bModal;            // nonzero: the modal input pad
    BYTE bReserved[3];

    void SetRange(const CValueRange& range)
    {
        valueMin = range.m_min;
        valueMax = range.m_max;
    }
};

static_assert(offsetof(KeyboardParam, pszTitle) == 0);
static_assert(offsetof(KeyboardParam, nInputKind) == sizeof(void*));
static_assert(offsetof(KeyboardParam, nX) == sizeof(void*) + 4);
static_assert(offsetof(KeyboardParam, nLanguage) == sizeof(void*) + 20);
static_assert(offsetof(KeyboardParam, valueMin) == sizeof(void*) + 24);
static_assert(offsetof(KeyboardParam, valueMax) == sizeof(void*) + 28);
static_assert(offsetof(KeyboardParam, nLimit) == sizeof(void*) + 32);
static_assert(sizeof(void*) != 8 || offsetof(KeyboardParam, pFont) == 48);
static_assert(sizeof(void*) != 8 || offsetof(KeyboardParam, hbrDialog) == 56);
static_assert(sizeof(void*) != 8 || offsetof(KeyboardParam, hbrButton) == 64);
static_assert(sizeof(void*) != 8 || offsetof(KeyboardParam, crText) == 72);
static_assert(sizeof(void*) != 8 || offsetof(KeyboardParam, crBack) == 76);
static_assert(sizeof(void*) != 8 || offsetof(KeyboardParam, bModal) == 80);
static_assert(sizeof(void*) != 8 || sizeof(KeyboardParam) == 88);
static_assert(sizeof(void*) != 4 || sizeof(KeyboardParam) == 64);

// The library's exports, resolved by name with GetProcAddress.
extern "C" {
using PFN_KEYBOARD_INITIALIZE = BOOL (*)(HWND hParent);
using PFN_KEYBOARD_SHOWKEYBOARD = INT (*)(KeyboardParam* pParam);
using PFN_KEYBOARD_HIDEKEYBOARD = void (*)();
using PFN_KEYBOARD_ISKEYBOARDVISIBLE = BOOL (*)();
using PFN_KEYBOARD_CLOSEKEYBD = BOOL (*)();
}
