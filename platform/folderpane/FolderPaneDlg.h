// CFolderPaneDlg: the browser. A modal dialog over the whole screen: the data
// root's projects on the left, the chosen project's data files on the right
// (name, modification time, size, upload state), Open, Cancel, Delete and, when
// the program gives the callbacks, Upload, Progress, WiFi and the connection
// indicator (refreshed when the browser opens and once a second).
//
// Lifecycle: made, run with DoModal and read (m_strChosen) inside one call of
// FolderPane_ShowManager; the block belongs to the program and is only read.
// Callbacks run synchronously on the UI thread inside the browser's loop.
#pragma once

#include <vector>

#include "platform/folderpane/FolderListing.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"

class CFolderPaneDlg : public CDialog
{
public:
    // `parent`: the program's window, disabled while the browser runs.
    CFolderPaneDlg(const FolderPaneParam& param, CWnd* parent);

    // The chosen file's full CE path after IDOK.
    CString m_strChosen;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnTimer(UINT_PTR nIDEvent);
    void OnProjectChanged();
    void OnDelete();
    void OnUpload();
    void OnProgress();
    void OnWifi();

    DECLARE_MESSAGE_MAP()

private:
    bool English() const { return m_param.nLanguage == 1; }
    const char16_t* Text(const char16_t* chinese, const char16_t* english) const
    {
        return English() ? english : chinese;
    }
    CListBox* List(int id) const { return static_cast<CListBox*>(GetDlgItem(id)); }
    void Layout();
    // True when `select` was found; else the first project is selected.
    bool FillProjects(const CString& select);
    void FillFiles(CString select);
    // The rows name, date, size and upload state: the file list's font is made
    // smaller until the widest row shows whole, upload state included.
    void FitFileRows(const std::vector<CString>& rows);
    CString SelectedProject() const;
    int SelectedFile() const;
    CString FilePath(int index) const;
    int Ask(const CString& text, int style);
    void RefreshConnection();

    const FolderPaneParam& m_param;
    CString m_root;
    CString m_filter;
    std::vector<CString> m_projectNames;
    std::vector<folderpane::FileEntry> m_entries;
    CFont m_fileFont;
};
