#include "strength/ui/StrengthStartup.h"

#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/NotAFileText.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/MessageBoxApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

void SaveTestPara()
{
    if (!g_TestPara.Save(kStrengthParaFile)) AfxMessageBox(WithNotAFileLine(u"Write R8Strength.ini error!"), MB_OK);
}

void PrepareStrengthParameters()
{
    // A file that cannot be read leaves the constructor's values.
    g_TestPara.Load(kStrengthParaFile, static_cast<WORD>(g_UiState.m_nStorageSel));
    if (g_TestPara.FitModelClass(g_SysPara.strDeviceType)) SaveTestPara();
    g_TestPara.m_nStorage = ChooseStartStorage();
    CopyToGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent,
                   g_UiState.m_nLanguage == 0 ? CString(u"未命名") : CString(u"unnamed"));
    SaveTestPara();
    g_ProjectDoc.NewDocument(g_TestPara);
}

void RunStrengthMainDialog(CTestApp& app)
{
    RunMainDialog<CStrengthDlg>(app);
}
