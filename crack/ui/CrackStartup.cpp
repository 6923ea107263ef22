#include "crack/ui/CrackStartup.h"

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"

void PrepareCrackParameters()
{
    // A file that cannot be read leaves the constructor's values.
    g_CrackPara.Load(kCrackParaFile);
    // The "V8100" has one channel and model class 1; every other device type
    // is never class 1.
    const bool single = g_SysPara.strDeviceType == u"V8100";
    if (single != (g_CrackPara.m_nModelClass == 1)) {
        g_CrackPara.m_nModelClass = single ? 1 : 2;
        if (single) g_CrackPara.m_nChannel = 1;
        SaveCrackPara();
    }
    g_CrackPara.Load(kCrackParaFile);
    // The card takes the data when its data folder is there or can be made.
    const CString cardRoot = GetStorageDataRoot(0);
    const bool card = FolderExists(cardRoot) || CreateDirectory(cardRoot, nullptr) ||
                      GetLastError() == ERROR_ALREADY_EXISTS;
    g_CrackPara.m_nStorage = card ? 0 : 1;
    CopyToGbkField(g_CrackPara.m_szNonCrossName, sizeof g_CrackPara.m_szNonCrossName,
                   g_UiState.m_nLanguage == 0 ? CString(u"未命名") : CString(u"unnamed"));
    SaveCrackPara();
}

void RunCrackMainDialog(CTestApp& app)
{
    CCrackDlg dlg;
    app.m_pMainWnd = &dlg;
    dlg.DoModal();
    // Nothing may reach the dialog object through the main window once it is gone.
    app.m_pMainWnd = nullptr;
}
