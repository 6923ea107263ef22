// Every dialog of the crack program opened as the program opens it, in both
// languages: no caption is cut, covered or run into the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CommonSettingPag.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackInputDlg.h"
#include "crack/ui/CrackStartup.h"
#include "crack/ui/SettingDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "tests/support/DialogLabels.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/TestProgramLabels.h"

extern CSysPara g_SysPara;

namespace {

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

}  // namespace

TEST_F(CrackLabelsTest, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    CheckedTemplates().clear();
    std::vector<std::string> found;
    for (int language : {0, 1}) {
        Language(language);
        const auto seen = WalkTestProgramLabels<CCrackDlg, CSettingDlg, CAdvancedSetting, CCrackInputDlg>(
            ui, language, u"01", {69, 72, 73, 74, 75, 76, 77, 78, 79});  // 69: the crack chart's table
        found.insert(found.end(), seen.begin(), seen.end());
    }
    EXPECT_EQ(Lines(found), "");
    EXPECT_EQ(NotLookedAt({"R8X00Crack"}), std::vector<UINT>{});
}
