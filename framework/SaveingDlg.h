// CSaveingDlg: the one-line "saving" notice (dialog 146, the class name spelled
// as the programs know it). The main dialog creates it once, modeless, hidden
// and centred, and shows it around the writing of a data file:
//
//   m_dlgSaving.Create(CSaveingDlg::IDD, this);  // WS_VISIBLE is not in the template
//   m_dlgSaving.CenterWindow();
//   ...
//   m_dlgSaving.ShowNow();     // shown and painted before the blocking write
//   ... write the file on the UI thread ...
//   m_dlgSaving.ShowWindow(SW_HIDE);
//
// The write blocks the UI thread, so no paint message would be handled before
// it ends: ShowNow paints the notice and its text at once. Lives as long as the
// main dialog; never ended as a modal dialog. UI thread only.
#pragma once

#include "platform/ui/Dialog.h"

class CDC;

class CSaveingDlg : public CDialog
{
    DECLARE_DYNAMIC(CSaveingDlg)
public:
    enum { IDD = 146 };
    enum { IDC_SAVING_TEXT = 1021 };

    explicit CSaveingDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Shows the notice and paints it (with its text) before returning.
    void ShowNow();

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
