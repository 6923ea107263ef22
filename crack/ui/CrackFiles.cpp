// CCrackDlg, component files: saving the component as a .QCW file in its
// project folder, the copy in the upload staging folder, opening a file chosen
// in the file browser, and the File, Para. and Exit commands.
//
// Every path is built through the path join (CrackPaths.h); a name the join
// refuses is a file that cannot be made. Saving replaces the file in one step:
// the old file stays until the new one is complete. A file that cannot be read
// whole is refused as damaged and leaves a new empty component.
#include "acquisition/Sample.h"
#include "acquisition/WaveView.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/ui/SettingDlg.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/PathText.h"
#include "framework/SaveingDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LastError.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/ui/MessageBoxApi.h"

namespace {

CString ComponentName() { return ReadGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent); }

CString ProjectName() { return ReadGbkField(g_CrackPara.m_szProject, sizeof g_CrackPara.m_szProject); }

CString LangMessage(int n) { return LoadLangMessage(n, g_UiState.m_strLangFile); }

}  // namespace

void SaveCrackPara()
{
    if (!g_CrackPara.Save(kCrackParaFile)) AfxMessageBox(u"Write Crack.ini error!", MB_OK);
}

BOOL CCrackDlg::ComponentFileExists()
{
    CString path;
    return MakeCrackComponentPath(g_CrackPara.m_nStorage, ProjectName(), ComponentName(), path) && PathExists(path);
}

BOOL CCrackDlg::CheckDiskSpace()
{
    return CheckStorageSpace(g_CrackPara.m_nStorage);
}

BOOL CCrackDlg::SaveComponentFile()
{
    if (!CheckDiskSpace()) {
        ShowMessage(LangMessage(159));
        return FALSE;
    }
    const CString component = ComponentName();
    g_UiState.m_strComponentName = component + kCrackFileExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;

    const WORD storage = g_CrackPara.m_nStorage;
    CString projectFolder, path;
    if (!JoinDataPath(GetCrackRoot(storage), ProjectName(), projectFolder) ||
        !MakeCrackComponentPath(storage, ProjectName(), component, path)) {
        ShowMessage(LangMessage(158));
        return FALSE;
    }
    return WriteDataFile(GetStorageDataRoot(storage), GetCrackRoot(storage), projectFolder, path,
                         [](CArchive& archive) { g_CrackDoc.Save(archive); });
}

BOOL CCrackDlg::CompleteComponent()
{
    if (g_CrackDoc.m_nCurrentCrack < 0) return TRUE;
    BOOL saved = TRUE;
    if (g_UiState.m_bModified) saved = SaveComponentFile();
    CopyToUploadFolder();
    return saved;
}

BOOL CCrackDlg::CopyToUploadFolder()
{
    const CString component = ComponentName();
    g_UiState.m_strComponentName = component + kCrackFileExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;
    CString source, target;
    if (!MakeCrackComponentPath(g_CrackPara.m_nStorage, ProjectName(), component, source) ||
        !JoinDataFilePath(kUploadStagingFolder, component, kCrackFileExtension, target))
        return FALSE;
    return CopyToStagingFolder(source, target);
}

BOOL CCrackDlg::OpenDataFile()
{
    const CString selected = g_UiState.m_strSelectedFile;
    int fetched = 0;
    const BOOL read = ReadDataFile(
        selected,
        [](CArchive& archive, int& loadError) {
            g_CrackDoc.NewDocument(g_CrackPara, g_UiState.m_nLanguage);
            CReadState state;
            const BOOL loaded = g_CrackDoc.Load(archive, state);
            loadError = state.m_nLoadError;
            return loaded;
        },
        [&] { return g_CrackPara.FetchFromDocument(&g_CrackDoc, GetFileTitleOfPath(selected)); }, fetched);
    if (!read) {
        // A clean new document: nothing half-read stays behind.
        ResetDisplay();
        return FALSE;
    }
    SaveCrackPara();
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bFileLoaded = 1;
    HandOverRecord();
    if (fetched == 0 || !m_pComponent) return FALSE;
    g_UiState.m_nPointCounter = m_pComponent->m_nPointCount;
    return TRUE;
}

void CCrackDlg::FillFolderPaneParam()
{
    const CString root = GetCrackRoot(g_CrackPara.m_nStorage);
    FillBrowserBlock(root, root + ProjectName() + u"\\");
}

void CCrackDlg::OnFile()
{
    FillFolderPaneParam();
    g_UiState.m_strSelectedFile = theApp.ShowFolderPane(g_UiState.m_pFolderPaneParam);
    const CString selected = g_UiState.m_strSelectedFile;
    if (selected.IsEmpty()) return;
    if (g_UiState.m_bDataTaken == 1) CompleteComponent();

    const CString folder = GetFolderOfPath(selected);
    g_UiState.m_strSelectedFolder = folder;
    g_UiState.m_strComponentName = GetFileNameOfPath(selected);
    // The project field takes only a name that can be the project folder of
    // the next save; another keeps the block's project.
    const CString project = GetFileNameOfPath(folder);
    if (IsValidDataName(project)) CopyToGbkField(g_CrackPara.m_szProject, sizeof g_CrackPara.m_szProject, project);

    ResetDisplay();
    if (OpenDataFile()) RefreshDisplay(2, 1);
    UpdateButtons();
}

void CCrackDlg::OnParam()
{
    g_UiState.m_bZeroRequested = 0;
    CSettingDlg settings(this);
    // A component just configured needs its NonCross point before a crack.
    if (settings.DoModal() == IDOK && g_UiState.m_bDataTaken != 1) m_bNewCrackEmpty = 1;
    if (g_UiState.m_bZeroRequested) StartZeroSampling();
    if (g_UiState.m_bResetRequested) {
        g_UiState.m_bResetRequested = 0;
        g_UiState.m_fZeroRodTime = 0.0f;
        if (g_UiState.m_bDataTaken == 1) CompleteComponent();
        ResetDisplay();
        g_CrackPara.Reset(static_cast<WORD>(g_UiState.m_nStorageSel), g_UiState.m_nLanguage);
        SaveCrackPara();
        g_CrackPara.ApplyToDocument(&g_CrackDoc);
    }
    UpdateButtons();
}

void CCrackDlg::OnExit()
{
    ExitCommand();
}
