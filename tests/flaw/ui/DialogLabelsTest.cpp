// Every dialog of the flaw program opened as the program opens it, in both
// languages: no caption is cut, covered or run into the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/AdvancedSetting.h"
#include "flaw/ui/CommonSettingPag.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawInputDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "flaw/ui/SettingDlg.h"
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

class FlawLabelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProgram(kFlawProgramFolder, FALSE);
        platform::testing::InsertCard();
        StartScreenState(true);
        CFlawPara para;
        para.m_nLines = 2;
        para.m_nPointsPerLine = 3;
        ASSERT_TRUE(para.Save(kFlawParaFile));
        PrepareFlawParameters();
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

TEST_F(FlawLabelsTest, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    CheckedTemplates().clear();
    std::vector<std::string> found;
    for (int language : {0, 1}) {
        Language(language);
        const auto seen = WalkTestProgramLabels<CFlawDlg, CSettingDlg, CAdvancedSetting, CFlawInputDlg>(
            ui, language, u"001-02", {72, 73, 74, 75, 76, 77, 78, 79, 80});
        found.insert(found.end(), seen.begin(), seen.end());
    }
    EXPECT_EQ(Lines(found), "");
    EXPECT_EQ(NotLookedAt({"R8X00Flaw"}), std::vector<UINT>{});
}
