// CTestApp: the application object of each testing program, `theApp`, built
// last of the program's globals (after the document, g_SysPara, g_UiState and
// the parameter block). Its whole life is one modal run of the main dialog:
//
//   InitInstance: single instance (named mutex = the program's file name; a
//     second start ends at once and writes nothing), crash handler, battery
//     level from the command line, frame lock, helper libraries, language
//     files, system parameters, the program's parameters, main dialog. Always
//     FALSE, so the layer then calls ExitInstance and ends the process.
//   ExitInstance: user parameters saved, frame lock deleted, mutex closed; all
//     skipped for a refused second instance.
//   Helper libraries: the file browser and the keyboard are loaded by full path
//     at start-up and reached only through the operations below; an operation
//     whose library or export is not bound calls nothing and returns 0 (an empty
//     path for ShowFolderPane).
//   PreTranslateMessage: every message of every loop of the program passes here
//     first; the keypad's function keys become the keys and clicks the dialogs
//     understand (RemapKeypadKey, then the key-down table).
//
// UI thread only, except m_csFrame, which the acquisition thread takes too.
#pragma once

#include "framework/MyPara.h"
#include "framework/TestProgram.h"
#include "keyboard/KeyboardParam.h"
#include "keyboard/ValueRange.h"
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/threads/CriticalSection.h"
#include "platform/ui/WinApp.h"

// Posted to the main window by the keypad's power key (F14).
#define WM_POWER_OFF_REQUEST 0x478

class CComboBox;
class CWnd;

class CTestApp : public CWinApp
{
    DECLARE_DYNAMIC(CTestApp)
public:
    explicit CTestApp(const TestProgram& program);
    ~CTestApp() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // The keypad's function keys swapped as framework/KeypadKeys.h says (F9 and
    // F14 stay); key messages only, every other message passes unchanged.
    static void RemapKeypadKey(MSG* pMsg);
    // While set (the crack program's crack-number input is open) the keypad
    // keys keep their own codes; the key-down table still applies.
    int m_bKeypadRemapPaused = 0;
    // Reads the system parameters and applies them to the UI state; FALSE when
    // they cannot be read (the UI state keeps its values).
    BOOL LoadSystemSettings();
    // Whether start-up turns the language to English (and the automatic upload
    // off): the English edition, or an English system language.
    BOOL ForcedEnglish() const;
    // Loads the file browser and the keyboard; FALSE (after its message) when
    // one is missing. Start-up goes on either way.
    BOOL BindHelperLibraries();

    // The keyboard library's operations, for the input dialog and the network
    // screens. UI thread only; the library calls back on it inside the call.
    //
    // Creates the in-place keyboard as a child of pWnd; the library's result.
    int InitKeyboard(CWnd* pWnd);
    // Fills m_kbParam and shows the keyboard in rect (screen pixels): modeless,
    // 1 when shown and 2 when it already was; modal, 1 when the pad was confirmed
    // (the accepted text is then in the focused control) and 2 when cancelled.
    // The text is handed in GBK for the call only.
    int ShowSoftKeyboard(CString strText, int nInputKind, int nLimit, CValueRange range, CRect rect, BOOL bModal);
    // The same over the whole screen, through m_kbFullScreenParam.
    int ShowKeyboardFullScreen(CString strText, int nInputKind, int nLimit, CValueRange range, BOOL bModal);
    // The full-screen pad (text) for an edit that holds a secret: it starts
    // empty, so the stored secret is never shown in clear; an accepted text
    // replaces the edit's, a cancelled pad (or none bound) leaves it as it was.
    // TRUE when the pad accepted a text.
    BOOL TypeSecretFullScreen(CWnd* pEdit, const CString& strPrompt, int nLimit);
    void HideKeyboard();
    BOOL IsKeyboardVisible();
    // Destroys the in-place keyboard.
    void CloseKeyboard();

    // The file browser: the chosen file's full path, empty when cancelled.
    CString ShowFolderPane(FolderPaneParam* pParam);
    // Fills pCombo with the project folders under strPath.
    void SetFolderPaneFolder(CString strPath, CComboBox* pCombo);

    const TestProgram& GetProgram() const { return m_program; }

    int m_nStartBatteryLevel = 5;  // 0 empty .. 5 full, from the launcher
    CRITICAL_SECTION m_csFrame{};  // the newest frame, between acquisition thread and main dialog
    CRITICAL_SECTION m_csSecond{}; // made and deleted with the frame lock; nothing takes it
    HMODULE m_hFolderPaneDll = nullptr;
    HMODULE m_hKeyboardDll = nullptr;
    HANDLE m_hMutex = nullptr;
    // Handed to the keyboard for every in-place keyboard; the library keeps its
    // address while the keyboard is shown, so it lives with the application.
    KeyboardParam m_kbParam{};
    // The full-screen keyboard's own block, for the same reason.
    KeyboardParam m_kbFullScreenParam{};
    // The user parameters, read from "myPara.set" as the application object is
    // built (during static initialisation).
    CMyPara m_myPara;

    // The libraries' exports, null until bound (and for a missing export).
    PFN_FOLDERPANE_SHOWMANAGER m_pfnShowManager = nullptr;
    PFN_FOLDERPANE_SETFOLDERCTRL m_pfnSetFolderCtrl = nullptr;
    PFN_KEYBOARD_INITIALIZE m_pfnKeyboardInitialize = nullptr;
    PFN_KEYBOARD_SHOWKEYBOARD m_pfnShowKeyboard = nullptr;
    PFN_KEYBOARD_HIDEKEYBOARD m_pfnHideKeyboard = nullptr;
    PFN_KEYBOARD_ISKEYBOARDVISIBLE m_pfnIsKeyboardVisible = nullptr;
    PFN_KEYBOARD_CLOSEKEYBD m_pfnCloseKeyboard = nullptr;

private:
    int CallShowKeyboard(KeyboardParam& param, const CString& strText, int nInputKind, int nLimit,
                         const CValueRange& range, const CRect& rect, BOOL bModal);

    const TestProgram m_program;
    // Set once the single-instance check has passed; ExitInstance saves and
    // releases only then.
    bool m_bStarted = false;
};

extern CTestApp theApp;

// A program's main dialog run modally as the application's main window: its
// runMainDialog of TestProgram.
template <class Dlg> void RunMainDialog(CTestApp& app)
{
    Dlg dlg;
    app.m_pMainWnd = &dlg;
    dlg.DoModal();
    // Nothing may reach the dialog object through the main window once it is gone.
    app.m_pMainWnd = nullptr;
}

// A message box in the manner of the platform's: style 4 (yes/no) shows
// CPromptDlg mode 0, style 0 (OK) mode 1, any other style is taken as the mode.
// 6 when the box ended with its first button, else 7. The caption is not shown.
// Switches to the program's resources for the call, so a library may call it.
int ShowPromptBox(CString text, CString caption, int style);
// Switches the instrument off through the power switch "PKD1:"; a message box
// when the switch cannot be opened.
void PowerOffDevice();
