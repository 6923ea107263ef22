// The strength program's settings screens through the real pump, opened as an
// operator opens them: Para. on the program's main dialog, then Advanced and
// Cal. Para., with the picker and the soft keyboard's pad bound from each
// test's image. Each screen is shown in both languages (R8_SETTINGS_SHOTS names
// a folder that then receives a screenshot of each).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/WaveView.h"
#include "framework/ChooseDlg.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PathText.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "framework/ZeroDlg.h"
#include "keyboard/KeyboardResource.h"
#include "network/internetdlg/InternetDlg.h"
#include "network/wifi/WifiDlg.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/RebCurve.h"
#include "strength/data/TestPara.h"
#include "strength/ui/AdvancedSetting.h"
#include "strength/ui/ChoiceTables.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/CountSettingPag.h"
#include "strength/ui/SettingDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/CutLabels.h"
#include "tests/support/DialogOpening.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/NoBoardRun.h"
#include "tests/support/PadTyping.h"
#include "tests/support/PickerEnter.h"
#include "tests/support/PrintCString.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/SettingsPageKeys.h"
#include "tests/support/TempImage.h"
#include "tests/support/UnchangedSettings.h"

extern CProjectDoc g_ProjectDoc;
extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace
{

namespace fs = std::filesystem;
namespace bench = platform::testing;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 30000;
using Page = CCommonSettingPag;
using Calc = CCountSettingPag;
using Advanced = CAdvancedSetting;

void SetField(char* field, std::size_t width, const CString& text)
{
    std::memset(field, 0, width);
    CopyToGbkField(field, width, text);
}

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r8test::InstallHelperLibraries(ui.Image().Root());
        InstallProgram(kStrengthProgramFolder, TRUE);
        const std::string curves = "python3 '" + SourceDir() + "/tools/make-curves.py' '" + ui.Image().Root() + "'";
        ASSERT_EQ(std::system(curves.c_str()), 0);
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
        platform::bench::Set("power", "on_off", "record");
        bench::InsertCard();
        bench::ResetBoard();

        StartScreenState(true);
        g_SysPara.m_nLanguage = 0;
        g_UiState.m_bModified = 0;
        g_UiState.m_nPointCounter = 0;
        g_UiState.m_bZeroRequested = 0;
        g_UiState.m_bResetRequested = 0;
        g_SysPara.m_bAutoUploadFile = 0;
        theApp.m_myPara.lastOpendProject.Empty();
        theApp.m_myPara.lasttOpendFile.Empty();

        CTestPara para;
        SetField(para.m_szProject, sizeof para.m_szProject, u"SITE");
        SetField(para.m_szComponent, sizeof para.m_szComponent, u"GJ-1");
        ASSERT_TRUE(para.Save(kStrengthParaFile));
        PrepareStrengthParameters();
    }

    void TearDown() override
    {
        Language(0);
        r8test::UnbindHelperLibraries(theApp);
    }

    static void Language(int language)
    {
        g_UiState.SetLanguage(language);
        g_SysPara.m_nLanguage = language;
    }

    void Run(const std::function<void(UiDriver&, CStrengthDlg&)>& script) { RunMainDialog<CStrengthDlg>(ui, script); }

    static void Shot(UiDriver& d, const std::string& name)
    {
        if (const char* folder = std::getenv("R8_SETTINGS_SHOTS")) d.Screenshot(std::string(folder) + "/" + name);
    }

    // Para. on the main dialog: the settings dialog.
    static void OpenSettings(UiDriver& d)
    {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_PARAM));
        ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, kWaitMs));
    }
    static void OpenAdvanced(UiDriver& d)
    {
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_ADVANCED));
        ASSERT_TRUE(d.WaitForDialog(Advanced::IDD, kWaitMs));
    }
    // The advanced dialog with its calculation page shown.
    static void OpenCurvePage(UiDriver& d)
    {
        OpenAdvanced(d);
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_SHOW_CALC));
        ASSERT_TRUE(d.WaitUntil([&] { return d.IsVisible(Calc::IDD, Calc::IDC_RULE); }, kWaitMs, "page"));
    }
    static void Close(UiDriver& d, UINT idd, UINT button)
    {
        HWND dialog = d.FindDialog(idd);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(d.Tap(idd, button));
        ASSERT_TRUE(
            d.WaitUntil([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, kWaitMs, "dialog closed"));
    }
    // A tap on a choice field, then on the picker's row.
    static void Pick(UiDriver& d, UINT idd, UINT field, int row)
    {
        ASSERT_TRUE(d.Tap(idd, field));
        ASSERT_TRUE(d.WaitForDialog(CChooseDlg::IDD, kWaitMs));
        HWND picker = d.FindDialog(CChooseDlg::IDD);
        ASSERT_TRUE(d.Tap(CChooseDlg::IDD, CChooseDlg::IDC_FIRST_CHOICE + row));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(picker); }, kWaitMs, "picker closed"));
    }
    // A tap on a typed field, then `text` through the pad's OK.
    static void Type(UiDriver& d, UINT idd, UINT field, const CString& text)
    {
        ASSERT_TRUE(d.Tap(idd, field));
        TypeOnPad(d, text);
    }
    static void TypeOnPad(UiDriver& d, const CString& text)
    {
        ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
        HWND pad = d.FindDialog(IDD_MAINBOARD);
        d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), text); });
        ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_OK));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
    }
    // The prompt box's text, answered with `button`.
    static CString Prompt(UiDriver& d, UINT button = IDOK)
    {
        if (!d.WaitForDialog(CPromptDlg::IDD, kWaitMs)) return u"(no prompt)";
        HWND box = d.FindDialog(CPromptDlg::IDD);
        const CString text = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
        d.Tap(CPromptDlg::IDD, button);
        d.WaitUntil([&] { return !::IsWindow(box); }, kWaitMs, "prompt closed");
        return text;
    }
    static CString Msg(int n) { return LoadLangMessage(n, g_UiState.m_strLangFile); }

    UiSession ui;
};

TEST_F(SettingsTest, EveryScreenOpensInBothLanguages)
{
    struct Case {
        int language;
        const char* name;
        const TCHAR* ok;
        const TCHAR* method;
        const TCHAR* rule;
        bool calcButtons;
    } cases[] = {
        {0, "zh", u"确定", u"对测", u"全国", true},
        {1, "en", u"OK", u"Oppo", u"China", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Language(c.language);
        Run([&](UiDriver& d, CStrengthDlg&) {
            Shot(d, std::string("main-") + c.name + ".png");
            OpenSettings(d);
            EXPECT_EQ(d.Text(CSettingDlg::IDD, IDOK), CString(c.ok));
            EXPECT_EQ(d.Text(Page::IDD, Page::IDC_METHOD), CString(c.method));
            EXPECT_EQ(d.ComboText(Page::IDD, Page::IDC_PROJECT), CString(u"SITE"));
            EXPECT_TRUE(d.IsVisible(Page::IDD, Page::IDC_PROJECT));
            EXPECT_FALSE(d.IsVisible(CSettingDlg::IDD, CSettingDlg::IDC_TAB));
            d.OnUi([&] { EXPECT_EQ(CutLabels(d.FindDialog(Page::IDD)), std::vector<std::string>{}); });
            Shot(d, std::string("settings-") + c.name + ".png");

            OpenAdvanced(d);
            EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_VERSION), CString(u"V1.44-20201130"));
            EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_INTERVAL), CString(u"0.4"));
            EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_LENGTH), CString(u"2048"));
            EXPECT_FALSE(d.IsVisible(Advanced::IDD, Advanced::IDC_WAVE_JUDGE));
            EXPECT_EQ(d.IsVisible(Advanced::IDD, Advanced::IDC_SHOW_CALC), c.calcButtons);
            EXPECT_FALSE(d.IsVisible(Calc::IDD, 0));
            Shot(d, std::string("advanced-") + c.name + ".png");
            if (!c.calcButtons) {
                // An English screen never offers the page; its command shows it all the same.
                d.OnUi([&] {
                    ::SendMessage(d.FindDialog(Advanced::IDD), WM_COMMAND,
                                  MAKEWPARAM(Advanced::IDC_SHOW_CALC, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(d.FindControl(Advanced::IDD, Advanced::IDC_SHOW_CALC)));
                });
            } else {
                ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_SHOW_CALC));
            }
            {
                ASSERT_TRUE(d.WaitUntil([&] { return d.IsVisible(Calc::IDD, Calc::IDC_RULE); }, kWaitMs, "page"));
                EXPECT_FALSE(d.IsVisible(Advanced::IDD, Advanced::IDC_INTERVAL));
                EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_RULE), CString(c.rule));
                EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_COEF_A), CString(u"0.0286"));
                // Not the surface method: the factor is 1 and cannot be typed.
                EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_VELOCITY_FACTOR), CString(u"1"));
                EXPECT_FALSE(d.IsEnabled(Calc::IDD, Calc::IDC_VELOCITY_FACTOR));
                Shot(d, std::string("calc-") + c.name + ".png");
            }
            Close(d, Advanced::IDD, IDCANCEL);
            Close(d, CSettingDlg::IDD, IDCANCEL);
        });
    }
}

// Esc and Enter on the page, also right after the pad was left with Esc, end
// the settings dialog, never the page alone.
TEST_F(SettingsTest, EscAndEnterOnThePageEndTheDialogNotThePage)
{
    r8test::ExpectPageKeysReachTheSettingsDialog<CStrengthDlg>(ui, r8test::SettingsKeysCaseOf("strength"),
                                                               [] { return g_TestPara.m_fDistance; });
}

// The pad opened by New component or New project: once it is gone the keys
// are on the page and Esc cancels the settings.
TEST_F(SettingsTest, AfterThePadOfANewNameTheKeysAreOnThePage)
{
    r8test::ExpectPadOpenersLeaveTheKeysOnThePage<CStrengthDlg>(ui);
}

// A component with `points` measured points, as Sample and Save leave it.
void Measured(CStrengthDlg& dlg, int points)
{
    dlg.StartNewComponent();
    dlg.SelectCurrentComponent();
    CSonicComponent& c = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
    for (int k = 0; k < points; ++k) {
        c.m_arrPoints[k].m_fSoundTime = 50.0f + static_cast<float>(k);
        c.m_arrPoints[k].m_nValid = 1;
    }
    c.m_nPointCount = static_cast<SHORT>(points);
    g_UiState.m_nPointCounter = points;
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 1;
}

bool Touch(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
    file.Close();
    return true;
}

CTestPara FileBlock()
{
    CTestPara stored;
    stored.Load(kStrengthParaFile);
    return stored;
}

// The curve a confirmed advanced dialog leaves, whatever curve the block held:
// the row of the rule and the type shown, and the rule's curve file.
void TakeRulesCurve(CTestPara& p)
{
    const float* row = CurveCoefficientsOf(p.m_nRule, p.m_nRule == 11 ? p.m_nCementType : p.m_nAggregate);
    p.m_fCoefA = row[0];
    p.m_fCoefB = row[1];
    p.m_fCoefC = row[2];
    p.m_fCoefD = row[3];
    SetField(p.m_szCurveFile, sizeof p.m_szCurveFile, CRebCurve::CurveFileOfRule(p.m_nRule));
}

// A parameter file's bytes as a confirmed advanced dialog with nothing typed
// leaves them: the rule's curve whole, the first-wave method 0, the zero time
// shown as the zero time of the channel shown and, where the calculation page
// was shown for a method other than the surface method, the velocity factor 1
// it shows. Every other byte as it was.
std::string AfterAdvancedOk(const std::string& file, bool calcShown)
{
    CTestPara p;
    const auto* bytes = reinterpret_cast<const BYTE*>(file.data());
    p.ReadImage(bytes, file.size(), static_cast<WORD>(bytes[0] | bytes[1] << 8));
    TakeRulesCurve(p);
    if (calcShown && p.m_nTestMethod != 1) p.m_fVelocityFactor = 1.0f;
    p.m_nWaveJudge = 0;
    (p.m_nChannel == 1 ? p.m_fZeroTime1 : p.m_fZeroTime2) = p.m_fZeroTime;
    std::string image(static_cast<std::size_t>(CTestPara::kImageSize), '\0');
    p.WriteImage(reinterpret_cast<BYTE*>(image.data()));
    return image;
}

