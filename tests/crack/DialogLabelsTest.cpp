// Every dialog of the crack program opened as the program opens it, in both
// languages: no caption is cut, covered or run into the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/WaveMessages.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CommonSettingPag.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackInputDlg.h"
#include "crack/ui/CrackStartup.h"
#include "crack/ui/SettingDlg.h"
#include "framework/ButtonPanel.h"
#include "framework/ChooseDlg.h"
#include "framework/LangFormat.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "framework/ZeroDlg.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/DialogLabels.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"

extern CSysPara g_SysPara;

namespace {

using platform::testing::UiDriver;
using platform::testing::UiSession;

class CrackLabelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProgram(kCrackProgramFolder, FALSE);
        platform::testing::InsertCard();
        StartScreenState(true);
        CCrackPara para;
        ASSERT_TRUE(para.Save(kCrackParaFile));
        PrepareCrackParameters();
    }
    void TearDown() override { Language(0); }

    static void Language(int language)
    {
        g_UiState.SetLanguage(language);
        g_SysPara.m_nLanguage = static_cast<SHORT>(language);
    }

    UiSession ui;
};

void Tap(UiDriver& d, UINT idd, UINT id)
{
    ASSERT_TRUE(d.Tap(idd, id)) << idd << " " << id;
}

}  // namespace

TEST_F(CrackLabelsTest, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    CheckedTemplates().clear();
    std::vector<std::string> found;
    for (int language : {0, 1}) {
        Language(language);
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
            LabelWalk walk{d, language == 0 ? "zh" : "en", {}};
            // The main screen with the result overlay; the
            // panel and the saving notice as the program shows them.
            walk.Look(CCrackDlg::IDD);
            d.OnUi([&] {
                g_UiState.m_bDataTaken = 1;
                dlg.m_pButtonPanel->SendMessage(WM_SHOW_BUTTON_PANEL, 0, 0);
                walk.Look(dlg.m_pButtonPanel->GetSafeHwnd());
                dlg.m_pButtonPanel->ShowWindow(SW_HIDE);
                g_UiState.m_bDataTaken = 0;
                walk.Look(dlg.m_pResultData->GetSafeHwnd());
                dlg.ShowSavingNotice(TRUE);
                walk.Look(dlg.m_pSavingNotice->GetSafeHwnd());
                dlg.ShowSavingNotice(FALSE);
            });

            // The settings; Advanced with a picker and the zero calibration.
            Tap(d, CCrackDlg::IDD, CCrackDlg::IDC_PARAM);
            walk.Look(CSettingDlg::IDD);
            Tap(d, CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED);
            walk.Look(CAdvancedSetting::IDD);
            Tap(d, CAdvancedSetting::IDD, 1169);
            walk.Look(CChooseDlg::IDD);
            walk.Close(CChooseDlg::IDD);
            Tap(d, CAdvancedSetting::IDD, CAdvancedSetting::IDC_ZERO);
            walk.Look(CZeroDlg::IDD);
            walk.Close(CZeroDlg::IDD);
            walk.Close(CAdvancedSetting::IDD);
            walk.Close(CSettingDlg::IDD);

            // The exit question, the re-test question and the point's values.
            Tap(d, CCrackDlg::IDD, CCrackDlg::IDC_EXIT);
            walk.Look(CPromptDlg::IDD);
            walk.Close(CPromptDlg::IDD);
            walk.Modal(CPromptReSample::IDD, [] {
                CPromptReSample question(RetestCounts{2, 3, 6});
                question.DoModal();
            });
            walk.Modal(CCrackInputDlg::IDD, [] {
                g_UiState.m_fInputDistance = 200.0f;
                g_UiState.m_fInputTime = 50.0f;
                g_UiState.m_fInputAmplitude = 80.0f;
                g_UiState.m_fInputFrequency = 40.0f;
                g_UiState.m_nInputChanged = 0;
                g_UiState.m_nInputMode = 0;
                g_UiState.m_strInputCaption = FormatLangMessage(40, g_UiState.m_strLangFile, u"%s", u"01");
                CCrackInputDlg input;
                input.DoModal();
            });
            found.insert(found.end(), walk.found.begin(), walk.found.end());
        });
    }
    EXPECT_EQ(Lines(found), "");
    EXPECT_EQ(NotLookedAt({"R8X00Crack"}), std::vector<UINT>{});
}
