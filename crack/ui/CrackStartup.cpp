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

void PrepareCrackParameters()
{
    // A file that cannot be read leaves the constructor's values.
    g_CrackPara.Load(kCrackParaFile);
    if (g_CrackPara.FitModelClass(g_SysPara.strDeviceType)) SaveCrackPara();
    g_CrackPara.Load(kCrackParaFile);
    g_CrackPara.m_nStorage = ChooseStartStorage();
    CopyToGbkField(g_CrackPara.m_szNonCrossName, sizeof g_CrackPara.m_szNonCrossName,
                   g_UiState.m_nLanguage == 0 ? CString(u"未命名") : CString(u"unnamed"));
    SaveCrackPara();
}

void RunCrackMainDialog(CTestApp& app)
{
    RunMainDialog<CCrackDlg>(app);
}
