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

namespace
{

class CrackLabelsTest : public TestProgramLabelsTest
{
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
};

} // namespace

TEST_F(CrackLabelsTest, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    ExpectEveryCaptionWholeInBothLanguages<CCrackDlg, CSettingDlg, CAdvancedSetting, CCrackInputDlg>(
        u"01", {69, 72, 73, 74, 75, 76, 77, 78, 79}, "R8X00Crack"); // 69: the crack chart's table
}
