#include "framework/LangText.h"
#include "platform/ui/Wnd.h"

void ApplyLangToDialog(CWnd* dialog, int dialogId, LPCTSTR langFile)
{
    if (!dialog) return;
    CString title = LoadLangTitle(dialogId, langFile);
    if (!title.IsEmpty()) dialog->SetWindowText(title);
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        CString text = LoadLangControlText(dialogId, child->GetDlgCtrlID(), langFile);
        if (!text.IsEmpty()) child->SetWindowText(text);
    }
}
