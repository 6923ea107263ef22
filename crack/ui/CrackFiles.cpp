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

constexpr ULONGLONG kCardSpaceNeeded = 52428800;    // 50 MiB
constexpr ULONGLONG kFlashSpaceNeeded = 157286400;  // 150 MiB
constexpr int kArchiveBufferSize = 0x800000;        // 8 MiB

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
    const int storage = g_CrackPara.m_nStorage;
    return HasFreeSpace(storage == 0 ? u"\\Storage Card\\" : u"\\Flash Disk\\",
                        storage == 0 ? kCardSpaceNeeded : kFlashSpaceNeeded);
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
    if (!MakeFolder(GetStorageDataRoot(storage)) || !MakeFolder(GetCrackRoot(storage))) {
        ShowMessage(LangMessage(156));
        return FALSE;
    }
    if (!MakeFolder(projectFolder)) {
        ShowMessage(LangMessage(157));
        return FALSE;
    }

    auto showNotice = [this](bool show) {
        if (!m_pSavingNotice || !m_pSavingNotice->GetSafeHwnd()) return;
        if (show)
            m_pSavingNotice->ShowNow();
        else
            m_pSavingNotice->ShowWindow(SW_HIDE);
    };
    showNotice(true);
    // modeCreate without modeNoTruncate replaces the file atomically: until the
    // close has made the new content the file, the previous version stays.
    CFile file;
    CString failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        failure = LangMessage(158);
    } else {
        try {
            CFrameLockHold lock;
            CArchive archive(&file, CArchive::store, kArchiveBufferSize);
            g_CrackDoc.Save(archive);
            archive.Close();
            file.Close();
        } catch (CException* e) {
            e->Delete();
            failure = LangMessage(158);
        }
        if (!failure.IsEmpty()) file.Abort();
    }
    showNotice(false);
    if (!failure.IsEmpty()) {
        ShowMessage(failure);
        return FALSE;
    }
    g_UiState.m_bModified = 0;
    return TRUE;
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
    if (!MakeFolder(kCrackUploadRoot)) {
        ShowMessage(u"文件上传失败1!");
        return FALSE;
    }
    if (!MakeFolder(kUploadStagingFolder)) {
        ShowMessage(u"文件上传失败2!");
        return FALSE;
    }
    const CString component = ComponentName();
    g_UiState.m_strComponentName = component + kCrackFileExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;
    CString source, target;
    if (!MakeCrackComponentPath(g_CrackPara.m_nStorage, ProjectName(), component, source) ||
        !JoinDataFilePath(kUploadStagingFolder, component, kCrackFileExtension, target))
        return FALSE;
    return CopyFile(source, target, FALSE);
}

BOOL CCrackDlg::OpenDataFile()
{
    const CString selected = g_UiState.m_strSelectedFile;
    auto refuse = [this](const CString& message) {
        ShowMessage(message);
        // A clean new document: nothing half-read stays behind.
        ResetDisplay();
        return FALSE;
    };
    CFile file;
    CFileException error;
    if (!file.Open(selected, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        const int code = error.m_lOsError >= 0 ? static_cast<int>(error.m_lOsError) : static_cast<int>(GetLastError());
        return refuse(FormatLangMessage(154, g_UiState.m_strLangFile, u"%d", code));
    }
    BOOL loaded = FALSE;
    int fetched = 0;
    {
        CFrameLockHold lock;
        try {
            g_CrackDoc.NewDocument(g_CrackPara, g_UiState.m_nLanguage);
            CReadState state;
            CArchive archive(&file, CArchive::load, kArchiveBufferSize);
            loaded = g_CrackDoc.Load(archive, state);
            archive.Close();
            file.Close();
            g_UiState.m_nLoadError = state.m_nLoadError;
        } catch (CException* e) {
            // A file cut short or a damaged count.
            e->Delete();
            loaded = FALSE;
        }
        if (loaded && g_UiState.m_nLoadError != 5)
            fetched = g_CrackPara.FetchFromDocument(&g_CrackDoc, GetFileTitleOfPath(selected));
    }
    if (file.m_hFile != CFile::hFileNull) file.Abort();
    if (!loaded || g_UiState.m_nLoadError == 5 || fetched == CCrackPara::kFetchRefused)
        return refuse(LangMessage(155));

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
    // The settings dialog comes with its page; the requests it leaves are
    // carried out below.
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
    // While measuring the button reads "Search": the gain and delay search again.
    if (g_UiState.m_nSampleState != 0) {
        if (m_pSample) m_pSample->RequestAutoReset();
        return;
    }
    if (ShowMessage(LangMessage(140), 0) != IDOK) return;
    if (g_UiState.m_bDataTaken == 1) CompleteComponent();
    CDialog::OnCancel();
}
