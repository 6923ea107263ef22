// CKeyboardDlg: the on-screen keyboard (dialog 129, a borderless pop-up). It has
// no text of its own: every key becomes key-down and key-up events of virtual
// keys in the input queue, which reach the control holding the focus (the
// target), so it types into any edit of the hosting program. Kind 0 gets the
// full keyboard with pinyin candidates, every other kind the numeric keypad.
// OK and Cancel post WM_KEYBOARD_DONE (1, 2) to the notify window.
//
// Lifecycle: the library keeps one object for the modeless use of its exports;
// its window is created hidden by Keyboard_Initialize, owned by the hosting
// dialog, shown by each Keyboard_ShowKeyboard (BeginInput, then Present) and
// destroyed by Keyboard_CloseKeybd. Each input pad embeds one more, created and
// destroyed with the pad. The caller's KeyboardParam is held by address and
// read again on every key and repaint; the target is held by handle and looked
// up on every key, so a control destroyed meanwhile is simply no target.
//
// Threading: the UI thread only. Its handlers run in whatever loop is pumping:
// the hosting program's for the modeless keyboard, the library's inside a pad.
#pragma once

#include <vector>

#include "keyboard/KeyLayout.h"
#include "keyboard/KeyboardParam.h"
#include "platform/base/CMapStringToString.h"
#include "platform/ui/Dialog.h"

class CDC;

class CKeyboardDlg : public CDialog
{
    DECLARE_DYNAMIC(CKeyboardDlg)
public:
    enum { IDD = 129 };
    enum { TIMER_BACK = 1, TIMER_SHIFT = 2 };
    enum { HOLD_MS = 500, REPEAT_MS = 100 };

    // The pinyin map is the library's; it outlives every keyboard.
    explicit CKeyboardDlg(const CMapStringToString* pPinyin = nullptr);

    // Creates the window, hidden, owned by `pOwner`.
    BOOL CreateKeyboard(CWnd* pOwner);

    // One input: the caller's block, the kind, the rectangle in screen pixels,
    // the control typed into and the window told about OK and Cancel.
    void BeginInput(KeyboardParam* pParam, int nInputKind, const CRect& rcWindow, HWND hTarget, HWND hNotify);
    // The block's font on every key, the keyboard at its rectangle on top of the
    // other windows, shown, and the keys laid out for the kind.
    void Present();
    // English: Backspace, OK and Cancel read "BS", "OK" and "Cancel".
    void SetEnglishCaptions();
    // English: no pinyin toggle; the space key reaches the left edge.
    void ApplyEnglish();
    void ApplyFont();
    void LayoutFull();
    void LayoutNumeric();

    // The colours every control of the keyboard and of the pad asks for.
    static HBRUSH ParamCtlColor(const KeyboardParam* pParam, CDC* pDC, UINT nCtlColor);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnTimer(UINT_PTR nIDEvent);

    KeyboardParam* m_pParam = nullptr;
    int m_nInputKind = 0;
    CRect m_rcWindow;
    HWND m_hTarget = nullptr;
    HWND m_hRepeatTarget = nullptr;
    HWND m_hNotify = nullptr;
    CString m_strCandidates;
    int m_nPage = 0;
    int m_nCapsLock = 0;
    int m_nBackHeld = 0;
    int m_nDelPos = 0;
    int m_nDelCount = 0;

protected:
    void PressKey(UINT nID);
    void PressLetter(UINT nID);
    void PressDigit(UINT nID);
    void PressPoint();
    void PressSpace();
    void PressMinus();
    void PressBack();
    void EndOneShotShift();
    void MakeRoomForDigit(int nLimit);
    void SetShiftCaptions(bool bShift);
    void SetPinyinMode(bool bOn);
    bool IsPinyinMode() const;
    bool IsShiftOn() const;
    void UpdateCandidates();
    void ShowCandidatePage();
    void ClearCandidates();
    void InsertText(const CString& text);
    void RemoveTargetSelection();
    void OnBackPressed();
    void OnBackReleased();
    void OnBackTimer();

    CWnd* Target() const;
    CString TargetText() const;
    int Limit() const;
    void PlaceKeys(const std::vector<KeyPlace>& keys, bool (*shown)(UINT));

    const CMapStringToString* m_pPinyin;

    DECLARE_MESSAGE_MAP()
};
