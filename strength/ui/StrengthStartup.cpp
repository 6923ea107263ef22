#include "strength/ui/StrengthStartup.h"

#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/ui/MessageBoxApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"

extern CProjectDoc g_ProjectDoc;
extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace {

constexpr const TCHAR* kCardDataRoot = u"\\Storage Card\\R8Data\\";

// The "V8100" has one channel and model class 1; every other device type is
// never class 1.
void FitModelClass()
{
    if (g_SysPara.strDeviceType == u"V8100") {
        if (g_TestPara.m_nModelClass != 1) {
            g_TestPara.m_nModelClass = 1;
            g_TestPara.m_nChannel = 1;
            SaveTestPara();
        }
    } else if (g_TestPara.m_nModelClass == 1) {
        g_TestPara.m_nModelClass = 2;
        SaveTestPara();
    }
}

// The card takes the data when its data folder is there or can be made; without
// a card (nothing can be made under its empty mount point) the flash disk does.
WORD ChooseStorage()
{
    if (FolderExists(kCardDataRoot)) return 0;
    if (CreateDirectory(kCardDataRoot, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    return 1;
}

}  // namespace

void SaveTestPara()
{
    if (!g_TestPara.Save(kStrengthParaFile)) AfxMessageBox(u"Write R8Strength.ini error!", MB_OK);
}

void PrepareStrengthParameters()
{
    // A file that cannot be read leaves the constructor's values.
    g_TestPara.Load(kStrengthParaFile, static_cast<WORD>(g_UiState.m_nStorageSel));
    FitModelClass();
    g_TestPara.m_nStorage = ChooseStorage();
    CopyToGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent,
                   g_UiState.m_nLanguage == 0 ? CString(u"未命名") : CString(u"unnamed"));
    SaveTestPara();
    g_ProjectDoc.NewDocument(g_TestPara);
}

void RunStrengthMainDialog(CTestApp& app)
{
    CStrengthDlg dlg;
    app.m_pMainWnd = &dlg;
    dlg.DoModal();
    // Nothing may reach the dialog object through the main window once it is gone.
    app.m_pMainWnd = nullptr;
}
