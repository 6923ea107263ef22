// The flaw settings dialog opened from the main dialog's Para. command, through
// the real pump: the project box lists the storage's project folders and
// selects the block's project by its exact name; names that cannot be stored
// are refused; more test lines give a measured component room for more points,
// each new point named by its own place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/AdvancedSetting.h"
#include "flaw/ui/CommonSettingPag.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "flaw/ui/QfFlawGraphDlg.h"
#include "flaw/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/ResultDataDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "tests/flaw/ui/FlawScreenLooks.h"
#include "tests/strength/data/RecordBytes.h"
#include "tests/support/CutLabels.h"
#include "tests/support/DialogOpening.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/PadTyping.h"
#include "tests/support/PickerEnter.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/SettingsPageKeys.h"
#include "tests/support/TempImage.h"
#include "tests/support/UnchangedSettings.h"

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

// The pad opened by New component or New project: once it is gone the keys
// are on the page and Esc cancels the settings.
TEST_F(FlawSettingDlgTest, AfterThePadOfANewNameTheKeysAreOnThePage)
{
    r8test::ExpectPadOpenersLeaveTheKeysOnThePage<CFlawDlg>(ui);
}

// Each picker of the advanced settings opened on an option other than its
// first: Enter keeps it and the parameter file keeps every byte.
TEST_F(FlawSettingDlgTest, EnterOnEveryPickerKeepsTheValueAndTheParameterFile)
{
    const std::string file = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Flaw/R8Flaw.ini";
    for (const auto& row : r8test::SamplingPickerRows<CFlawPara>()) {
        for (const int language : {0, 1}) {
            if (language == 1 && !row.field.bothLanguages) continue;
            SCOPED_TRACE(::testing::Message() << row.field.what << (language ? ", English" : ", Chinese"));
            r8test::ExpectEnterOnThePickerKeepsTheValue<CFlawDlg>(ui, row.field, file, [&] {
                CFlawPara para;
                ASSERT_TRUE(para.Load(kFlawParaFile));
                row.set(para);
                ASSERT_TRUE(para.Save(kFlawParaFile));
                g_UiState.SetLanguage(language);
                PrepareFlawParameters();
            });
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    g_UiState.SetLanguage(0);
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
        d.OnUi(
            [] { EXPECT_EQ(ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject), CString(u"SITE")); });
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

// With points measured the project and the points per line are locked unless a
// new name was given; EnablePageControls sets the page's states again from the
// dialog's new-name flag as it stands, and does nothing in a dialog not opened.
TEST_F(FlawSettingDlgTest, EnablePageControlsSetsThePagesLocksFromTheNewNameFlag)
{
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([] {
            g_FlawDoc.NewDocument(g_FlawPara);
            g_FlawDoc.GrowPointLists(6, 3);
            g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = 4;
            g_UiState.m_bDataTaken = 1;
            g_UiState.m_nPointCounter = 4;
        });
        InSettings(d, [&](CSettingDlg& settings, CCommonSettingPag& page) {
            const int locked[] = {CCommonSettingPag::IDC_PROJECT, CCommonSettingPag::IDC_COLUMNS};
            const int free[] = {CCommonSettingPag::IDC_ROWS, CCommonSettingPag::IDC_DISTANCE};
            for (int id : locked)
                EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id << " as opened";
            const struct {
                int newName;
                BOOL lockedEnabled;
            } cases[] = {{1, TRUE}, {0, FALSE}};
            for (const auto& c : cases) {
                // Every control the other way first, so only the call can set it.
                for (int id : locked)
                    page.GetDlgItem(id)->EnableWindow(!c.lockedEnabled);
                for (int id : free)
                    page.GetDlgItem(id)->EnableWindow(FALSE);
                settings.m_bNewName = c.newName;
                settings.EnablePageControls();
                SCOPED_TRACE(testing::Message() << "new name " << c.newName);
                for (int id : locked)
                    EXPECT_EQ(page.GetDlgItem(id)->IsWindowEnabled(), c.lockedEnabled) << id;
                for (int id : free)
                    EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
            }

            CSettingDlg unopened(&dlg);
            page.GetDlgItem(CCommonSettingPag::IDC_ROWS)->EnableWindow(FALSE);
            unopened.EnablePageControls();
            EXPECT_FALSE(page.GetDlgItem(CCommonSettingPag::IDC_ROWS)->IsWindowEnabled()) << "no page attached";
            page.GetDlgItem(CCommonSettingPag::IDC_ROWS)->EnableWindow(TRUE);
        });
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDCANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([] { g_UiState.m_bDataTaken = 0; });
    });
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
            ASSERT_TRUE(JoinDataPath(GetFlawRoot(0),
                                     ReadGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject), project));
            ASSERT_TRUE(JoinDataFilePath(project, measuredName, kFlawFileExtension, saved));
            EXPECT_TRUE(PathExists(saved));
            g_UiState.m_bDataTaken = 0;
        });
    });
}

