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
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardResource.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/VirtualClock.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/crack/CrackFixtures.h"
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

static void PrintTo(const CString& text, std::ostream* out)
{
    *out << '"' << platform::text::WideToUtf8(text.Str()) << '"';
}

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
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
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
            ASSERT_TRUE(
                r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_START, u"120.5", kWaitMs));
            ASSERT_TRUE(r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_STEP, u"60", kWaitMs));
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

// Letters typed on a PC keyboard into the pad: Enter is refused with the
// range's warning, the text stays for correction, and after Esc the field and
// the parameters keep their value; OK then leaves "R8Crack.ini" as it was.
// Numbers the fields show with fewer digits than the block holds ("100" for a
// start of 100.00001): untouched, OK keeps the block's digits; typed as they
// show, they hold what was typed.
TEST_F(CrackSettingDlgTest, ANumberTypedAsItShowsHoldsWhatWasTyped)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    const float start = 100.00001f, step = 50.000004f, zeroTime = 11.000001f;
    ASSERT_NE(start, 100.0f);
    ASSERT_NE(step, 50.0f);
    ASSERT_NE(zeroTime, 11.0f);
    for (const int language : {0, 1}) {
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (typed ? "typed as shown" : "untouched") << (language ? ", English" : ", Chinese"));
            CCrackPara para = Stored();
            para.m_fStart = start;
            para.m_fStep = step;
            para.m_nChannel = 1;
            para.m_fZeroTime = para.m_fZeroTimeCh1 = zeroTime;
            ASSERT_TRUE(para.Save(kCrackParaFile));
            g_UiState.SetLanguage(language);
            RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
                OpenSettings(d);
                EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START), CString(u"100"));
                EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_STEP), CString(u"50"));
                if (typed) {
                    ASSERT_TRUE(r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_START, u"100",
                                                       kWaitMs));
                    ASSERT_TRUE(
                        r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_STEP, u"50", kWaitMs));
                }
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
                ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
                EXPECT_EQ(d.Text(CAdvancedSetting::IDD, 1037), CString(u"11"));
                if (typed) ASSERT_TRUE(r8test::TypeThroughPad(d, CAdvancedSetting::IDD, 1037, u"11", kWaitMs));
                Close(d, CAdvancedSetting::IDD, IDOK);
                Close(d, CSettingDlg::IDD, IDOK);
            });
            for (const CCrackPara& p : {g_CrackPara, Stored()}) {
                EXPECT_EQ(p.m_fStart, typed ? 100.0f : start);
                EXPECT_EQ(p.m_fStep, typed ? 50.0f : step);
                EXPECT_EQ(p.m_fZeroTime, typed ? 11.0f : zeroTime);
                EXPECT_EQ(p.m_fZeroTimeCh1, typed ? 11.0f : zeroTime);
            }
        }
    }
    g_UiState.SetLanguage(0);
}

// The distance, typed with a PC keyboard's keys past its pad, is held on OK to
// the pad's range: outside it is refused with the exchange's message, the
// dialog stays open with the text, and Cancel leaves the block as it was;
// within it OK closes the dialog.
TEST_F(CrackSettingDlgTest, ADistanceTypedWithKeysIsHeldToThePadsRange)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    const struct {
        const char16_t* typed;
        const char16_t* refusal; // a part of the refusal's message; nullptr: taken
    } rows[] = {
        {u"300", nullptr},
        {u"6000", u"1 和 5000"},
        {u"0", u"1 和 5000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(platform::text::WideToUtf8(row.typed));
        const CCrackPara before = Stored();
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
            OpenSettings(d);
            const UINT field = CCommonSettingPag::IDC_DISTANCE;
            // The page keeps the distance hidden; its exchange reads it all the
            // same, so it is shown here to be typed into.
            d.OnUi([&] { ::ShowWindow(d.FindControl(CCommonSettingPag::IDD, field), SW_SHOW); });
            ASSERT_TRUE(r8test::TypeWithKeysPastPad(d, CCommonSettingPag::IDD, field, row.typed, kWaitMs));
            if (!row.refusal) {
                Close(d, CSettingDlg::IDD, IDOK);
                return;
            }
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitForMessageBox(row.refusal, kWaitMs)) << "taken without a word";
            ASSERT_TRUE(d.Answer(IDOK));
            EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
            EXPECT_EQ(d.Text(CCommonSettingPag::IDD, field), CString(row.typed)) << "left for correction";
            Close(d, CSettingDlg::IDD, IDCANCEL);
        });
        for (const CCrackPara& p : {g_CrackPara, Stored()}) {
            EXPECT_EQ(p.m_fStart, before.m_fStart);
            EXPECT_EQ(p.m_fStep, before.m_fStep);
        }
    }
}

