// The globals a testing program defines, for the framework's application tests:
// the test process's application object is a CTestApp, so every loop the tests
// pump pre-translates through its keypad mapping. A program leaves with _exit and
// never destroys its application object; the test process's one is never
// destroyed either.
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"

namespace
{
const TestProgram kProgram = {
    u"FrameworkAppTest.exe",
    u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\",
    TRUE,
    nullptr,
    u"不能打开PKD1！",
    nullptr,
    nullptr,
    nullptr,
};
} // namespace

CSysPara g_SysPara;
CUiState g_UiState(u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\");
CTestApp* g_testApp = new CTestApp(kProgram);
