// The strength program's globals for the input dialog's tests, in the program's
// order (document, system parameters, UI state, parameter block, application
// object): the test process's application object is a CTestApp, so every loop
// pumped here pre-translates as the program's do, and its keyboard operations
// are the ones the dialog calls. It is never destroyed, as in the programs.
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

namespace
{
const TestProgram kProgram = {
    u"InputDlgTest.exe",
    u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\",
    TRUE,
    nullptr,
    u"不能打开PKD1！",
    nullptr,
    nullptr,
    nullptr,
};
} // namespace

CProjectDoc g_ProjectDoc;
CSysPara g_SysPara;
CUiState g_UiState(u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\");
CTestPara g_TestPara(g_UiState.m_strDeviceType);
CTestApp* g_inputTestApp = new CTestApp(kProgram);