// Numbers the fields show with fewer digits than the block holds ("150" for a
// distance of 150.00002, "4.123" for a referenced velocity of 4.1234567):
// untouched, OK keeps the block's digits; typed as they show, they hold what
// was typed.
TEST_F(FlawSettingDlgTest, ANumberTypedAsItShowsHoldsWhatWasTyped)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    const float distance = 150.00002f, zeroTime = 10.000001f, vc1 = 4.1234567f, ac1 = 101.123456f;
    ASSERT_NE(distance, 150.0f);
    ASSERT_NE(zeroTime, 10.0f);
    for (const int language : {0, 1}) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (typed ? "typed as shown" : "untouched") << (language ? ", English" : ", Chinese"));
            CFlawPara para;
            ASSERT_TRUE(para.Load(kFlawParaFile));
            para.m_fDistance = distance;
            para.m_nChannel = 1;
            para.m_fZeroTime = para.m_fZeroTime1 = zeroTime;
            para.m_nUseReferenced = 1;
            para.m_fRefVc1 = vc1;
            para.m_fRefVc2 = 10.0f;
            para.m_fRefAc1 = ac1;
            para.m_fRefAc2 = 200.0f;
            ASSERT_TRUE(para.Save(kFlawParaFile));
            g_UiState.SetLanguage(language);
            g_SysPara.m_nLanguage = language;
            RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
                InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
                EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_DISTANCE), CString(u"150"));
                if (typed)
                    ASSERT_TRUE(r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_DISTANCE,
                                                       u"150", kWaitMs));
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
                ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
                EXPECT_EQ(d.Text(CAdvancedSetting::IDD, 1037), CString(u"10"));
                EXPECT_EQ(d.Text(CAdvancedSetting::IDD, CAdvancedSetting::IDC_VC1), CString(u"4.123"));
                EXPECT_EQ(d.Text(CAdvancedSetting::IDD, CAdvancedSetting::IDC_AC1), CString(u"101.12"));
                if (typed) {
                    ASSERT_TRUE(r8test::TypeThroughPad(d, CAdvancedSetting::IDD, 1037, u"10", kWaitMs));
                    ASSERT_TRUE(
                        r8test::TypeThroughPad(d, CAdvancedSetting::IDD, CAdvancedSetting::IDC_VC1, u"4.123", kWaitMs));
                    ASSERT_TRUE(r8test::TypeThroughPad(d, CAdvancedSetting::IDD, CAdvancedSetting::IDC_AC1, u"101.12",
                                                       kWaitMs));
                }
                ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, IDOK));
                ASSERT_TRUE(
                    d.WaitUntil([&] { return d.FindDialog(CAdvancedSetting::IDD) == nullptr; }, kWaitMs, "closed"));
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
                ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            });
            CFlawPara stored;
            ASSERT_TRUE(stored.Load(kFlawParaFile));
            for (const CFlawPara& p : {g_FlawPara, stored}) {
                EXPECT_EQ(p.m_fDistance, typed ? 150.0f : distance);
                EXPECT_EQ(p.m_fZeroTime, typed ? 10.0f : zeroTime);
                EXPECT_EQ(p.m_fZeroTime1, typed ? 10.0f : zeroTime);
                EXPECT_EQ(p.m_fRefVc1, typed ? 4.123f : vc1);
                EXPECT_EQ(p.m_fRefAc1, typed ? 101.12f : ac1);
            }
        }
    }
    g_UiState.SetLanguage(0);
    g_SysPara.m_nLanguage = 0;
}

// A number typed with a PC keyboard into a focused field of the page or of
// Advanced (the pad left with Esc leaves the focus there), the old text
// deleted with keys first: OK stores what was typed, never the block's value
// unseen; a text that is no number ("1,5"), or a number outside the range
// the field's pad holds it to, is refused with a message naming why, the
// dialog stays open with the text for correction.
TEST_F(FlawSettingDlgTest, ANumberTypedWithKeysIntoAFocusedFieldIsReadOrRefused)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    const struct {
        bool advanced;
        UINT field;
        const char16_t* typed;
        float stored;            // when taken
        const char16_t* refusal; // a part of the refusal's message; nullptr: taken
    } rows[] = {
        {false, CCommonSettingPag::IDC_DISTANCE, u"200", 200.0f, nullptr},
        {false, CCommonSettingPag::IDC_DISTANCE, u"1,5", 0.0f, u"请输入一个数字"},
        {false, CCommonSettingPag::IDC_DISTANCE, u"0", 0.0f, u"5000"},
        {true, 1037, u"12.5", 12.5f, nullptr},
        {true, 1037, u"1,5", 0.0f, u"请输入一个数字"},
        {true, 1037, u"-5", 0.0f, u"100"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.field << " " << platform::text::WideToUtf8(row.typed));
        CFlawPara para;
        ASSERT_TRUE(para.Load(kFlawParaFile));
        para.m_fDistance = 150.0f;
        para.m_nChannel = 1;
        para.m_fZeroTime = para.m_fZeroTime1 = 10.0f;
        ASSERT_TRUE(para.Save(kFlawParaFile));
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
            InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
            const UINT dialog = row.advanced ? UINT(CAdvancedSetting::IDD) : UINT(CCommonSettingPag::IDD);
            if (row.advanced) {
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
                ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
            }
            ASSERT_TRUE(d.Tap(dialog, row.field));
            const HWND pad = d.WaitForDialog(IDD_MAINBOARD, kWaitMs);
            ASSERT_TRUE(pad);
            d.PressKey(VK_ESCAPE);
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad left"));
            ASSERT_EQ(d.FocusedControl(), d.FindControl(dialog, row.field));
            d.PressKey(VK_END);
            for (int i = d.Text(dialog, row.field).GetLength(); i > 0; --i)
                d.PressKey(VK_BACK);
            d.TypeText(row.typed);
            EXPECT_EQ(d.Text(dialog, row.field), CString(row.typed));
            const UINT okOn = row.advanced ? UINT(CAdvancedSetting::IDD) : UINT(CSettingDlg::IDD);
            ASSERT_TRUE(d.Tap(okOn, IDOK));
            if (row.refusal) {
                ASSERT_TRUE(d.WaitForMessageBox(row.refusal, kWaitMs)) << "refused without a word";
                ASSERT_TRUE(d.Answer(IDOK));
                EXPECT_NE(d.FindDialog(okOn), nullptr) << "the dialog stays open";
                EXPECT_EQ(d.Text(dialog, row.field), CString(row.typed)) << "left for correction";
                ASSERT_TRUE(d.Tap(okOn, IDCANCEL));
            }
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(okOn) == nullptr; }, kWaitMs, "closed"));
            if (row.advanced) {
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
                ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            }
        });
        CFlawPara stored;
        ASSERT_TRUE(stored.Load(kFlawParaFile));
        const float expected = row.refusal ? (row.advanced ? 10.0f : 150.0f) : row.stored;
        for (const CFlawPara& p : {g_FlawPara, stored})
            EXPECT_EQ(row.advanced ? p.m_fZeroTime : p.m_fDistance, expected);
    }
}

