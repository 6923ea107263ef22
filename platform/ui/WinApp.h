// CWinApp: the application object of a program or of a shared library.
//
// Lifecycle of a program (see AppMain.cpp): the global object is built during
// static initialisation and becomes its module's application object; main()
// makes the QApplication, then InitInstance; TRUE runs Run() (the message loop
// until WM_QUIT); ExitInstance runs in both cases (also when InitInstance gave
// FALSE) and its result is the exit code.
//
// A library's object (CKeyboardApp in KeyBoard.dll) is its module's application
// object: LoadLibrary runs its InitInstance (FALSE makes the load fail), and a
// loop pumped inside the library's exports pre-translates through it.
#pragma once

#include "platform/base/CString.h"
#include "platform/resources/ModuleState.h"
#include "platform/system/Module.h"
#include "platform/threads/WinThread.h"
#include "platform/ui/Wnd.h"

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    CWnd* GetMainWnd() override;

    // Stored for the programs' symmetry; nothing reads a profile.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_lpCmdLine = u""; // the arguments only, without the program name
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = 5;

    // Used by the start-up code: the command line and the instance handle.
    void SetCommandLine(const CString& arguments);

private:
    CString m_appName;
    CString m_registryKey;
    CString m_cmdLine;
};

// The application object of the current module state (a library's inside its
// exports), else the program's.
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();

namespace platform::ui
{
// Runs a library's application object when the loader has loaded the library
// (`self` is the loader's handle, `state` the library's own module state): the
// handle becomes the library's instance and resource handle, then InitInstance
// runs in the library's state, and ExitInstance when that failed. FALSE when it
// failed (the load fails).
BOOL InitLibraryApp(HMODULE self, AFX_MODULE_STATE* state);
// The library is being unloaded: ExitInstance of its application object.
void ExitLibraryApp(HINSTANCE module);
} // namespace platform::ui

// In one source file of a library that has an application object: its init
// function for LoadLibrary (see platform/system/Module.h).
#define R8_LIBRARY_APPLICATION()                                                                                       \
    static BOOL R8LibraryApplicationInit(HMODULE self)                                                                 \
    {                                                                                                                  \
        return ::platform::ui::InitLibraryApp(self, AfxGetStaticModuleState());                                        \
    }                                                                                                                  \
    R8_MODULE_INIT(R8LibraryApplicationInit)