TEST_F(CrackSettingDlgTest, TextThatIsNoNumberIsRefusedByThePadAndChangesNothing)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    g_UiState.SetLanguage(1);
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Crack/R8Crack.ini";
    const std::string before = r8test::ReadHostFile(ini);
    ASSERT_FALSE(before.empty());
    const struct {
        UINT field;
        const char16_t* typed;
        const char16_t* warning;
    } rows[] = {
        {CCommonSettingPag::IDC_START, u"ab1c", u"The Input Number is out of range0.0-200.0"},
        {CCommonSettingPag::IDC_STEP, u"1e1", u"The Input Number is out of range0.0-100.0"},
        {CCommonSettingPag::IDC_START, u"1,5", u"The Input Number is out of range0.0-200.0"},
    };
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
        OpenSettings(d);
        for (const auto& row : rows) {
            SCOPED_TRACE(platform::text::WideToUtf8(row.typed));
            const CString shown = d.Text(CCommonSettingPag::IDD, row.field);
            ASSERT_TRUE(d.Tap(CCommonSettingPag::IDD, row.field));
            ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
            HWND pad = d.FindDialog(IDD_MAINBOARD);
            d.TypeText(row.typed);
            d.PressKey(VK_RETURN);
            EXPECT_TRUE(d.WaitUntil([&] { return !d.Text(IDD_MAINBOARD, IDC_PAD_WARNING).IsEmpty(); }, kWaitMs,
                                    "the pad's warning"));
            EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_WARNING), CString(row.warning));
            EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_EDIT), CString(row.typed)) << "left for correction";
            EXPECT_EQ(d.FindDialog(IDD_MAINBOARD), pad) << "the pad stays open";
            EXPECT_EQ(d.Text(CCommonSettingPag::IDD, row.field), shown);
            d.PressKey(VK_ESCAPE);
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
            EXPECT_EQ(d.Text(CCommonSettingPag::IDD, row.field), shown);
        }
        EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START), CString(u"100"));
        EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_STEP), CString(u"50"));
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([] {
            EXPECT_EQ(g_CrackPara.m_fStart, 100.0f);
            EXPECT_EQ(g_CrackPara.m_fStep, 50.0f);
        });
    });
    EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(ini)), "");
}

// The start distance typed into its pad as a user types on a PC keyboard, by
// the main keys and by the numeric keypad, then Enter: the pad reads it as
// every number field does. A text that is no number (an exponent, a blank, a
// '+', a comma, which shows where it is typed rather than being dropped, a
// minus the field's keypad has no key for) is refused with the range's
// warning and stays for correction; a number, the point alone among them
// (read 0), lands in the field in the pad's form, and OK stores the last one.
TEST_F(CrackSettingDlgTest, StartDistanceTypedOnThePadIsReadAsEveryNumberField)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    g_UiState.SetLanguage(1);
    constexpr const char16_t* kRefused = nullptr;
    const struct {
        const char16_t* typed;
        bool keypad;
        const char16_t* field; // what the field shows after Enter; kRefused: the pad refuses
    } rows[] = {
        {u"1,5", false, kRefused}, {u"1,5", true, kRefused}, {u"1e1", false, kRefused},  {u" 50", false, kRefused},
        {u"+50", true, kRefused},  {u"-0", true, kRefused},  {u"12a", false, kRefused},  {u".", false, u"0.0"},
        {u".0", true, u"0.0"},     {u"5.", false, u"5.0"},   {u"120.5", true, u"120.5"},
    };
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg&) {
        OpenSettings(d);
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << platform::text::WideToUtf8(row.typed) << (row.keypad ? " (keypad)" : ""));
            const CString shown = d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START);
            // The next tap on the field comes a moment later, not as a double tap.
            platform::clock::AdvanceMs(1000);
            ASSERT_TRUE(d.Tap(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START));
            ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
            HWND pad = d.FindDialog(IDD_MAINBOARD);
            if (row.keypad)
                d.TypeOnKeypad(row.typed);
            else
                d.TypeText(row.typed);
            EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_EDIT), CString(row.typed)) << "every key shows where it is typed";
            d.PressKey(VK_RETURN);
            if (row.field) {
                ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
                EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START), CString(row.field));
                continue;
            }
            EXPECT_TRUE(d.WaitUntil([&] { return !d.Text(IDD_MAINBOARD, IDC_PAD_WARNING).IsEmpty(); }, kWaitMs,
                                    "the pad's warning"));
            EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_WARNING), CString(u"The Input Number is out of range0.0-200.0"));
            EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_EDIT), CString(row.typed)) << "left for correction";
            d.PressKey(VK_ESCAPE);
            ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
            EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START), shown);
        }
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([] { EXPECT_EQ(g_CrackPara.m_fStart, 120.5f); });
    });
    EXPECT_EQ(Stored().m_fStart, 120.5f);
}