// With two lines of a 2 x 3 grid measured, the rows typed with a PC keyboard's
// keys past their pad are held on OK to the pad's range, which starts at the
// lines measured: fewer are refused with the exchange's message, the dialog
// stays open with the text, and Cancel keeps the rows; more are taken.
TEST_F(FlawSettingDlgTest, RowsTypedWithKeysAreHeldToThePadsRange)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    const struct {
        const char16_t* typed;
        WORD stored;
        const char16_t* refusal; // a part of the refusal's message; nullptr: taken
    } rows[] = {
        {u"4", 4, nullptr},
        {u"1", 2, u"2 和 50"},
        {u"2.5", 2, u"请输入一个整数"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(platform::text::WideToUtf8(row.typed));
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
            d.OnUi([] {
                g_FlawPara.m_nLines = 2;
                g_FlawPara.m_nPointsPerLine = 3;
                g_FlawDoc.NewDocument(g_FlawPara);
                g_FlawDoc.GrowPointLists(6, 3);
                g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = 4;
                g_UiState.m_bDataTaken = 1;
                g_UiState.m_nPointCounter = 4;
            });
            InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
            const UINT field = CCommonSettingPag::IDC_ROWS;
            ASSERT_TRUE(r8test::TypeWithKeysPastPad(d, CCommonSettingPag::IDD, field, row.typed, kWaitMs));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            if (row.refusal) {
                ASSERT_TRUE(d.WaitForMessageBox(row.refusal, kWaitMs)) << "taken without a word";
                ASSERT_TRUE(d.Answer(IDOK));
                EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
                EXPECT_EQ(d.Text(CCommonSettingPag::IDD, field), CString(row.typed)) << "left for correction";
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDCANCEL));
            }
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            d.OnUi([&] {
                EXPECT_EQ(g_FlawPara.m_nLines, row.stored);
                g_UiState.m_bDataTaken = 0;
            });
        });
    }
}

