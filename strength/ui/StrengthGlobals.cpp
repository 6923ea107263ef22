// The strength program's global objects, in the order they must be built: the
// document, the system parameters, the UI state (whose device type the
// parameter block reads), the parameter block, then the application object.
// They are built before main() and live as long as the process.
#include "framework/BugLog.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthStartup.h"

namespace
{

const TestProgram kStrengthProgram = {
    u"R8X00Strength.exe",
    kStrengthProgramFolder,
    TRUE,              // a language file whose MSG_253 is empty is written anew
    &CrashDumpHandler, // the call stack goes into the strength log
    u"不能打开PKD1！",
    PrepareStrengthParameters,
    RunStrengthMainDialog,
    [] { theApp.m_myPara.writeToFile(); }, // user parameters, saved at exit
};

} // namespace

CProjectDoc g_ProjectDoc;
CSysPara g_SysPara(CSysPara::FullLayout);
CUiState g_UiState(kStrengthProgramFolder);
CTestPara g_TestPara(g_UiState.m_strDeviceType);
CTestApp theApp(kStrengthProgram);
