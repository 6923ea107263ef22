// The flaw settings dialog opened from the main dialog's Para. command, through
// the real pump: the project box lists the storage's project folders and
// selects the block's project by its exact name; names that cannot be stored
// are refused; more test lines give a measured component room for more points,
// each new point named by its own place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/AdvancedSetting.h"
#include "flaw/ui/CommonSettingPag.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "flaw/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "tests/support/CutLabels.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/SettingsPageKeys.h"

extern CSysPara g_SysPara;

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 10000;

class FlawSettingDlgTest : public ::testing::Test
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

    // Para. opens the settings dialog; `inside` runs on the UI thread while it is up.
    static void InSettings(UiDriver& d, const std::function<void(CSettingDlg&, CCommonSettingPag&)>& inside)
    {
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
        ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
        d.OnUi([&] {
            auto* settings = dynamic_cast<CSettingDlg*>(CWnd::FromHandle(d.FindDialog(CSettingDlg::IDD)));
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(settings->m_pCommonPage, nullptr);
            inside(*settings, *settings->m_pCommonPage);
        });
    }

    static std::string Name(const CSonicPoint& p) { return std::string(p.m_szName, strnlen(p.m_szName, 8)); }
    static std::string Name(const CFlawPoint& p) { return std::string(p.m_szNumber, strnlen(p.m_szNumber, 8)); }

    UiSession ui;
};

// Esc and Enter on the page, also right after the pad was left with Esc, end
// the settings dialog, never the page alone.
TEST_F(FlawSettingDlgTest, EscAndEnterOnThePageEndTheDialogNotThePage)
{
    r8test::ExpectPageKeysReachTheSettingsDialog<CFlawDlg>(ui, r8test::SettingsKeysCaseOf("flaw"),
                                                           [] { return g_FlawPara.m_fDistance; });
}

TEST_F(FlawSettingDlgTest, ProjectBoxSelectsTheExactProjectAndLeavesOutNamesThatCannotBeStored)
{
    const std::string root = ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/";
    fs::create_directories(root + "SITE2");
    fs::create_directories(root + std::string(120, 'P'));
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
        InSettings(d, [](CSettingDlg&, CCommonSettingPag& page) {
            std::vector<std::string> items;
            for (int i = 0; i < page.m_cbProject.GetCount(); ++i) {
                CString text;
                page.m_cbProject.GetLBText(i, text);
                items.push_back(platform::text::WideToUtf8(text.Str()));
            }
            // "SITE2" begins with the block's "SITE" but is another project.
            EXPECT_EQ(items, (std::vector<std::string>{"SITE2", "SITE"}));
            EXPECT_EQ(page.GetProjectText(), CString(u"SITE"));
            // A project too long for its field is refused, never cut.
            page.m_cbProject.SetWindowText(CString(std::u16string(120, u'Q').c_str()));
        });
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), LoadLangMessage(119, g_UiState.m_strLangFile));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
        d.OnUi([] {
            EXPECT_EQ(ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject), CString(u"SITE"));
        });
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
    });
}

TEST_F(FlawSettingDlgTest, EveryLabelOfTheSettingsShowsItsWholeTextInBothLanguages)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        g_UiState.SetLanguage(language);
        g_SysPara.m_nLanguage = language;
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
            InSettings(d, [&](CSettingDlg&, CCommonSettingPag& page) {
                CString component;
                page.GetDlgItemText(1028, component);
                EXPECT_EQ(component, CString(language ? u"Component" : u"构件名称"));
                EXPECT_EQ(CutLabels(page.GetSafeHwnd()), std::vector<std::string>{});
            });
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
            ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
            d.OnUi([&] {
                EXPECT_EQ(CutLabels(d.FindDialog(CAdvancedSetting::IDD)), std::vector<std::string>{});
                // The technical code stands inside the frame of the critical values.
                CRect code, frame;
                ::GetWindowRect(d.FindControl(CAdvancedSetting::IDD, 1005), &code);
                ::GetWindowRect(d.FindControl(CAdvancedSetting::IDD, 1003), &frame);
                EXPECT_LE(code.right, frame.right);
            });
            ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, IDCANCEL));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CAdvancedSetting::IDD) == nullptr; }, kWaitMs, "closed"));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDCANCEL));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        });
    }
    g_UiState.SetLanguage(0);
    g_SysPara.m_nLanguage = 0;
}

TEST_F(FlawSettingDlgTest, MoreTestLinesExtendTheListsFromTheirSizeNamingEachPointByItsPlace)
{
    // The lists a component holds: started in this run (all 2 x 3 places), or
    // opened from a file saved in the middle of a line (4 entries).
    const struct {
        const char* what;
        int held;
    } cases[] = {{"started here", 6}, {"opened mid-line", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
            d.OnUi([&] {
                g_FlawPara.m_nLines = 2;
                g_FlawDoc.NewDocument(g_FlawPara);
                g_FlawDoc.GrowPointLists(c.held, 3);
                g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = 4;
                g_UiState.m_bDataTaken = 1;
                g_UiState.m_nPointCounter = 4;
            });
            InSettings(d, [](CSettingDlg&, CCommonSettingPag& page) {
                page.SetDlgItemText(CCommonSettingPag::IDC_ROWS, u"4");
            });
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            d.OnUi([&] {
                EXPECT_EQ(g_FlawPara.m_nLines, 4);
                const CSonicComponent* s = g_FlawDoc.CurrentSonic();
                const CFlawComponent* f = g_FlawDoc.CurrentFlaw();
                ASSERT_EQ(s->m_arrPoints.GetSize(), 12);
                ASSERT_EQ(f->m_arrPoints.GetSize(), 12);
                EXPECT_EQ(s->m_nPointCount, 4) << "the measured points stay as they were";
                for (int i = 0; i < 12; ++i) {
                    char name[16];
                    std::snprintf(name, sizeof name, "%03d-%02d", i / 3 + 1, i % 3 + 1);
                    if (i >= c.held) {
                        EXPECT_EQ(Name(s->m_arrPoints[i]), name) << i;
                        EXPECT_EQ(Name(f->m_arrPoints[i]), name) << i;
                    }
                }
            });
            d.OnUi([] { g_UiState.m_bDataTaken = 0; });
        });
    }
}

