// CCrackDlg, component files: what the shared file commands of the main dialog
// (saving as a .QCW file in the project folder, the staging copy, opening a
// file chosen in the file browser, File and Para.) ask of the crack program.
// A file that cannot be read whole is refused as damaged and leaves a new
// empty component.
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/SettingDlg.h"
#include "framework/FileHelpers.h"
#include "framework/NotAFileText.h"
#include "framework/UiState.h"
#include "platform/ui/MessageBoxApi.h"

void SaveCrackPara()
{
    if (!g_CrackPara.Save(kCrackParaFile)) AfxMessageBox(WithNotAFileLine(u"Write Crack.ini error!"), MB_OK);
}

BOOL CCrackDlg::SaveTargetExists()
{
    CString path;
    return MakeCrackComponentPath(g_CrackPara.m_nStorage, BlockProjectName(), BlockComponentName(), path) &&
           PathExists(path);
}

BOOL CCrackDlg::CompleteComponent()
{
    if (g_CrackDoc.m_nCurrentCrack < 0) return TRUE;
    return SaveAndStageComponent(g_UiState.m_bModified);
}

void CCrackDlg::SaveDocument(CArchive& archive)
{
    g_CrackDoc.Save(archive);
}

BOOL CCrackDlg::LoadDocument(CArchive& archive, CReadState& state)
{
    g_CrackDoc.NewDocument(g_CrackPara, g_UiState.m_nLanguage);
    return g_CrackDoc.Load(archive, state);
}

int CCrackDlg::FetchDocumentSettings(const CString& fileTitle)
{
    return g_CrackPara.FetchFromDocument(&g_CrackDoc, fileTitle);
}

void CCrackDlg::SaveParameterFile()
{
    SaveCrackPara();
}

void CCrackDlg::TakeUpCurrentComponent()
{
    HandOverRecord();
}

void CCrackDlg::ShowOpenedComponent(BOOL bOpened)
{
    if (bOpened) RefreshDisplay(2, 1);
}

INT_PTR CCrackDlg::RunSettingsDialog()
{
    CSettingDlg settings(this);
    return settings.DoModal();
}

void CCrackDlg::TakeNewSettings()
{
    // A component just configured needs its NonCross point before a crack.
    m_bNewCrackEmpty = 1;
}

void CCrackDlg::FactoryReset()
{
    ResetDisplay();
    g_CrackPara.Reset(static_cast<WORD>(g_UiState.m_nStorageSel), g_UiState.m_nLanguage);
    SaveCrackPara();
    g_CrackPara.ApplyToDocument(&g_CrackDoc);
}
