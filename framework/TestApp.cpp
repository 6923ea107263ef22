#include "framework/TestApp.h"

#include <array>

#include "framework/BugLog.h"
#include "framework/KeypadKeys.h"
#include "framework/LangText.h"
#include "framework/NotAFileText.h"
#include "framework/PowerSwitch.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "framework/TextNumbers.h"
#include "framework/UiState.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/resources/ModuleState.h"
#include "platform/system/Module.h"
#include "platform/system/NamedMutex.h"
#include "platform/ui/MessageBoxApi.h"

IMPLEMENT_DYNAMIC(CTestApp, CWinApp)

namespace
{

// Key-down codes after the keypad's swap that become the keys the dialogs know.
constexpr std::array<std::pair<WPARAM, WPARAM>, 7> kKeyDownKeys = {{
    {keypad::kPressedF7, VK_UP},
    {keypad::kPressedF8, VK_LEFT},
    {keypad::kPressedF5, VK_DOWN},
    {keypad::kPressedF6, VK_RIGHT},
    {keypad::kPressedF4, VK_ESCAPE},
    {keypad::kPressedF3, VK_BACK},
    {keypad::kPressedF2, VK_TAB},
}};

constexpr WPARAM kClickKey = keypad::kPressedF9; // a stylus press and release on the focused control
constexpr WPARAM kPowerKey = keypad::kPressedPower;

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

} // namespace

CTestApp::CTestApp(const TestProgram& program) : m_program(program) {}

CTestApp::~CTestApp() = default;

BOOL CTestApp::InitInstance()
{
    // 1. One instance per device image; a second start leaves at once and
    // touches nothing.
    SetLastError(ERROR_SUCCESS);
    m_hMutex = CreateMutex(nullptr, FALSE, m_program.mutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (m_hMutex) CloseHandle(m_hMutex);
        m_hMutex = nullptr;
        return FALSE;
    }
    m_bStarted = true;

    // 2. The crash handler, for the programs that keep a log. The log's place
    // is settled now: the handler may take no lock another thread could hold.
    if (m_program.crashHandler) {
        PrepareBugLog();
        auto registerHandler = reinterpret_cast<PFN_REGISTER_CRASH_HANDLER>(
            GetProcAddress(LoadLibrary(u"coredll.dll"), MAKEINTRESOURCE(R8_CRASH_HANDLER_ORDINAL)));
        if (registerHandler) registerHandler(1, m_program.crashHandler);
    }

    // 3. The launcher passes the battery level; taken as it converts, unchecked
    // (the indicator ignores levels it does not know).
    m_nStartBatteryLevel = 5;
    if (m_lpCmdLine && *m_lpCmdLine) m_nStartBatteryLevel = TextToInt(CString(m_lpCmdLine));

    // 4.
    InitializeCriticalSection(&m_csFrame);
    InitializeCriticalSection(&m_csSecond);

    // 5. A missing library has shown its message; the program runs without it.
    BindHelperLibraries();

    // 6.
    WriteLanguageFiles(CString(m_program.programFolder), m_program.restoreEmptyLangFile);

    // 7. Without the system parameters the constructors' values stay.
    LoadSystemSettings();

    // 8 to 12: the program's parameters, data storage, component and document.
    if (m_program.prepareParameters) m_program.prepareParameters();

    // 13. The program ends when its main dialog closes.
    if (m_program.runMainDialog) m_program.runMainDialog(*this);
    return FALSE;
}

