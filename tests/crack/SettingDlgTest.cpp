// The crack settings dialog opened from the main dialog's Para. command,
// through the real pump: both languages, the project box's exact match, names
// that cannot be stored, everything locked while a crack is set up, each
// channel's own zero time, and OK storing R8Crack.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/AdvancedSetting.h"
#include "crack/ui/CommonSettingPag.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackStartup.h"
#include "crack/ui/SettingDlg.h"
#include "framework/ChooseDlg.h"
#include "framework/FileHelpers.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/crack/CrackFixtures.h"
#include "tests/support/CutLabels.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/SettingsPageKeys.h"

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 10000;

class CrackSettingDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kCrackProgramFolder, FALSE);
        platform::testing::InsertCard();
        StartScreenState(true);
        CCrackPara para;
        para.m_nChannel = 1;
        para.m_fZeroTimeCh1 = 11.0f;
        para.m_fZeroTimeCh2 = 22.0f;
        para.m_fZeroTime = 11.0f;
        ASSERT_TRUE(para.Save(kCrackParaFile));
        PrepareCrackParameters();
    }

    static void OpenSettings(UiDriver& d)
    {
        ASSERT_TRUE(d.Tap(CCrackDlg::IDD, CCrackDlg::IDC_PARAM));
        ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
    }
    static void InPage(UiDriver& d, const std::function<void(CCommonSettingPag&)>& inside)
    {
        d.OnUi([&] {
            auto* settings = dynamic_cast<CSettingDlg*>(CWnd::FromHandle(d.FindDialog(CSettingDlg::IDD)));
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(settings->m_pCommonPage, nullptr);
            inside(*settings->m_pCommonPage);
        });
    }
    static void Close(UiDriver& d, UINT idd, UINT button)
    {
        HWND dialog = d.FindDialog(idd);
        ASSERT_TRUE(d.Tap(idd, button));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(dialog); }, kWaitMs, "closed"));
    }
    static CCrackPara Stored()
    {
        CCrackPara para;
        EXPECT_TRUE(para.Load(kCrackParaFile));
        return para;
    }

    UiSession ui;
};

TEST_F(CrackSettingDlgTest, OpensInBothLanguagesAndOkStoresThePageInTheParameterFile)
{
    const struct {
        int language;
        const char16_t* start;
        const char16_t* advanced;
    } cases[] = {{0, u"起点间距", u"高级参数"}, {1, u"Start Dis", u"Advanced"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        g_UiState.SetLanguage(c.language);
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
            OpenSettings(d);
            EXPECT_EQ(d.Text(CCommonSettingPag::IDD, 1015), CString(c.start));
            EXPECT_EQ(d.Text(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED), CString(c.advanced));
            EXPECT_FALSE(d.IsVisible(CCommonSettingPag::IDD, CCommonSettingPag::IDC_DISTANCE));
            EXPECT_FALSE(d.IsEnabled(CCommonSettingPag::IDD, CCommonSettingPag::IDC_COMPONENT));
            d.Screenshot("crack_settings_" + std::to_string(c.language));
            d.OnUi([&] { EXPECT_EQ(CutLabels(d.FindDialog(CCommonSettingPag::IDD)), std::vector<std::string>{}); });
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
            ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
            d.OnUi([&] { EXPECT_EQ(CutLabels(d.FindDialog(CAdvancedSetting::IDD)), std::vector<std::string>{}); });
            Close(d, CAdvancedSetting::IDD, IDCANCEL);
            InPage(d, [](CCommonSettingPag& page) {
                page.SetDlgItemText(CCommonSettingPag::IDC_START, u"120.5");
                page.SetDlgItemText(CCommonSettingPag::IDC_STEP, u"60");
            });
            Close(d, CSettingDlg::IDD, IDOK);
            d.OnUi([] {
                EXPECT_FLOAT_EQ(g_CrackPara.m_fStart, 120.5f);
                EXPECT_NE(g_UiState.m_bDataTaken, 1);
            });
        });
        const CCrackPara stored = Stored();
        EXPECT_FLOAT_EQ(stored.m_fStart, 120.5f);
        EXPECT_FLOAT_EQ(stored.m_fStep, 60.0f);
    }
}

// Esc and Enter on the page, also right after the pad was left with Esc, end
// the settings dialog, never the page alone.
TEST_F(CrackSettingDlgTest, EscAndEnterOnThePageEndTheDialogNotThePage)
{
    r8test::ExpectPageKeysReachTheSettingsDialog<CCrackDlg>(ui, r8test::SettingsKeysCaseOf("crack"),
                                                            [] { return g_CrackPara.m_fStep; });
}

