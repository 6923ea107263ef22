// The library's five exports. Each runs in the library's module state, so the
// keyboard's and the pad's templates come from the library and a loop pumped
// inside the call (the modal pad) pre-translates through CKeyboardApp.
#include "keyboard/DlgMainboard.h"
#include "keyboard/KeyboardApp.h"
#include "keyboard/KeyboardDlg.h"
#include "keyboard/KeyboardParam.h"
#include "platform/resources/ModuleState.h"
#include "platform/ui/WindowApi.h"

#define KEYBOARD_API extern "C" __attribute__((visibility("default")))

KEYBOARD_API BOOL Keyboard_Initialize(HWND hParent)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // A second call gives the keyboard its new owner instead of a second window.
    if (g_pKeyboard->GetSafeHwnd()) g_pKeyboard->DestroyWindow();
    return g_pKeyboard->CreateKeyboard(CWnd::FromHandle(hParent));
}

KEYBOARD_API INT Keyboard_ShowKeyboard(KeyboardParam* pParam)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!pParam) return KEYBOARD_REFUSED;
    const CMapStringToString* pinyin = theApp.PinyinTable();
    CWnd* focus = CWnd::GetFocus();
    const HWND hTarget = focus ? focus->GetSafeHwnd() : nullptr;

    if (pParam->bModal) {
        CDlgMainboard pad(pParam, pinyin, focus ? focus->GetTopLevelParent() : nullptr);
        if (focus) focus->GetWindowText(pad.m_strText);
        if (pad.DoModal() != IDOK) return KEYBOARD_REFUSED;
        if (hTarget && ::IsWindow(hTarget)) CWnd::FromHandle(hTarget)->SetWindowText(pad.m_strText);
        if (pParam->nLanguage == 1 && g_pKeyboard->GetSafeHwnd()) g_pKeyboard->ApplyEnglish();
        return KEYBOARD_SHOWN;
    }

    // The modeless keyboard needs its window from Keyboard_Initialize.
    if (!g_pKeyboard->GetSafeHwnd()) return KEYBOARD_REFUSED;
    if (g_pKeyboard->IsWindowVisible()) return KEYBOARD_REFUSED;
    const CRect rc(pParam->nX, pParam->nY, pParam->nX + pParam->nWidth, pParam->nY + pParam->nHeight);
    CWnd* owner = g_pKeyboard->GetOwner();
    g_pKeyboard->BeginInput(pParam, pParam->nInputKind, rc, hTarget, owner ? owner->GetSafeHwnd() : nullptr);
    if (pParam->nLanguage == 1) g_pKeyboard->SetEnglishCaptions();
    g_pKeyboard->Present();
    // The first key replaces the old value.
    if (focus) focus->SendMessage(EM_SETSEL, 0, -1);
    if (pParam->nLanguage == 1) g_pKeyboard->ApplyEnglish();
    return KEYBOARD_SHOWN;
}

KEYBOARD_API void Keyboard_HideKeyboard()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (g_pKeyboard->GetSafeHwnd()) g_pKeyboard->ShowWindow(SW_HIDE);
}

KEYBOARD_API BOOL Keyboard_IsKeyboardVisible()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return g_pKeyboard->GetSafeHwnd() && g_pKeyboard->IsWindowVisible();
}

KEYBOARD_API BOOL Keyboard_CloseKeybd()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return g_pKeyboard->GetSafeHwnd() ? g_pKeyboard->DestroyWindow() : FALSE;
}
