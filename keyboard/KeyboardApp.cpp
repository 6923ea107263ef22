#include "keyboard/KeyboardApp.h"

#include "keyboard/KeyboardDlg.h"
#include "keyboard/PinyinTableReader.h"
#include "platform/base/KernelObject.h"
#include "platform/files/FileApi.h"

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

namespace
{
constexpr const char16_t* kPinyinTablePath = u"\\Windows\\hanzi.txt";
}

BOOL CKeyboardApp::InitInstance()
{
    g_pKeyboard = new CKeyboardDlg(&m_mapPinyin);
    // The same test as the table's read: a table that opens.
    HANDLE file = CreateFile(kPinyinTablePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(file);
    return TRUE;
}

const CMapStringToString* CKeyboardApp::PinyinTable()
{
    if (!m_bPinyinRead) {
        m_bPinyinRead = true;
        // A table gone since the start leaves the map empty: no candidates.
        LoadPinyinTable(kPinyinTablePath, m_mapPinyin);
    }
    return &m_mapPinyin;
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