// Esc and Enter on the page, also right after the pad was left with Esc, end
// the settings dialog, never the page alone.
TEST_F(CrackSettingDlgTest, EscAndEnterOnThePageEndTheDialogNotThePage)
{
    r8test::ExpectPageKeysReachTheSettingsDialog<CCrackDlg>(ui, r8test::SettingsKeysCaseOf("crack"),
                                                            [] { return g_CrackPara.m_fStep; });
}

// The pad opened by New component or New project: once it is gone the keys
// are on the page and Esc cancels the settings.
TEST_F(CrackSettingDlgTest, AfterThePadOfANewNameTheKeysAreOnThePage)
{
    r8test::ExpectPadOpenersLeaveTheKeysOnThePage<CCrackDlg>(ui);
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
        {u"SITE", u"ABCDEFGHIJKLMNOPQRST", 119}, // 20 bytes: no room for the terminator
        {u"SITE", u"A/B", 115},
        {u"..", u"GJ-2", 117},
        {u"TAKEN", u"GJ-1", 111}, // the file exists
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

// Each picker of the advanced settings opened on an option other than its
// first: Enter keeps it and the parameter file keeps every byte.
TEST_F(CrackSettingDlgTest, EnterOnEveryPickerKeepsTheValueAndTheParameterFile)
{
    const std::string file = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Crack/R8Crack.ini";
    for (const auto& row : r8test::SamplingPickerRows<CCrackPara>()) {
        for (const int language : {0, 1}) {
            if (language == 1 && !row.field.bothLanguages) continue;
            SCOPED_TRACE(::testing::Message() << row.field.what << (language ? ", English" : ", Chinese"));
            r8test::ExpectEnterOnThePickerKeepsTheValue<CCrackDlg>(ui, row.field, file, [&] {
                CCrackPara para;
                ASSERT_TRUE(para.Load(kCrackParaFile));
                row.set(para);
                // The zero time in use is the channel's own.
                para.m_fZeroTime = para.m_nChannel == 2 ? para.m_fZeroTimeCh2 : para.m_fZeroTimeCh1;
                ASSERT_TRUE(para.Save(kCrackParaFile));
                g_UiState.SetLanguage(language);
                PrepareCrackParameters();
            });
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    g_UiState.SetLanguage(0);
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

// While a crack is set up EnablePageControls locks the project and leaves the
// other fields as they are, unless a new name was given: then the project, the
// step, the start and the distance are all open. A dialog not opened has no
// page to set.
TEST_F(CrackSettingDlgTest, EnablePageControlsSetsThePagesLocksFromTheNewNameFlag)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        d.OnUi([] { g_UiState.m_bDataTaken = 1; });
        OpenSettings(d);
        d.OnUi([&] {
            auto* settings = dynamic_cast<CSettingDlg*>(CWnd::FromHandle(d.FindDialog(CSettingDlg::IDD)));
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(settings->m_pCommonPage, nullptr);
            CCommonSettingPag& page = *settings->m_pCommonPage;
            const int fields[] = {CCommonSettingPag::IDC_PROJECT, CCommonSettingPag::IDC_STEP,
                                  CCommonSettingPag::IDC_START, CCommonSettingPag::IDC_DISTANCE};
            const struct {
                int newName;
                BOOL before[4]; // each field's state before the call
                BOOL after[4];
            } cases[] = {
                {1, {FALSE, FALSE, FALSE, FALSE}, {TRUE, TRUE, TRUE, TRUE}},
                {0, {TRUE, FALSE, TRUE, FALSE}, {FALSE, FALSE, TRUE, FALSE}},
            };
            for (const auto& c : cases) {
                for (int i = 0; i < 4; ++i)
                    page.GetDlgItem(fields[i])->EnableWindow(c.before[i]);
                settings->m_bNewName = c.newName;
                settings->EnablePageControls();
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(page.GetDlgItem(fields[i])->IsWindowEnabled(), c.after[i])
                        << fields[i] << " new name " << c.newName;
            }
            settings->m_bNewName = 0;

            CSettingDlg unopened(&dlg);
            page.GetDlgItem(CCommonSettingPag::IDC_STEP)->EnableWindow(FALSE);
            unopened.EnablePageControls();
            EXPECT_FALSE(page.GetDlgItem(CCommonSettingPag::IDC_STEP)->IsWindowEnabled()) << "no page attached";
        });
        Close(d, CSettingDlg::IDD, IDCANCEL);
        d.OnUi([] { g_UiState.m_bDataTaken = 0; });
    });
}

// RefillProjectList shows the block's start and step again over what was typed;
// ShowPage shows a hidden page. A dialog not opened has no page to touch.
TEST_F(CrackSettingDlgTest, RefillProjectListAndShowPageActOnTheAttachedPage)
{
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        OpenSettings(d);
        d.OnUi([&] {
            auto* settings = dynamic_cast<CSettingDlg*>(CWnd::FromHandle(d.FindDialog(CSettingDlg::IDD)));
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(settings->m_pCommonPage, nullptr);
            CCommonSettingPag& page = *settings->m_pCommonPage;
            CString start, step;
            page.GetDlgItemText(CCommonSettingPag::IDC_START, start);
            page.GetDlgItemText(CCommonSettingPag::IDC_STEP, step);
            page.SetDlgItemText(CCommonSettingPag::IDC_START, u"987.5");
            page.SetDlgItemText(CCommonSettingPag::IDC_STEP, u"123");
            settings->RefillProjectList();
            CString shown;
            page.GetDlgItemText(CCommonSettingPag::IDC_START, shown);
            EXPECT_EQ(shown, start);
            page.GetDlgItemText(CCommonSettingPag::IDC_STEP, shown);
            EXPECT_EQ(shown, step);

            page.ShowWindow(SW_HIDE);
            ASSERT_FALSE(page.IsWindowVisible());
            settings->ShowPage();
            EXPECT_TRUE(page.IsWindowVisible());

            CSettingDlg unopened(&dlg);
            page.ShowWindow(SW_HIDE);
            unopened.ShowPage();
            unopened.RefillProjectList();
            EXPECT_FALSE(page.IsWindowVisible()) << "no page attached";
            page.ShowWindow(SW_SHOW);
        });
        Close(d, CSettingDlg::IDD, IDCANCEL);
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

CString CrackFile(const CString& name)
{
    return CString(u"\\Storage Card\\R8Data\\R8Crack\\SITE\\") + name + u".QCW";
}

// The component of a row as the program measures it: the NonCross line at the
// start and step of the settings, times of many digits, its fit computed, the
// file saved.
void MeasureAndSave(CCrackDlg& dlg, const r8test::UnchangedOkCase& c, const CString& name)
{
    // A new component: it comes from no file.
    g_UiState.m_strSourceFile.Empty();
    g_UiState.m_bReplaceAgreed = FALSE;
    CopyToGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent, name);
    g_CrackPara.m_fStart = c.distance;
    g_CrackPara.m_fStep = c.step;
    g_CrackPara.m_fZeroTime = c.zeroTime;
    dlg.ResetDisplay();
    // As setting up the record for measuring does.
    g_CrackPara.ApplyToDocument(&g_CrackDoc);
    CSonicComponent& sampling = g_CrackDoc.m_sonicFile.m_arrComponents[0];
    CCrackRecord& record = g_CrackDoc.m_resultSet.m_arrRecords[0];
    sampling.m_arrPoints.SetSize(c.perLine);
    record.m_arrPoints.SetSize(c.perLine);
    for (int i = 0; i < c.perLine; ++i) {
        const r8test::Reading r = r8test::ReadingOf(i + 1, c.zeroTime);
        const float distance = c.distance + static_cast<float>(i) * c.step;
        CSonicPoint& wave = sampling.m_arrPoints[i];
        wave.Reset(sampling.m_nBufferLength);
        wave.SetName(1, i + 1);
        wave.m_nValid = 1;
        wave.m_fDistance = distance;
        wave.m_fArrivalTime = r.arrival;
        wave.m_fSoundTime = r.sound;
        wave.m_fAmplitude = r.amplitude;
        CCrackPoint& point = record.m_arrPoints[i];
        std::snprintf(point.m_szName, sizeof point.m_szName, "001-%02u", static_cast<unsigned>(i + 1) % 100u);
        point.m_fDistance = distance;
        point.m_fTime = r.sound;
        point.m_fRawTime = r.arrival;
    }
    sampling.m_nPointCount = record.m_nPointCount = static_cast<SHORT>(c.perLine);
    g_UiState.m_nPointCounter = c.perLine;
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 1;
    dlg.ComputeDepths();
    ASSERT_TRUE(dlg.CompleteComponent());
}

// The row's edit put into the component in hand, which is then saved as it
// stands.
void EditAndSave(CCrackDlg& dlg, const r8test::UnchangedOkCase& c)
{
    using r8test::Edit;
    CSonicComponent& sampling = g_CrackDoc.m_sonicFile.m_arrComponents[0];
    switch (c.edit) {
    case Edit::None:
        return;
    case Edit::SampleLength:
    case Edit::SampleLengthAbove:
    case Edit::TriggerMode:
    case Edit::Voltage:
        ASSERT_NO_FATAL_FAILURE(r8test::EditSampling(sampling, c));
        break;
    case Edit::SamplingDistance:
        ASSERT_NE(sampling.m_fDistance, c.value);
        sampling.m_fDistance = c.value;
        break;
    default:
        FAIL() << "no such value in a crack component";
    }
    ASSERT_TRUE(dlg.SaveComponentFile());
}

// Settings OK that changes nothing leaves every byte of the component: a
// start, step and zero time of many digits, which the page shows to six
// digits only, move no point; waveforms longer than the sample length and
// values the settings would not take stay too.
TEST_F(CrackSettingDlgTest, UnchangedOkLeavesEveryByteOfTheComponent)
{
    int row = 0;
    for (const r8test::UnchangedOkCase& c : r8test::kUnchangedOkCases) {
        if (std::string(c.program) != "crack") continue;
        SCOPED_TRACE(c.what);
        CString name;
        name.Format(u"ROW-%d", ++row);
        const std::string host =
            ui.Image().Root() + "/Storage Card/R8Data/R8Crack/SITE/ROW-" + std::to_string(row) + ".QCW";
        std::string before;
        RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
            DialogOpening opening(d, dlg);
            d.OnUi([&] {
                MeasureAndSave(dlg, c, name);
                EditAndSave(dlg, c);
            });
            before = r8test::ReadHostFile(host);
            ASSERT_FALSE(before.empty());
            ASSERT_EQ(opening.Open(CrackFile(name)), CString());
            d.OnUi([&] {
                ASSERT_EQ(opening.Opened(), 1);
                EXPECT_EQ(g_CrackPara.m_fStart, c.distance);
            });
            OpenSettings(d);
            EXPECT_EQ(d.Text(CCommonSettingPag::IDD, CCommonSettingPag::IDC_START), CString(u"12.3457"));
            Close(d, CSettingDlg::IDD, IDOK);
            d.OnUi([&] {
                EXPECT_EQ(g_UiState.m_bModified, 1) << "the OK counts as a change: Exit writes the component";
                EXPECT_EQ(g_CrackPara.m_fStart, c.distance);
                EXPECT_EQ(g_CrackPara.m_fStep, c.step);
            });
            ASSERT_TRUE(ExitAnsweringYes<CCrackDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(host)), "");
    }
    EXPECT_EQ(row, 6);
}

