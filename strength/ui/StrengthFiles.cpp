// Component files, file browser, settings and exit commands.
// Placeholder bodies until the file code lands.
#include "strength/ui/StrengthDlg.h"

BOOL CStrengthDlg::SaveComponentFile() { return FALSE; }
BOOL CStrengthDlg::CompleteComponent() { return TRUE; }
BOOL CStrengthDlg::CheckDiskSpace() { return FALSE; }
BOOL CStrengthDlg::HasFreeSpace(LPCTSTR, ULONGLONG) { return FALSE; }
BOOL CStrengthDlg::OpenDataFile() { return FALSE; }
void CStrengthDlg::FillFolderPaneParam() {}
void CStrengthDlg::ChooseDataFile() {}
BOOL CStrengthDlg::DeleteDirectory(LPCTSTR) { return FALSE; }
int CStrengthDlg::ShowMessage(const CString&) { return 0; }
void CStrengthDlg::OnFile() {}
void CStrengthDlg::OnExit() { CDialog::OnCancel(); }
void CStrengthDlg::OnParam() {}
