// CTestMainDlg, component files named by the parameter block: the save into
// the project folder, the staging copy, opening a file chosen in the file
// browser, and the File and Para. commands of the three programs.
// The program hands its names over in m_fileNames and its document, display
// and settings through the hooks.
//
// Every path is built through the path join; a name the join refuses is a file
// that cannot be made. The storage (card or flash disk) is chosen again at
// every save.
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PathText.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "records/ReadState.h"
#include "records/SonicComponent.h"

namespace
{

// As the storage's: the program's own table stands in for a language file that
// gives nothing, so no failed save is shown as an empty box.
CString LangMessage(int n)
{
    const CString text = LoadLangMessage(n, g_UiState.m_strLangFile);
    return text.IsEmpty() ? LoadBuiltInLangMessage(n, g_UiState.m_strLangFile) : text;
}

} // namespace

CString CTestMainDlg::BlockProjectName() const
{
    return ReadGbkField(m_fileNames.pszProject, m_fileNames.nProjectBytes);
}

CString CTestMainDlg::BlockComponentName() const
{
    return ReadGbkField(m_fileNames.pszComponent, m_fileNames.nComponentBytes);
}

CString CTestMainDlg::ProgramDataFolder() const
{
    return GetProgramDataFolder(m_fileNames.pStorage ? *m_fileNames.pStorage : 1, m_fileNames.pszDataFolder);
}

BOOL CTestMainDlg::SaveComponentFile()
{
    if (!m_fileNames.pStorage) return FALSE;
    WORD& storage = *m_fileNames.pStorage;
    // A component opened from a file goes back to that file, on the drive it
    // came from: a card that is in must not take a copy of a flash disk file.
    const int opened = OpenedFileStorage();
    BOOL room = FALSE;
    if (opened >= 0) {
        storage = static_cast<WORD>(opened);
        room = HasRoomOn(storage);
    } else {
        room = CheckStorageSpace(storage);
    }
    if (!room) {
        ShowMessage(LangMessage(159));
        return FALSE;
    }
    const CString component = BlockComponentName();
    g_UiState.m_strComponentName = component + m_fileNames.pszExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;

    const SaveFailureTexts texts = SaveFailure();
    const CString root = ProgramDataFolder();
    CString projectFolder, path;
    if (!JoinDataPath(root, BlockProjectName(), projectFolder) ||
        !JoinDataFilePath(projectFolder, component, m_fileNames.pszExtension, path)) {
        ShowMessage(texts.openFailed);
        return FALSE;
    }
    if (!MayReplaceFile(path)) return FALSE;
    if (!WriteDataFile(
            GetStorageDataRoot(storage), root, projectFolder, path,
            [this](CArchive& archive) { SaveDocument(archive); }, texts))
        return FALSE;
    g_UiState.m_strSourceFile = path;
    g_UiState.m_bReplaceAgreed = FALSE;
    return TRUE;
}

int CTestMainDlg::OpenedFileStorage() const
{
    const CString& source = g_UiState.m_strSourceFile;
    if (g_UiState.m_bFileLoaded != 1 || source.IsEmpty()) return -1;
    for (const WORD storage : {WORD(0), WORD(1)}) {
        CString folder, path;
        if (JoinDataPath(GetProgramDataFolder(storage, m_fileNames.pszDataFolder), BlockProjectName(), folder) &&
            JoinDataFilePath(folder, BlockComponentName(), m_fileNames.pszExtension, path) && SameCePath(path, source))
            return MakeFolder(GetStorageDataRoot(storage)) ? storage : -1;
    }
    return -1;
}

BOOL CTestMainDlg::MayReplaceFile(const CString& path)
{
    // Whatever names the block holds (a settings page, an opened file's
    // stored name, a reset), no other component's file goes without a Yes.
    if (!PathExists(path) || SameCePath(path, g_UiState.m_strSourceFile) || g_UiState.m_bReplaceAgreed) return TRUE;
    return ShowMessage(LangMessage(m_nOverwriteMessage), 0) == IDOK;
}

SaveFailureTexts CTestMainDlg::SaveFailure() const
{
    return {LangMessage(158), u"内存异常!", FALSE};
}

BOOL CTestMainDlg::CopyToUploadFolder()
{
    const CString component = BlockComponentName();
    g_UiState.m_strComponentName = component + m_fileNames.pszExtension;
    if (g_UiState.m_strComponentName.GetLength() < 5) return FALSE;
    CString projectFolder, source, target;
    if (!JoinDataPath(ProgramDataFolder(), BlockProjectName(), projectFolder) ||
        !JoinDataFilePath(projectFolder, component, m_fileNames.pszExtension, source) ||
        !JoinDataFilePath(kUploadStagingFolder, component, m_fileNames.pszExtension, target))
        return FALSE;
    return CopyToStagingFolder(source, target);
}

BOOL CTestMainDlg::SaveAndStageComponent(BOOL bChanged)
{
    const BOOL saved = bChanged ? SaveComponentFile() : TRUE;
    // After a failed or declined save the file the block names is another
    // component's, or an old state of this one: nothing of it is staged.
    if (saved) CopyToUploadFolder();
    return saved;
}

