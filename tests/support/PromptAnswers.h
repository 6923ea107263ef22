// Runs a piece of a program on the UI thread of a test session while the
// driver answers every message box (CPromptDlg) it shows: each box's text is
// recorded and the box answered with the next of `answers` (OK when they run
// out). Returns the texts in the order the boxes came.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "framework/PromptDlg.h"
#include "platform/base/CString.h"
#include "platform/testing/harness/UiSession.h"

inline void AnswerPrompts(platform::testing::UiDriver& d, const std::atomic<bool>& done, std::vector<CString>& texts,
                          const std::vector<int>& answers)
{
    for (;;) {
        ASSERT_TRUE(d.WaitUntil([&] { return done.load() || d.FindDialog(CPromptDlg::IDD) != nullptr; }, 30000,
                                "a prompt or the end"));
        HWND box = d.FindDialog(CPromptDlg::IDD);
        if (!box) return;
        texts.push_back(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT));
        const int answer = texts.size() <= answers.size() ? answers[texts.size() - 1] : IDOK;
        d.Tap(CPromptDlg::IDD, answer);
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) != box; }, 5000, "prompt closed"));
    }
}

inline std::vector<CString> RunWithPrompts(platform::testing::UiSession& ui, const std::function<void()>& body,
                                           const std::vector<int>& answers = {})
{
    std::atomic<bool> done{false};
    std::vector<CString> texts;
    ui.Run(
        [&] {
            body();
            done = true;
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) { AnswerPrompts(d, done, texts, answers); });
    return texts;
}
