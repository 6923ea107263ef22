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

namespace
{

class FlawLabelsTest : public TestProgramLabelsTest
{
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
};

} // namespace

TEST_F(FlawLabelsTest, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    ExpectEveryCaptionWholeInBothLanguages<CFlawDlg, CSettingDlg, CAdvancedSetting, CFlawInputDlg>(
        u"001-02", {72, 73, 74, 75, 76, 77, 78, 79, 80}, "R8X00Flaw");
}
