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

constexpr ULONGLONG kCardSpaceNeeded = 52428800;    // 50 MiB
constexpr ULONGLONG kFlashSpaceNeeded = 157286400;  // 150 MiB
constexpr int kArchiveBufferSize = 0x800000;        // 8 MiB
constexpr const TCHAR* kUploadRoot = u"\\Flash Disk\\Upload\\";
constexpr const TCHAR* kUploadStaging = u"\\Flash Disk\\Upload\\WL_ADATA\\";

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
    // A card that is in takes the data, so the choice is made again at every save.
    const BOOL card = MakeFolder(GetStorageDataRoot(0));
    g_FlawPara.m_nStorage = card ? 0 : 1;
    return card ? HasFreeSpace(GetStorageDrive(0), kCardSpaceNeeded)
                : HasFreeSpace(GetStorageDrive(1), kFlashSpaceNeeded);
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
    if (!MakeFolder(GetStorageDataRoot(storage)) || !MakeFolder(GetFlawRoot(storage))) {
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
            g_FlawDoc.Save(archive);
            archive.Close();
            file.Close();
        } catch (CMemoryException* e) {
            e->Delete();
            failure = u"内存异常!";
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
    if (!MakeFolder(kUploadRoot)) {
        ShowMessage(u"文件上传失败1!");
        return FALSE;
    }
    if (!MakeFolder(kUploadStaging)) {
        ShowMessage(u"文件上传失败2!");
        return FALSE;
    }
    const CString component = ComponentName();
    g_UiState.m_strComponentName = component + kFlawFileExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;
    CString source, target;
    if (!MakeFlawComponentPath(g_FlawPara.m_nStorage, ProjectName(), component, source) ||
        !MakeFlawStagingPath(component, target))
        return FALSE;
    // A copy that fails is reported to the caller, though not to the user.
    return CopyFile(source, target, FALSE);
}

BOOL CFlawDlg::OpenDataFile()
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
            g_FlawDoc.NewDocument(g_FlawPara);
            CReadState state;
            CArchive archive(&file, CArchive::load, kArchiveBufferSize);
            loaded = g_FlawDoc.Load(archive, state);
            archive.Close();
            file.Close();
            g_UiState.m_nLoadError = state.m_nLoadError;
        } catch (CException* e) {
            // A file cut short, a damaged count, a size that cannot be allocated.
            e->Delete();
            loaded = FALSE;
        }
        if (loaded && g_UiState.m_nLoadError != 5)
            fetched = g_FlawPara.FetchFromDocument(&g_FlawDoc, GetFileTitleOfPath(selected));
    }
    if (file.m_hFile != CFile::hFileNull) file.Abort();
    if (!loaded || g_UiState.m_nLoadError == 5 || fetched == CFlawPara::kFetchRefused)
        return refuse(LangMessage(155));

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
    // While measuring the button reads "Search": the gain and delay search again.
    if (g_UiState.m_nSampleState != 0) {
        if (m_pSample) m_pSample->RequestAutoReset();
        return;
    }
    if (ShowMessage(LangMessage(140), 0) != IDOK) return;
    if (g_UiState.m_bDataTaken == 1) CompleteComponent();
    CDialog::OnCancel();
}
