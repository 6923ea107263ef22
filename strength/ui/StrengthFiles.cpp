// Component files, file browser, settings and exit commands of the main dialog.
//
// Every path to a component is built through the path join under the strength
// root (StrengthPaths.h); a name the join refuses is a file that cannot be
// created. Saving is an atomic replace: the old file stays until the new one is
// complete. The storage (card or flash disk) is decided again at every save.
#include <cstring>
#include <string>

#include "acquisition/Sample.h"
#include "acquisition/SamplingBlock.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/PathText.h"
#include "framework/PromptDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LastError.h"
#include "platform/files/Archive.h"
#include "platform/files/CePath.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/files/ShellFileOperation.h"
#include "platform/text/Codepage.h"
#include "platform/threads/CriticalSection.h"
#include "platform/ui/MessageBoxApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/SettingDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

// The save failures the system shows in its own words rather than from the
// language file follow the system language or the edition, not the UI language.
bool EnglishSaveTexts()
{
    return g_SysPara.m_nLanguage == 1 || IsEnglishEdition();
}

} // namespace

// ---- saving ----

// A card that is in takes the data, so the choice is made again at every save.
static BOOL ChooseSaveStorage()
{
    const BOOL card = CTestMainDlg::MakeFolder(GetStorageDataRoot(0));
    g_TestPara.m_nStorage = card ? 0 : 1;
    return card;
}

BOOL CStrengthDlg::SaveTargetExists()
{
    ChooseSaveStorage();
    CString path;
    return MakeComponentPath(g_TestPara.m_nStorage, BlockProjectName(), BlockComponentName(), path) && PathExists(path);
}

void CStrengthDlg::SaveDocument(CArchive& archive)
{
    g_ProjectDoc.Save(archive);
}

SaveFailureTexts CStrengthDlg::SaveFailure() const
{
    // The system's own words, shown over the saving notice.
    const bool english = EnglishSaveTexts();
    return {english ? u"OpenFileFailed!" : u"打开文件失败!", english ? u"Memory Exception occurred!" : u"内存异常!",
            TRUE};
}

void CStrengthDlg::GrowPointRecords(CSonicComponent& component, int total)
{
    // A component opened from a file saved in the middle of an area holds only
    // its stored points; a component started here has every record in advance.
    const int held = static_cast<int>(component.m_arrPoints.GetSize());
    if (held >= total) return;
    const int p = g_TestPara.m_nPointsPerArea > 0 ? g_TestPara.m_nPointsPerArea : 1;
    CFrameLockHold lock;
    component.m_arrPoints.SetSize(total);
    for (int i = held; i < total; ++i) {
        CSonicPoint& point = component.m_arrPoints[i];
        point.Reset(component.m_nBufferLength);
        point.SetName(i / p + 1, i % p + 1);
    }
}

BOOL CStrengthDlg::CompleteComponent()
{
    const int index = g_ProjectDoc.m_nCurComponent;
    auto& components = g_ProjectDoc.m_SonicFile.m_arrComponents;
    if (index < 0 || index >= components.GetSize()) return TRUE;
    CSonicComponent& component = components[index];
    CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;

    const int n = component.m_nPointCount > 0 ? component.m_nPointCount : 0;
    const int p = g_TestPara.m_nPointsPerArea > 0 ? g_TestPara.m_nPointsPerArea : 1;
    // Truncating division: a component without points counts one area.
    const int areas = (n - 1) / p + 1;
    const int missing = areas * p - n;
    // A component as its file gave it keeps its points and areas: its last
    // area is completed only once a point was taken into it.
    const bool pad = !HoldsOpenedPointsOnly(n);
    if ((missing <= 0 || !pad) && g_UiState.m_bModified == 0) return TRUE;

    if (pad) {
        CFrameLockHold lock;
        const int total = areas * p;
        GrowPointRecords(component, total);
        for (int i = n; i < total; ++i) {
            component.m_arrPoints[i].m_fDistance = g_TestPara.m_fDistance;
            component.m_arrPoints[i].m_fDistance2 = g_TestPara.m_fDistance2;
        }
        component.m_nPointCount = static_cast<SHORT>(total);
        for (INT_PTR a = strength.m_arrAreas.GetSize(); a < areas; ++a) {
            CTestArea area;
            area.m_nAreaNo = static_cast<WORD>(a + 1);
            strength.m_arrAreas.Add(area);
        }
        strength.m_nAreaCount = static_cast<SHORT>(areas);
    }

    // No component name: every save is a silent no-op, and that is no failure.
    if (BlockComponentName().IsEmpty()) return TRUE;
    return SaveComponentFile();
}

// ---- opening ----

