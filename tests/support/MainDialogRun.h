// What a program's main dialog finds in a test session: the image a program
// is installed in and the screen state its start-up leaves; and the run of the
// dialog itself while a script drives it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "acquisition/SampleMessages.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/testing/harness/UiSession.h"

// The program's folder in the test's image with its language files.
inline void InstallProgramFolder(LPCTSTR programFolder, BOOL restoreEmptyMsg253)
{
    CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
    CreateDirectory(programFolder, nullptr);
    WriteLanguageFiles(programFolder, restoreEmptyMsg253);
}

// The program installed in the test's image as start-up's InitInstance, which
// the tests do not run, would leave it: the frame lock made (once: it lives as
// long as the process) and the program's folder with its language files.
inline void InstallProgram(LPCTSTR programFolder, BOOL restoreEmptyMsg253)
{
    static const bool frameLock = [] {
        InitializeCriticalSection(&theApp.m_csFrame);
        return true;
    }();
    (void)frameLock;
    InstallProgramFolder(programFolder, restoreEmptyMsg253);
}

// The main screen as start-up leaves it: the first language, 640 x 480, idle,
// and nothing measured when `noData`.
inline void StartScreenState(bool noData)
{
    g_UiState.SetLanguage(0);
    g_UiState.m_nScreenWidth = 640;
    g_UiState.m_nScreenHeight = 480;
    g_UiState.m_nSampleState = 0;
    if (noData) {
        g_UiState.m_bDataTaken = 0;
        // No component in hand, so it came from no file.
        g_UiState.m_strSourceFile.Empty();
        g_UiState.m_bReplaceAgreed = FALSE;
    }
}

// Runs a program's main dialog (or a test's subclass of it) modally in a test
// session while `script` drives it from the driver thread. Whatever the script
// leaves running is ended afterwards: sampling is stopped (when
// `stopSampling`) and the dialog cancelled. TRUE when the dialog ended by
// itself (the Exit command) before the script was over.

template <class Dlg>
bool RunMainDialog(platform::testing::UiSession& ui,
                   const std::function<void(platform::testing::UiDriver&, Dlg&)>& script, bool stopSampling = true)
{
    Dlg* shown = nullptr;
    bool ended = false;
    ui.Run(
        [&] {
            Dlg dlg;
            shown = &dlg;
            theApp.m_pMainWnd = &dlg;
            const INT_PTR r = dlg.DoModal();
            theApp.m_pMainWnd = nullptr;
            shown = nullptr;
            ended = true;
            return r;
        },
        [&](platform::testing::UiDriver& d) {
            ASSERT_TRUE(d.WaitForDialog(Dlg::IDD, 20000));
            Dlg* dlg = nullptr;
            d.OnUi([&] { dlg = shown; });
            script(d, *dlg);
            d.OnUi([&] {
                if (!shown) return;
                if (stopSampling) ::PostThreadMessage(shown->m_nSampleThreadId, WM_SAMPLE_STOP, 1, 1);
                g_UiState.m_nSampleState = 0;
                // The main window's end would post the quit of the test's own loop.
                theApp.m_pMainWnd = nullptr;
                shown->EndDialog(IDCANCEL);
                ended = false;
            });
        });
    return ended;
}

// Exit on the main dialog with its question answered yes, as a user leaves the
// program; the main window is let go first, so the dialog's end does not end
// the test's own loop. Holds when the dialog is gone.
template <class Dlg>::testing::AssertionResult ExitAnsweringYes(platform::testing::UiDriver& d, int waitMs = 10000)
{
    if (!d.Tap(Dlg::IDD, Dlg::IDC_EXIT)) return ::testing::AssertionFailure() << "no Exit button";
    if (!d.WaitForDialog(CPromptDlg::IDD, waitMs)) return ::testing::AssertionFailure() << "no exit question";
    d.OnUi([] { theApp.m_pMainWnd = nullptr; });
    if (!d.Tap(CPromptDlg::IDD, IDOK)) return ::testing::AssertionFailure() << "the question has no OK";
    if (!d.WaitUntil([&] { return d.FindDialog(Dlg::IDD) == nullptr; }, waitMs, "exit"))
        return ::testing::AssertionFailure() << "the main dialog did not end";
    return ::testing::AssertionSuccess();
}
