// Uploading from the strength main dialog: network and plan made ready before a
// saved file is queued, the record of one file for the upload manager, the file
// browser's network callbacks and the pending-upload check at exit. UI thread
// only; the browser calls its callbacks on this thread inside its own loop.
#include <cstdio>

#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PathText.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "network/UploadManager.h"
#include "network/internetdlg/InternetDlg.h"
#include "network/netplansdlg/NETPlansDlg.h"
#include "network/protocol/CollectClient.h"
#include "network/screens/IconArea.h"
#include "network/screens/ShowProgress0.h"
#include "network/wifi/WifiDlg.h"
#include "platform/files/File.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/resources/ModuleState.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"

namespace
{

CStrengthDlg* MainDialog()
{
    return dynamic_cast<CStrengthDlg*>(AfxGetMainWnd());
}

BOOL NetworkShown(const CStrengthDlg& dlg)
{
    return dlg.m_pIconArea != nullptr && dlg.m_pIconArea->m_bNetShown;
}

} // namespace

CUploadManager* CStrengthDlg::HostUploadManager()
{
    return m_pUploadManager;
}

void CStrengthDlg::UpdateUploadIcons()
{
    if (!m_pUploadManager) return;
    CString text;
    int protocolState = -2, loginState = -2;
    m_pUploadManager->GetUploadStatus(text, protocolState, loginState);
    if (loginState == -1)
        m_bLoginFlag = 0;
    else if (loginState == 0)
        m_bLoginFlag = 1;
    m_bTransferFlag = protocolState >= 2 && protocolState <= 4;
}

BOOL CStrengthDlg::ChoosePlan()
{
    if (!g_SysPara.m_listPlanCodes.IsEmpty()) {
        CNETPlansDlg plans(this);
        plans.DoModal();
    } else {
        RunLoginDialog();
    }
    return !g_SysPara.m_strPlanCode.IsEmpty();
}

int CStrengthDlg::UploadComponentFile(const CString& path, const CString&)
{
    if (!NetworkShown(*this)) {
        if (g_SysPara.m_bNoNetPrompt) return 0;
        RunWifiDialog(TRUE);
    }
    if (!NetworkShown(*this)) return 0;
    if (g_SysPara.m_strPlanCode.IsEmpty() && !ChoosePlan()) return 0;
    return QueueUpload(path, CString());
}