BOOL CTestApp::LoadSystemSettings()
{
    if (!g_SysPara.Read()) {
        // Something that is not a file where the system parameters are kept,
        // or under the layer's share table's name: the program runs on its own
        // values, and the user learns what to remove. The entry is taken first:
        // what follows reads files of its own.
        const std::u16string entry = GetLastErrorEntry();
        // With only the share table in the way the file still tells the
        // language, and the edition tells English: the box and every text after
        // it come in the user's language. Nothing can be written now.
        g_SysPara.ReadLanguageAlone();
        if (ForcedEnglish()) {
            g_SysPara.m_nLanguage = 1;
            g_SysPara.m_bAutoUploadFile = 0;
        }
        g_UiState.SetLanguage(g_SysPara.m_nLanguage);
        const CString line = NotAFileLine(entry, g_SysPara.m_nLanguage == 1);
        if (!line.IsEmpty()) AfxMessageBox(line, MB_OK);
        return FALSE;
    }
    if (ForcedEnglish()) {
        g_SysPara.m_nLanguage = 1;
        g_SysPara.m_bAutoUploadFile = 0;
        g_SysPara.Write();
    }
    g_UiState.m_nColorScheme = static_cast<SHORT>(g_SysPara.m_nSysColor);
    g_UiState.m_nGridScheme = static_cast<SHORT>(g_SysPara.m_nSysColor);
    g_UiState.m_nLineWidth = static_cast<SHORT>(g_SysPara.m_nWaveLineWidth);
    g_UiState.ApplyColorScheme();
    g_UiState.SetLanguage(g_SysPara.m_nLanguage);
    return TRUE;
}

BOOL CTestApp::ForcedEnglish() const
{
    // An English interface never uploads by itself, and the English edition
    // always starts in English.
    return m_program.englishEditionOnly ? IsEnglishEdition() && g_SysPara.m_nLanguage != 1
                                        : IsEnglishEdition() || g_SysPara.m_nLanguage == 1;
}

int CTestApp::ExitInstance()
{
    if (m_bStarted) {
        if (m_program.saveUserParameters) m_program.saveUserParameters();
        DeleteCriticalSection(&m_csFrame);
        DeleteCriticalSection(&m_csSecond);
        if (m_hMutex) {
            CloseHandle(m_hMutex);
            m_hMutex = nullptr;
        }
        m_bStarted = false;
    }
    return CWinApp::ExitInstance();
}

void CTestApp::RemapKeypadKey(MSG* pMsg)
{
    // Characters share the codes ('p' is 112): only key messages carry keypad codes.
    if (!pMsg || !IsKeyMessage(pMsg->message)) return;
    for (const auto& [in, out] : keypad::kSwap) {
        if (pMsg->wParam == in) {
            pMsg->wParam = out;
            return;
        }
    }
}

BOOL CTestApp::PreTranslateMessage(MSG* pMsg)
{
    if (!m_bKeypadRemapPaused) RemapKeypadKey(pMsg);
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == kClickKey) {
            // The key's lParam (1) becomes the point (1, 0) inside the focused control.
            pMsg->message = WM_LBUTTONDOWN;
        } else if (pMsg->wParam == kPowerKey) {
            if (CWnd* main = GetMainWnd()) main->PostMessage(WM_POWER_OFF_REQUEST, 0, 0);
        } else {
            for (const auto& [code, key] : kKeyDownKeys) {
                if (pMsg->wParam == code) {
                    pMsg->wParam = key;
                    break;
                }
            }
        }
    } else if (pMsg->message == WM_KEYUP && pMsg->wParam == kClickKey) {
        pMsg->message = WM_LBUTTONUP;
    }
    return CWinApp::PreTranslateMessage(pMsg);
}

int ShowPromptBox(CString text, CString caption, int style)
{
    (void)caption; // the box carries its own title from the language file
    // A library's code may call this: the box's template is the program's.
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(AfxGetAppModuleState()->m_hCurrentInstanceHandle);
    CPromptDlg dlg;
    g_UiState.m_nPromptMode = static_cast<SHORT>(style == MB_YESNO ? 0 : style == MB_OK ? 1 : style);
    g_UiState.m_strPromptText = text;
    const int result = dlg.DoModal() == IDOK ? IDYES : IDNO;
    AfxSetResourceHandle(saved);
    return result;
}

void PowerOffDevice()
{
    // The program's application object names the text.
    CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp;
    LPCTSTR text = app && app->IsKindOf(RUNTIME_CLASS(CTestApp))
                       ? static_cast<CTestApp*>(app)->GetProgram().powerSwitchError
                       : u"不能打开PKD1！";
    SwitchPowerOff(text);
}
