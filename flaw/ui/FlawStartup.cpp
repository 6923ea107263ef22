#include "flaw/ui/FlawStartup.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/ui/MessageBoxApi.h"

extern CSysPara g_SysPara;

namespace {

constexpr const TCHAR* kCardDataRoot = u"\\Storage Card\\R8Data\\";

// The "V8100" has one channel and model class 1; every other device type is
// never class 1.
void FitModelClass()
{
    if (g_SysPara.strDeviceType == u"V8100") {
        if (g_FlawPara.m_nModelClass != 1) {
            g_FlawPara.m_nModelClass = 1;
            g_FlawPara.m_nChannel = 1;
            SaveFlawPara();
        }
    } else if (g_FlawPara.m_nModelClass == 1) {
        g_FlawPara.m_nModelClass = 2;
        SaveFlawPara();
    }
}

// The card takes the data when its data folder is there or can be made.
WORD ChooseStorage()
{
    if (FolderExists(kCardDataRoot)) return 0;
    if (CreateDirectory(kCardDataRoot, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    return 1;
}

}  // namespace

void SaveFlawPara()
{
    if (!g_FlawPara.Save(kFlawParaFile)) AfxMessageBox(u"Write Flaw.ini error!", MB_OK);
}

void PrepareFlawParameters()
{
    // A file that cannot be read leaves the constructor's values.
    g_FlawPara.Load(kFlawParaFile);
    FitModelClass();
    g_FlawPara.Load(kFlawParaFile);
    g_FlawPara.m_nStorage = ChooseStorage();
    // Every run starts with an unnamed component.
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent,
                   g_UiState.m_nLanguage == 0 ? CString(u"未命名") : CString(u"unnamed"));
    SaveFlawPara();
    g_FlawDoc.NewDocument(g_FlawPara);
}

void RunFlawMainDialog(CTestApp& app)
{
    CFlawDlg dlg;
    app.m_pMainWnd = &dlg;
    dlg.DoModal();
    // Nothing may reach the dialog object through the main window once it is gone.
    app.m_pMainWnd = nullptr;
}