TEST_F(FlawSettingDlgTest, AdvancedShowsAndStoresTheSamplingAndTheReferencedCriticalValues)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
        d.OnUi([] {
            g_FlawPara.m_fInterval = 0.025f;
            g_FlawPara.m_nUseReferenced = 1;
            g_FlawPara.m_fRefVc1 = 12.0f; // outside 0.1..10: loaded as the default 4.2
            g_FlawPara.m_fRefVc2 = 10.0f;
            g_FlawPara.m_fRefAc1 = 0.0f; // outside 1..200: loaded as the default 101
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
            {1169, u"0.025"},
            {1170, u"2048"},
            {1171, u"500"},
            {1172, u"通道1"},
            {CAdvancedSetting::IDC_VC1, u"4.200"},
            {CAdvancedSetting::IDC_VC2, u"10.000"},
            {CAdvancedSetting::IDC_AC1, u"101.00"},
            {CAdvancedSetting::IDC_AC2, u"200.00"},
            {CAdvancedSetting::IDC_FC1, u"---"},
        };
        for (const auto& c : shown)
            EXPECT_EQ(d.Text(CAdvancedSetting::IDD, c.id), CString(c.text)) << c.id;
        EXPECT_FALSE(d.IsEnabled(CAdvancedSetting::IDD, CAdvancedSetting::IDC_FC1));
        // Values typed on the pads.
        ASSERT_TRUE(r8test::TypeThroughPad(d, CAdvancedSetting::IDD, CAdvancedSetting::IDC_VC1, u"0.100", kWaitMs));
        ASSERT_TRUE(r8test::TypeThroughPad(d, CAdvancedSetting::IDD, CAdvancedSetting::IDC_AC1, u"1.00", kWaitMs));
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
        d.OnUi([] { EXPECT_FLOAT_EQ(g_FlawPara.m_fRefVc1, 4.2f); });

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

// The component of a row as the program measures and completes it: the readings
// of many digits, every other one picked by hand, a point counted blank, the
// last line padded by the completion, which saves the file.
void MeasureAndComplete(CFlawDlg& dlg, const r8test::UnchangedOkCase& c, const CString& name)
{
    // A new component: it comes from no file.
    g_UiState.m_strSourceFile.Empty();
    g_UiState.m_bReplaceAgreed = FALSE;
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, name);
    g_FlawPara.m_nLines = 5;
    g_FlawPara.m_nPointsPerLine = static_cast<WORD>(c.perLine);
    g_FlawPara.m_fDistance = c.distance;
    g_FlawPara.m_fZeroTime = c.zeroTime;
    dlg.StartNewComponent();
    CSonicComponent& sonic = *g_FlawDoc.CurrentSonic();
    CFlawComponent& flaw = *g_FlawDoc.CurrentFlaw();
    for (int k = 1; k <= c.measured; ++k) {
        if (k == c.blank) continue;
        const r8test::Reading r = r8test::ReadingOf(k, c.zeroTime);
        CSonicPoint& s = sonic.m_arrPoints[k - 1];
        CFlawPoint& f = flaw.m_arrPoints[k - 1];
        s.m_nValid = 1;
        f.m_nValid = 1;
        s.m_fArrivalTime = f.m_fArrivalTime = r.arrival;
        s.m_fSoundTime = f.m_fSoundTime = r.sound;
        s.m_fAmplitude = f.m_fAmplitude = r.amplitude;
        s.m_fDistance = f.m_fDistance = c.distance;
        s.m_bManualPick = r8test::PickedByHand(k) ? 1 : 0;
    }
    sonic.m_nPointCount = flaw.m_nPointCount = static_cast<SHORT>(c.measured);
    g_UiState.m_nPointCounter = static_cast<SHORT>(c.measured);
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 1;
    // Sampling stops: the analysis runs, then the completion pads and saves.
    dlg.RunFlawAnalysis();
    ASSERT_TRUE(dlg.CompleteComponent());
    if (c.savedBefore) {
        // The padded point as an earlier OK left it: a sound time and distance
        // of its own, velocity -1.0 and both abnormal flags.
        const int padded = sonic.m_nPointCount - 1;
        CSonicPoint& s = sonic.m_arrPoints[padded];
        CFlawPoint& f = flaw.m_arrPoints[padded];
        s.m_fSoundTime = f.m_fSoundTime = -c.zeroTime;
        s.m_fDistance = f.m_fDistance = c.distance;
        f.m_fVelocity = -1.0f;
        f.m_nVelocityFlag = f.m_nAmplitudeFlag = FLAG_ABNORMAL;
        ASSERT_TRUE(dlg.SaveComponentFile());
    }
}

// The row's edit put into the component in hand, which is then saved as it
// stands.
void EditAndSave(CFlawDlg& dlg, const r8test::UnchangedOkCase& c)
{
    using r8test::Edit;
    CSonicComponent& sonic = *g_FlawDoc.CurrentSonic();
    switch (c.edit) {
    case Edit::None:
        return;
    case Edit::SampleLength:
    case Edit::SampleLengthAbove:
    case Edit::TriggerMode:
    case Edit::Voltage:
        ASSERT_NO_FATAL_FAILURE(r8test::EditSampling(sonic, c));
        break;
    case Edit::Unpadded:
        sonic.m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = static_cast<SHORT>(c.measured);
        break;
    default:
        FAIL() << "no such value in a flaw component";
    }
    ASSERT_TRUE(dlg.SaveComponentFile());
}

// Settings OK that changes nothing leaves every byte of the component: points
// padded to complete the last line and points counted blank get neither values
// nor abnormal flags; a padded point to which an earlier OK gave values and
// flags keeps them as its file held them; readings picked by hand keep their
// sound times; distances and amplitudes of many digits stay to the last bit,
// and so do waveforms longer than the sample length and values the settings
// would not take.
TEST_F(FlawSettingDlgTest, UnchangedOkLeavesEveryByteOfTheComponent)
{
    int row = 0;
    for (const r8test::UnchangedOkCase& c : r8test::kUnchangedOkCases) {
        if (std::string(c.program) != "flaw") continue;
        SCOPED_TRACE(c.what);
        const bool unpadded = c.edit == r8test::Edit::Unpadded;
        if (c.measured > 0) {
            ASSERT_TRUE(r8test::SomePickMovesWhenRecomputed(c.measured, c.zeroTime));
        }
        CString name;
        name.Format(u"ROW-%d", ++row);
        const std::string host =
            ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/SITE/ROW-" + std::to_string(row) + ".QFW";
        std::string before;
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
            DialogOpening opening(d, dlg);
            d.OnUi([&] {
                MeasureAndComplete(dlg, c, name);
                EditAndSave(dlg, c);
            });
            before = r8test::ReadHostFile(host);
            ASSERT_GE(before.size(), 1640u);
            ASSERT_EQ(opening.Open(CString(u"\\Storage Card\\R8Data\\R8Flaw\\SITE\\") + name + u".QFW"), CString());
            d.OnUi([&] {
                ASSERT_EQ(opening.Opened(), 1);
                const int held = g_FlawDoc.CurrentFlaw()->m_nPointCount;
                if (unpadded) {
                    ASSERT_EQ(held, c.measured);
                } else {
                    ASSERT_EQ(held % c.perLine, 0) << "padded to whole lines";
                    ASSERT_GT(held, c.measured);
                }
            });
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
            ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            d.OnUi([&] {
                EXPECT_EQ(g_UiState.m_bModified, 1) << "the OK counts as a change: Exit writes the component";
                // The points without a reading stay out of the analysis: no
                // velocity, no flag.
                const CFlawComponent& f = *g_FlawDoc.CurrentFlaw();
                for (int i = 0; i < f.m_nPointCount && !c.savedBefore; ++i) {
                    if (i < c.measured && i + 1 != c.blank) continue;
                    EXPECT_EQ(f.m_arrPoints[i].m_fVelocity, 0.0f) << i + 1;
                    EXPECT_EQ(f.m_arrPoints[i].m_nVelocityFlag, FLAG_NORMAL) << i + 1;
                    EXPECT_EQ(f.m_arrPoints[i].m_nAmplitudeFlag, FLAG_NORMAL) << i + 1;
                }
            });
            ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(host)), "");
    }
    EXPECT_EQ(row, 9);
}