TEST_F(SettingsTest, NetworkWithoutANetworkWarnsAndOpensTheWifiSettings)
{
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, CSettingDlg::IDC_NETWORK));
        EXPECT_EQ(Prompt(d), Msg(253));
        ASSERT_TRUE(d.WaitForDialog(CWifiDlg::IDD, kWaitMs));
        Close(d, CWifiDlg::IDD, IDCANCEL);
        // Still no network: no login screen follows.
        EXPECT_EQ(d.FindDialog(CInternetDlg::IDD), nullptr);
        Close(d, CSettingDlg::IDD, IDCANCEL);
    });
}

TEST_F(SettingsTest, PickedAndTypedValuesAreStoredOnOkAndDroppedOnCancel)
{
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        Pick(d, Page::IDD, Page::IDC_GRADE, 18);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_GRADE), CString(u"C100"));
        Pick(d, Page::IDD, Page::IDC_ANGLE, 0);
        Pick(d, Page::IDD, Page::IDC_SURFACE, 2);
        Pick(d, Page::IDD, Page::IDC_POINT_COUNT, 2);
        Type(d, Page::IDD, Page::IDC_AREA_COUNT, u"12");
        // The corner method: the legs appear and give the distance.
        Pick(d, Page::IDD, Page::IDC_METHOD, 2);
        EXPECT_TRUE(d.IsVisible(Page::IDD, Page::IDC_L1));
        EXPECT_FALSE(d.IsEnabled(Page::IDD, Page::IDC_DISTANCE));
        // The block's legs, 50 mm each.
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_L1), CString(u"50"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"70.7"));
        Type(d, Page::IDD, Page::IDC_L1, u"30");
        Type(d, Page::IDD, Page::IDC_L2, u"40");
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"50.0"));
        // The component field takes no taps.
        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_COMPONENT));
        d.OnUi([&] { EXPECT_EQ(d.FindDialog(IDD_MAINBOARD), nullptr); });
        Close(d, CSettingDlg::IDD, IDOK);
    });
    for (const CTestPara& p : {g_TestPara, FileBlock()}) {
        EXPECT_EQ(p.m_nGradeIndex, 18);
        EXPECT_EQ(p.m_nAngleIndex, 0);
        EXPECT_EQ(p.m_nSurface, 2);
        EXPECT_EQ(p.m_nPointsPerArea, 5);
        EXPECT_EQ(p.m_nAreaCount, 12);
        EXPECT_EQ(p.m_nTestMethod, 2);
        EXPECT_FLOAT_EQ(p.m_fDistance, 50.0f);
    }
    EXPECT_EQ(theApp.m_myPara.lastOpendProject, CString(u"SITE"));

    // Without data the dialog reads the file again: a change made only in
    // memory is gone. Cancel drops what was picked.
    g_TestPara.m_nGradeIndex = 2;
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_GRADE), CString(u"C100"));
        Pick(d, Page::IDD, Page::IDC_GRADE, 0);
        Pick(d, Page::IDD, Page::IDC_ANGLE, 4);
        Close(d, CSettingDlg::IDD, IDCANCEL);
    });
    EXPECT_EQ(g_TestPara.m_nGradeIndex, 18);
    EXPECT_EQ(g_TestPara.m_nAngleIndex, 0);
}

// Every picker of the settings, the page's, the advanced dialog's and its
// curve page's (the first-wave field is never shown; an English dialog
// offers no curve page), opened on an option other than its first: Enter keeps it and
// the parameter file keeps every byte (the keys opened on the first option,
// and Enter on Angle's "0" made it ↑90).
TEST_F(SettingsTest, EnterOnEveryPickerKeepsTheValueAndTheParameterFile)
{
    const struct {
        r8test::PickerField field;
        std::function<void(CTestPara&)> set;
    } rows[] = {
        {{"points", Page::IDD, Page::IDC_POINT_COUNT, false, 0, false}, [](CTestPara& p) { p.m_nPointsPerArea = 5; }},
        {{"method", Page::IDD, Page::IDC_METHOD, false, 0, true}, [](CTestPara& p) { p.m_nTestMethod = 1; }},
        {{"surface", Page::IDD, Page::IDC_SURFACE, false, 0, true}, [](CTestPara& p) { p.m_nSurface = 2; }},
        {{"angle", Page::IDD, Page::IDC_ANGLE, false, 0, false}, [](CTestPara& p) { p.m_nAngleIndex = 4; }},
        {{"grade", Page::IDD, Page::IDC_GRADE, false, 0, false}, [](CTestPara& p) { p.m_nGradeIndex = 5; }},
        {{"interval", Advanced::IDD, Advanced::IDC_INTERVAL, true, 0, false},
         [](CTestPara& p) { p.m_fInterval = 0.4f; }},
        {{"length", Advanced::IDD, Advanced::IDC_LENGTH, true, 0, false},
         [](CTestPara& p) { p.m_nSampleLength = 2048; }},
        {{"voltage", Advanced::IDD, Advanced::IDC_VOLTAGE, true, 0, false}, [](CTestPara& p) { p.m_nVoltage = 500; }},
        {{"channel", Advanced::IDD, Advanced::IDC_CHANNEL, true, 0, true}, [](CTestPara& p) { p.m_nChannel = 2; }},
        {{"rule", Calc::IDD, Calc::IDC_RULE, true, Advanced::IDC_SHOW_CALC, false},
         [](CTestPara& p) { p.m_nRule = 5; }},
        {{"aggregate (rule 3)", Calc::IDD, Calc::IDC_AGGREGATE, true, Advanced::IDC_SHOW_CALC, false},
         [](CTestPara& p) {
             p.m_nRule = 3;
             p.m_nAggregate = 1;
         }},
        {{"sand (rule 12)", Calc::IDD, Calc::IDC_SAND, true, Advanced::IDC_SHOW_CALC, false},
         [](CTestPara& p) {
             p.m_nRule = 12;
             p.m_nAggregate = 1;
         }},
        {{"cement (rule 11)", Calc::IDD, Calc::IDC_CEMENT, true, Advanced::IDC_SHOW_CALC, false},
         [](CTestPara& p) {
             // As the highway rule fixes them.
             p.m_nRule = 11;
             p.m_nPointsPerArea = 6;
             p.m_nTestMethod = 1;
             p.m_nCementType = 1;
         }},
        {{"confidence (rule 7)", Calc::IDD, Calc::IDC_CONFIDENCE, true, Advanced::IDC_SHOW_CALC, false},
         [](CTestPara& p) {
             p.m_nRule = 7;
             p.m_fConfidence = 0.90f;
         }},
    };
    const std::string file = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";
    for (const auto& row : rows) {
        for (const int language : {0, 1}) {
            if (language == 1 && !row.field.bothLanguages) continue;
            SCOPED_TRACE(::testing::Message() << row.field.what << (language ? ", English" : ", Chinese"));
            r8test::ExpectEnterOnThePickerKeepsTheValue<CStrengthDlg>(ui, row.field, file, [&] {
                CTestPara para;
                ASSERT_TRUE(para.Load(kStrengthParaFile));
                // The block holds the rule's own curve, which a confirmed
                // advanced dialog stores; the page shows the component the
                // last row remembered, in the other language after a switch.
                row.set(para);
                TakeRulesCurve(para);
                ASSERT_TRUE(para.Save(kStrengthParaFile));
                Language(language);
                PrepareStrengthParameters();
            });
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST_F(SettingsTest, ExistingComponentIsRefusedUntilANewNameIsGiven)
{
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength", nullptr);
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength\\SITE", nullptr);
    ASSERT_TRUE(Touch(u"\\Storage Card\\R8Data\\R8Strength\\SITE\\未命名.QSW"));
    ASSERT_TRUE(Touch(u"\\Storage Card\\R8Data\\R8Strength\\SITE\\GJ-2.QSW"));
    std::vector<CString> prompts;
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        prompts.push_back(Prompt(d));
        EXPECT_TRUE(d.FindDialog(CSettingDlg::IDD)) << "the dialog stays open";
        // New component: a name in use and one that is no file name are typed
        // again; the third is taken.
        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_NEW_COMPONENT));
        TypeOnPad(d, u"GJ-2");
        prompts.push_back(Prompt(d));
        TypeOnPad(d, u"..");
        prompts.push_back(Prompt(d));
        TypeOnPad(d, u"GJ-3");
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_COMPONENT), CString(u"GJ-3"));
        EXPECT_FALSE(d.IsEnabled(Page::IDD, Page::IDC_COMPONENT));
        Close(d, CSettingDlg::IDD, IDOK);
    });
    EXPECT_EQ(prompts, (std::vector<CString>{Msg(111), Msg(111), Msg(117)}));
    EXPECT_EQ(ReadGbkField(g_TestPara.m_szComponent, 20), CString(u"GJ-3"));
    EXPECT_EQ(theApp.m_myPara.lasttOpendFile, CString(u"GJ-3"));
}

// The page shows the component the last session remembered in place of the
// block's; a new project typed on it goes into the block with the component
// the page shows beside it, the pair whose file was looked for.
TEST_F(SettingsTest, ANewProjectTakesTheComponentThePageShowsWithIt)
{
    theApp.m_myPara.lasttOpendFile = u"GJ-7";
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_COMPONENT), CString(u"GJ-7"));
        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_NEW_PROJECT));
        TypeOnPad(d, u"BRIDGE");
        Close(d, CSettingDlg::IDD, IDOK);
    });
    for (const CTestPara& p : {g_TestPara, FileBlock()}) {
        EXPECT_EQ(ReadGbkField(p.m_szProject, sizeof p.m_szProject), CString(u"BRIDGE"));
        EXPECT_EQ(ReadGbkField(p.m_szComponent, sizeof p.m_szComponent), CString(u"GJ-7"));
    }
}

TEST_F(SettingsTest, ProjectNamesAreMatchedWholeAndCheckedWhereverTheyComeFrom)
{
    const CString root = u"\\Storage Card\\R8Data\\R8Strength\\";
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength", nullptr);
    const CString tooLong(std::u16string(50, u'工').c_str()); // 100 GBK bytes
    for (const CString& name : {CString(u"SITE2"), CString(u"SITE"), CString(u"ROAD"), tooLong})
        ASSERT_TRUE(CreateDirectory(root + name, nullptr));
    // Remembered names that could not be stored: ignored.
    theApp.m_myPara.lastOpendProject = tooLong;
    theApp.m_myPara.lasttOpendFile = u"GJ-1234567890123456789";
    std::vector<CString> prompts;
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        std::vector<CString> items = d.ComboItems(Page::IDD, Page::IDC_PROJECT);
        EXPECT_EQ(std::count(items.begin(), items.end(), tooLong), 0) << "a folder the block cannot name";
        EXPECT_EQ(items.size(), 3u);
        EXPECT_EQ(d.ComboText(Page::IDD, Page::IDC_PROJECT), CString(u"SITE"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_COMPONENT), CString(u"未命名"));

        // New project: an existing folder and names that are no folder name are typed again.
        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_NEW_PROJECT));
        for (const TCHAR* refused : {u"ROAD", u"a\\b", u".."}) {
            TypeOnPad(d, refused);
            prompts.push_back(Prompt(d));
        }
        TypeOnPad(d, u"BRIDGE");
        // A project typed straight into the box is checked at OK.
        d.OnUi([&] { ::SetWindowText(d.FindControl(Page::IDD, Page::IDC_PROJECT), u"x/y"); });
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        prompts.push_back(Prompt(d));
        d.OnUi([&] { ::SetWindowText(d.FindControl(Page::IDD, Page::IDC_PROJECT), u"BRIDGE"); });
        Close(d, CSettingDlg::IDD, IDOK);
    });
    EXPECT_EQ(prompts, (std::vector<CString>{Msg(110), Msg(115), Msg(117), Msg(115)}));
    EXPECT_EQ(ReadGbkField(g_TestPara.m_szProject, 100), CString(u"BRIDGE"));

    // A block naming "site" shows the folder SITE, not SITE2.
    CTestPara para = FileBlock();
    SetField(para.m_szProject, sizeof para.m_szProject, u"site");
    ASSERT_TRUE(para.Save(kStrengthParaFile));
    theApp.m_myPara.lastOpendProject.Empty();
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        EXPECT_EQ(d.ComboText(Page::IDD, Page::IDC_PROJECT), CString(u"SITE"));
        Close(d, CSettingDlg::IDD, IDCANCEL);
    });
}

