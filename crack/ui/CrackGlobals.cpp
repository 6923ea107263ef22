// The crack program's global objects, in the order they must be built: the
// document, the system parameters, the UI state (whose language and device
// type the parameter block reads), the parameter block, then the application
// object.
#include "crack/ui/CrackGlobals.h"

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackStartup.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"

namespace
{

const TestProgram kCrackProgram =
    PlainTestProgram(u"R8X00Crack.exe", kCrackProgramFolder, PrepareCrackParameters, RunCrackMainDialog);

constexpr UiStateProgram kCrackUiState = {"\\Storage Card\\R8Data\\R8Crack\\", "Crack\\SITE\\GJ-1.QCW", "*.QCW", 233};

} // namespace

CCrackDoc g_CrackDoc;
CSysPara g_SysPara(CSysPara::ShortLayout, CSysPara::InPlace);
CUiState g_UiState(kCrackProgramFolder, kCrackUiState);
CCrackPara g_CrackPara(g_UiState.m_strDeviceType, g_UiState.m_nLanguage);
CTestApp theApp(kCrackProgram);