BOOL CTestMainDlg::HoldsOpenedPointsOnly(int nPointCount) const
{
    return g_UiState.m_bFileLoaded == 1 && g_UiState.m_nOpenedPointCount >= 0 &&
           nPointCount == g_UiState.m_nOpenedPointCount;
}

BOOL CTestMainDlg::OpenDataFile()
{
    const CString selected = g_UiState.m_strSelectedFile;
    int fetched = 0;
    const auto load = [this](CArchive& archive, int& loadError) {
        CReadState state;
        const BOOL loaded = LoadDocument(archive, state);
        loadError = state.m_nLoadError;
        return loaded;
    };
    const BOOL read = ReadDataFile(
        selected, load, [&] { return FetchDocumentSettings(GetFileTitleOfPath(selected)); }, fetched);
    if (!read) {
        // A clean new document: nothing half-read stays behind.
        ResetDisplay();
        return FALSE;
    }
    // The component goes back into the file it came from. Its title names it,
    // whatever name the file stores: another component's file may lie beside
    // it under that name. A title the field cannot hold leaves the stored
    // name, and a save there asks before it replaces another file.
    if (fetched == 1 && m_fileNames.pszComponent) {
        const CString title = GetFileTitleOfPath(selected);
        if (IsStorableName(title, m_fileNames.nComponentBytes))
            CopyToGbkField(m_fileNames.pszComponent, m_fileNames.nComponentBytes, title);
    }
    g_UiState.m_strSourceFile = selected;
    g_UiState.m_bReplaceAgreed = FALSE;
    SaveParameterFile();
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bFileLoaded = 1;
    TakeUpCurrentComponent();
    g_UiState.m_nOpenedPointCount = m_pComponent ? m_pComponent->m_nPointCount : -1;
    if (fetched == 0 || !m_pComponent) return FALSE;
    g_UiState.m_nPointCounter = m_pComponent->m_nPointCount;
    return TRUE;
}

void CTestMainDlg::FillFolderPaneParam()
{
    // No network functions in the browser.
    const CString root = ProgramDataFolder();
    FillBrowserBlock(root, root + BlockProjectName() + u"\\");
}

void CTestMainDlg::ChooseDataFile()
{
    g_UiState.m_strSelectedFile = theApp.ShowFolderPane(g_UiState.m_pFolderPaneParam);
}

void CTestMainDlg::FileCommand()
{
    FillFolderPaneParam();
    ChooseDataFile();
    const CString selected = g_UiState.m_strSelectedFile;
    if (selected.IsEmpty()) return;
    // A component whose save failed or was declined stays: the chosen file is not opened.
    if (g_UiState.m_bDataTaken == 1 && !CompleteComponent()) return;

    const CString folder = GetFolderOfPath(selected);
    const CString fileName = GetFileNameOfPath(selected);
    g_UiState.m_strSelectedFolder = folder;
    g_UiState.m_strComponentName = fileName;
    // The project field takes only a name that can be the project folder of
    // the next save; another keeps the block's project.
    const CString project = GetFileNameOfPath(folder);
    if (m_fileNames.pfnTakesOpenedProject && m_fileNames.pfnTakesOpenedProject(project)) {
        TookOpenedProject(project, fileName);
        CopyToGbkField(m_fileNames.pszProject, m_fileNames.nProjectBytes, project);
    }

    ResetDisplay();
    ShowOpenedComponent(OpenDataFile());
    UpdateButtons();
}

void CTestMainDlg::ParamCommand()
{
    g_UiState.m_bZeroRequested = 0;
    if (RunSettingsDialog() == IDOK && g_UiState.m_bDataTaken != 1) TakeNewSettings();
    if (g_UiState.m_bZeroRequested) StartZeroSampling();
    if (g_UiState.m_bResetRequested) {
        g_UiState.m_bResetRequested = 0;
        g_UiState.m_fZeroRodTime = 0.0f;
        if (g_UiState.m_bDataTaken == 1) CompleteComponent();
        FactoryReset();
    }
    UpdateButtons();
}

// ---- the hooks' defaults: a program without such files has nothing to do ----

void CTestMainDlg::SaveDocument(CArchive&) {}

BOOL CTestMainDlg::LoadDocument(CArchive&, CReadState&)
{
    return FALSE;
}

int CTestMainDlg::FetchDocumentSettings(const CString&)
{
    return -1;
}

void CTestMainDlg::SaveParameterFile() {}

void CTestMainDlg::ResetDisplay() {}

void CTestMainDlg::TakeUpCurrentComponent() {}

void CTestMainDlg::TookOpenedProject(const CString&, const CString&) {}

void CTestMainDlg::ShowOpenedComponent(BOOL) {}

void CTestMainDlg::UpdateButtons() {}

INT_PTR CTestMainDlg::RunSettingsDialog()
{
    return IDCANCEL;
}

void CTestMainDlg::TakeNewSettings() {}

void CTestMainDlg::FactoryReset() {}