TEST_F(SettingsTest, EachRefusedNameIsToldItsReasonAndCancelKeepsTheOldName)
{
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength", nullptr);
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength\\SITE", nullptr);
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength\\ROAD", nullptr);
    ASSERT_TRUE(Touch(u"\\Storage Card\\R8Data\\R8Strength\\SITE\\GJ-2.QSW"));
    // Names typed on the pad, each refused with the message of its reason.
    const struct {
        const char16_t* name;
        int message;
    } components[] = {
        {u"a/b", 115},  {u"a\\b", 115},  {u"a:b", 115},  {u"a*b", 115}, {u"a?b", 115}, {u"a|b", 115},
        {u"a<b", 115},  {u"a>b", 115},   {u"a=b", 115},  {u"[ab", 115}, {u";ab", 115}, {u"a\U0001F600b", 116},
        {u".", 117},    {u"..", 117},    {u"ab ", 117},  {u"con", 118}, {u"NUL", 118}, {u"Com1", 118},
        {u"lpt9", 118}, {u"aux.x", 118}, {u"GJ-2", 111},
    };
    const struct {
        const char16_t* name;
        int message;
    } projects[] = {{u"ROAD", 110}, {u"a|b", 115}, {u"..", 117}, {u"Prn", 118}, {u"a\U0001F600", 116}};
    // Names that reach OK without the pad (typed into the project box).
    const struct {
        std::u16string name;
        int message;
    } atOk[] = {{u"", 109}, {u"x ", 117}, {std::u16string(100, u'P'), 119}, {u"con", 118}, {u"x;y=1", 115}};
    std::vector<int> expected;
    std::vector<CString> prompts;
    CString componentAfterCancel, projectAfterCancel;
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_NEW_COMPONENT));
        for (const auto& c : components) {
            TypeOnPad(d, c.name);
            prompts.push_back(Prompt(d));
            expected.push_back(c.message);
        }
        // The pad itself refuses a blank first character and a name too long
        // for the field, each with its own warning line.
        for (const CString& text : {CString(u" "), CString(std::u16string(20, u'x').c_str())}) {
            ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
            d.OnUi([&] { ::SetWindowText(d.FindControl(IDD_MAINBOARD, IDC_PAD_EDIT), text); });
            ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_OK));
            EXPECT_NE(d.FindDialog(IDD_MAINBOARD), nullptr) << "the pad stays open";
            EXPECT_FALSE(d.Text(IDD_MAINBOARD, IDC_PAD_WARNING).IsEmpty());
        }
        HWND pad = d.FindDialog(IDD_MAINBOARD);
        ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_CANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
        componentAfterCancel = d.Text(Page::IDD, Page::IDC_COMPONENT);

        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_NEW_PROJECT));
        for (const auto& c : projects) {
            TypeOnPad(d, c.name);
            prompts.push_back(Prompt(d));
            expected.push_back(c.message);
        }
        ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, kWaitMs));
        pad = d.FindDialog(IDD_MAINBOARD);
        ASSERT_TRUE(d.Tap(IDD_KEYBOARD, IDC_KEY_CANCEL));
        ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(pad); }, kWaitMs, "pad closed"));
        projectAfterCancel = d.ComboText(Page::IDD, Page::IDC_PROJECT);

        for (const auto& c : atOk) {
            d.OnUi([&] { ::SetWindowText(d.FindControl(Page::IDD, Page::IDC_PROJECT), c.name.c_str()); });
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            prompts.push_back(Prompt(d));
            expected.push_back(c.message);
            EXPECT_TRUE(d.FindDialog(CSettingDlg::IDD)) << "the dialog stays open";
        }
        Close(d, CSettingDlg::IDD, IDCANCEL);
    });
    std::vector<CString> wanted;
    for (int n : expected)
        wanted.push_back(Msg(n));
    EXPECT_EQ(prompts, wanted);
    for (int n : expected)
        EXPECT_FALSE(Msg(n).IsEmpty()) << n;
    EXPECT_EQ(componentAfterCancel, CString(u"未命名"));
    EXPECT_EQ(projectAfterCancel, CString(u"SITE"));
    EXPECT_EQ(ReadGbkField(g_TestPara.m_szProject, 100), CString(u"SITE"));
    EXPECT_EQ(ReadGbkField(g_TestPara.m_szComponent, 20), CString(u"未命名"));
}

TEST_F(SettingsTest, WithDataTakenTheMeasuredComponentKeepsItsSettingsUntilANewName)
{
    std::vector<CString> prompts;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] { Measured(dlg, 2); });
        OpenSettings(d);
        // Only what does not change the measured points is open.
        for (UINT id : {Page::IDC_PROJECT, Page::IDC_AREA_COUNT, Page::IDC_POINT_COUNT, Page::IDC_METHOD})
            EXPECT_FALSE(d.IsEnabled(Page::IDD, id)) << id;
        EXPECT_TRUE(d.IsEnabled(Page::IDD, Page::IDC_DISTANCE)) << "released again for a method without legs";
        OpenAdvanced(d);
        for (int id : {Advanced::IDC_INTERVAL, Advanced::IDC_CHANNEL, Advanced::IDC_ZERO_TIME, Advanced::IDC_ZERO,
                       Advanced::IDC_RESET})
            EXPECT_FALSE(d.IsEnabled(Advanced::IDD, id)) << id;
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_SHOW_CALC));
        EXPECT_FALSE(d.IsEnabled(Calc::IDD, Calc::IDC_RULE));
        Close(d, Advanced::IDD, IDCANCEL);

        // A grade changed on measured data: recomputed, marked, no new component.
        Pick(d, Page::IDD, Page::IDC_GRADE, 3);
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] {
            EXPECT_EQ(g_UiState.m_bDataTaken, 1);
            EXPECT_EQ(g_UiState.m_bModified, 1);
            EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 2);
            EXPECT_EQ(g_TestPara.m_nGradeIndex, 3);
            EXPECT_EQ(g_ProjectDoc.m_StrengthData.m_Component.m_nGrade, 25) << "the changed field reaches it";
        });

        // A new name while the component cannot be saved: the dialog stays open,
        // the block keeps naming the measured component, its points stay.
        platform::bench::Set("storage", "card_writable", "0");
        OpenSettings(d);
        ASSERT_TRUE(d.Tap(Page::IDD, Page::IDC_NEW_COMPONENT));
        TypeOnPad(d, u"GJ-9");
        for (UINT id : {Page::IDC_PROJECT, Page::IDC_AREA_COUNT, Page::IDC_POINT_COUNT, Page::IDC_METHOD})
            EXPECT_TRUE(d.IsEnabled(Page::IDD, id)) << id;
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        prompts.push_back(Prompt(d));
        EXPECT_TRUE(d.FindDialog(CSettingDlg::IDD));
        d.OnUi([&] {
            EXPECT_EQ(ReadGbkField(g_TestPara.m_szComponent, 20), CString(u"未命名"));
            EXPECT_EQ(g_UiState.m_bDataTaken, 1);
            EXPECT_EQ(g_UiState.m_bModified, 1);
            // Padded to its whole area by the completion, still in memory.
            EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 3);
        });
        // Writable again: the measured component is completed under its old
        // name and the new one starts empty.
        platform::bench::Set("storage", "card_writable", "1");
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] {
            EXPECT_EQ(g_UiState.m_bDataTaken, 0);
            EXPECT_EQ(ReadGbkField(g_TestPara.m_szComponent, 20), CString(u"GJ-9"));
            EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 0);
            CString saved;
            ASSERT_TRUE(MakeComponentPath(0, u"SITE", u"未命名", saved));
            EXPECT_TRUE(PathExists(saved));
        });
    });
    EXPECT_EQ(prompts, std::vector<CString>{Msg(156)});
}

// The component box shows the last opened file's name; with a component
// measured under another name, OK would store that name and the next save
// would replace that file. OK asks as it does for a new component.
TEST_F(SettingsTest, OkAsksBeforeTheMeasuredComponentTakesTheNameOfAnotherFile)
{
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength", nullptr);
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength\\brg1", nullptr);
    ASSERT_TRUE(Touch(u"\\Storage Card\\R8Data\\R8Strength\\brg1\\梁1z.QSW"));
    theApp.m_myPara.lastOpendProject = u"brg1";
    theApp.m_myPara.lasttOpendFile = u"梁1z";
    std::vector<CString> prompts;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] { Measured(dlg, 2); });
        OpenSettings(d);
        EXPECT_EQ(d.ComboText(Page::IDD, Page::IDC_PROJECT), CString(u"brg1"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_COMPONENT), CString(u"梁1z"));
        ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
        prompts.push_back(Prompt(d));
        EXPECT_TRUE(d.FindDialog(CSettingDlg::IDD)) << "the dialog stays open";
        Close(d, CSettingDlg::IDD, IDCANCEL);
        d.OnUi([&] {
            EXPECT_EQ(ReadGbkField(g_TestPara.m_szComponent, 20), CString(u"未命名"));
            EXPECT_EQ(g_UiState.m_bDataTaken, 1);
        });
        // The names it was measured under (in any letter case) need no question.
        theApp.m_myPara.lasttOpendFile = u"未命名";
        OpenSettings(d);
        Close(d, CSettingDlg::IDD, IDOK);
    });
    EXPECT_EQ(prompts, std::vector<CString>{Msg(111)});
    EXPECT_EQ(ReadGbkField(g_TestPara.m_szComponent, 20), CString(u"未命名"));
}

// A corner-method component from a file that still carries 55 (a new
// component's value) where its method belongs, opened again: settings OK
// without a change keeps every measured value, the corner distance with its
// tenth, and area slots past the fifth that hold no reading.
TEST_F(SettingsTest, UnchangedOkKeepsEveryMeasuredValueOfAReopenedCornerComponent)
{
    struct Values {
        float distance = 0.0f;
        std::vector<float> points, areas;
        bool operator==(const Values&) const = default;
    };
    auto values = [] {
        Values v;
        const CSonicComponent& c = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
        v.distance = c.m_fDistance;
        for (int k = 0; k < c.m_nPointCount; ++k) {
            v.points.push_back(c.m_arrPoints[k].m_fDistance);
            v.points.push_back(c.m_arrPoints[k].m_fSoundTime);
        }
        const CStrengthComponent& s = g_ProjectDoc.m_StrengthData.m_Component;
        for (int a = 0; a < s.m_nAreaCount; ++a) {
            const CTestArea& area = s.m_arrAreas[a];
            v.areas.push_back(area.m_fDistance);
            v.areas.push_back(area.m_fVelocity);
            v.areas.push_back(area.m_fCorrVelocity);
            for (int k = 0; k < area.GetSlotCount(); ++k)
                v.areas.push_back(area.m_pSoundTimes[k]);
        }
        return v;
    };
    Values before;
    int slots = 0;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            g_TestPara.m_nTestMethod = 2;
            g_TestPara.m_fL1 = g_TestPara.m_fL2 = 50.0f;
            g_TestPara.m_fDistance = 70.7f;
            g_TestPara.m_nAreaCount = 2;
            g_TestPara.m_nPointsPerArea = 3;
            g_TestPara.m_fZeroTime = 10.0f;
            dlg.StartNewComponent();
            dlg.SelectCurrentComponent();
            CSonicComponent& c = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
            c.m_nExtraParam = 55;
            CStrengthComponent& s = g_ProjectDoc.m_StrengthData.m_Component;
            for (int k = 0; k < 6; ++k) {
                CSonicPoint& p = c.m_arrPoints[k];
                p.m_fDistance = 70.7f;
                p.m_fArrivalTime = 56.0f + static_cast<float>(k);
                p.m_fSoundTime = p.m_fArrivalTime - 10.0f;
                p.m_nValid = 1;
                CTestArea& area = s.m_arrAreas[k / 3];
                area.m_nAreaNo = static_cast<WORD>(k / 3 + 1);
                area.m_fDistance = 70.7f;
                area.m_pArrivalTimes[k % 3] = p.m_fArrivalTime;
                area.m_pSoundTimes[k % 3] = p.m_fSoundTime;
                area.m_pValid[k % 3] = 1;
                area.m_nState = 1;
            }
            c.m_nPointCount = 6;
            s.m_nAreaCount = 2;
            g_UiState.m_nPointCounter = 6;
            g_UiState.m_bDataTaken = 1;
            g_UiState.m_bModified = 1;
            dlg.ComputeStrength();
            ASSERT_TRUE(dlg.SaveComponentFile());
            // File opens it again, after the parameter file forgot the method.
            g_TestPara.m_nTestMethod = 0;
            g_UiState.m_strSelectedFile = u"\\Storage Card\\R8Data\\R8Strength\\SITE\\未命名.QSW";
            ASSERT_TRUE(dlg.OpenDataFile());
            before = values();
            slots = g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas[0].GetSlotCount();
        });
        ASSERT_GT(slots, 5) << "areas with slots past the fifth";
        OpenSettings(d);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_METHOD), CString(u"角测"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"70.7"));
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] {
            const Values after = values();
            EXPECT_EQ(after.distance, before.distance);
            EXPECT_EQ(after.points, before.points);
            EXPECT_EQ(after.areas, before.areas);
            EXPECT_EQ(g_TestPara.m_nTestMethod, 2);
            // Saved and opened once more, the component says its method itself.
            ASSERT_TRUE(dlg.SaveComponentFile());
            g_TestPara.m_nTestMethod = 0;
            ASSERT_TRUE(dlg.OpenDataFile());
            EXPECT_EQ(g_TestPara.m_nTestMethod, 2);
            EXPECT_TRUE(values() == before);
        });
    });
}

