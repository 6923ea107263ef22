// CFlawDlg, component files: saving the component as a .QFW file in its
// project folder, the copy in the upload staging folder, opening a file chosen
// in the file browser, and the File, Para. and Exit commands.
//
// Every path is built through the path join (FlawPaths.h); a name the join
// refuses is a file that cannot be made. Saving replaces the file in one step:
// the old file stays until the new one is complete. The storage (card or flash
// disk) is decided again at every save.
#include "acquisition/Sample.h"
#include "acquisition/WaveView.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/SettingDlg.h"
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

CString ComponentName() { return ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent); }

CString ProjectName() { return ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject); }

CString LangMessage(int n) { return LoadLangMessage(n, g_UiState.m_strLangFile); }

void SaveFlawPara()
{
    if (!g_FlawPara.Save(kFlawParaFile)) AfxMessageBox(u"Write Flaw.ini error!", MB_OK);
}

}  // namespace

BOOL CFlawDlg::CheckDiskSpace()
{
    return CheckStorageSpace(g_FlawPara.m_nStorage);
}

BOOL CFlawDlg::SaveComponentFile()
{
    if (!CheckDiskSpace()) {
        ShowMessage(LangMessage(159));
        return FALSE;
    }
    const CString component = ComponentName();
    g_UiState.m_strComponentName = component + kFlawFileExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;

    const WORD storage = g_FlawPara.m_nStorage;
    CString projectFolder, path;
    if (!MakeFlawProjectFolder(storage, ProjectName(), projectFolder) ||
        !MakeFlawComponentPath(storage, ProjectName(), component, path)) {
        ShowMessage(LangMessage(158));
        return FALSE;
    }
    return WriteDataFile(GetStorageDataRoot(storage), GetFlawRoot(storage), projectFolder, path,
                         [](CArchive& archive) { g_FlawDoc.Save(archive); });
}

BOOL CFlawDlg::CompleteComponent()
{
    SelectCurrentComponent();
    if (!m_pComponent) return TRUE;
    BOOL saved = TRUE;
    BOOL padded = FALSE;
    {
        CFrameLockHold lock;
        padded = g_FlawDoc.PadToWholeLines(g_FlawPara.m_nPointsPerLine);
    }
    if (padded || g_UiState.m_bModified) saved = SaveComponentFile();
    CopyToUploadFolder();
    return saved;
}

BOOL CFlawDlg::CopyToUploadFolder()
{
    const CString component = ComponentName();
    g_UiState.m_strComponentName = component + kFlawFileExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;
    CString source, target;
    if (!MakeFlawComponentPath(g_FlawPara.m_nStorage, ProjectName(), component, source) ||
        !MakeFlawStagingPath(component, target))
        return FALSE;
    return CopyToStagingFolder(source, target);
}

BOOL CFlawDlg::OpenDataFile()
{
    const CString selected = g_UiState.m_strSelectedFile;
    int fetched = 0;
    const BOOL read = ReadDataFile(
        selected,
        [](CArchive& archive, int& loadError) {
            g_FlawDoc.NewDocument(g_FlawPara);
            CReadState state;
            const BOOL loaded = g_FlawDoc.Load(archive, state);
            loadError = state.m_nLoadError;
            return loaded;
        },
        [&] { return g_FlawPara.FetchFromDocument(&g_FlawDoc, GetFileTitleOfPath(selected)); }, fetched);
    if (!read) {
        // A clean new document: nothing half-read stays behind.
        ResetDisplay();
        return FALSE;
    }
    SaveFlawPara();
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bFileLoaded = 1;
    SelectCurrentComponent();
    if (fetched == 0 || !m_pComponent) return FALSE;
    g_UiState.m_nPointCounter = m_pComponent->m_nPointCount;
    return TRUE;
}

void CFlawDlg::FillFolderPaneParam()
{
    // The flaw program has no network functions in the browser.
    const CString root = GetFlawRoot(g_FlawPara.m_nStorage);
    FillBrowserBlock(root, root + ProjectName() + u"\\");
}

void CFlawDlg::OnFile()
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
    if (IsStorableFlawProject(project))
        CopyToGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject, project);

    ResetDisplay();
    if (OpenDataFile()) RefreshDisplay(2, 1, 1);
    UpdateButtons();
}

void CFlawDlg::OnParam()
{
    g_UiState.m_bZeroRequested = 0;
    CSettingDlg settings(this);
    if (settings.DoModal() == IDOK && g_UiState.m_bDataTaken != 1) ResetDisplay();
    if (g_UiState.m_bZeroRequested) StartZeroSampling();
    if (g_UiState.m_bResetRequested) {
        g_UiState.m_bResetRequested = 0;
        g_UiState.m_fZeroRodTime = 0.0f;
        if (g_UiState.m_bDataTaken == 1) CompleteComponent();
        g_FlawPara.Reset();
        ResetDisplay();
        SaveFlawPara();
        g_FlawPara.ApplyToDocument(&g_FlawDoc);
    }
    UpdateButtons();
}

void CFlawDlg::OnExit()
{
    ExitCommand();
}
