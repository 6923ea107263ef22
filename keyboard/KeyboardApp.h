// CKeyboardApp: the KeyBoard library's application object. LoadLibrary runs its
// InitInstance: it makes the keyboard object (no window yet) and checks that
// the pinyin table "\Windows\hanzi.txt" opens; without the table the library
// does not load. The table is read when a keyboard is first shown (PinyinTable),
// not at every program's start, which mostly never types a text. The map and the
// keyboard object live as long as the library.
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

    // The table read on the first call; the keyboards hold &m_mapPinyin from
    // the start, and none looks a pinyin up before it is shown.
    const CMapStringToString* PinyinTable();

    // Lower-case pinyin -> its candidate characters, most frequent first.
    CMapStringToString m_mapPinyin;

private:
    bool m_bPinyinRead = false;
};

extern CKeyboardApp theApp;
// The one keyboard of the modeless exports; its window exists between
// Keyboard_Initialize and Keyboard_CloseKeybd.
extern CKeyboardDlg* g_pKeyboard;