// A component whose stored line is not what the depth computation now gives
// (as an older program or a damaged card may leave it): a Para. OK with
// nothing typed, the advanced page opened, computes nothing, so the file
// keeps every byte; an OK with a new step computes the line again.
TEST_F(CrackSettingDlgTest, AnOkThatChangesNothingComputesNothing)
{
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    const r8test::UnchangedOkCase& c = r8test::kUnchangedOkCases[6];
    ASSERT_EQ(std::string(c.program), "crack");
    const CString name(u"STALE-1");
    const std::string host = ui.Image().Root() + "/Storage Card/R8Data/R8Crack/SITE/STALE-1.QCW";
    constexpr float kStaleSlope = 9.875f;
    std::string stale;
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        DialogOpening opening(d, dlg);
        float slope = 0.0f;
        d.OnUi([&] {
            MeasureAndSave(dlg, c, name);
            slope = g_CrackDoc.m_resultSet.m_header.m_fB;
        });
        ASSERT_NE(slope, kStaleSlope);
        // The line's slope, once in the file, edited.
        stale = r8test::ReadHostFile(host);
        const std::string bytes(reinterpret_cast<const char*>(&slope), sizeof slope);
        const std::size_t at = stale.find(bytes);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(stale.find(bytes, at + 1), std::string::npos) << "the slope's bytes stand once";
        r8test::PutF32(stale, at, kStaleSlope);
        r8test::WriteHostFile(host, stale);

        ASSERT_EQ(opening.Open(CrackFile(name)), CString());
        OpenSettings(d);
        // The advanced page opened and left by OK too: the zero time of many
        // digits it shows rounded is no change.
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(CAdvancedSetting::IDD, kWaitMs));
        Close(d, CAdvancedSetting::IDD, IDOK);
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] { EXPECT_EQ(g_CrackDoc.m_resultSet.m_header.m_fB, kStaleSlope) << "nothing computed"; });
        ASSERT_TRUE(ExitAnsweringYes<CCrackDlg>(d, kWaitMs));
    });
    EXPECT_EQ(r8test::FirstDifference(stale, r8test::ReadHostFile(host)), "");

    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        DialogOpening opening(d, dlg);
        ASSERT_EQ(opening.Open(CrackFile(name)), CString());
        OpenSettings(d);
        ASSERT_TRUE(r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_STEP, u"60", kWaitMs));
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] { EXPECT_NE(g_CrackDoc.m_resultSet.m_header.m_fB, kStaleSlope) << "the line computed again"; });
        ASSERT_TRUE(ExitAnsweringYes<CCrackDlg>(d, kWaitMs));
    });
}