namespace
{

// Where the flaw records of a saved .QFW lie: the result set closes the file
// with its batch word and 100 reserved bytes, after the flaw record and its
// points.
constexpr std::size_t kResultSetTail = 2 + 100;

std::size_t FlawPointAt(const std::string& bytes, int points, int index)
{
    return bytes.size() - kResultSetTail - static_cast<std::size_t>(points - index) * CFlawPoint::kRecordSize;
}

std::size_t FlawRecordAt(const std::string& bytes, int points)
{
    return FlawPointAt(bytes, points, 0) - CFlawComponent::kRecordSize;
}

// The File command with the file browser answering `relative` (under the
// program's data folder): the component is up in the grid once the command
// has ended.
::testing::AssertionResult OpenThroughFile(UiDriver& d, const std::string& relative, int points)
{
    platform::bench::Set("folderpane", "next", "open:" + relative);
    if (!d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_FILE)) return ::testing::AssertionFailure() << "no File button";
    bool shown = d.WaitUntil(
        [&] {
            bool up = false;
            d.OnUi([&] {
                auto* dlg = dynamic_cast<CFlawDlg*>(CWnd::FromHandle(d.FindDialog(CFlawDlg::IDD)));
                up = dlg && g_UiState.m_bFileLoaded == 1 && dlg->m_pGrid->GetRowCount() == points + 1 &&
                     !dlg->m_pGrid->GetItemText(points, 0).IsEmpty();
            });
            return up;
        },
        kWaitMs, "opened");
    if (!shown) return ::testing::AssertionFailure() << "the component is not shown";
    return ::testing::AssertionSuccess();
}

} // namespace