int CStrengthDlg::QueueUpload(const CString& path, const CString&)
{
    // The path comes from the browser or from the parameter block: it is taken
    // apart and joined again, so that only a data file inside a root of the
    // device is ever queued.
    CString joined;
    if (!JoinDataPath(GetFolderOfPath(path), GetFileNameOfPath(path), joined)) return -2;
    if (!m_pUploadManager) return -2;
    CUploadFileInfo info;
    CFileStatus status;
    if (CFile::GetStatus(joined, status)) {
        const CTime& t = status.m_ctime;
        char time[32] = {};
        std::snprintf(time, sizeof time, "%04d%02d%02d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                      t.GetMinute(), t.GetSecond());
        info.m_strFileTime = time;
    }
    info.m_strFileTitle = CCollectClient::ToMultiByte(GetFileTitleOfPath(joined));
    info.m_strPlanCode = CCollectClient::ToMultiByte(g_SysPara.m_strPlanCode);
    info.m_strPath = joined;
    return m_pUploadManager->AddUploadFile(info, 0);
}

void CStrengthDlg::RunWifiDialog(BOOL bWithManager)
{
    CWifiDlg wifi;
    if (bWithManager) wifi.SetUploadManager(m_pUploadManager);
    wifi.DoModal();
}

int CStrengthDlg::HostNetShown()
{
    return NetworkShown(*this);
}

void CStrengthDlg::RunLoginDialog()
{
    CInternetDlg login(this);
    login.SetUploadManager(m_pUploadManager);
    login.DoModal();
}

BOOL CStrengthDlg::ShowLoginDialog()
{
    CInternetDlg login(this);
    login.SetUploadManager(m_pUploadManager);
    if (login.DoModal() != IDOK) return FALSE;
    // The plan fetch only ever clears the login plan code: a plan chosen in the
    // dialog stays unless the login left one of its own.
    if (!g_SysPara.m_strEnteredPlanCode.IsEmpty()) g_SysPara.m_strPlanCode = g_SysPara.m_strEnteredPlanCode;
    return TRUE;
}

int CStrengthDlg::ShowUploadProgress()
{
    if (m_pUploadManager && m_pUploadManager->AllUploadsDone()) {
        ShowPromptBox(u"上传完成", CString(), 0);
    } else {
        CShowProgress0 progress;
        progress.DoModal();
    }
    return 1;
}

BOOL CStrengthDlg::FileNeedsUpload(const CString& path)
{
    if (!m_pUploadManager || g_SysPara.m_bServerLogin != 1 || g_SysPara.m_strPlanCode.IsEmpty()) return FALSE;
    if (!PathExists(path)) return FALSE;
    return !IsFileUploaded(path);
}

int CStrengthDlg::CheckPendingUploads()
{
    if (g_UiState.m_strComponentName.GetLength() < 5) return 3;
    CString path;
    if (!CurrentComponentPath(path)) return 3;
    const BOOL uploaded = IsFileUploaded(path);
    const BOOL pending = uploaded ? FALSE : FileNeedsUpload(path);
    if (!pending && (!m_pUploadManager || m_pUploadManager->AllUploadsDone())) return 3;
    if (ShowPromptBox(u"有文件未传成功，是否强制退出？", CString(), 4) == 6) return 1;
    if (!uploaded && PathExists(path)) OnBrowserUploadFiles(path, CString());
    ShowUploadProgress();
    return 2;
}

void CStrengthDlg::SetBrowserNetworkCallbacks()
{
    FolderPaneParam* param = g_UiState.m_pFolderPaneParam;
    if (!param || g_UiState.m_nLanguage == 1) return;
    param->pfnLogin = OnBrowserLogin;
    param->pfnUpload = OnBrowserUploadFiles;
    param->pfnConnection = OnBrowserQueryConnection;
    param->pfnProgress = OnBrowserUploadProgress;
    param->pfnWifi = OnBrowserWifi;
    param->pfnNetworkCheck = OnBrowserNetworkCheck;
}

// ---- the file browser's callbacks ----
// The browser calls them inside its own module state: the screens they open
// are the program's, so each switches back to the program's for the call.

int CStrengthDlg::OnBrowserUploadFiles(CString path, CString extra)
{
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    CStrengthDlg* dlg = MainDialog();
    if (!dlg) return 0;
    return dlg->UploadComponentFile(path, extra);
}

int CStrengthDlg::OnBrowserLogin()
{
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    CStrengthDlg* dlg = MainDialog();
    if (!dlg) return 0;
    if (!g_SysPara.m_strPlanCode.IsEmpty()) return 1;
    return dlg->ChoosePlan() ? 1 : 0;
}

int CStrengthDlg::OnBrowserQueryConnection()
{
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    CStrengthDlg* dlg = MainDialog();
    if (!dlg) return 0;
    dlg->UpdateUploadIcons();
    return NetworkShown(*dlg);
}

int CStrengthDlg::OnBrowserUploadProgress()
{
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    CStrengthDlg* dlg = MainDialog();
    if (!dlg || g_SysPara.m_strPlanCode.IsEmpty()) return 1;
    return dlg->ShowUploadProgress();
}

int CStrengthDlg::OnBrowserWifi()
{
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    if (CStrengthDlg* dlg = MainDialog()) dlg->RunWifiDialog(FALSE);
    return 1;
}

int CStrengthDlg::OnBrowserNetworkCheck()
{
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    CStrengthDlg* dlg = MainDialog();
    if (!dlg) return 0;
    BOOL toldNoNetwork = FALSE;
    if (!NetworkShown(*dlg)) {
        ShowPromptBox(u"网络连接失败，请检测网络状态", CString(), 0);
        dlg->RunWifiDialog(FALSE);
        toldNoNetwork = TRUE;
    }
    if (g_SysPara.m_nSelSystem == 0) return 1;
    if (g_SysPara.m_bServerLogin) return 1;
    if (!NetworkShown(*dlg)) return 0;
    if (!toldNoNetwork) ShowPromptBox(LoadLangMessage(254, g_UiState.m_strLangFile), CString(), 0);
    return dlg->ShowLoginDialog() ? 1 : 0;
}