TEST_F(SettingsTest, IndexesWithoutARowShowTheFirstRow)
{
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            Measured(dlg, 1);
            // As a block changed behind the load clamp would hold them.
            g_TestPara.m_nSurface = 7;
            g_TestPara.m_nAngleIndex = 20;
            g_TestPara.m_nGradeIndex = 40;
            g_TestPara.m_nTestMethod = 9;
            g_TestPara.m_nRule = 13;
            g_TestPara.m_nAggregate = 5;
            g_TestPara.m_nChannel = 3;
            g_TestPara.m_nWaveJudge = 4;
            g_TestPara.m_fDistance = 123.96f;
        });
        OpenSettings(d);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_SURFACE), CString(u"侧面"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_ANGLE), CString(u"\u219190"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_GRADE), CString(u"C10"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_METHOD), CString(u"对测"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"123")) << "whole millimetres";
        OpenAdvanced(d);
        EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_CHANNEL), CString(u"通道1"));
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_SHOW_CALC));
        EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_RULE), CString(u"全国"));
        EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_AGGREGATE), CString(u"卵石"));
        Close(d, Advanced::IDD, IDOK);
        d.OnUi([&] {
            EXPECT_EQ(g_TestPara.m_nRule, 0);
            EXPECT_EQ(g_TestPara.m_nAggregate, 0);
            EXPECT_EQ(g_TestPara.m_nChannel, 1);
        });
        Close(d, CSettingDlg::IDD, IDCANCEL);
    });
}

TEST(AdvancedSetting, IntervalTextByClosenessToTheShortIntervals)
{
    struct Case {
        float interval;
        const TCHAR* text;
    } cases[] = {{0.025f, u"0.025"}, {0.05f, u"0.05"},   {0.1f, u"0.1"},     {0.4f, u"0.4"},
                 {204.8f, u"204.8"}, {409.6f, u"409.6"}, {0.0259f, u"0.026"}};
    for (const Case& c : cases)
        EXPECT_EQ(Advanced::FormatInterval(c.interval), CString(c.text)) << c.interval;
    EXPECT_EQ(Advanced::LimitValue(5.0f, 1.0f, 10.0f), 5.0f);
    EXPECT_EQ(Advanced::LimitValue(10.0f, 1.0f, 10.0f), 1.0f);
}

// The calculation page shows the rule's own row whatever curve the block
// holds, and a confirmed advanced dialog stores what it shows: the rule's
// curve whole (file and row of the type field), also when nothing was picked,
// when the pick was the rule shown, and in English, where the page is never
// shown.
TEST_F(SettingsTest, ConfirmedAdvancedSettingsKeepTheRuleAndTakeThePickedRulesCurve)
{
    struct Case {
        int language;
        WORD fileRule;
        int pick;     // row picked in the rule field, -1 for none
        int pickType; // row then picked in the aggregate field, -1 for none
        WORD rule;
        WORD aggregate;
        WORD cement;
        float a;
        const char* curve;
    } cases[] = {
        // Confirmed in English without a change: the rule's own curve, also
        // for the rules the English table names twice or not at all.
        {1, 6, -1, -1, 6, 1, 1, 0.035f, "China.cve"},
        {1, 11, -1, -1, 11, 1, 1, 1.39f, "JT3450_2019.cve"},
        {1, 12, -1, -1, 12, 1, 1, 0.5612f, "DBJ52_T043-2019.cve"},
        // The defaults give way to the row the page shows, also when the rule
        // shown is picked again.
        {0, 0, -1, -1, 0, 1, 1, 0.0286f, "China2020.cve"},
        {0, 0, 0, -1, 0, 1, 1, 0.0286f, "China2020.cve"},
        // Picked in Chinese: the type field decides the row.
        {0, 0, 3, -1, 3, 1, 1, 0.585f, "China.cve"},
        {0, 0, 11, -1, 11, 1, 1, 1.39f, "JT3450_2019.cve"},
        // Another type alone: the rule's curve whole, its file too.
        {0, 3, -1, 0, 3, 0, 1, 0.4422f, "China.cve"},
        // Leaving the highway rule: its six points an area become three.
        {0, 11, 0, -1, 0, 1, 1, 0.0286f, "China2020.cve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " rule " << c.fileRule << " pick " << c.pick
                                        << " type " << c.pickType);
        // The block as the file holds it: the defaults' coefficients, the rule
        // and the rule's points an area.
        CTestPara para = FileBlock();
        const CTestPara defaults;
        para.m_nRule = c.fileRule;
        para.m_nPointsPerArea = c.fileRule == 11 ? 6 : 3;
        para.m_nAggregate = 1;
        para.m_nCementType = 1;
        para.m_fCoefA = defaults.m_fCoefA;
        std::memcpy(para.m_szCurveFile, defaults.m_szCurveFile, sizeof para.m_szCurveFile);
        ASSERT_TRUE(para.Save(kStrengthParaFile));
        Language(c.language);
        Run([&](UiDriver& d, CStrengthDlg&) {
            OpenSettings(d);
            OpenAdvanced(d);
            if (c.pick >= 0 || c.pickType >= 0) {
                ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_SHOW_CALC));
                if (c.pick >= 0) {
                    Pick(d, Calc::IDD, Calc::IDC_RULE, c.pick);
                    Shot(d, "calc-rule" + std::to_string(c.pick) + ".png");
                    const bool highway = c.pick == 11;
                    EXPECT_EQ(d.IsVisible(Calc::IDD, Calc::IDC_CEMENT), highway);
                    EXPECT_EQ(d.IsVisible(Calc::IDD, Calc::IDC_AGGREGATE), !highway);
                }
                if (c.pickType >= 0) Pick(d, Calc::IDD, Calc::IDC_AGGREGATE, c.pickType);
                CString rowA;
                rowA.Format(u"%g",
                            static_cast<double>(CurveCoefficientsOf(c.rule, c.pickType >= 0 ? c.pickType : 1)[0]));
                EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_COEF_A), rowA) << "the rule's row is shown";
            }
            Close(d, Advanced::IDD, IDOK);
            Close(d, CSettingDlg::IDD, IDOK);
        });
        for (const CTestPara& p : {g_TestPara, FileBlock()}) {
            EXPECT_EQ(p.m_nRule, c.rule);
            EXPECT_EQ(p.m_nAggregate, c.aggregate);
            EXPECT_EQ(p.m_nCementType, c.cement);
            EXPECT_EQ(p.m_fCoefA, c.a);
            const float* row = CurveCoefficientsOf(c.rule, c.rule == 11 ? c.cement : c.aggregate);
            EXPECT_EQ(p.m_fCoefB, row[1]);
            EXPECT_EQ(p.m_fCoefC, row[2]);
            EXPECT_EQ(p.m_fCoefD, row[3]);
            // Six points per area belong to the highway rule only.
            EXPECT_EQ(p.m_nPointsPerArea, c.rule == 11 ? 6 : 3);
            EXPECT_STREQ(std::string(p.m_szCurveFile, strnlen(p.m_szCurveFile, 20)).c_str(), c.curve);
        }
        EXPECT_EQ(g_TestPara.m_nWaveJudge, 0);
    }
}