// A component file as a damaged card leaves it: valid words 2 and 7 on two
// measured points and a work word 2 on the padded one, put into the saved
// bytes. Opened as the File command opens it, the grid and the map show those
// points measured and the padded one unmarked, and the analysis takes them
// so: a Para. OK with nothing typed leaves every byte of the file, and one
// with a new distance shows and stores what words 1 and 0 give, while the
// file keeps the card's words.
TEST_F(FlawSettingDlgTest, DamagedCardWordsOfAPointAreReadAsTheRecordsDefault)
{
    const r8test::UnchangedOkCase& c = r8test::kUnchangedOkCases[3];
    const CString name = u"CARD-1";
    const std::string host = ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/SITE/CARD-1.QFW";
    // Points 2 and 5 measured, point 8 padded to complete the last line.
    const struct {
        int index;
        std::size_t offset; // in the flaw point
        WORD word;
    } words[] = {{1, 38, 2}, {4, 38, 7}, {7, 40, 2}};
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    std::string damaged;
    int points = 0;
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            MeasureAndComplete(dlg, c, name);
            points = g_FlawDoc.CurrentFlaw()->m_nPointCount;
        });
        ASSERT_EQ(points, 8);
        damaged = r8test::ReadHostFile(host);
        for (const auto& w : words) {
            ASSERT_EQ(r8test::U16(damaged, FlawPointAt(damaged, points, w.index) + w.offset), w.index == 7 ? 0u : 1u);
            r8test::PutU16(damaged, FlawPointAt(damaged, points, w.index) + w.offset, w.word);
        }
        r8test::WriteHostFile(host, damaged);

        ASSERT_TRUE(OpenThroughFile(d, "SITE\\CARD-1.QFW", points));
        d.OnUi([&] {
            for (int row : {2, 5})
                EXPECT_NE(dlg.m_pGrid->GetItemText(row, 3), CString(u"---")) << row;
            EXPECT_EQ(dlg.m_pGrid->GetItemText(8, 0), CString(u"004-02")) << "the padded point is not marked";
        });
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
        ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([&] {
            const CFlawComponent& f = *g_FlawDoc.CurrentFlaw();
            for (int i : {1, 4}) {
                EXPECT_GT(f.m_arrPoints[i].m_fVelocity, 0.0f) << i + 1;
                EXPECT_EQ(f.m_arrPoints[i].m_nVelocityFlag, FLAG_NORMAL) << i + 1;
                EXPECT_NE(dlg.m_pGrid->GetItemBkColour(i + 1, 3), RGB(255, 0, 0)) << i + 1;
            }
        });
        ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
    });
    EXPECT_EQ(r8test::FirstDifference(damaged, r8test::ReadHostFile(host)), "") << "Para. OK with nothing typed";

    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        ASSERT_TRUE(OpenThroughFile(d, "SITE\\CARD-1.QFW", points));
        InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
        ASSERT_TRUE(
            r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_DISTANCE, u"187.5", kWaitMs));
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        d.OnUi([&] {
            CFlawComponent& f = *g_FlawDoc.CurrentFlaw();
            ASSERT_EQ(f.m_arrPoints[1].m_fDistance, 187.5f);
            const Looks shown = LooksOf(dlg);
            const CFlawComponent stored = f;
            // The same component with the words a new record has, analysed
            // and shown again.
            for (const auto& w : words) {
                WORD& word = w.offset == 38 ? f.m_arrPoints[w.index].m_nValid : f.m_arrPoints[w.index].m_nWorkFlag;
                ASSERT_EQ(word, w.word);
                word = w.offset == 38 ? 1 : 0;
            }
            dlg.RunFlawAnalysis();
            dlg.RefreshDisplay(2, g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
            ExpectSameLooks(shown, LooksOf(dlg));
            for (int i = 0; i < f.m_nPointCount; ++i) {
                EXPECT_EQ(stored.m_arrPoints[i].m_fVelocity, f.m_arrPoints[i].m_fVelocity) << i + 1;
                for (int p = 0; p < PARAM_COUNT; ++p)
                    EXPECT_EQ(stored.m_arrPoints[i].GetFlag(p), f.m_arrPoints[i].GetFlag(p)) << i + 1;
            }
            for (int p = 0; p < PARAM_COUNT; ++p) {
                EXPECT_EQ(stored.GetCritical(p, 1), f.GetCritical(p, 1)) << p;
                EXPECT_EQ(stored.m_fMean[p], f.m_fMean[p]) << p;
            }
            for (const auto& w : words) {
                WORD& word = w.offset == 38 ? f.m_arrPoints[w.index].m_nValid : f.m_arrPoints[w.index].m_nWorkFlag;
                word = w.word;
            }
        });
        ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
    });
    const std::string saved = r8test::ReadHostFile(host);
    ASSERT_EQ(saved.size(), damaged.size());
    for (const auto& w : words)
        EXPECT_EQ(r8test::U16(saved, FlawPointAt(saved, points, w.index) + w.offset), w.word) << "the card's word kept";
}

// A component file whose referenced critical values lie outside their rows,
// as an earlier build wrote it whenever its parameter file held 1e30 (here the
// velocity 1 and amplitude 2 of a file judged by the defaults): opened through
// File it is no damaged file; the overlay and the Advanced page show each such
// value as its row's default, which the points are judged by, and Para.,
// Advanced and OK with nothing typed leave every byte of the file.
TEST_F(FlawSettingDlgTest, ReferencedCriticalValuesOutsideTheirRowsOpenShownAsTheirDefaults)
{
    const r8test::UnchangedOkCase& c = r8test::kUnchangedOkCases[3];
    const std::string host = ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/SITE/OLD-1.QFW";
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    std::string old;
    int points = 0;
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            g_FlawPara.m_nUseReferenced = 1;
            MeasureAndComplete(dlg, c, u"OLD-1");
            points = g_FlawDoc.CurrentFlaw()->m_nPointCount;
            ASSERT_EQ(g_FlawDoc.CurrentFlaw()->m_nUseReferenced, 1);
            ASSERT_EQ(g_FlawDoc.CurrentFlaw()->GetCritical(PARAM_VELOCITY, 1), 4.2f);
        });
        old = r8test::ReadHostFile(host);
        const std::size_t record = FlawRecordAt(old, points);
        ASSERT_EQ(r8test::U16(old, record + 216), 1u) << "referenced";
        r8test::PutF32(old, record + 218, 1e30f);      // velocity 1
        r8test::PutF32(old, record + 218 + 12, -7.0f); // amplitude 2
        r8test::WriteHostFile(host, old);

        ASSERT_TRUE(OpenThroughFile(d, "SITE\\OLD-1.QFW", points));
        d.OnUi([&] {
            EXPECT_EQ(g_FlawDoc.CurrentFlaw()->GetCritical(PARAM_VELOCITY, 1), 1e30f);
            EXPECT_EQ(g_FlawPara.m_fRefVc1, 4.2f);
            EXPECT_EQ(g_FlawPara.m_fRefAc2, 95.0f);
            // The overlay's critical velocity 1 and amplitude 2.
            EXPECT_EQ(dlg.m_pResultData->m_strValue[1], CString(u"4.200"));
            EXPECT_EQ(dlg.m_pResultData->m_strValue[10], CString(u"95.00"));
        });
        ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
        ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CAdvancedSetting::IDD, CAdvancedSetting::IDC_VC1), CString(u"4.200"));
        EXPECT_EQ(d.Text(CAdvancedSetting::IDD, CAdvancedSetting::IDC_AC2), CString(u"95.00"));
        ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CAdvancedSetting::IDD) == nullptr; }, kWaitMs, "closed"));
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
    });
    EXPECT_EQ(r8test::FirstDifference(old, r8test::ReadHostFile(host)), "");
}

