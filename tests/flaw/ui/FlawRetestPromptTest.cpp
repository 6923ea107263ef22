// The flaw program's re-test question through the real pump, in both languages,
// from the program's own language files: the point it names reads line-point
// ("003-04"), as the point names of the program do, when it asks to start a
// re-test and when it asks to end one; where to place the transducers for a
// re-test, and where measuring goes on after one, is said by line and column.
#include <gtest/gtest.h>

#include <string>

#include "flaw/ui/FlawStartup.h"
#include "framework/LangText.h"
#include "framework/PromptReSample.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"

namespace
{

using platform::testing::UiDriver;

TEST(FlawRetestPrompt, NamesThePointAsLineDashPointInBothLanguages)
{
    struct Case {
        int language;
        int retesting;
        const char* question;
        const char* point;
        const char* place; // within the instruction
    } cases[] = {
        {0, 0, "是否开始复测？", "复测起点:003-04", "耦合在构件两侧的第3行第4列\n的测点位置。"},
        {1, 0, "Sure to retest?", "Retest from: 003-04", "at line 3, column 4."},
        {0, 1, "是否结束复测？", "当前测点 003-04", "耦合在构件两侧\n的第3行第4列的测点位置。"},
        {1, 1, "Are you sure to end retesting?", "Current test point: 003-04", "component at line 3, column 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language * 10 + c.retesting);
        platform::testing::UiSession ui;
        InstallProgram(kFlawProgramFolder, FALSE);
        g_UiState.SetLanguage(c.language);
        g_UiState.m_bRetesting = c.retesting;
        g_UiState.m_bFileLoaded = 0;
        // 10 points a line, 23 measured: the next point is the fourth of line 3.
        g_UiState.m_nPointCounter = 23;
        std::string question, point, instruction;
        ui.Run(
            [] {
                CPromptReSample dlg(RetestCounts{5, 10, 23});
                return dlg.DoModal();
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CPromptReSample::IDD, 10000));
                question =
                    platform::text::WideToUtf8(d.Text(CPromptReSample::IDD, CPromptReSample::IDC_QUESTION).Str());
                point = platform::text::WideToUtf8(d.Text(CPromptReSample::IDD, CPromptReSample::IDC_POINT).Str());
                instruction =
                    platform::text::WideToUtf8(d.Text(CPromptReSample::IDD, CPromptReSample::IDC_INSTRUCTION).Str());
                d.PressKey(VK_ESCAPE);
            });
        EXPECT_EQ(question, c.question);
        EXPECT_EQ(point, c.point);
        EXPECT_NE(instruction.find(c.place), std::string::npos) << instruction;
    }
    g_UiState.SetLanguage(0);
    g_UiState.m_bRetesting = 0;
    g_UiState.m_nPointCounter = 0;
}

// While sampling, the first two buttons of the flaw program's panel move the
// waveform's baseline: "上移波" / "下移波" in Chinese, "Wave ↑" / "Wave ↓" in English
// (short enough for the panel's cells).
TEST(FlawRetestPrompt, ThePanelsBaselineButtonsSayWhatTheyMove)
{
    platform::testing::UiSession ui;
    InstallProgram(kFlawProgramFolder, FALSE);
    const struct {
        int language;
        const char* up;
        const char* down;
    } cases[] = {{0, "上移波", "下移波"}, {1, "Wave ↑", "Wave ↓"}};
    for (const auto& c : cases) {
        g_UiState.SetLanguage(c.language);
        EXPECT_EQ(platform::text::WideToUtf8(LoadLangMessage(21, g_UiState.m_strLangFile).Str()), c.up);
        EXPECT_EQ(platform::text::WideToUtf8(LoadLangMessage(22, g_UiState.m_strLangFile).Str()), c.down);
    }
    g_UiState.SetLanguage(0);
}

} // namespace
