// Measuring: the acquisition thread, sampling and re-test, points, zero time.
// Placeholder bodies until the measuring code lands.
#include "strength/ui/StrengthDlg.h"

void CStrengthDlg::StartSampleThread() {}
void CStrengthDlg::ToggleSampling() {}
void CStrengthDlg::ToggleRetest() {}
void CStrengthDlg::StartNewComponent() {}
void CStrengthDlg::StampComponentInfo() {}
void CStrengthDlg::FinishSampling() {}
void CStrengthDlg::FinishRetest() {}
void CStrengthDlg::AdvancePoint() {}
void CStrengthDlg::StorePoint(int) {}
void CStrengthDlg::StartZeroSampling() {}
void CStrengthDlg::FinishZeroCalibration() {}
void CStrengthDlg::OnSave() {}
void CStrengthDlg::OnSample() {}
void CStrengthDlg::OnRetest() {}
LRESULT CStrengthDlg::OnFrameReady(WPARAM, LPARAM) { return 0; }
LRESULT CStrengthDlg::OnWavePick(WPARAM, LPARAM) { return 0; }
LRESULT CStrengthDlg::OnAcceptPoint(WPARAM, LPARAM) { return 0; }
