// The flaw program's global objects, in the order they must be built: the
// document, the system parameters, the UI state (whose device type the
// parameter block reads), the parameter block, then the application object.
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"

namespace
{

const TestProgram kFlawProgram =
    PlainTestProgram(u"R8X00Flaw.exe", kFlawProgramFolder, PrepareFlawParameters, RunFlawMainDialog);

constexpr UiStateProgram kFlawUiState = {"\\Storage Card\\R8Data\\R8Flaw\\", "Flaw\\SITE\\GJ-1.QFW", "*.QFW", 233};

} // namespace

CFlawDoc g_FlawDoc;
// The shared file is rewritten in place: the other programs' lines and the
// stored WiFi key stay byte for byte, a missing key is stored protected.
CSysPara g_SysPara(CSysPara::ShortLayout, CSysPara::InPlace);
CUiState g_UiState(kFlawProgramFolder, kFlawUiState);
CFlawPara g_FlawPara(g_UiState.m_strDeviceType);
CTestApp theApp(kFlawProgram);
