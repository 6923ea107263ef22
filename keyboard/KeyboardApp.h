// CKeyboardApp: the KeyBoard library's application object. LoadLibrary runs its
// InitInstance: it makes the keyboard object (no window yet) and reads the
// pinyin table "\Windows\hanzi.txt"; without the table the library does not
// load. The map and the keyboard object live as long as the library.
// FreeLibrary runs no ExitInstance here: the keyboard object goes with the
// application object when the library is unloaded, its window closed first by
// Keyboard_CloseKeybd (one still open is left to the end of the process).
//
// Threading: everything runs on the caller's UI thread.
#pragma once

#include "platform/base/CMapStringToString.h"
#include "platform/ui/WinApp.h"

class CKeyboardDlg;

class CKeyboardApp : public CWinApp
{
public:
    CKeyboardApp();
    ~CKeyboardApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Lower-case pinyin -> its candidate characters, most frequent first.
    CMapStringToString m_mapPinyin;
};

extern CKeyboardApp theApp;
// The one keyboard of the modeless exports; its window exists between
// Keyboard_Initialize and Keyboard_CloseKeybd.
extern CKeyboardDlg* g_pKeyboard;
