// Every dialog of the strength program, and of the soft keyboard and the file
// browser it loads, opened as the program opens it, in both languages: no
// caption is cut, covered or run into the next one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/WaveMessages.h"
#include "framework/ButtonPanel.h"
#include "framework/ChooseDlg.h"
#include "framework/DataNames.h"
#include "framework/FieldInput.h"
#include "framework/InputDlg.h"
#include "framework/PromptDlg.h"
#include "framework/PromptReSample.h"
#include "framework/ResultDataDlg.h"
#include "framework/SaveingDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "framework/ZeroDlg.h"
#include "keyboard/KeyboardResource.h"
#include "network/internetdlg/InternetDlg.h"
#include "network/netplansdlg/NETPlansDlg.h"
#include "network/screens/IconArea.h"
#include "network/screens/ShowProgress0.h"
#include "network/wifi/WifiDlg.h"
#include "platform/base/BenchSettings.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/AdvancedSetting.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/CountSettingPag.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/SettingDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/BoxLabels.h"
#include "tests/support/DialogLabels.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/LabelsFixture.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"

// The program's own globals. The fixture and the walk set them directly to put screens into the
// states they look at.
extern CProjectDoc g_ProjectDoc;
extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace
{

namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;

// Every wait in the walk gives up after 30 seconds.
constexpr int kLabelsWaitMs = 30000;
using Page = CCommonSettingPag;
using Advanced = CAdvancedSetting;

class StrengthLabelsTest : public LabelsTest
{
protected:
    void SetUp() override
    {
        r8test::InstallHelperLibraries(ui.Image().Root());
        InstallProgram(kStrengthProgramFolder, TRUE);
        // The curve files are written into the image by a script from the source tree. Quoting
        // each path keeps paths with spaces as one argument, and a nonzero exit stops SetUp.
        const std::string curves = "python3 '" + SourceDir() + "/tools/make-curves.py' '" + ui.Image().Root() + "'";
        ASSERT_EQ(std::system(curves.c_str()), 0);
        // The helper libraries are bound on the UI thread, and the test stops if binding fails.
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
        platform::bench::Set("power", "on_off", "record");
        bench::InsertCard();
        bench::ResetBoard();

        StartScreenState(true);
        g_UiState.m_bModified = 0;
        g_UiState.m_nPointCounter = 0;
        g_SysPara.m_bAutoUploadFile = 0;
        CTestPara para;
        // The whole field is zeroed first, so the bytes after the project name are zeros.
        std::memset(para.m_szProject, 0, sizeof para.m_szProject);
        // The project name is stored GBK-encoded in the fixed field.
        CopyToGbkField(para.m_szProject, sizeof para.m_szProject, u"SITE");
        // The parameter file must exist before PrepareStrengthParameters runs, so the program
        // opens with this project name.
        ASSERT_TRUE(para.Save(kStrengthParaFile));
        PrepareStrengthParameters();
    }

    void TearDown() override
    {
        // The base class is torn down first, and only then are the helper libraries unbound from
        // the app.
        LabelsTest::TearDown();
        r8test::UnbindHelperLibraries(theApp);
    }
};

// A component of `points` measured points, as Sample and Save leave it.
void LabelsMeasured(CStrengthDlg& dlg, int points)
{
    // This makes a new component and makes it current, so the reference below points at it.
    dlg.StartNewComponent();
    dlg.SelectCurrentComponent();
    CSonicComponent& c = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
    for (int k = 0; k < points; ++k) {
        // Point k gets sound time 50 + k, so six points read 50 to 55, each marked valid.
        c.m_arrPoints[k].m_fSoundTime = 50.0f + static_cast<float>(k);
        c.m_arrPoints[k].m_nValid = 1;
    }
    c.m_nPointCount = static_cast<SHORT>(points);
    // The UI counters are set to match the point count, and UpdateButtons then redraws the buttons
    // from these counts and the data-taken flag.
    g_UiState.m_nPointCounter = points;
    g_UiState.m_nShownPoint = static_cast<SHORT>(points);
    g_UiState.m_bDataTaken = 1;
    dlg.UpdateButtons();
}

void Tap(UiDriver& d, UINT idd, UINT id)
{
    // A failed ASSERT here leaves only this helper and not the test, which then goes on with its
    // next step.
    ASSERT_TRUE(d.Tap(idd, id)) << idd << " " << id;
}

} // namespace