// A component file whose stored results are not what the analysis now gives:
// flags an earlier build judged against a referenced 1e30 (every measured
// point abnormal in velocity), or a velocity edited into the file. Opened
// through File, a Para. OK with nothing typed recomputes nothing, so the file
// keeps every byte; an OK with a new distance runs the analysis, by the
// referenced value's default.
TEST_F(FlawSettingDlgTest, AnOkThatChangesNothingRecomputesNothing)
{
    const struct Case {
        const char* what;
        bool referenced;
        // Puts the case into the saved bytes of a component of `points`.
        std::function<void(std::string&, int points, int measured)> put;
        // After the OK with a new distance: the component as the analysis
        // gives it.
        std::function<void(const CFlawComponent&, int measured)> check;
    } cases[] = {
        {"flags judged against a referenced velocity of 1e30", true,
         [](std::string& bytes, int points, int measured) {
             r8test::PutF32(bytes, FlawRecordAt(bytes, points) + 218, 1e30f);
             for (int i = 0; i < measured; ++i)
                 r8test::PutU16(bytes, FlawPointAt(bytes, points, i) + 20, FLAG_ABNORMAL);
         },
         [](const CFlawComponent& f, int measured) {
             int abnormal = 0;
             for (int i = 0; i < measured; ++i) {
                 const CFlawPoint& p = f.m_arrPoints[i];
                 EXPECT_EQ(p.m_nVelocityFlag == FLAG_ABNORMAL, p.m_fVelocity < 4.2f) << i + 1;
                 abnormal += p.m_nVelocityFlag == FLAG_ABNORMAL;
             }
             EXPECT_LT(abnormal, measured) << "judged by 4.2 km/s, not by 1e30";
             EXPECT_EQ(f.GetCritical(PARAM_VELOCITY, 1), 1e30f) << "the record keeps its own";
         }},
        {"a velocity edited into the file", false,
         [](std::string& bytes, int points, int) { r8test::PutF32(bytes, FlawPointAt(bytes, points, 2) + 16, 9.875f); },
         [](const CFlawComponent& f, int) {
             const CFlawPoint& p = f.m_arrPoints[2];
             EXPECT_EQ(p.m_fVelocity, p.m_fDistance / p.m_fSoundTime);
         }},
    };
    // Measured at a distance whose velocities lie about 4.2 km/s (4.77 down
    // to 4.13), and at 225 mm after the OK (4.66 down to 4.04).
    r8test::UnchangedOkCase c = r8test::kUnchangedOkCases[3];
    c.distance = 230.123456f;
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    int row = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string title = "STALE-" + std::to_string(++row);
        const std::string host = ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/SITE/" + title + ".QFW";
        std::string stale;
        int points = 0;
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
            d.OnUi([&] {
                g_FlawPara.m_nUseReferenced = k.referenced ? 1 : 0;
                MeasureAndComplete(dlg, c, CString(title.c_str()));
                points = g_FlawDoc.CurrentFlaw()->m_nPointCount;
            });
            stale = r8test::ReadHostFile(host);
            k.put(stale, points, c.measured);
            r8test::WriteHostFile(host, stale);
            ASSERT_TRUE(OpenThroughFile(d, "SITE\\" + title + ".QFW", points));
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
            ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(stale, r8test::ReadHostFile(host)), "") << "Para. OK with nothing typed";

        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg&) {
            ASSERT_TRUE(OpenThroughFile(d, "SITE\\" + title + ".QFW", points));
            InSettings(d, [](CSettingDlg&, CCommonSettingPag&) {});
            ASSERT_TRUE(
                r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_DISTANCE, u"225", kWaitMs));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            d.OnUi([&] {
                const CFlawComponent& f = *g_FlawDoc.CurrentFlaw();
                ASSERT_EQ(f.m_arrPoints[0].m_fDistance, 225.0f);
                k.check(f, c.measured);
            });
            ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
        });
    }
}