// What a settings OK leaves in the block, and what the next component measured
// is given and computed with: a field typed into or picked in holds what was
// given, whatever its text (141 typed over 141.4 shown as "141"); one left
// untouched keeps the block's digits; a confirmed advanced dialog leaves the
// curve its page shows, the rule's row and file, whatever curve the block held.
// The component's first area is measured over the distance a sound takes
// 141.4 / 4.33 or 150.5 / 4.33 µs to cross (4.33 km/s at the block's
// distance), with a rebound value of 37.5.
TEST_F(SettingsTest, TheNextComponentTakesWhatThePageShowedAndTheUserGave)
{
    enum class Block { Distance1414, Distance1505, FactoryCurve, CustomCurve };
    enum class Act {
        NotOpened,    // the curve rows: settings OK without Advanced
        Untouched,    // OK with nothing typed or picked (through Advanced for the curve rows)
        TypedAsShown, // the distance shown typed again; the rule shown picked again
        TypedOther,   // another distance typed; another rule picked
        Picked,       // the corner method picked (legs of 100 mm); rule 4 with crushed stone
    };
    struct Row {
        Block block;
        Act act;
        int language;
        float distance; // in the block and the new component
        WORD method;
        WORD rule;
        const char* curve; // the curve file of the block and the component
        float a;           // coefficient A
        float velocity;    // km/s of the first area
        float strength;    // MPa of the first area
    };
    constexpr float kRow0A = 0.0286f, kFactoryA = 0.0056f, kCustomA = 0.03f;
    std::vector<Row> rows;
    for (const int language : {0, 1}) {
        const Row distanceRows[] = {
            {Block::Distance1414, Act::Untouched, language, 141.4f, 0, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
            {Block::Distance1414, Act::TypedAsShown, language, 141.0f, 0, 0, "China2020.cve", kRow0A, 4.32f, 35.1f},
            {Block::Distance1414, Act::TypedOther, language, 160.0f, 0, 0, "China2020.cve", kRow0A, 4.90f, 45.1f},
            {Block::Distance1414, Act::Picked, language, 141.4f, 2, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
            {Block::Distance1505, Act::Untouched, language, 150.5f, 0, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
            {Block::Distance1505, Act::TypedAsShown, language, 150.0f, 0, 0, "China2020.cve", kRow0A, 4.32f, 35.1f},
            {Block::Distance1505, Act::TypedOther, language, 160.0f, 0, 0, "China2020.cve", kRow0A, 4.60f, 39.7f},
            {Block::Distance1505, Act::Picked, language, 141.4f, 2, 0, "China2020.cve", kRow0A, 4.07f, 31.1f},
        };
        rows.insert(rows.end(), std::begin(distanceRows), std::end(distanceRows));
        const Row curveRows[] = {
            {Block::FactoryCurve, Act::NotOpened, language, 141.4f, 0, 0, "china.cve", kFactoryA, 4.33f, 28.1f},
            {Block::FactoryCurve, Act::Untouched, language, 141.4f, 0, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
            {Block::CustomCurve, Act::NotOpened, language, 141.4f, 0, 0, "Custom.cve", kCustomA, 4.33f, 30.3f},
            {Block::CustomCurve, Act::Untouched, language, 141.4f, 0, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
        };
        rows.insert(rows.end(), std::begin(curveRows), std::end(curveRows));
    }
    // The calculation page is shown on a Chinese screen only.
    const Row chineseCurveRows[] = {
        {Block::FactoryCurve, Act::TypedAsShown, 0, 141.4f, 0, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
        {Block::FactoryCurve, Act::TypedOther, 0, 141.4f, 0, 1, "Beijing.cve", 0.03717f, 4.33f, 30.9f},
        {Block::FactoryCurve, Act::Picked, 0, 141.4f, 0, 4, "SiChuan.cve", 0.0263f, 4.33f, 34.9f},
        {Block::CustomCurve, Act::TypedAsShown, 0, 141.4f, 0, 0, "China2020.cve", kRow0A, 4.33f, 35.2f},
        {Block::CustomCurve, Act::TypedOther, 0, 141.4f, 0, 1, "Beijing.cve", 0.03717f, 4.33f, 30.9f},
        {Block::CustomCurve, Act::Picked, 0, 141.4f, 0, 4, "SiChuan.cve", 0.0263f, 4.33f, 34.9f},
    };
    rows.insert(rows.end(), std::begin(chineseCurveRows), std::end(chineseCurveRows));

    const auto setCurve = [](CTestPara& p, WORD rule, const TCHAR* file, const float(&c)[4]) {
        p.m_nRule = rule;
        SetField(p.m_szCurveFile, sizeof p.m_szCurveFile, file);
        p.m_fCoefA = c[0];
        p.m_fCoefB = c[1];
        p.m_fCoefC = c[2];
        p.m_fCoefD = c[3];
    };
    for (const Row& r : rows) {
        const bool curveRow = r.block == Block::FactoryCurve || r.block == Block::CustomCurve;
        SCOPED_TRACE(testing::Message() << "block " << static_cast<int>(r.block) << ", act " << static_cast<int>(r.act)
                                        << (r.language ? ", English" : ", Chinese"));
        CTestPara para = FileBlock();
        para.m_nTestMethod = 0;
        para.m_fL1 = para.m_fL2 = 100.0f;
        para.m_nPointsPerArea = 3;
        para.m_fDistance = r.block == Block::Distance1505 ? 150.5f : 141.4f;
        const CTestPara factory;
        para.m_nAggregate = 0;
        if (r.block == Block::CustomCurve)
            setCurve(para, 0, u"Custom.cve", {0.03f, 2.0f, 1.1f, 0.0f});
        else if (r.block == Block::FactoryCurve)
            setCurve(para, 0, u"china.cve", {factory.m_fCoefA, factory.m_fCoefB, factory.m_fCoefC, factory.m_fCoefD});
        else
            TakeRulesCurve(para);
        ASSERT_TRUE(para.Save(kStrengthParaFile));
        // The national table's file stands in for the custom curve's own.
        const std::string curves = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/cve/";
        if (r.block == Block::CustomCurve && !fs::exists(curves + "Custom.cve"))
            fs::copy_file(curves + "China2020.cve", curves + "Custom.cve");
        Language(r.language);
        Run([&](UiDriver& d, CStrengthDlg& dlg) {
            OpenSettings(d);
            const bool wide = r.block == Block::Distance1505;
            if (!curveRow) {
                EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(wide ? u"150" : u"141"));
                if (r.act == Act::TypedAsShown) Type(d, Page::IDD, Page::IDC_DISTANCE, wide ? u"150" : u"141");
                if (r.act == Act::TypedOther) Type(d, Page::IDD, Page::IDC_DISTANCE, u"160");
                if (r.act == Act::Picked) {
                    Pick(d, Page::IDD, Page::IDC_METHOD, 2);
                    EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"141.4"));
                }
            } else if (r.act != Act::NotOpened) {
                if (r.language == 0)
                    OpenCurvePage(d);
                else
                    OpenAdvanced(d);
                if (r.language == 0) {
                    EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_RULE), CString(u"全国"));
                    EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_COEF_A), CString(u"0.0286"));
                }
                if (r.act == Act::TypedAsShown) Pick(d, Calc::IDD, Calc::IDC_RULE, 0);
                if (r.act == Act::TypedOther) Pick(d, Calc::IDD, Calc::IDC_RULE, 1);
                if (r.act == Act::Picked) {
                    Pick(d, Calc::IDD, Calc::IDC_RULE, 4);
                    Pick(d, Calc::IDD, Calc::IDC_AGGREGATE, 1);
                }
                Close(d, Advanced::IDD, IDOK);
            }
            Close(d, CSettingDlg::IDD, IDOK);
            d.OnUi([&] {
                for (const CTestPara& p : {g_TestPara, FileBlock()}) {
                    EXPECT_EQ(p.m_fDistance, r.distance);
                    EXPECT_EQ(p.m_nTestMethod, r.method);
                    EXPECT_EQ(p.m_nRule, r.rule);
                    EXPECT_EQ(ReadGbkField(p.m_szCurveFile, sizeof p.m_szCurveFile), CString(r.curve));
                    EXPECT_EQ(p.m_fCoefA, r.a);
                }
                // The next component, as Sample starts it and Save takes its
                // first area's points.
                dlg.StartNewComponent();
                dlg.SelectCurrentComponent();
                const float crossing = (r.block == Block::Distance1505 ? 150.5f : 141.4f) / 4.33f;
                CSonicPoint& shown = *dlg.GetWaveView()->m_pPoint;
                for (int k = 1; k <= 3; ++k) {
                    shown.m_nValid = 1;
                    shown.m_fSoundTime = crossing;
                    shown.m_fArrivalTime = crossing + g_TestPara.m_fZeroTime;
                    shown.m_fDistance = g_TestPara.m_fDistance;
                    dlg.StorePoint(k);
                }
                CSonicComponent& sonic = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
                CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
                sonic.m_nPointCount = 3;
                strength.m_nAreaCount = 1;
                CTestArea& area = strength.m_arrAreas[0];
                const CCurveRecord& curve = g_ProjectDoc.m_StrengthData.m_CurveRecord;
                area.m_fRm = 37.5f;
                ASSERT_TRUE(dlg.ComputeStrength());
                EXPECT_EQ(sonic.m_fDistance, r.distance);
                EXPECT_EQ(area.m_fDistance, r.distance);
                EXPECT_EQ(sonic.m_nExtraParam, r.method);
                EXPECT_EQ(curve.m_nRule, static_cast<SHORT>(r.rule));
                EXPECT_EQ(ReadGbkField(curve.m_szCurveFile, sizeof curve.m_szCurveFile), CString(r.curve));
                EXPECT_EQ(curve.m_fCoefA, r.a);
                EXPECT_FLOAT_EQ(area.m_fVelocity, r.velocity);
                EXPECT_FLOAT_EQ(area.m_fStrength, r.strength);
                g_UiState.m_bDataTaken = 0;
                g_UiState.m_bModified = 0;
            });
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Numbers the fields show with fewer digits than the block holds ("10" for a
// zero time of 10.000001): untouched, OK keeps the block's digits; typed as
// they show, they hold what was typed; a channel picked after a typed zero
// time shows that channel's stored one again, which then keeps its digits.
TEST_F(SettingsTest, ANumberTypedAsItShowsHoldsWhatWasTyped)
{
    enum class Act { Untouched, TypedAsShown, TypedThenChannelPicked };
    const float zeroTime = 10.000001f, factor = 1.5000001f;
    ASSERT_NE(zeroTime, 10.0f);
    ASSERT_NE(factor, 1.5f);
    for (const int language : {0, 1}) {
        for (const Act act : {Act::Untouched, Act::TypedAsShown, Act::TypedThenChannelPicked}) {
            SCOPED_TRACE(testing::Message()
                         << "act " << static_cast<int>(act) << (language ? ", English" : ", Chinese"));
            CTestPara para = FileBlock();
            para.m_nTestMethod = 1; // the surface method: the factor can be typed
            para.m_nChannel = 1;
            para.m_fZeroTime = para.m_fZeroTime1 = zeroTime;
            para.m_fVelocityFactor = factor;
            ASSERT_TRUE(para.Save(kStrengthParaFile));
            Language(language);
            Run([&](UiDriver& d, CStrengthDlg&) {
                OpenSettings(d);
                OpenAdvanced(d);
                EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_ZERO_TIME), CString(u"10"));
                if (act != Act::Untouched) Type(d, Advanced::IDD, Advanced::IDC_ZERO_TIME, u"10");
                if (act == Act::TypedThenChannelPicked) Pick(d, Advanced::IDD, Advanced::IDC_CHANNEL, 0);
                if (language == 0) {
                    ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_SHOW_CALC));
                    EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_VELOCITY_FACTOR), CString(u"1.5"));
                    if (act != Act::Untouched) Type(d, Calc::IDD, Calc::IDC_VELOCITY_FACTOR, u"1.5");
                }
                Close(d, Advanced::IDD, IDOK);
                Close(d, CSettingDlg::IDD, IDOK);
            });
            const bool typed = act != Act::Untouched;
            for (const CTestPara& p : {g_TestPara, FileBlock()}) {
                const float zero = act == Act::TypedAsShown ? 10.0f : zeroTime;
                EXPECT_EQ(p.m_fZeroTime, zero);
                EXPECT_EQ(p.m_fZeroTime1, zero);
                EXPECT_EQ(p.m_fVelocityFactor, typed && language == 0 ? 1.5f : factor);
            }
        }
    }
}

// A number typed with a PC keyboard's keys past a field's pad is read on OK as
// that pad reads a number: the distances are whole numbers, the area count
// stays within the pad's range. What the pad would not take is refused with
// the exchange's message, the dialog stays open with the text, and Cancel
// then leaves the block as it was.
TEST_F(SettingsTest, ANumberTypedWithKeysIsReadAsTheFieldsPadReadsIt)
{
    const struct {
        UINT field;
        const char16_t* typed;
        float stored;            // when taken
        const char16_t* refusal; // a part of the refusal's message; nullptr: taken
    } rows[] = {
        {Page::IDC_DISTANCE, u"350", 350.0f, nullptr},
        {Page::IDC_DISTANCE, u"350.5", 0.0f, u"请输入一个整数"},
        {Page::IDC_AREA_COUNT, u"20", 20.0f, nullptr},
        {Page::IDC_AREA_COUNT, u"60", 0.0f, u"1 和 50"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.field << " " << platform::text::WideToUtf8(row.typed));
        CTestPara para = FileBlock();
        para.m_fDistance = 150.0f;
        para.m_nAreaCount = 10;
        ASSERT_TRUE(para.Save(kStrengthParaFile));
        Run([&](UiDriver& d, CStrengthDlg&) {
            OpenSettings(d);
            ASSERT_TRUE(r8test::TypeWithKeysPastPad(d, Page::IDD, row.field, row.typed, kWaitMs));
            if (row.refusal) {
                ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
                ASSERT_TRUE(d.WaitForMessageBox(row.refusal, kWaitMs)) << "refused without a word";
                ASSERT_TRUE(d.Answer(IDOK));
                EXPECT_NE(d.FindDialog(CSettingDlg::IDD), nullptr) << "the dialog stays open";
                EXPECT_EQ(d.Text(Page::IDD, row.field), CString(row.typed)) << "left for correction";
                Close(d, CSettingDlg::IDD, IDCANCEL);
            } else {
                Close(d, CSettingDlg::IDD, IDOK);
            }
        });
        for (const CTestPara& p : {g_TestPara, FileBlock()}) {
            const bool distance = row.field == Page::IDC_DISTANCE;
            const float taken = row.refusal ? (distance ? 150.0f : 10.0f) : row.stored;
            EXPECT_EQ(distance ? p.m_fDistance : static_cast<float>(p.m_nAreaCount), taken);
        }
    }
}

TEST_F(SettingsTest, CancelAfterAChangedRuleKeepsTheRule)
{
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        OpenCurvePage(d);
        Pick(d, Calc::IDD, Calc::IDC_RULE, 11);
        Close(d, Advanced::IDD, IDOK);
        // The page follows the highway rule at once.
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_POINT_COUNT), CString(u"6"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"350"));
        EXPECT_TRUE(d.IsVisible(Page::IDD, Page::IDC_DISTANCE2));
        EXPECT_FALSE(d.IsEnabled(Page::IDD, Page::IDC_METHOD));
        Shot(d, "settings-highway.png");
        Close(d, CSettingDlg::IDD, IDCANCEL);
    });
    EXPECT_EQ(g_TestPara.m_nRule, 0);
    EXPECT_EQ(FileBlock().m_nRule, 0);
    EXPECT_EQ(g_TestPara.m_nPointsPerArea, 3);
}