TEST_F(FlawSettingDlgTest, ANewNameWhileTheComponentCannotBeSavedKeepsTheComponentAndTheDialog)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
        CString measuredName;
        // Four points of a 2 x 3 grid measured and not yet saved.
        d.OnUi([&] {
            measuredName = ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent);
            g_FlawDoc.NewDocument(g_FlawPara);
            g_FlawDoc.GrowPointLists(6, 3);
            g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = 4;
            g_UiState.m_bDataTaken = 1;
            g_UiState.m_bModified = 1;
            g_UiState.m_nPointCounter = 4;
        });
        ASSERT_FALSE(measuredName.IsEmpty());
        // A full card.
        platform::bench::Set("storage", "card_quota", "1");
        // A new component name, as New component leaves it once typed.
        InSettings(d, [](CSettingDlg&, CCommonSettingPag& page) {
            page.SetDlgItemText(CCommonSettingPag::IDC_COMPONENT, u"GJ-9");
            ASSERT_NE(page.m_pNewName, nullptr);
            *page.m_pNewName = 1;
        });
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), LoadLangMessage(159, g_UiState.m_strLangFile));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "prompt closed"));
        EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
        d.OnUi([&] {
            EXPECT_EQ(ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent), measuredName);
            EXPECT_EQ(g_UiState.m_bDataTaken, 1);
            EXPECT_EQ(g_UiState.m_bModified, 1);
            // Padded to its whole line by the completion, still in memory.
            EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 6);
        });

        // Room again: saved under the old name, and the new one starts empty.
        platform::bench::Set("storage", "card_quota", "");
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([&] {
            EXPECT_EQ(ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent), CString(u"GJ-9"));
            EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 0);
            CString project, saved;
            ASSERT_TRUE(JoinDataPath(GetFlawRoot(0), ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject),
                                     project));
            ASSERT_TRUE(JoinDataFilePath(project, measuredName, kFlawFileExtension, saved));
            EXPECT_TRUE(PathExists(saved));
            g_UiState.m_bDataTaken = 0;
        });
    });
}

TEST_F(FlawSettingDlgTest, AdvancedShowsAndStoresTheSamplingAndTheReferencedCriticalValues)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
        d.OnUi([] {
            g_FlawPara.m_fInterval = 0.025f;
            g_FlawPara.m_nUseReferenced = 1;
            g_FlawPara.m_fRefVc1 = 12.0f;  // outside 0.1..10: shown as 0.1
            g_FlawPara.m_fRefVc2 = 10.0f;
            g_FlawPara.m_fRefAc1 = 0.0f;   // outside 1..200: shown as 1
            g_FlawPara.m_fRefAc2 = 200.0f;
            ASSERT_TRUE(g_FlawPara.Save(kFlawParaFile));
        });
        InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
        const struct {
            UINT id;
            const char16_t* text;
        } shown[] = {
            {1169, u"0.025"}, {1170, u"2048"}, {1171, u"500"}, {1172, u"通道1"},
            {CAdvancedSetting::IDC_VC1, u"0.100"}, {CAdvancedSetting::IDC_VC2, u"10.000"},
            {CAdvancedSetting::IDC_AC1, u"1.00"}, {CAdvancedSetting::IDC_AC2, u"200.00"},
            {CAdvancedSetting::IDC_FC1, u"---"},
        };
        for (const auto& c : shown) EXPECT_EQ(d.Text(CAdvancedSetting::IDD, c.id), CString(c.text)) << c.id;
        EXPECT_FALSE(d.IsEnabled(CAdvancedSetting::IDD, CAdvancedSetting::IDC_FC1));
        ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CAdvancedSetting::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([] {
            EXPECT_FLOAT_EQ(g_FlawPara.m_fRefVc1, 0.1f);
            EXPECT_FLOAT_EQ(g_FlawPara.m_fRefAc1, 1.0f);
            EXPECT_EQ(g_FlawPara.m_nUseReferenced, 1);
        });
        // The advanced OK lasts only with the settings dialog's OK.
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([] { EXPECT_FLOAT_EQ(g_FlawPara.m_fRefVc1, 12.0f); });

        // Reset, confirmed: the settings dialog ends as cancelled and the main
        // dialog restores the factory settings (sample length 1024).
        InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
        ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, CAdvancedSetting::IDC_RESET));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_bResetRequested, 0) << "acted on";
            EXPECT_EQ(g_FlawPara.m_nSampleLength, 1024);
            EXPECT_EQ(g_FlawPara.m_szComponent[0], '\0');
        });
    });
}

} // namespace