// Values of an opened file outside the settings' limits: the start or step of
// the current crack's points refuses the file (MSG_155), the setting word
// leaves the block's value. Either way "R8Crack.ini" keeps every byte.
TEST_F(CrackSettingDlgTest, FileValuesOutsideTheSettingsLimitsNeverReachTheParameterFile)
{
    using Damage = std::function<void(CSonicComponent&, CCrackRecord&)>;
    const struct Case {
        const char* what;
        Damage damage;
        bool refused;
    } cases[] = {
        {"start -1e30", [](CSonicComponent&, CCrackRecord& r) { r.m_fStart = -1e30f; }, true},
        {"start 200.5", [](CSonicComponent&, CCrackRecord& r) { r.m_fStart = 200.5f; }, true},
        {"step 1e30", [](CSonicComponent&, CCrackRecord& r) { r.m_fStep = 1e30f; }, true},
        {"step -1", [](CSonicComponent&, CCrackRecord& r) { r.m_fStep = -1.0f; }, true},
        {"setting word 0xFFFF", [](CSonicComponent& s, CCrackRecord&) { s.m_nExtraParam = 0xFFFF; }, false},
    };
    const r8test::UnchangedOkCase& good = r8test::kUnchangedOkCases[6];
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Crack/R8Crack.ini";
    RunMainDialog<CCrackDlg>(ui, [&](UiDriver& d, CCrackDlg& dlg) {
        DialogOpening opening(d, dlg);
        int row = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            CString name;
            name.Format(u"BAD-%d", ++row);
            // A component measured with the block's settings and opened, which
            // leaves the block and "R8Crack.ini" as that file gives them; then
            // the one value damaged and written into the file.
            d.OnUi([&] { MeasureAndSave(dlg, good, name); });
            ASSERT_EQ(opening.Open(CrackFile(name)), CString());
            d.OnUi([&] {
                c.damage(g_CrackDoc.m_sonicFile.m_arrComponents[0], g_CrackDoc.m_resultSet.m_arrRecords[0]);
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
            const std::string parameters = r8test::ReadHostFile(ini);
            ASSERT_FALSE(parameters.empty());
            const CString text = opening.Open(CrackFile(name));
            d.OnUi([&] {
                if (c.refused) {
                    EXPECT_EQ(text, ReplaceLangLineBreaks(LoadLangMessage(155, g_UiState.m_strLangFile)));
                    EXPECT_EQ(opening.Opened(), 0);
                } else {
                    EXPECT_EQ(text, CString());
                    EXPECT_EQ(opening.Opened(), 1);
                }
                EXPECT_EQ(g_CrackPara.m_fStart, good.distance);
                EXPECT_EQ(g_CrackPara.m_fStep, good.step);
                EXPECT_EQ(g_CrackPara.m_nSettingWord, 55);
                g_UiState.m_bDataTaken = 0;
            });
            EXPECT_EQ(r8test::FirstDifference(parameters, r8test::ReadHostFile(ini)), "");
        }
    });
}

} // namespace
