#include "keyboard/KeyboardApp.h"

#include "keyboard/KeyboardDlg.h"
#include "keyboard/PinyinTableReader.h"

CKeyboardApp theApp;
CKeyboardDlg* g_pKeyboard = nullptr;

R8_LIBRARY_APPLICATION()

CKeyboardApp::CKeyboardApp() : CWinApp(u"KeyBoard") {}

CKeyboardApp::~CKeyboardApp()
{
    if (g_pKeyboard && !g_pKeyboard->GetSafeHwnd()) {
        delete g_pKeyboard;
        g_pKeyboard = nullptr;
    }
}

BOOL CKeyboardApp::InitInstance()
{
    g_pKeyboard = new CKeyboardDlg(&m_mapPinyin);
    return LoadPinyinTable(u"\\Windows\\hanzi.txt", m_mapPinyin);
}

int CKeyboardApp::ExitInstance()
{
    if (g_pKeyboard) {
        if (g_pKeyboard->GetSafeHwnd()) g_pKeyboard->DestroyWindow();
        delete g_pKeyboard;
        g_pKeyboard = nullptr;
    }
    return CWinApp::ExitInstance();
}