TEST_F(SettingsTest, ZeroKeepsOnlyTheSamplingValuesAndStartsTheCalibration)
{
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        Pick(d, Page::IDD, Page::IDC_GRADE, 0);
        OpenAdvanced(d);
        Pick(d, Advanced::IDD, Advanced::IDC_INTERVAL, 5);
        EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_INTERVAL), CString(u"0.8"));
        Pick(d, Advanced::IDD, Advanced::IDC_VOLTAGE, 3);
        // The second channel brings its own zero time.
        Pick(d, Advanced::IDD, Advanced::IDC_CHANNEL, 1);
        EXPECT_EQ(d.Text(Advanced::IDD, Advanced::IDC_ZERO_TIME), CString(u"10"));
        Type(d, Advanced::IDD, Advanced::IDC_ZERO_TIME, u"12.5");
        // A cancelled calibration changes nothing and leaves the dialog open.
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_ZERO));
        Close(d, CZeroDlg::IDD, IDCANCEL);
        EXPECT_TRUE(d.FindDialog(Advanced::IDD));
        d.OnUi([] { EXPECT_EQ(g_UiState.m_bZeroRequested, 0); });
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_ZERO));
        Close(d, CZeroDlg::IDD, IDOK);
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 4; }, kWaitMs, "calibrating"));
    });
    for (const CTestPara& p : {g_TestPara, FileBlock()}) {
        EXPECT_FLOAT_EQ(p.m_fInterval, 0.8f);
        EXPECT_EQ(p.m_nVoltage, 1000);
        EXPECT_EQ(p.m_nChannel, 2);
        EXPECT_FLOAT_EQ(p.m_fZeroTime2, 12.5f);
        EXPECT_FLOAT_EQ(p.m_fZeroTime, 12.5f);
        EXPECT_EQ(p.m_nGradeIndex, 7) << "the page's change is dropped";
    }
}

// Without the board the calibration asked for does not start: the notice of
// the start comes again when the settings close.
TEST_F(SettingsTest, ZeroWithoutTheBoardShowsTheNoticeAndStartsNoCalibration)
{
    r8test::BoardMissing missing;
    Run([&](UiDriver& d, CStrengthDlg&) {
        ASSERT_TRUE(r8test::AnswerNoBoardNotice(d, kWaitMs));
        OpenSettings(d);
        OpenAdvanced(d);
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_ZERO));
        Close(d, CZeroDlg::IDD, IDOK);
        ASSERT_TRUE(d.WaitUntil([&] { return r8test::NoBoardNoticeShown(d) || g_UiState.m_nSampleState != 0; }, kWaitMs,
                                "the notice or the calibration"));
        d.OnUi([] { EXPECT_EQ(g_UiState.m_nSampleState, 0) << "calibrating without the board"; });
        ASSERT_TRUE(r8test::AnswerNoBoardNotice(d, kWaitMs));
        d.OnUi([] {
            EXPECT_EQ(g_UiState.m_nSampleState, 0);
            EXPECT_EQ(g_UiState.m_bZeroRequested, 0);
        });
    });
}

TEST_F(SettingsTest, FactoryResetRestoresTheDefaultsAfterTheQuestion)
{
    std::vector<CString> prompts;
    Run([&](UiDriver& d, CStrengthDlg&) {
        OpenSettings(d);
        Pick(d, Page::IDD, Page::IDC_GRADE, 0);
        Close(d, CSettingDlg::IDD, IDOK);
        OpenSettings(d);
        // On this model the channel is shown, not chosen.
        d.OnUi([] { g_SysPara.strDeviceType = u"V8100"; });
        OpenAdvanced(d);
        d.OnUi([] { g_SysPara.strDeviceType.Empty(); });
        EXPECT_TRUE(d.IsVisible(Advanced::IDD, Advanced::IDC_CHANNEL));
        EXPECT_FALSE(d.IsEnabled(Advanced::IDD, Advanced::IDC_CHANNEL));
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_RESET));
        prompts.push_back(Prompt(d, IDCANCEL));
        EXPECT_TRUE(d.FindDialog(Advanced::IDD));
        ASSERT_TRUE(d.Tap(Advanced::IDD, Advanced::IDC_RESET));
        prompts.push_back(Prompt(d, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, kWaitMs, "closed"));
    });
    EXPECT_EQ(prompts, (std::vector<CString>{Msg(125), Msg(125)}));
    EXPECT_EQ(g_TestPara.m_nGradeIndex, CTestPara().m_nGradeIndex);
    EXPECT_EQ(FileBlock().m_nGradeIndex, CTestPara().m_nGradeIndex);
    EXPECT_EQ(g_UiState.m_bResetRequested, 0);
}

// A distance no whole number holds, as a block changed behind the load clamp
// would hold it: the page shows it as it is, cut to whole millimetres without
// a conversion to int, whose result would be undefined.
TEST_F(SettingsTest, ADistanceBeyondEveryWholeNumberShowsAsItIs)
{
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            Measured(dlg, 1);
            g_TestPara.m_fDistance = -1e30f;
            g_TestPara.m_fDistance2 = 3e9f;
        });
        OpenSettings(d);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE), CString(u"-1e+30"));
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_DISTANCE2), CString(u"3e+09"));
        Close(d, CSettingDlg::IDD, IDCANCEL);
        d.OnUi([] { g_UiState.m_bDataTaken = 0; });
    });
}

// Opens `path` as the File command does, remembering the file as it does; the
// message box it shows is answered and its text returned ("" without one).
CString OpenThroughDialog(UiDriver& d, DialogOpening& opening, const CString& path)
{
    d.OnUi([&] {
        theApp.m_myPara.lastOpendProject = GetFileNameOfPath(GetFolderOfPath(path));
        theApp.m_myPara.lasttOpendFile = GetFileTitleOfPath(path);
    });
    return opening.Open(path);
}

CCurveRecord& Curve()
{
    return g_ProjectDoc.m_StrengthData.m_CurveRecord;
}

CString StrengthFile(const CString& name)
{
    return CString(u"\\Storage Card\\R8Data\\R8Strength\\SITE\\") + name + u".QSW";
}

// The component of a row as the program measures and completes it: readings of
// many digits, every other one picked by hand, stored area by area; the strength
// computed, the last area completed and the file saved.
void MeasureAndComplete(CStrengthDlg& dlg, const r8test::UnchangedOkCase& c, const CString& name)
{
    // A new component: it comes from no file.
    g_UiState.m_strSourceFile.Empty();
    g_UiState.m_bReplaceAgreed = FALSE;
    CopyToGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent, name);
    // The highway rule measures six points an area by the surface method; the
    // other rows the national curve by the opposed method.
    const bool highway = c.edit == r8test::Edit::TypedDistance2;
    const int rule = highway ? 11 : 0;
    const float* curve = CurveCoefficientsOf(rule, 0);
    g_TestPara.m_nRule = static_cast<WORD>(rule);
    CopyToGbkField(g_TestPara.m_szCurveFile, sizeof g_TestPara.m_szCurveFile, CRebCurve::CurveFileOfRule(rule));
    g_TestPara.m_nAggregate = 0;
    g_TestPara.m_fCoefA = curve[0];
    g_TestPara.m_fCoefB = curve[1];
    g_TestPara.m_fCoefC = curve[2];
    g_TestPara.m_fCoefD = curve[3];
    g_TestPara.m_nTestMethod = highway ? 1 : 0;
    g_TestPara.m_nPointsPerArea = static_cast<WORD>(c.perLine);
    g_TestPara.m_nAreaCount = static_cast<WORD>((c.measured - 1) / c.perLine + 1);
    g_TestPara.m_fDistance = c.distance;
    g_TestPara.m_fZeroTime = c.zeroTime;
    g_TestPara.m_nSurface = static_cast<WORD>(c.surface);
    dlg.StartNewComponent();
    dlg.SelectCurrentComponent();
    CSonicComponent& sonic = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
    CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
    for (int k = 1; k <= c.measured; ++k) {
        const r8test::Reading r = r8test::ReadingOf(k, c.zeroTime);
        CSonicPoint& p = sonic.m_arrPoints[k - 1];
        p.m_nValid = 1;
        p.m_fArrivalTime = r.arrival;
        p.m_fSoundTime = r.sound;
        p.m_fAmplitude = r.amplitude;
        p.m_fDistance = c.distance;
        p.m_fDistance2 = g_TestPara.m_fDistance2;
        p.m_bManualPick = r8test::PickedByHand(k) ? 1 : 0;
        const int a = (k - 1) / c.perLine;
        CTestArea& area = strength.m_arrAreas[a];
        area.m_nAreaNo = static_cast<WORD>(a + 1);
        area.m_fDistance = c.distance;
        area.m_fDistance2 = g_TestPara.m_fDistance2;
        area.m_pArrivalTimes[(k - 1) % c.perLine] = r.arrival;
        area.m_pSoundTimes[(k - 1) % c.perLine] = r.sound;
        area.m_pValid[(k - 1) % c.perLine] = 1;
        area.m_nState = 1;
    }
    sonic.m_nPointCount = static_cast<SHORT>(c.measured);
    strength.m_nAreaCount = static_cast<SHORT>((c.measured - 1) / c.perLine + 1);
    g_UiState.m_nPointCounter = c.measured;
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 1;
    dlg.ComputeStrength();
    ASSERT_TRUE(dlg.CompleteComponent());
    if (c.savedBefore) {
        // As the program saved a component before it stamped the surface into
        // the second word.
        strength.m_nSurface2 = 0;
        ASSERT_TRUE(dlg.SaveComponentFile());
    }
}

// The row's edit put into the component in hand, which is then computed again
// and saved as it stands.
void EditAndSave(CStrengthDlg& dlg, const r8test::UnchangedOkCase& c)
{
    using r8test::Edit;
    CSonicComponent& sonic = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
    CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
    CCurveRecord& curve = g_ProjectDoc.m_StrengthData.m_CurveRecord;
    switch (c.edit) {
    case Edit::None:
        return;
    case Edit::TypedDistance2:
        // The highway rule's velocities take every second reading at the
        // second distance; the area input stores one typed for area 1 in its
        // points and the area.
        ASSERT_EQ(curve.m_nRule, 11);
        ASSERT_NE(sonic.m_fDistance2, c.value);
        for (int k = 0; k < c.perLine; ++k)
            sonic.m_arrPoints[k].m_fDistance2 = c.value;
        strength.m_arrAreas[0].m_fDistance2 = c.value;
        break;
    case Edit::SampleLength:
    case Edit::SampleLengthAbove:
        ASSERT_NO_FATAL_FAILURE(r8test::EditSampling(sonic, c));
        break;
    case Edit::Grade:
        strength.m_nGrade = static_cast<WORD>(c.value);
        break;
    case Edit::Angle:
        strength.m_nAngle = strength.m_nAngle2 = static_cast<SHORT>(c.value);
        break;
    case Edit::Distance2:
        sonic.m_fDistance2 = c.value;
        break;
    case Edit::Voltage:
        ASSERT_NO_FATAL_FAILURE(r8test::EditSampling(sonic, c));
        break;
    case Edit::Confidence:
        curve.m_fConfidence = c.value;
        break;
    case Edit::OutlierLevel:
        curve.m_nOutlierLevel = static_cast<WORD>(c.value);
        break;
    case Edit::Unpadded:
        ASSERT_GT(sonic.m_nPointCount, c.measured);
        sonic.m_nPointCount = static_cast<SHORT>(c.measured);
        break;
    default:
        FAIL() << "no such value in a strength component";
    }
    dlg.ComputeStrength();
    ASSERT_TRUE(dlg.SaveComponentFile());
}