TEST_F(StrengthLabelsTest, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    // The record of opened templates is cleared, so the final NotLookedAt check counts only this
    // run.
    CheckedTemplates().clear();
    std::vector<std::string> found;
    // Language 0 is checked as "zh" and language 1 as "en"; each runs the main dialog afresh.
    for (int language : {0, 1}) {
        Language(language);
        RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
            LabelWalk walk{d, language == 0 ? "zh" : "en", {}};
            // The main screen with the pages it holds; the panel, the overlay
            // and the saving notice as the program shows them.
            walk.Look(CStrengthDlg::IDD);
            d.OnUi([&] {
                // The result page of the rule with two distances.
                SHORT& rule = g_ProjectDoc.m_StrengthData.m_CurveRecord.m_nRule;
                const SHORT before = rule;
                // Rule 11 is set only for one redraw and look, then restored and redrawn, so later
                // screens show the project's own rule.
                rule = 11;
                dlg.m_pResultPage->DrawTexts();
                walk.Look(dlg.GetSafeHwnd());
                rule = before;
                dlg.m_pResultPage->DrawTexts();

                LookAtPanelInEveryState(walk, *dlg.m_pButtonPanel);
                dlg.m_pResultData->ShowWindow(SW_SHOW);
                walk.Look(dlg.m_pResultData->GetSafeHwnd());
                dlg.m_pResultData->ShowWindow(SW_HIDE);
                dlg.ShowSavingNotice(TRUE);
                walk.Look(dlg.m_pSavingNotice->GetSafeHwnd());
                dlg.ShowSavingNotice(FALSE);
            });

            // The settings, a picker and the pad with its keyboard.
            Tap(d, CStrengthDlg::IDD, CStrengthDlg::IDC_PARAM);
            walk.Look(CSettingDlg::IDD);
            Tap(d, Page::IDD, Page::IDC_GRADE);
            walk.Look(CChooseDlg::IDD);
            walk.Close(CChooseDlg::IDD);
            Tap(d, Page::IDD, Page::IDC_AREA_COUNT);
            walk.Look(IDD_MAINBOARD);
            walk.Look(IDD_KEYBOARD);
            // The pad's longest warning: a value past its range.
            d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), u"99999"); });
            Tap(d, IDD_KEYBOARD, IDC_KEY_OK);
            // The look waits until the warning text is there; looking earlier would check an empty
            // label.
            ASSERT_TRUE(d.WaitUntil([&] { return !d.Text(IDD_MAINBOARD, IDC_PAD_WARNING).IsEmpty(); }, kLabelsWaitMs,
                                    "the warning"));
            walk.Look(IDD_MAINBOARD);
            Tap(d, IDD_KEYBOARD, IDC_KEY_CANCEL);
            ASSERT_TRUE(
                d.WaitUntil([&] { return d.FindDialog(IDD_MAINBOARD) == nullptr; }, kLabelsWaitMs, "pad closed"));

            // Advanced, the zero calibration and the calculation page.
            Tap(d, CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED);
            walk.Look(Advanced::IDD);
            Tap(d, Advanced::IDD, Advanced::IDC_ZERO);
            walk.Look(CZeroDlg::IDD);
            walk.Close(CZeroDlg::IDD);
            // The click command is sent straight to the advanced dialog, with the button's handle,
            // as a click on it would send. The walk then waits until the calculation page exists.
            d.OnUi([&] {
                HWND advanced = d.FindDialog(Advanced::IDD);
                ::SendMessage(advanced, WM_COMMAND, MAKEWPARAM(Advanced::IDC_SHOW_CALC, BN_CLICKED),
                              reinterpret_cast<LPARAM>(d.FindControl(Advanced::IDD, Advanced::IDC_SHOW_CALC)));
            });
            ASSERT_TRUE(
                d.WaitUntil([&] { return d.FindDialog(CCountSettingPag::IDD) != nullptr; }, kLabelsWaitMs, "page"));
            walk.Look(Advanced::IDD);
            walk.Close(Advanced::IDD);
            walk.Close(CSettingDlg::IDD);

            // The exit question, the re-test question, the input dialog.
            Tap(d, CStrengthDlg::IDD, CStrengthDlg::IDC_EXIT);
            walk.Look(CPromptDlg::IDD);
            walk.Close(CPromptDlg::IDD);
            walk.Modal(CPromptDlg::IDD, [] { ShowSettingsMessage(118); });
            // Six measured points are given to the current component before the re-test button is
            // tapped.
            d.OnUi([&] { LabelsMeasured(dlg, 6); });
            Tap(d, CStrengthDlg::IDD, CStrengthDlg::IDC_RETEST);
            walk.Look(CPromptReSample::IDD);
            walk.Close(CPromptReSample::IDD);
            walk.Modal(CInputDlg::IDD, [&] { dlg.InputAreaValues(1, 5); });
            LookAtRetestQuestions(walk);
            LookAtEveryMessage(walk, MessagesShownElsewhere({72, 73, 74, 75, 76, 77, 78, 79, 80}));
            // The data-taken and modified flags are cleared, and the buttons redrawn, before the
            // file button is tapped.
            d.OnUi([&] { g_UiState.m_bDataTaken = 0; });

            // The file browser.
            d.OnUi([&] {
                g_UiState.m_bDataTaken = 0;
                g_UiState.m_bModified = 0;
                dlg.UpdateButtons();
            });
            Tap(d, CStrengthDlg::IDD, CStrengthDlg::IDC_FILE);
            // The file browser is looked up by its dialog ID.
            walk.Look(1200);
            walk.Close(1200);

            // The network's screens.
            walk.Modal(CWifiDlg::IDD, [&] { dlg.RunWifiDialog(FALSE); });
            walk.Modal(CInternetDlg::IDD, [&] { dlg.RunLoginDialog(); });
            walk.Modal(CNETPlansDlg::IDD, [&] {
                CNETPlansDlg plans(&dlg);
                plans.DoModal();
            });
            walk.Modal(CShowProgress0::IDD, [&] {
                CShowProgress0 progress;
                progress.DoModal();
            });
            // The findings of both languages are gathered, then checked once after the loop.
            found.insert(found.end(), walk.found.begin(), walk.found.end());
        });
    }
    // An empty text means no caption in either language was cut, covered or run into the next one.
    EXPECT_EQ(Lines(found), "");
    // Each template of the three modules must have been opened during the walk.
    EXPECT_EQ(NotLookedAt({"R8X00Strength", "KeyBoard", "FolderPane"}), std::vector<UINT>{});
}
