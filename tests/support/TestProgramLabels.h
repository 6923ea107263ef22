// The label walk of a testing program whose screens are made alike (the flaw and
// crack programs): the main screen with what it draws itself (the grid's column
// headings) and its button panel in every state, result overlay and saving notice; the settings, Advanced with a picker
// and the zero calibration; the exit question, the re-test question in its three forms, a point's values and every
// message of the language file in the message box. Each dialog is opened as the program opens it and looked at with
// LabelWalk.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "acquisition/WaveMessages.h"
#include "framework/ButtonPanel.h"
#include "framework/ChooseDlg.h"
#include "framework/LangFormat.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/UiState.h"
#include "framework/ZeroDlg.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/BoxLabels.h"
#include "tests/support/DialogLabels.h"
#include "tests/support/LabelsFixture.h"
#include "tests/support/MainDialogRun.h"

// What CutLabels found in the program's dialogs in `language` (0 Chinese, 1
// English, already set); `pointName` names the point whose values are shown;
// `headings` are the messages its grids take as column headings, which the
// grid draws (looked at with CutTexts on the main screen, not in the box).
template <class MainDlg, class SettingDlg, class AdvancedDlg, class InputDlg>
std::vector<std::string> WalkTestProgramLabels(platform::testing::UiSession& ui, int language,
                                               const char16_t* pointName, const std::set<int>& headings)
{
    using platform::testing::UiDriver;
    auto tap = [](UiDriver& d, UINT idd, UINT id) { EXPECT_TRUE(d.Tap(idd, id)) << idd << " " << id; };
    std::vector<std::string> found;
    RunMainDialog<MainDlg>(ui, [&](UiDriver& d, MainDlg& dlg) {
        LabelWalk walk{d, language == 0 ? "zh" : "en", {}};
        // The main screen with the result overlay; the panel and the saving
        // notice as the program shows them.
        walk.Look(MainDlg::IDD);
        d.OnUi([&] {
            for (const std::string& f : CutTexts(
                     [&] { dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }))
                walk.found.push_back(walk.language + " main screen: " + f);
        });
        d.OnUi([&] {
            LookAtPanelInEveryState(walk, *dlg.m_pButtonPanel);
            walk.Look(dlg.m_pResultData->GetSafeHwnd());
            dlg.ShowSavingNotice(TRUE);
            walk.Look(dlg.m_pSavingNotice->GetSafeHwnd());
            dlg.ShowSavingNotice(FALSE);
        });

        // The settings; Advanced with a picker and the zero calibration.
        tap(d, MainDlg::IDD, MainDlg::IDC_PARAM);
        walk.Look(SettingDlg::IDD);
        tap(d, SettingDlg::IDD, SettingDlg::IDC_ADVANCED);
        walk.Look(AdvancedDlg::IDD);
        tap(d, AdvancedDlg::IDD, 1169);
        walk.Look(CChooseDlg::IDD);
        walk.Close(CChooseDlg::IDD);
        tap(d, AdvancedDlg::IDD, AdvancedDlg::IDC_ZERO);
        walk.Look(CZeroDlg::IDD);
        walk.Close(CZeroDlg::IDD);
        walk.Close(AdvancedDlg::IDD);
        walk.Close(SettingDlg::IDD);

        // The exit question, the re-test question and the point's values.
        tap(d, MainDlg::IDD, MainDlg::IDC_EXIT);
        walk.Look(CPromptDlg::IDD);
        walk.Close(CPromptDlg::IDD);
        walk.Modal(CPromptReSample::IDD, [] {
            CPromptReSample question(RetestCounts{2, 3, 6});
            question.DoModal();
        });
        LookAtRetestQuestions(walk);
        LookAtEveryMessage(walk, MessagesShownElsewhere(headings));
        walk.Modal(InputDlg::IDD, [pointName] {
            g_UiState.m_fInputDistance = 200.0f;
            g_UiState.m_fInputTime = 50.0f;
            g_UiState.m_fInputAmplitude = 80.0f;
            g_UiState.m_fInputFrequency = 40.0f;
            g_UiState.m_nInputChanged = 0;
            g_UiState.m_nInputMode = 0;
            g_UiState.m_strInputCaption = FormatLangMessage(40, g_UiState.m_strLangFile, u"%s", pointName);
            InputDlg input;
            input.DoModal();
        });
        found = walk.found;
    });
    return found;
}

// The label test of such a program, one fixture for both: each program's
// SetUp installs it with its parameter file; the walk runs in Chinese, then
// English.
class TestProgramLabelsTest : public LabelsTest
{
protected:
    // No caption of the program's dialogs is cut, covered or run into the next
    // one in either language, and every template of `module` was looked at.
    template <class MainDlg, class SettingDlg, class AdvancedDlg, class InputDlg>
    void ExpectEveryCaptionWholeInBothLanguages(const char16_t* pointName, const std::set<int>& headings,
                                                const std::string& module)
    {
        CheckedTemplates().clear();
        std::vector<std::string> found;
        for (int language : {0, 1}) {
            Language(language);
            const auto seen =
                WalkTestProgramLabels<MainDlg, SettingDlg, AdvancedDlg, InputDlg>(ui, language, pointName, headings);
            found.insert(found.end(), seen.begin(), seen.end());
        }
        EXPECT_EQ(Lines(found), "");
        EXPECT_EQ(NotLookedAt({module}), std::vector<UINT>{});
    }
};
