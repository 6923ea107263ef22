#include "flaw/ui/FlawStartup.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/NotAFileText.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/ui/MessageBoxApi.h"

void SaveFlawPara()
{
    if (!g_FlawPara.Save(kFlawParaFile)) AfxMessageBox(WithNotAFileLine(u"Write Flaw.ini error!"), MB_OK);
}

void PrepareFlawParameters()
{
    // A file that cannot be read leaves the constructor's values.
    g_FlawPara.Load(kFlawParaFile);
    if (g_FlawPara.FitModelClass(g_SysPara.strDeviceType)) SaveFlawPara();
    g_FlawPara.Load(kFlawParaFile);
    g_FlawPara.m_nStorage = ChooseStartStorage();
    // Every run starts with an unnamed component.
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent,
                   g_UiState.m_nLanguage == 0 ? CString(u"未命名") : CString(u"unnamed"));
    SaveFlawPara();
    g_FlawDoc.NewDocument(g_FlawPara);
}

void RunFlawMainDialog(CTestApp& app)
{
    RunMainDialog<CFlawDlg>(app);
}
