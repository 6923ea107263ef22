// CLauncherApp: the application object of R8Main, the instrument's start
// program. InitInstance hides the shell's task bar, prepares "errorLog.txt" and
// registers the crash handler, then runs the main menu modally for as long as
// the program lives and returns FALSE (the program ends when the menu returns,
// which it normally never does). No second-instance guard and no command-line
// arguments. UI thread only.
#pragma once

#include "platform/ui/WinApp.h"

class CLauncherApp : public CWinApp
{
public:
    CLauncherApp();
    BOOL InitInstance() override;
};

extern CLauncherApp theApp;
