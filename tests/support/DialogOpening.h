// A data file opened through a testing program's main dialog, as the File
// command opens it once the file browser has given its path. The opening runs
// on the UI thread from the dialog's own loop without the script waiting for
// it, so the message box of a refusal can be answered while it is shown.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "framework/PromptDlg.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiDriver.h"

class DialogOpening
{
public:
    static constexpr int kWaitMs = 10000;

    DialogOpening(platform::testing::UiDriver& d, CTestMainDlg& dlg) : m_d(d), m_dlg(dlg) {}

    // Starts opening `path`.
    void Start(const CString& path)
    {
        m_done = 0;
        m_opened = -1;
        m_d.Later([this, path] {
            g_UiState.m_strSelectedFile = path;
            m_opened = m_dlg.OpenDataFile();
            m_done = 1;
        });
    }
    bool Done() const { return m_done == 1; }
    // What OpenDataFile returned; -1 while it runs.
    int Opened() const { return m_opened; }
    bool WaitDone()
    {
        return m_d.WaitUntil([&] { return Done(); }, kWaitMs, "opened");
    }

    // Opens `path`; the message box it shows is answered and its text returned
    // ("" without one).
    CString Open(const CString& path)
    {
        Start(path);
        CString text;
        EXPECT_TRUE(m_d.WaitUntil([&] { return Done() || m_d.FindDialog(CPromptDlg::IDD) != nullptr; }, kWaitMs,
                                  "opened or asking"));
        if (m_d.FindDialog(CPromptDlg::IDD) != nullptr) {
            text = m_d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
            m_d.Tap(CPromptDlg::IDD, IDOK);
        }
        WaitDone();
        return text;
    }

private:
    platform::testing::UiDriver& m_d;
    CTestMainDlg& m_dlg;
    std::atomic<int> m_done{0};
    std::atomic<int> m_opened{-1};
};
