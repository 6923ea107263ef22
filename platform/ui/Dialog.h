// CDialog: windows made from dialog templates of the current resource module.
//
// Modal (DoModal): the dialog is owned by the given parent's top-level window,
// or, without one, by the innermost open modal dialog or message box, else the main window
// (the original's GetSafeOwner). The owner is disabled with the pop-ups it owns
// (DisableBeneath), the dialog shown, and a nested loop runs the full
// pre-translation for every message (timers, posted window and thread messages
// keep flowing) until EndDialog; then they are enabled again before the dialog
// is destroyed, and the focus goes back to the control that had it. Loops nest
// to any depth.
//
// Modeless (Create): a child or pop-up by the template's style; EndDialog only
// hides it; DestroyWindow ends it.
//
// Keys (IsDialogMessage, reached through PreTranslateMessage for keyboard and
// mouse messages of the dialog and its descendants): Tab/Shift-Tab move among
// visible enabled WS_TABSTOP controls in creation order, wrapping; arrows move
// within a group unless the focused control wants them; Enter sends WM_COMMAND
// of the focused push button, else of the default id (DM_GETDEFID, IDOK) when
// that control is missing or enabled, also when it is hidden; Esc always sends
// WM_COMMAND(IDCANCEL). WM_CLOSE gives IDCANCEL too.
#pragma once

#include <vector>

#include "platform/ui/Wnd.h"

namespace platform::res
{
struct DialogTemplate;
}

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    using CWnd::Create;
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;
    BOOL IsDialogMessage(LPMSG lpMsg);

    virtual INT_PTR RunModalLoop(DWORD dwFlags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int nResult);

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    BOOL CreateFromTemplate(const platform::res::DialogTemplate& dlgTemplate, HWND parent);

    int m_nModalResult = -1;
    DECLARE_MESSAGE_MAP()
};

namespace platform::ui
{
// The owner of a dialog or message box made without a parent: the innermost
// open modal dialog, else the main window, else none.
HWND SafeOwner(HWND parent);
// The open modal windows of the UI thread (dialogs in DoModal and message boxes
// in their loops), innermost last: entered when the loop starts, left after it.
void EnterModal(HWND hwnd);
void LeaveModal(HWND hwnd);
// What a modal window disables beneath it as it opens: its owner and every
// pop-up the owner owns, directly or through another pop-up (the testing
// programs' button panel over their main screen), so that no window beneath
// takes a tap or a key while it runs. Answers those it disabled (those enabled
// then); EnableBeneath enables them again as the modal window ends. UI thread.
std::vector<HWND> DisableBeneath(HWND owner);
void EnableBeneath(const std::vector<HWND>& disabled);
// A modal window opens in its owner's band, beneath any window of the topmost
// band. When a window beneath it (its owner or a pop-up the owner owns, as
// DisableBeneath finds them) is shown in the topmost band (the soft keyboard
// over the dialog it types into), the modal window is put in that band above
// it: a box the user must answer shows whole and takes the taps. UI thread.
void PlaceAboveBeneath(HWND modal, HWND owner);
// The template's pixel layout, as the dialog is created: the dialog's client
// size and each control's rectangle, from the template font's base units.
SIZE TemplateClientSize(const res::DialogTemplate& t);
RECT TemplateItemRect(const res::DialogTemplate& t, std::size_t index);
} // namespace platform::ui
