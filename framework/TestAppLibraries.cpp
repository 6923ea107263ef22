// The helper libraries of the testing programs: the file browser "FolderPane"
// and the soft keyboard "KeyBoard", loaded by full path from the public program
// folder "\Flash Disk\V8Uzoz\V8Uzidar\" at start-up. LoadLibrary refuses a file,
// or a folder on its path, that someone other than the owner could change (a
// library placed there would run inside the program): such a library counts as
// missing, with the same message. A library that could not start because
// something that is not a file stood in its way (the keyboard's table, or the
// layer's share table, which no file opens past) gets a line naming it: it is
// the first message a program shows, and the one that says what to remove.
#include "framework/TestApp.h"

#include <algorithm>

#include "framework/NotAFileText.h"
#include "framework/UiState.h"
#include "platform/system/Module.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/Wnd.h"

namespace
{

constexpr const char16_t* kFolderPanePath = u"\\Flash Disk\\V8Uzoz\\V8Uzidar\\FolderPane.dll";
constexpr const char16_t* kKeyboardPath = u"\\Flash Disk\\V8Uzoz\\V8Uzidar\\KeyBoard.dll";

template <typename Function> void Bind(HMODULE module, const char* name, Function& entry)
{
    // A missing export leaves its entry null without a word: the operation
    // through it then calls nothing.
    entry = reinterpret_cast<Function>(GetProcAddress(module, name));
}

} // namespace

BOOL CTestApp::BindHelperLibraries()
{
    m_hFolderPaneDll = LoadLibrary(kFolderPanePath);
    if (!m_hFolderPaneDll) {
        AfxMessageBox(WithNotAFileLine(u"Load:FolderPane.dll err!"), MB_OK);
        return FALSE;
    }
    Bind(m_hFolderPaneDll, "FolderPane_ShowManager", m_pfnShowManager);
    Bind(m_hFolderPaneDll, "FolderPane_SetFolderCtrl", m_pfnSetFolderCtrl);

    m_hKeyboardDll = LoadLibrary(kKeyboardPath);
    if (!m_hKeyboardDll) {
        AfxMessageBox(WithNotAFileLine(u"Load:KeyBoard.dll err!"), MB_OK);
        return FALSE;
    }
    Bind(m_hKeyboardDll, "Keyboard_Initialize", m_pfnKeyboardInitialize);
    Bind(m_hKeyboardDll, "Keyboard_ShowKeyboard", m_pfnShowKeyboard);
    Bind(m_hKeyboardDll, "Keyboard_HideKeyboard", m_pfnHideKeyboard);
    Bind(m_hKeyboardDll, "Keyboard_IsKeyboardVisible", m_pfnIsKeyboardVisible);
    Bind(m_hKeyboardDll, "Keyboard_CloseKeybd", m_pfnCloseKeyboard);
    return TRUE;
}

int CTestApp::InitKeyboard(CWnd* pWnd)
{
    if (!m_pfnKeyboardInitialize) return 0;
    return m_pfnKeyboardInitialize(pWnd ? pWnd->GetSafeHwnd() : nullptr);
}

int CTestApp::CallShowKeyboard(KeyboardParam& param, const CString& strText, int nInputKind, int nLimit,
                               const CValueRange& range, const CRect& rect, BOOL bModal)
{
    if (!m_pfnShowKeyboard) return 0;
    // The library copies the text during the call; the block keeps no pointer
    // to the freed buffer afterwards, since the modeless keyboard reads the
    // block again later.
    CStringA text(strText);
    param.pszTitle = text.GetString();
    param.nInputKind = nInputKind;
    param.nX = rect.left;
    param.nY = rect.top;
    param.nWidth = rect.Width();
    param.nHeight = rect.Height();
    param.nLanguage = g_UiState.m_nLanguage;
    param.SetRange(range);
    param.nLimit = nLimit;
    param.pFont = &g_UiState.m_fonts[2];
    param.hbrDialog = g_UiState.m_brBack;
    param.hbrButton = g_UiState.m_brBack2;
    param.crText = g_UiState.m_crText;
    param.crBack = g_UiState.m_crBack;
    param.bModal = bModal ? 1 : 0;
    const int result = m_pfnShowKeyboard(&param);
    param.pszTitle = nullptr;
    return result;
}

int CTestApp::ShowSoftKeyboard(CString strText, int nInputKind, int nLimit, CValueRange range, CRect rect, BOOL bModal)
{
    return CallShowKeyboard(m_kbParam, strText, nInputKind, nLimit, range, rect, bModal);
}

int CTestApp::ShowKeyboardFullScreen(CString strText, int nInputKind, int nLimit, CValueRange range, BOOL bModal)
{
    const CRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return CallShowKeyboard(m_kbFullScreenParam, strText, nInputKind, nLimit, range, screen, bModal);
}

void CTestApp::HideKeyboard()
{
    if (m_pfnHideKeyboard) m_pfnHideKeyboard();
}

BOOL CTestApp::IsKeyboardVisible()
{
    return m_pfnIsKeyboardVisible ? m_pfnIsKeyboardVisible() : FALSE;
}

void CTestApp::CloseKeyboard()
{
    if (m_pfnCloseKeyboard) m_pfnCloseKeyboard();
}

CString CTestApp::ShowFolderPane(FolderPaneParam* pParam)
{
    if (!m_pfnShowManager) return CString();
    const char* chosen = m_pfnShowManager(pParam);
    return chosen ? CString(chosen) : CString();
}

void CTestApp::SetFolderPaneFolder(CString strPath, CComboBox* pCombo)
{
    if (!m_pfnSetFolderCtrl) return;
    CStringA path(strPath);
    m_pfnSetFolderCtrl(path.GetString(), pCombo ? pCombo->GetSafeHwnd() : nullptr);
}

BOOL CTestApp::TypeSecretFullScreen(CWnd* pEdit, const CString& strPrompt, int nLimit)
{
    if (!pEdit) return FALSE;
    CString kept;
    pEdit->GetWindowText(kept);
    pEdit->SetWindowText(u"");
    pEdit->SetFocus();
    const BOOL accepted = ShowKeyboardFullScreen(strPrompt, 0, nLimit, CValueRange(1.0, 10000.0), TRUE) == 1;
    if (!accepted) pEdit->SetWindowText(kept);
    std::fill(kept.Str().begin(), kept.Str().end(), u'\0');
    return accepted;
}