// Values of an opened file outside the settings' limits: one the points were
// measured with refuses the file (MSG_155), one that only steers what comes
// next leaves the block's value. Either way "R8Flaw.ini" keeps every byte.
TEST_F(FlawSettingDlgTest, FileValuesOutsideTheSettingsLimitsNeverReachTheParameterFile)
{
    const struct Case {
        const char* what;
        std::function<void(CSonicComponent&, CFlawComponent&)> damage;
        bool refused;
    } cases[] = {
        {"distance -1e30 (one flipped exponent bit)",
         [](CSonicComponent& s, CFlawComponent&) { s.m_fDistance = -1e30f; }, true},
        {"distance 0", [](CSonicComponent& s, CFlawComponent&) { s.m_fDistance = 0.0f; }, true},
        {"distance 5000.5", [](CSonicComponent& s, CFlawComponent&) { s.m_fDistance = 5000.5f; }, true},
        {"setting word 0xFFFF", [](CSonicComponent& s, CFlawComponent&) { s.m_nExtraParam = 0xFFFF; }, false},
        {"measuring order 9", [](CSonicComponent&, CFlawComponent& f) { f.m_nOrder = 9; }, false},
        {"use-referenced word 7", [](CSonicComponent&, CFlawComponent& f) { f.m_nUseReferenced = 7; }, false},
    };
    const r8test::UnchangedOkCase& good = r8test::kUnchangedOkCases[3];
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Flaw/R8Flaw.ini";
    RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
        DialogOpening opening(d, dlg);
        int row = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            CString name;
            name.Format(u"BAD-%d", ++row);
            const CString path = CString(u"\\Storage Card\\R8Data\\R8Flaw\\SITE\\") + name + u".QFW";
            // A component measured with the block's settings and opened, which
            // leaves the block and "R8Flaw.ini" as that file gives them; then
            // the one value damaged and written into the file.
            d.OnUi([&] {
                g_UiState.m_strSourceFile.Empty();
                MeasureAndComplete(dlg, good, name);
            });
            ASSERT_EQ(opening.Open(path), CString());
            d.OnUi([&] {
                c.damage(*g_FlawDoc.CurrentSonic(), *g_FlawDoc.CurrentFlaw());
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
            const std::string parameters = r8test::ReadHostFile(ini);
            ASSERT_FALSE(parameters.empty());
            const CString text = opening.Open(path);
            d.OnUi([&] {
                if (c.refused) {
                    EXPECT_EQ(text, ReplaceLangLineBreaks(LoadLangMessage(155, g_UiState.m_strLangFile)));
                    EXPECT_EQ(opening.Opened(), 0);
                    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 0) << "a clean new component";
                } else {
                    EXPECT_EQ(text, CString());
                    EXPECT_EQ(opening.Opened(), 1);
                }
                EXPECT_EQ(g_FlawPara.m_fDistance, good.distance);
                EXPECT_EQ(g_FlawPara.m_nComponentSetting, 55);
                EXPECT_EQ(g_FlawPara.m_nOrder, ORDER_ROWS);
                EXPECT_EQ(g_FlawPara.m_nUseReferenced, 0);
                g_UiState.m_bDataTaken = 0;
            });
            EXPECT_EQ(r8test::FirstDifference(parameters, r8test::ReadHostFile(ini)), "");
        }
    });
}

// Settings OK through the advanced settings with nothing typed: the referenced
// critical values their fields show rounded (three decimals for velocities, two
// for amplitudes) leave every byte of the component, which keeps its own.
TEST_F(FlawSettingDlgTest, UnchangedOkThroughTheAdvancedSettingsLeavesEveryByteOfTheComponent)
{
    int row = 0;
    for (const r8test::UnchangedAdvancedOkCase& a : r8test::kUnchangedAdvancedOkCases) {
        if (std::string(a.program) != "flaw") continue;
        SCOPED_TRACE(a.what);
        ASSERT_EQ(a.shown, r8test::ShownByItself::ReferencedCriticals);
        r8test::UnchangedOkCase c = r8test::kUnchangedOkCases[3];
        c.measured = a.measured;
        c.perLine = a.perLine;
        CString name;
        name.Format(u"SHOWN-%d", ++row);
        const CString path = CString(u"\\Storage Card\\R8Data\\R8Flaw\\SITE\\") + name + u".QFW";
        const std::string host =
            ui.Image().Root() + "/Storage Card/R8Data/R8Flaw/SITE/SHOWN-" + std::to_string(row) + ".QFW";
        std::string before;
        RunMainDialog<CFlawDlg>(ui, [&](UiDriver& d, CFlawDlg& dlg) {
            DialogOpening opening(d, dlg);
            d.OnUi([&] {
                MeasureAndComplete(dlg, c, name);
                CFlawComponent& flaw = *g_FlawDoc.CurrentFlaw();
                flaw.m_nUseReferenced = 1;
                flaw.Critical(PARAM_VELOCITY, 1) = 4.4285994f;
                flaw.Critical(PARAM_VELOCITY, 2) = 4.1234567f;
                flaw.Critical(PARAM_AMPLITUDE, 1) = 101.23456f;
                flaw.Critical(PARAM_AMPLITUDE, 2) = 95.123456f;
                dlg.RunFlawAnalysis();
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
            before = r8test::ReadHostFile(host);
            ASSERT_GT(before.size(), 1640u);
            ASSERT_EQ(opening.Open(path), CString());
            d.OnUi([&] {
                ASSERT_EQ(opening.Opened(), 1);
                ASSERT_EQ(g_FlawPara.m_nUseReferenced, 1);
            });
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
            ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
            ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
            EXPECT_EQ(d.Text(CAdvancedSetting::IDD, CAdvancedSetting::IDC_VC1), CString(u"4.429"));
            ASSERT_TRUE(d.Tap(CAdvancedSetting::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CAdvancedSetting::IDD) == nullptr; }, kWaitMs, "closed"));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
            d.OnUi(
                [&] { EXPECT_EQ(g_UiState.m_bModified, 1) << "the OK counts as a change: Exit writes the component"; });
            ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(host)), "");
    }
    EXPECT_EQ(row, 1);
}

} // namespace
