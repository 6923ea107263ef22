#include "launcher/LauncherApp.h"

#include "launcher/ErrorLog.h"
#include "launcher/MainMenuDlg.h"
#include "platform/system/CrashHandler.h"
#include "platform/system/Module.h"
#include "platform/system/Signature.h"
#include "platform/ui/WindowApi.h"

CLauncherApp::CLauncherApp() : CWinApp(nullptr) {}

BOOL CLauncherApp::InitInstance()
{
    // 1. The framework's default key name; the launcher stores nothing under it.
    SetRegistryKey(u"应用程序向导生成的本地应用程序");
    // 2. Never shown again by the launcher.
    if (HWND taskBar = FindWindow(u"HHTaskBar", nullptr)) {
        EnableWindow(taskBar, FALSE);
        ShowWindow(taskBar, SW_HIDE);
    }
    // 3.
    PrepareErrorLog();
    auto registerHandler = reinterpret_cast<PFN_REGISTER_CRASH_HANDLER>(
        GetProcAddress(LoadLibrary(u"coredll.dll"), MAKEINTRESOURCE(R8_CRASH_HANDLER_ORDINAL)));
    if (registerHandler) registerHandler(1, LauncherCrashHandler);
    // The updater's private copies that a killed launcher or a power cut left
    // behind; the copy of an updater that still runs stays.
    platform::SignedProgram::RemoveLeftoverCopies();
    // 4. and 5.
    CMainMenuDlg menu;
    m_pMainWnd = &menu;
    menu.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