// Settings OK that changes nothing leaves every byte of the component: the
// surface words of a top or bottom component (also one saved with 0 in the
// second), readings picked by hand, distances and zero times of many digits,
// a second distance typed for one area, waveforms longer than the sample
// length, and values the settings would not take.
TEST_F(SettingsTest, UnchangedOkLeavesEveryByteOfTheComponent)
{
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";
    std::string parameters;
    int row = 0;
    for (const r8test::UnchangedOkCase& c : r8test::kUnchangedOkCases) {
        if (std::string(c.program) != "strength") continue;
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(r8test::SomePickMovesWhenRecomputed(c.measured, c.zeroTime));
        CString name;
        name.Format(u"ROW-%d", ++row);
        const std::string host =
            ui.Image().Root() + "/Storage Card/R8Data/R8Strength/SITE/ROW-" + std::to_string(row) + ".QSW";
        std::string before;
        RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
            DialogOpening opening(d, dlg);
            d.OnUi([&] {
                MeasureAndComplete(dlg, c, name);
                EditAndSave(dlg, c);
            });
            before = r8test::ReadHostFile(host);
            ASSERT_GT(before.size(), 1096u);
            ASSERT_EQ(OpenThroughDialog(d, opening, StrengthFile(name)), CString());
            d.OnUi([&] {
                ASSERT_EQ(opening.Opened(), 1);
                EXPECT_EQ(g_ProjectDoc.m_StrengthData.m_Component.m_nSurface, c.surface);
                EXPECT_EQ(g_ProjectDoc.m_StrengthData.m_Component.m_nSurface2, c.savedBefore ? 0 : c.surface);
            });
            parameters = r8test::ReadHostFile(ini);
            OpenSettings(d);
            Close(d, CSettingDlg::IDD, IDOK);
            d.OnUi(
                [&] { EXPECT_EQ(g_UiState.m_bModified, 1) << "the OK counts as a change: Exit writes the component"; });
            ASSERT_TRUE(ExitAnsweringYes<CStrengthDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(host)), "");
        EXPECT_EQ(r8test::FirstDifference(parameters, r8test::ReadHostFile(ini)), "")
            << "R8Strength.ini as the opening left it";
    }
    EXPECT_EQ(row, 13);
}

// Values of an opened file outside the settings' limits: one the points were
// measured with refuses the file (MSG_155), one that only steers what comes
// next (the confidence and the outlier level too) leaves the block's value,
// and "R8Strength.ini" keeps every byte. A curve no row has is shown as the
// default curve whole, as the component is computed: the block, and so
// "R8Strength.ini", take that curve and nothing of the file's.
// A stored sample length above the points' buffer length reads as the buffer
// length: that file opens with it.
TEST_F(SettingsTest, FileValuesOutsideTheSettingsLimitsNeverReachTheParameterFile)
{
    using Damage = std::function<void(CSonicComponent&, CStrengthComponent&)>;
    const struct Case {
        const char* what;
        Damage damage;
        bool refused;
        bool curveShown = false;
    } cases[] = {
        {"distance -1e30 (one flipped exponent bit)",
         [](CSonicComponent& s, CStrengthComponent&) { s.m_fDistance = -1e30f; }, true},
        {"distance 0", [](CSonicComponent& s, CStrengthComponent&) { s.m_fDistance = 0.0f; }, true},
        {"17 points per area", [](CSonicComponent& s, CStrengthComponent&) { s.m_nPointsPerArea = 17; }, true},
        {"test method 7", [](CSonicComponent& s, CStrengthComponent&) { s.m_nExtraParam = 7; }, false},
        {"test method 65535", [](CSonicComponent& s, CStrengthComponent&) { s.m_nExtraParam = 65535; }, false},
        {"second distance -1e30", [](CSonicComponent& s, CStrengthComponent&) { s.m_fDistance2 = -1e30f; }, false},
        {"velocity factor 1e30", [](CSonicComponent&, CStrengthComponent& r) { r.m_fVelocityFactor = 1e30f; }, false},
        {"leg L1 -5", [](CSonicComponent&, CStrengthComponent& r) { r.m_nL1 = -5; }, false},
        {"sample length 32767", [](CSonicComponent& s, CStrengthComponent&) { s.m_nSampleLength = 32767; }, false},
        {"coefficient A 1e30", [](CSonicComponent&, CStrengthComponent&) { Curve().m_fCoefA = 1e30f; }, false, true},
        {"coefficient D -5", [](CSonicComponent&, CStrengthComponent&) { Curve().m_fCoefD = -5.0f; }, false, true},
        {"confidence 7.0", [](CSonicComponent&, CStrengthComponent&) { Curve().m_fConfidence = 7.0f; }, false},
        {"outlier level 9", [](CSonicComponent&, CStrengthComponent&) { Curve().m_nOutlierLevel = 9; }, false},
    };
    const r8test::UnchangedOkCase& good = r8test::kUnchangedOkCases[0];
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";
    RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
        DialogOpening opening(d, dlg);
        int row = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            CString name;
            name.Format(u"BAD-%d", ++row);
            // A component measured with the block's settings and opened, which
            // leaves the block and "R8Strength.ini" as that file gives them;
            // then the one value damaged and written into the file.
            d.OnUi([&] { MeasureAndComplete(dlg, good, name); });
            ASSERT_EQ(OpenThroughDialog(d, opening, StrengthFile(name)), CString());
            float distance2 = 0.0f, factor = 0.0f, leg = 0.0f, coefA = 0.0f, coefD = 0.0f, confidence = 0.0f;
            WORD outlier = 0;
            d.OnUi([&] {
                distance2 = g_TestPara.m_fDistance2;
                factor = g_TestPara.m_fVelocityFactor;
                leg = g_TestPara.m_fL1;
                coefA = g_TestPara.m_fCoefA;
                coefD = g_TestPara.m_fCoefD;
                confidence = g_TestPara.m_fConfidence;
                outlier = g_TestPara.m_nOutlierFlag;
                c.damage(g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent],
                         g_ProjectDoc.m_StrengthData.m_Component);
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
            const std::string parameters = r8test::ReadHostFile(ini);
            ASSERT_FALSE(parameters.empty());
            const CString text = OpenThroughDialog(d, opening, StrengthFile(name));
            d.OnUi([&] {
                if (c.refused) {
                    EXPECT_EQ(text, ReplaceLangLineBreaks(Msg(155)));
                    EXPECT_EQ(opening.Opened(), 0);
                } else {
                    EXPECT_EQ(text, CString());
                    EXPECT_EQ(opening.Opened(), 1);
                }
                EXPECT_EQ(g_TestPara.m_fDistance, good.distance);
                EXPECT_EQ(g_TestPara.m_fDistance2, distance2);
                EXPECT_EQ(g_TestPara.m_nTestMethod, 0);
                EXPECT_EQ(g_TestPara.m_fVelocityFactor, factor);
                EXPECT_EQ(g_TestPara.m_fL1, leg);
                const CCurveRecord::Curve defaults = CCurveRecord::DefaultCurve();
                EXPECT_EQ(g_TestPara.m_fCoefA, c.curveShown ? defaults.fCoefA : coefA);
                EXPECT_EQ(g_TestPara.m_fCoefD, c.curveShown ? defaults.fCoefD : coefD);
                EXPECT_EQ(g_TestPara.m_nRule, c.curveShown ? defaults.nRule : 0);
                EXPECT_EQ(g_TestPara.m_fConfidence, confidence);
                EXPECT_EQ(g_TestPara.m_nOutlierFlag, outlier);
                EXPECT_EQ(g_TestPara.m_nSampleLength, 2048);
                EXPECT_EQ(g_TestPara.m_nPointsPerArea, 3);
                g_UiState.m_bDataTaken = 0;
            });
            if (c.curveShown) {
                // The block as it now stands, the default curve within it.
                BYTE image[CTestPara::kImageSize];
                d.OnUi([&] { g_TestPara.WriteImage(image); });
                EXPECT_EQ(r8test::FirstDifference(std::string(reinterpret_cast<const char*>(image), sizeof image),
                                                  r8test::ReadHostFile(ini)),
                          "");
            } else {
                EXPECT_EQ(r8test::FirstDifference(parameters, r8test::ReadHostFile(ini)), "");
            }
        }
    });
}

// A measured component whose curve record holds a value no row has (edited, or
// saved by an older program that took 1e30 from the parameter file, with the
// results it computed with it): opened, the calculation page shows the default
// curve's rule whatever the block held, an OK that changes nothing computes
// nothing and the file keeps every byte; computed again, the component's
// values are the default curve's.
TEST_F(SettingsTest, ACurveNoRowHasIsShownAndComputedAsTheDefaultCurve)
{
    const struct {
        const char* what;
        std::function<void(CCurveRecord&)> damage;
    } cases[] = {
        {"coefficient A 1e30", [](CCurveRecord& r) { r.m_fCoefA = 1e30f; }},
        {"coefficient C -1", [](CCurveRecord& r) { r.m_fCoefC = -1.0f; }},
        {"rule 99", [](CCurveRecord& r) { r.m_nRule = 99; }},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CString name;
        name.Format(u"CURVE-%d", ++row);
        const std::string host =
            ui.Image().Root() + "/Storage Card/R8Data/R8Strength/SITE/CURVE-" + std::to_string(row) + ".QSW";
        std::vector<float> expected;
        std::string before;
        RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
            DialogOpening opening(d, dlg);
            d.OnUi([&] {
                MeasureAndComplete(dlg, r8test::kUnchangedOkCases[0], name);
                // Rebound values typed for every area, computed with the
                // default curve: the values the component's should be.
                const CCurveRecord::Curve defaults = CCurveRecord::DefaultCurve();
                Curve().m_nRule = defaults.nRule;
                Curve().m_nAggregate = defaults.nAggregate;
                Curve().m_fCoefA = defaults.fCoefA;
                Curve().m_fCoefB = defaults.fCoefB;
                Curve().m_fCoefC = defaults.fCoefC;
                Curve().m_fCoefD = defaults.fCoefD;
                CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
                for (int a = 0; a < strength.m_nAreaCount; ++a)
                    strength.m_arrAreas[a].m_fRm = 36.4f + a;
                ASSERT_TRUE(dlg.ComputeStrength());
                for (int a = 0; a < strength.m_nAreaCount; ++a) {
                    expected.push_back(strength.m_arrAreas[a].m_fConvStrength);
                    ASSERT_GT(expected.back(), 1.0f);
                    // What an older program computed with the damaged curve.
                    strength.m_arrAreas[a].m_fConvStrength = 4.2e33f;
                    strength.m_arrAreas[a].m_fStrength = strength.m_arrAreas[a].m_fCorrStrength = 4.2e33f;
                }
                c.damage(Curve());
                ASSERT_TRUE(dlg.SaveComponentFile());
                // The block as another component's file left it.
                g_TestPara.m_nRule = 5;
                CopyToGbkField(g_TestPara.m_szCurveFile, sizeof g_TestPara.m_szCurveFile,
                               CRebCurve::CurveFileOfRule(5));
                const float* jiangsu = CurveCoefficientsOf(5, 0);
                g_TestPara.m_fCoefA = jiangsu[0];
                g_TestPara.m_fCoefB = jiangsu[1];
                g_TestPara.m_fCoefC = jiangsu[2];
                g_TestPara.m_fCoefD = jiangsu[3];
            });
            before = r8test::ReadHostFile(host);
            ASSERT_GT(before.size(), 1096u);
            ASSERT_EQ(OpenThroughDialog(d, opening, StrengthFile(name)), CString());
            d.OnUi([&] { ASSERT_EQ(opening.Opened(), 1); });
            OpenSettings(d);
            OpenCurvePage(d);
            EXPECT_EQ(d.Text(Calc::IDD, Calc::IDC_RULE), CString(u"全国")) << "the default curve's rule";
            Close(d, Advanced::IDD, IDOK);
            Close(d, CSettingDlg::IDD, IDOK);
            d.OnUi([&] {
                EXPECT_EQ(g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas[0].m_fConvStrength, 4.2e33f)
                    << "an OK that changes nothing computes nothing";
            });
            ASSERT_TRUE(ExitAnsweringYes<CStrengthDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(host)), "");

        // Computed again (as a typed value does): the default curve's values.
        RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
            DialogOpening opening(d, dlg);
            ASSERT_EQ(OpenThroughDialog(d, opening, StrengthFile(name)), CString());
            d.OnUi([&] {
                ASSERT_EQ(opening.Opened(), 1);
                ASSERT_TRUE(dlg.ComputeStrength());
                const CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
                ASSERT_EQ(static_cast<std::size_t>(strength.m_nAreaCount), expected.size());
                for (int a = 0; a < strength.m_nAreaCount; ++a)
                    EXPECT_EQ(strength.m_arrAreas[a].m_fConvStrength, expected[static_cast<std::size_t>(a)]) << a;
                g_UiState.m_bDataTaken = 0;
                g_UiState.m_bModified = 0;
            });
        });
    }
}

