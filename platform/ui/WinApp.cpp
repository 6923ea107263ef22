#include "platform/ui/WinApp.h"

#include "platform/resources/ModuleState.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowInternals.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace
{

CWinApp*& ProgramApp()
{
    static CWinApp* app = nullptr;
    return app;
}

} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName;
    }
    // The object belongs to the module whose data holds it: a library's global
    // object is that library's application object.
    HINSTANCE module = platform::res::ModuleOf(this);
    AFX_MODULE_STATE* state = platform::res::ModuleStateOf(module);
    state->m_pCurrentWinApp = this;
    m_hInstance = module;
    if (module == platform::res::ProgramModule() || !ProgramApp()) {
        if (module == platform::res::ProgramModule()) ProgramApp() = this;
        // The program's application runs on the thread that builds it.
        platform::SetCurrentThreadObject(this);
        m_nThreadID = GetCurrentThreadId();
    }
    platform::ui::InstallMessageHooks();
}

CWinApp::~CWinApp()
{
    for (HINSTANCE m : {platform::res::ModuleOf(this), platform::res::ProgramModule()}) {
        AFX_MODULE_STATE* state = platform::res::ModuleStateOf(m);
        if (state->m_pCurrentWinApp == this) state->m_pCurrentWinApp = nullptr;
    }
    if (ProgramApp() == this) ProgramApp() = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return CWinThread::ExitInstance();
}

int CWinApp::Run()
{
    return CWinThread::Run();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    // The key state is kept as messages are taken off the queue, before any
    // filter may rewrite them.
    return CWinThread::PreTranslateMessage(pMsg);
}

CWnd* CWinApp::GetMainWnd()
{
    return m_pMainWnd;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : u"";
    m_pszRegistryKey = m_registryKey;
}

void CWinApp::SetCommandLine(const CString& arguments)
{
    m_cmdLine = arguments;
    m_lpCmdLine = m_cmdLine;
}

CWinApp* AfxGetApp()
{
    if (CWinApp* app = AfxGetModuleState()->m_pCurrentWinApp) return app;
    return ProgramApp();
}

LPCTSTR AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    return (app && app->m_pszAppName) ? app->m_pszAppName : u"";
}

namespace platform::ui
{

BOOL InitLibraryApp(HMODULE self, AFX_MODULE_STATE* state)
{
    // The state outlives an unload: a library loaded again at the same address
    // finds the handle of its last load here, itself only an alias of the module.
    res::AliasModule(self, res::CanonicalModule(state->m_hCurrentInstanceHandle));
    state->m_hCurrentInstanceHandle = self;
    state->m_hCurrentResourceHandle = self;
    CWinApp* app = state->m_pCurrentWinApp;
    if (!app) return TRUE;
    app->m_hInstance = self;
    AFX_MANAGE_STATE(state);
    if (app->InitInstance()) return TRUE;
    app->ExitInstance();
    return FALSE;
}

void ExitLibraryApp(HINSTANCE module)
{
    AFX_MODULE_STATE* state = res::ModuleStateOf(module);
    if (CWinApp* app = state->m_pCurrentWinApp) {
        AFX_MANAGE_STATE(state);
        app->ExitInstance();
    }
}

} // namespace platform::ui