BOOL CStrengthDlg::OpenDataFile()
{
    // The next save goes to the folder the file came from: a folder name that
    // cannot be that project is refused like a damaged file.
    if (!IsStorableProjectName(GetFileNameOfPath(GetFolderOfPath(g_UiState.m_strSelectedFile)))) {
        ShowMessage(LoadLangMessage(155, g_UiState.m_strLangFile));
        // A clean new document: nothing half-read stays behind.
        ResetDisplay();
        return FALSE;
    }
    return CTestMainDlg::OpenDataFile();
}

BOOL CStrengthDlg::LoadDocument(CArchive& archive, CReadState& state)
{
    g_ProjectDoc.NewDocument(g_TestPara);
    const BOOL loaded = g_ProjectDoc.Load(archive, state);
    g_UiState.m_nMaxAreaPoints = state.m_nMaxAreaPoints;
    return loaded;
}

int CStrengthDlg::FetchDocumentSettings(const CString& fileTitle)
{
    return g_TestPara.FetchFromDocument(&g_ProjectDoc, fileTitle);
}

void CStrengthDlg::SaveParameterFile()
{
    SaveTestPara();
}

void CStrengthDlg::TakeUpCurrentComponent()
{
    SelectCurrentComponent();
}

void CStrengthDlg::FillFolderPaneParam()
{
    FillBrowserBlock(GetStrengthRoot(g_TestPara.m_nStorage),
                     BlockProjectName() + u"\\" + theApp.m_myPara.lasttOpendFile);
    SetBrowserNetworkCallbacks();
}

BOOL CStrengthDlg::CurrentComponentPath(CString& path) const
{
    CString folder;
    return MakeProjectFolder(g_TestPara.m_nStorage, BlockProjectName(), folder) &&
           JoinDataPath(folder, g_UiState.m_strComponentName, path);
}

void CStrengthDlg::ChooseDataFile()
{
    // The current component's file is held against writers while the browser
    // runs, so that the browser cannot delete the file the program works on.
    CFile held;
    if (!g_UiState.m_strComponentName.IsEmpty()) {
        CString folder, path;
        if (MakeProjectFolder(g_TestPara.m_nStorage, BlockProjectName(), folder) &&
            JoinDataPath(folder, g_UiState.m_strComponentName, path) && PathExists(path))
            held.Open(path, CFile::modeRead | CFile::shareDenyWrite);
    }
    g_UiState.m_strSelectedFile = theApp.ShowFolderPane(g_UiState.m_pFolderPaneParam);
    if (held.m_hFile != CFile::hFileNull) held.Abort();
}

void CStrengthDlg::TookOpenedProject(const CString& project, const CString& fileName)
{
    // Like the project field, the user parameters take only a name that can
    // be the project folder of the next save; OpenDataFile refuses the others.
    CMyPara& user = theApp.m_myPara;
    user.lastOpendProject = project;
    const int dot = fileName.Find(u'.');
    user.lasttOpendFile = dot < 0 ? CString() : fileName.Left(dot);
    user.writeToFile();
}

void CStrengthDlg::ShowOpenedComponent(BOOL)
{
    // Drawn whether or not the file opened: a refused file shows the new,
    // empty component.
    RefreshDisplay(2, 1);
}

// ---- settings (the shared Para. command) and exit ----

INT_PTR CStrengthDlg::RunSettingsDialog()
{
    CSettingDlg settings(this);
    return settings.DoModal();
}

void CStrengthDlg::TakeNewSettings()
{
    ResetDisplay();
    g_UiState.m_nMaxAreaPoints = 16;
}

void CStrengthDlg::FactoryReset()
{
    g_UiState.m_nMaxAreaPoints = 16;
    {
        CSamplingBlockLock lock;
        g_TestPara.Reset(static_cast<WORD>(g_UiState.m_nStorageSel));
    }
    ResetDisplay();
    SaveTestPara();
    g_TestPara.ApplyToDocument(&g_ProjectDoc);
}

void CStrengthDlg::OnExit()
{
    // While measuring the button reads "Search": the gain and delay search again.
    if (g_UiState.m_nSampleState != 0) {
        if (m_pSample) m_pSample->RequestAutoReset();
        return;
    }
    g_UiState.m_nPromptMode = 0;
    g_UiState.m_strPromptText = LoadLangMessage(140, g_UiState.m_strLangFile);
    CPromptDlg ask;
    if (ask.DoModal() != IDOK) return;
    // A failed save keeps the program open with the component; the next Exit asks again.
    if (g_UiState.m_bDataTaken && !CompleteComponent()) return;
    if (g_UiState.m_nLanguage != 1 && g_SysPara.m_bAutoUploadFile && CheckPendingUploads() == 2) return;
    CDialog::OnCancel();
}
