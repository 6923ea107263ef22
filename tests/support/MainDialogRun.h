// Runs a program's main dialog (or a test's subclass of it) modally in a test
// session while `script` drives it from the driver thread. Whatever the script
// leaves running is ended afterwards: sampling is stopped (when
// `stopSampling`) and the dialog cancelled. TRUE when the dialog ended by
// itself (the Exit command) before the script was over.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "acquisition/SampleMessages.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"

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