// The row's value put into the component in hand, which is then computed
// again and saved as it stands.
void PutShownByItself(CStrengthDlg& dlg, const r8test::UnchangedAdvancedOkCase& a)
{
    using r8test::ShownByItself;
    switch (a.shown) {
    case ShownByItself::FactoryCurve: {
        // What a component measured on the factory settings carries: the
        // block's default curve, which is not the rule's row of the table.
        const CTestPara factory;
        ASSERT_NE(factory.m_fCoefA, CurveCoefficientsOf(0, 0)[0]);
        Curve().m_nRule = 0;
        Curve().m_nAggregate = 0;
        std::memcpy(Curve().m_szCurveFile, factory.m_szCurveFile, sizeof Curve().m_szCurveFile);
        Curve().m_fCoefA = factory.m_fCoefA;
        Curve().m_fCoefB = factory.m_fCoefB;
        Curve().m_fCoefC = factory.m_fCoefC;
        Curve().m_fCoefD = factory.m_fCoefD;
        break;
    }
    case ShownByItself::PointsPerArea:
        return;
    case ShownByItself::Confidence:
        Curve().m_fConfidence = a.value;
        break;
    case ShownByItself::Aggregate:
        Curve().m_nAggregate = static_cast<WORD>(a.value);
        break;
    case ShownByItself::Rule:
        Curve().m_nRule = static_cast<SHORT>(a.value);
        break;
    default:
        FAIL() << "no such value in a strength component";
    }
    dlg.ComputeStrength();
    ASSERT_TRUE(dlg.SaveComponentFile());
}

// Settings OK through every page, the calculation page shown, with nothing
// typed: what the pages show by themselves (the rule's row for the factory
// curve, a value rounded to its field, the first row for a value no row has)
// leaves every byte of the component, and a rule-0 component keeps its six
// points an area, in the file and for the points still to come. The block
// takes the rule's curve the confirmed advanced dialog showed, for the
// components to come.
TEST_F(SettingsTest, UnchangedOkThroughEveryPageLeavesEveryByteOfTheComponent)
{
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";
    std::string parameters;
    int row = 0;
    for (const r8test::UnchangedAdvancedOkCase& a : r8test::kUnchangedAdvancedOkCases) {
        if (std::string(a.program) != "strength") continue;
        SCOPED_TRACE(a.what);
        r8test::UnchangedOkCase c = r8test::kUnchangedOkCases[0];
        c.measured = a.measured;
        c.perLine = a.perLine;
        CString name;
        name.Format(u"SHOWN-%d", ++row);
        const std::string host =
            ui.Image().Root() + "/Storage Card/R8Data/R8Strength/SITE/SHOWN-" + std::to_string(row) + ".QSW";
        std::string before;
        RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
            DialogOpening opening(d, dlg);
            d.OnUi([&] {
                MeasureAndComplete(dlg, c, name);
                PutShownByItself(dlg, a);
            });
            before = r8test::ReadHostFile(host);
            ASSERT_GT(before.size(), 1096u);
            ASSERT_EQ(OpenThroughDialog(d, opening, StrengthFile(name)), CString());
            d.OnUi([&] { ASSERT_EQ(opening.Opened(), 1); });
            parameters = r8test::ReadHostFile(ini);
            OpenSettings(d);
            OpenCurvePage(d);
            Close(d, Advanced::IDD, IDOK);
            Close(d, CSettingDlg::IDD, IDOK);
            d.OnUi([&] {
                EXPECT_EQ(g_UiState.m_bModified, 1) << "the OK counts as a change: Exit writes the component";
                EXPECT_EQ(g_TestPara.m_nPointsPerArea, a.perLine) << "the points still to come";
            });
            ASSERT_TRUE(ExitAnsweringYes<CStrengthDlg>(d, kWaitMs));
        });
        EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(host)), "");
        EXPECT_EQ(r8test::FirstDifference(AfterAdvancedOk(parameters, true), r8test::ReadHostFile(ini)), "")
            << "R8Strength.ini as the opening left it, with the rule's curve";
    }
    EXPECT_EQ(row, 5);
}

// Settings OK with nothing typed or picked and no component in hand, then
// Exit: "R8Strength.ini" keeps every byte through the settings page alone.
// Through Advanced (on a Chinese screen with its calculation page shown, on an
// English one, with no calculation page, on the sampling group, whose OK still
// stores the page) every byte but what the confirmed advanced dialog derives:
// the rule's curve and the factor of 1 a page shows for a method other than
// the surface method; every number shown with fewer digits keeps its own. The block holds the factory settings, whose
// curve is not the row the calculation page shows for the rule, or stored values other than this build's defaults: many
// digits (distances, legs, zero times, factor, confidence, coefficients) or a rule with a type field of its own. The
// page may show the component the last session remembered, named in the other language, in place of the block's.
TEST_F(SettingsTest, UnchangedOkLeavesEveryByteOfTheParameterFile)
{
    const auto coefficients = [](CTestPara& p, const float(&c)[4]) {
        p.m_fCoefA = c[0];
        p.m_fCoefB = c[1];
        p.m_fCoefC = c[2];
        p.m_fCoefD = c[3];
    };
    const auto manyDigits = [](CTestPara& p) {
        p.m_nAreaCount = 37;
        p.m_nPointsPerArea = 5;
        p.m_fDistance = 123.456789f;
        p.m_fDistance2 = 456.789123f;
        p.m_fL1 = 37.123456f;
        p.m_fL2 = 41.987654f;
        p.m_fInterval = 0.025f;
        p.m_nSampleLength = 512;
        p.m_nVoltage = 65;
        p.m_nChannel = 2;
        p.m_fZeroTime = 11.234567f;
        p.m_fZeroTime1 = 10.123456f;
        p.m_fZeroTime2 = 11.234567f;
        p.m_fVelocityFactor = 1.2345678f;
        p.m_nAngleIndex = 7;
        p.m_nSurface = 2;
        p.m_nGradeIndex = 13;
        p.m_fConfidence = 0.873456f;
        p.m_nOutlierFlag = 0;
        p.m_nBaseline = 1234;
        SetField(p.m_szDate, sizeof p.m_szDate, u"2023年07月15日");
    };
    const struct {
        const char* what;
        std::function<void(CTestPara&)> set;
        bool remembered; // the page shows the other language's unnamed component
    } rows[] = {
        {"factory settings", [](CTestPara&) {}, false},
        {"factory settings, the other language's component remembered", [](CTestPara&) {}, true},
        {"many digits, surface method, rule 3 with crushed stone and a curve of its own",
         [&](CTestPara& p) {
             manyDigits(p);
             p.m_nTestMethod = 1;
             p.m_nRule = 3;
             p.m_nAggregate = 1;
             SetField(p.m_szCurveFile, sizeof p.m_szCurveFile, u"Shanxi-7.cve");
             coefficients(p, {0.0123457f, 1.2345678f, 1.3456789f, -0.0123456f});
         },
         false},
        {"many digits, corner method, rule 7",
         [&](CTestPara& p) {
             manyDigits(p);
             p.m_nTestMethod = 2;
             p.m_fDistance = CTestPara::CornerDistance(p.m_fL1, p.m_fL2);
             p.m_nRule = 7;
             SetField(p.m_szCurveFile, sizeof p.m_szCurveFile, CRebCurve::CurveFileOfRule(7));
             coefficients(p, {0.00913457f, 2.3476123f, 1.3134567f, -0.0113456f});
         },
         true},
        {"highway rule, slag cement, the factory coefficients",
         [](CTestPara& p) {
             p.m_nRule = 11;
             p.m_nCementType = 1;
             p.m_nPointsPerArea = 6;
             p.m_nTestMethod = 1;
             p.m_fDistance = 350.123456f;
             p.m_fDistance2 = 455.987654f;
             SetField(p.m_szCurveFile, sizeof p.m_szCurveFile, CRebCurve::CurveFileOfRule(11));
         },
         false},
        {"Guizhou rule, high-strength sand",
         [&](CTestPara& p) {
             p.m_nRule = 12;
             p.m_nAggregate = 1;
             SetField(p.m_szCurveFile, sizeof p.m_szCurveFile, CRebCurve::CurveFileOfRule(12));
             const float* row = CurveCoefficientsOf(12, 1);
             coefficients(p, {row[0], row[1], row[2], row[3]});
         },
         false},
    };
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";
    for (const auto& row : rows) {
        for (const int language : {0, 1}) {
            for (const bool advanced : {false, true}) {
                SCOPED_TRACE(::testing::Message() << row.what << (language ? ", English" : ", Chinese")
                                                  << (advanced ? ", Advanced opened" : ""));
                CTestPara para;
                row.set(para);
                ASSERT_TRUE(para.Save(kStrengthParaFile));
                Language(language);
                theApp.m_myPara.lasttOpendFile = row.remembered ? (language ? u"未命名" : u"unnamed") : u"";
                // As the program starts: the file read, its component named anew and saved.
                PrepareStrengthParameters();
                const std::string opened = r8test::ReadHostFile(ini);
                ASSERT_EQ(opened.size(), 474u);
                const std::string before = advanced ? AfterAdvancedOk(opened, language == 0) : opened;
                Run([&](UiDriver& d, CStrengthDlg&) {
                    OpenSettings(d);
                    if (row.remembered) {
                        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_COMPONENT), theApp.m_myPara.lasttOpendFile)
                            << "the remembered component is shown";
                    }
                    if (advanced) {
                        if (language == 0)
                            OpenCurvePage(d);
                        else
                            OpenAdvanced(d);
                        Close(d, Advanced::IDD, IDOK);
                    }
                    Close(d, CSettingDlg::IDD, IDOK);
                    EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(ini)), "") << "after OK";
                    ASSERT_TRUE(ExitAnsweringYes<CStrengthDlg>(d, kWaitMs));
                });
                EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(ini)), "") << "after Exit";
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// A component measured under the block's name while the page shows another
// that the last session remembered and never saved: an OK with nothing typed
// leaves the component its name and "R8Strength.ini" every byte; Exit saves
// the component into its own file, and no other file appears.
TEST_F(SettingsTest, UnchangedOkKeepsTheMeasuredComponentsNameThoughThePageShowsTheRememberedOne)
{
    const std::string ini = ui.Image().Root() + "/Flash Disk/V8Uzoz/R8X00Strength/R8Strength.ini";
    const std::string folder = ui.Image().Root() + "/Storage Card/R8Data/R8Strength/SITE/";
    std::string before, parameters;
    Run([&](UiDriver& d, CStrengthDlg& dlg) {
        d.OnUi([&] {
            MeasureAndComplete(dlg, r8test::kUnchangedOkCases[0], u"MEASURED");
            SaveTestPara();
            theApp.m_myPara.lasttOpendFile = u"GJ-7";
        });
        before = r8test::ReadHostFile(folder + "MEASURED.QSW");
        ASSERT_GT(before.size(), 1096u);
        parameters = r8test::ReadHostFile(ini);
        OpenSettings(d);
        EXPECT_EQ(d.Text(Page::IDD, Page::IDC_COMPONENT), CString(u"GJ-7"));
        Close(d, CSettingDlg::IDD, IDOK);
        d.OnUi([&] {
            EXPECT_EQ(ReadGbkField(g_ProjectDoc.m_StrengthData.m_Component.m_szName,
                                   sizeof g_ProjectDoc.m_StrengthData.m_Component.m_szName),
                      CString(u"MEASURED"));
        });
        EXPECT_EQ(r8test::FirstDifference(parameters, r8test::ReadHostFile(ini)), "") << "after OK";
        ASSERT_TRUE(ExitAnsweringYes<CStrengthDlg>(d, kWaitMs));
    });
    EXPECT_EQ(r8test::FirstDifference(before, r8test::ReadHostFile(folder + "MEASURED.QSW")), "");
    EXPECT_FALSE(fs::exists(folder + "GJ-7.QSW"));
    EXPECT_EQ(r8test::FirstDifference(parameters, r8test::ReadHostFile(ini)), "") << "after Exit";
}

} // namespace
