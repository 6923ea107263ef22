// Result grid: layout and texts, refreshes, test-area input, strength computation.
// Placeholder bodies until the grid code lands.
#include "strength/ui/StrengthDlg.h"

void CStrengthDlg::FillGrid(int) {}
void CStrengthDlg::FillGridHeader() {}
void CStrengthDlg::FillGridRow(int) {}
void CStrengthDlg::ShowPoint(int) {}
void CStrengthDlg::RefreshDisplay(int, int) {}
void CStrengthDlg::ResetDisplay() {}
BOOL CStrengthDlg::ComputeStrength() { return FALSE; }
void CStrengthDlg::EditAreaValues(int, int) {}
int CStrengthDlg::InputAreaValues(int, int) { return 0; }
void CStrengthDlg::SelectGridRow(BOOL) {}
BOOL CStrengthDlg::HandleGridDrag(MSG*) { return FALSE; }
BOOL CStrengthDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return CDialog::OnNotify(wParam, lParam, pResult);
}