TEST_F(CrackSettingDlgTest, TheProjectIsTheFolderOfExactlyItsNameAndUnstorableNamesAreRefused)
{
    const std::string root = ui.Image().Root() + "/Storage Card/R8Data/R8Crack/";
    fs::create_directories(root + "SITE2");
    fs::create_directories(root + "SITE");
    fs::create_directories(root + "TAKEN");
    {
        std::FILE* f = std::fopen((root + "TAKEN/GJ-1.QCW").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    const struct {
        const char16_t* project;
        const char16_t* component;
        int message;
    } refused[] = {
        {u"SITE", u"ABCDEFGHIJKLMNOPQRST", 119},  // 20 bytes: no room for the terminator
        {u"SITE", u"A/B", 115},
        {u"..", u"GJ-2", 117},
        {u"TAKEN", u"GJ-1", 111},                  // the file exists
    };
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
        OpenSettings(d);
        // "SITE2" begins with the block's "SITE" but is another project.
        EXPECT_EQ(d.ComboText(CCommonSettingPag::IDD, CCommonSettingPag::IDC_PROJECT), CString(u"SITE"));
        for (const auto& c : refused) {
            SCOPED_TRACE(platform::text::WideToUtf8(CString(c.component).Str()));
            InPage(d, [&](CCommonSettingPag& page) {
                page.m_cbProject.SetWindowText(c.project);
                page.SetDlgItemText(CCommonSettingPag::IDC_COMPONENT, c.component);
            });
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
            EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT),
                      LoadLangMessage(c.message, g_UiState.m_strLangFile));
            Close(d, CPromptDlg::IDD, IDOK);
            EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
        }
        InPage(d, [](CCommonSettingPag& page) {
            page.m_cbProject.SetWindowText(u"SITE");
            page.SetDlgItemText(CCommonSettingPag::IDC_COMPONENT, u"GJ-2");
        });
        Close(d, CSettingDlg::IDD, IDOK);
    });
    const CCrackPara stored = Stored();
    EXPECT_EQ(ReadGbkField(stored.m_szProject, sizeof stored.m_szProject), CString(u"SITE"));
    EXPECT_EQ(ReadGbkField(stored.m_szComponent, sizeof stored.m_szComponent), CString(u"GJ-2"));
}

TEST_F(CrackSettingDlgTest, EachChannelKeepsItsZeroTimeAndACrackSetUpLocksTheSampling)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
        OpenSettings(d);
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CAdvancedSetting::IDD, 1037), CString(u"11"));
        // The second channel shows its own zero time.
        ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, 1172));
        ASSERT_TRUE(d.WaitForDialog(CChooseDlg::IDD, kWaitMs));
        Close(d, CChooseDlg::IDD, CChooseDlg::IDC_FIRST_CHOICE + 1);
        EXPECT_EQ(d.Text(CAdvancedSetting::IDD, 1172), CString(u"通道2"));
        EXPECT_EQ(d.Text(CAdvancedSetting::IDD, 1037), CString(u"22"));
        Close(d, CAdvancedSetting::IDD, IDOK);
        d.OnUi([] {
            EXPECT_EQ(g_CrackPara.m_nChannel, 2);
            EXPECT_FLOAT_EQ(g_CrackPara.m_fZeroTime, 22.0f);
            EXPECT_FLOAT_EQ(g_CrackPara.m_fZeroTimeCh1, 11.0f);
        });
        // The advanced OK lasts only with the settings dialog's OK.
        Close(d, CSettingDlg::IDD, IDCANCEL);
        d.OnUi([] { EXPECT_EQ(g_CrackPara.m_nChannel, 1); });
        EXPECT_EQ(Stored().m_nChannel, 1);

        // With a crack set up nothing of the sampling and no project can change.
        d.OnUi([] { g_UiState.m_bDataTaken = 1; });
        OpenSettings(d);
        EXPECT_FALSE(d.IsEnabled(CCommonSettingPag::IDD, CCommonSettingPag::IDC_PROJECT));
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
        for (UINT id : {1169u, 1170u, 1171u, 1172u, 1037u, 1004u, 3u})
            EXPECT_FALSE(d.IsEnabled(CAdvancedSetting::IDD, id)) << id;
        Close(d, CAdvancedSetting::IDD, IDCANCEL);
        Close(d, CSettingDlg::IDD, IDCANCEL);
        d.OnUi([] { g_UiState.m_bDataTaken = 0; });
    });
}

TEST_F(CrackSettingDlgTest, ANewNameWhileTheComponentCannotBeSavedKeepsTheComponentAndTheDialog)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        // The NonCross line measured and not yet saved.
        d.OnUi([&] {
            g_CrackDoc.NewDocument(g_CrackPara, 0);
            r8test::AddRecord(g_CrackDoc, 0, {{100, 20}, {150, 30}});
            g_CrackDoc.m_nCurrentCrack = 0;
            dlg.SelectCrack();
            g_UiState.m_bModified = 1;
        });
        // A full card.
        platform::bench::Set("storage", "card_quota", "1");
        OpenSettings(d);
        // A new component name, as New component leaves it once typed.
        InPage(d, [](CCommonSettingPag& page) {
            page.SetDlgItemText(CCommonSettingPag::IDC_COMPONENT, u"GJ-9");
            ASSERT_NE(page.m_pNewName, nullptr);
            *page.m_pNewName = 1;
        });
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), LoadLangMessage(159, g_UiState.m_strLangFile));
        Close(d, CPromptDlg::IDD, IDOK);
        EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
        d.OnUi([] {
            EXPECT_EQ(ReadGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent), CString(u"GJ-1"));
            EXPECT_EQ(g_UiState.m_bDataTaken, 1);
            EXPECT_EQ(g_UiState.m_bModified, 1);
            EXPECT_EQ(g_CrackDoc.m_sonicFile.m_arrComponents[0].m_nPointCount, 2);
        });

        // Room again: the measured component is saved under its old name and
        // the new one starts empty.
        platform::bench::Set("storage", "card_quota", "");
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([] {
            EXPECT_EQ(ReadGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent), CString(u"GJ-9"));
            EXPECT_EQ(g_CrackDoc.m_sonicFile.m_arrComponents[0].m_nPointCount, 0);
            CString saved;
            ASSERT_TRUE(MakeCrackComponentPath(0, u"SITE", u"GJ-1", saved));
            EXPECT_TRUE(PathExists(saved));
        });
    });
}

}  // namespace
