// CFlawDlg, component files: what the shared file commands of the main dialog
// (saving as a .QFW file in the project folder, the staging copy, opening a
// file chosen in the file browser, File and Para.) ask of the flaw program,
// and completing a component by whole test lines.
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "flaw/ui/SettingDlg.h"
#include "framework/UiState.h"
#include "records/SonicComponent.h"

BOOL CFlawDlg::CompleteComponent()
{
    SelectCurrentComponent();
    if (!m_pComponent) return TRUE;
    BOOL padded = FALSE;
    // A component as its file gave it keeps its points: the points a completion
    // pads with were never measured, neither now nor when the file was saved.
    if (!HoldsOpenedPointsOnly(m_pComponent->m_nPointCount)) {
        CFrameLockHold lock;
        padded = g_FlawDoc.PadToWholeLines(g_FlawPara.m_nPointsPerLine);
    }
    return SaveAndStageComponent(padded || g_UiState.m_bModified);
}

void CFlawDlg::SaveDocument(CArchive& archive)
{
    g_FlawDoc.Save(archive);
}

BOOL CFlawDlg::LoadDocument(CArchive& archive, CReadState& state)
{
    g_FlawDoc.NewDocument(g_FlawPara);
    return g_FlawDoc.Load(archive, state);
}

int CFlawDlg::FetchDocumentSettings(const CString& fileTitle)
{
    return g_FlawPara.FetchFromDocument(&g_FlawDoc, fileTitle);
}

void CFlawDlg::SaveParameterFile()
{
    SaveFlawPara();
}

void CFlawDlg::TakeUpCurrentComponent()
{
    SelectCurrentComponent();
}

void CFlawDlg::ShowOpenedComponent(BOOL bOpened)
{
    if (bOpened) RefreshDisplay(2, 1, 1);
}

INT_PTR CFlawDlg::RunSettingsDialog()
{
    CSettingDlg settings(this);
    return settings.DoModal();
}

void CFlawDlg::TakeNewSettings()
{
    ResetDisplay();
}

void CFlawDlg::FactoryReset()
{
    g_FlawPara.Reset();
    ResetDisplay();
    SaveFlawPara();
    g_FlawPara.ApplyToDocument(&g_FlawDoc);
}
