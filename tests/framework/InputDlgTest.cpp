// The input dialog through the real pump, with the real keyboard library
// installed in the image and bound by the application object as at start-up:
// the checks in their order (message, field and keyboard range after each
// refusal), the values that come back and the changed flag, what each mode and
// rule shows, typing on the soft keyboard, and where the keyboard and the
// dialog go by screen size. Both languages.
#include "framework/InputDlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "keyboard/KeyboardResource.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/system/Module.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthInput.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempImage.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiDriver;
using platform::testing::UiSession;

// The language files are written here in SetUp.
constexpr const TCHAR* kFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";
constexpr UINT kPromptIdd = CPromptDlg::IDD;
constexpr UINT kPromptText = CPromptDlg::IDC_PROMPT_TEXT;
// What the caller left in m_nInputChanged: it must survive when nothing changed.
constexpr SHORT kChangedBefore = 7;
// A rule none of the special cases use (0, 11 and 12 each show other fields).
constexpr int kRuleOther = 5;

// CTestApp holds the keyboard parameters and the keyboard's visibility that the checks read.
CTestApp& App()
{
    return *static_cast<CTestApp*>(AfxGetApp());
}

// Defaults handed in when a case leaves a member out. Distance 200, rebound 35.6 and carbonation 2
// lie inside their ranges (1..5000, 10..80, 0..10); distance2 0 is refused wherever the second
// distance is shown.
struct Values {
    float distance = 200.0f;
    float distance2 = 0.0f;
    float time = 50.0f;
    float rebound = 35.6f;
    float carbonation = 2.0f;
};

// A text typed into one edit before confirming (id 0: none).
struct TextOverride {
    UINT id = 0;
    const TCHAR* text = nullptr;
};

// Numbers 43 to 45 pick rows 0 to 2 (number - 43): rebound, carbonation, distance. Language 0 is
// Chinese, 1 English.
const TCHAR* Message(int language, int number)
{
    static const TCHAR* const texts[2][3] = {
        {u"请输入10到80之间的平均回弹值!", u"请输入0到10之间的碳化深度!", u"测距必须在1到5000之间，请重新输入!"},
        {u"Input R between 10 and 80!", u"Input carbonized depth between 0 and 10!",
         u"The digital must be between 1 and 5000, please input again!"},
    };
    return texts[language][number - 43];
}

// A snapshot of m_kbParam; rect is built from its x, y, width and height.
struct KeyboardShown {
    bool visible = false;
    int kind = -1;
    int limit = -1;
    float fMin = 0.0f;
    float fMax = 0.0f;
    CRect rect;
};

class InputDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r8test::InstallHelperLibraries(ui.Image().Root());
        // CreateDirectory makes a single level, so the parent is created before kFolder.
        CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
        CreateDirectory(kFolder, nullptr);
        WriteLanguageFiles(kFolder, TRUE);
        // Binding runs on the UI thread, after the helper libraries have been copied into the
        // image.
        ui.Driver().OnUi([] { ASSERT_TRUE(App().BindHelperLibraries()) << GetLastError(); });
        UseScreen(640, 480);
        UseDocument(true, kRuleOther, 20);
        g_TestPara.m_nAreaCount = 10;
        g_TestPara.m_nPointsPerArea = 2;
    }

    void TearDown() override
    {
        CTestApp& app = App();
        // Unloaded after every test, so the next one binds the copies of its own image.
        r8test::UnbindHelperLibraries(app);
        // Cases switch the language, so it goes back to 0 for the next test.
        g_UiState.SetLanguage(0);
    }

    static void UseScreen(int width, int height)
    {
        g_UiState.m_nScreenWidth = width;
        g_UiState.m_nScreenHeight = height;
        // The layout is derived from the size, so it is recomputed after each change.
        g_UiState.ComputeLayout();
    }

    // One component of `points` points (none when !component) under `rule`,
    // its curve otherwise a block's (a curve no row has is shown as rule 0).
    static void UseDocument(bool component, int rule, int points)
    {
        g_ProjectDoc.m_SonicFile.m_arrComponents.SetSize(1);
        g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount = static_cast<SHORT>(points);
        g_ProjectDoc.m_nCurComponent = component ? 0 : -1;
        // The curve is reset from a default CTestPara first, so afterwards only the rule differs
        // from case to case.
        g_ProjectDoc.m_StrengthData.m_CurveRecord.ResetFromParams(CTestPara());
        g_ProjectDoc.m_StrengthData.m_CurveRecord.m_nRule = static_cast<SHORT>(rule);
    }

    // The caller's side before the dialog runs.
    static void HandIn(const Values& v, SHORT mode)
    {
        g_UiState.m_fInputDistance = v.distance;
        g_UiState.m_fInputDistance2 = v.distance2;
        g_UiState.m_fInputTime = v.time;
        g_UiState.m_fInputRebound = v.rebound;
        g_UiState.m_fInputCarbonation = v.carbonation;
        g_UiState.m_strInputCaption = u"请输入001测区的数据:";
        g_UiState.m_strInputExtra = u"备注";
        g_UiState.m_nInputMode = mode;
        // A value no result sets, so a test can see that the flag survived.
        g_UiState.m_nInputChanged = kChangedBefore;
    }

    static Values HandedOut()
    {
        // In Values's member order, for aggregate initialisation.
        return {g_UiState.m_fInputDistance, g_UiState.m_fInputDistance2, g_UiState.m_fInputTime,
                g_UiState.m_fInputRebound, g_UiState.m_fInputCarbonation};
    }

    // Runs the dialog as the main dialog does; the object lives inside the run,
    // so its destructor (which closes the keyboard) is part of it.
    INT_PTR Run(const std::function<void(UiDriver&, CInputDlg&)>& script)
    {
        CInputDlg* shown = nullptr;
        // The first callable runs the dialog on the UI thread; the second drives it from the test
        // side once the dialog is up.
        return ui.Run(
            [&] {
                CInputDlg dlg;
                dlg.m_context = StrengthInputContext(g_ProjectDoc, g_TestPara);
                // The dialog lives on the UI thread's stack; shown makes it reachable from the
                // script and is cleared once DoModal returns.
                shown = &dlg;
                const INT_PTR r = dlg.DoModal();
                shown = nullptr;
                return r;
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CInputDlg::IDD, 5000));
                CInputDlg* dlg = nullptr;
                // The pointer is read on the UI thread, where it was set.
                d.OnUi([&] { dlg = shown; });
                script(d, *dlg);
            });
    }

    static KeyboardShown Keyboard(UiDriver& d)
    {
        KeyboardShown k;
        // m_kbParam and the visibility are read on the UI thread.
        d.OnUi([&] {
            const KeyboardParam& p = App().m_kbParam;
            k.visible = App().IsKeyboardVisible() != FALSE;
            k.kind = p.nInputKind;
            k.limit = p.nLimit;
            k.fMin = p.valueMin.fValue;
            k.fMax = p.valueMax.fValue;
            k.rect.SetRect(p.nX, p.nY, p.nX + p.nWidth, p.nY + p.nHeight);
        });
        return k;
    }

    static bool WaitKeyboard(UiDriver& d, bool visible)
    {
        // Polls for up to 5000 ms; false when the keyboard never reaches the wanted state.
        return d.WaitUntil([&] { return (App().IsKeyboardVisible() != FALSE) == visible; }, 5000, "keyboard");
    }

    // The id of the dialog's edit that has the focus, 0 for none of them.
    static UINT FocusedField(UiDriver& d)
    {
        const HWND focus = d.FocusedControl();
        for (UINT id : {CInputDlg::IDC_DISTANCE, CInputDlg::IDC_DISTANCE2, CInputDlg::IDC_REBOUND,
                        CInputDlg::IDC_CARBONATION, CInputDlg::IDC_TIME, CInputDlg::IDC_EXTRA}) {
            // A null focus matches no edit, so the result is 0.
            if (focus && d.FindControl(CInputDlg::IDD, id) == focus) return id;
        }
        return 0;
    }

    static void Type(UiDriver& d, CInputDlg& dlg, const TextOverride& o)
    {
        // Sets the text directly, without keystrokes, which is how texts such as "abc" reach a
        // field; an id of 0 types nothing.
        if (o.id) d.OnUi([&] { dlg.SetDlgItemText(static_cast<int>(o.id), o.text); });
    }

    static void Key(UiDriver& d, UINT id) { ASSERT_TRUE(d.Tap(IDD_KEYBOARD, id)) << id; }

    static void TypeDigits(UiDriver& d, const char* digits)
    {
        for (const char* c = digits; *c; ++c) {
            if (*c == '.')
                Key(d, IDC_KEY_POINT);
            else if (*c == '0')
                Key(d, IDC_KEY_0);
            else
                Key(d, IDC_KEY_1 + static_cast<UINT>(*c - '1'));
        }
    }

    // Confirms by the keyboard's OK key when it is shown, else by Enter.
    static void Confirm(UiDriver& d)
    {
        // Which path confirms matters: with the keyboard shown, Enter would go to a different
        // window.
        if (Keyboard(d).visible)
            Key(d, IDC_KEY_OK);
        else
            d.PressKey(VK_RETURN);
    }

    // One session per test, with its own image and driver.
    UiSession ui;
};

TEST_F(InputDlgTest, ChecksRefuseInTheirOrderAndReopenTheField)
{
    struct Case {
        const char* name;
        int language;
        int rule;
        bool component;
        int points;
        Values v;
        TextOverride typed;
        int message;
        UINT field; // where the keyboard reopens, and the focus unless the edit is disabled
        int kind;
        float fMin, fMax;
    } cases[] = {
        {"distance below 1", 1, kRuleOther, true, 20, {.distance = 0.95f}, {}, 45, CInputDlg::IDC_DISTANCE, 2, 1, 5000},
        {"distance above 5000",
         0,
         kRuleOther,
         true,
         20,
         {.distance = 5000.1f},
         {},
         45,
         CInputDlg::IDC_DISTANCE,
         2,
         1,
         5000},
        {"a wrong distance is reported before a wrong rebound",
         1,
         kRuleOther,
         true,
         20,
         {.distance = 0.0f, .rebound = 9.0f},
         {},
         45,
         CInputDlg::IDC_DISTANCE,
         2,
         1,
         5000},
        {"rebound below 10", 0, kRuleOther, true, 20, {.rebound = 9.9f}, {}, 43, CInputDlg::IDC_REBOUND, 2, 10, 80},
        {"rebound above 80", 1, kRuleOther, true, 20, {.rebound = 80.1f}, {}, 43, CInputDlg::IDC_REBOUND, 2, 10, 80},
        {"carbonation above 10: the keyboard comes back from 0",
         0,
         kRuleOther,
         true,
         20,
         {.carbonation = 10.5f},
         {},
         44,
         CInputDlg::IDC_CARBONATION,
         1,
         0,
         10},
        {"carbonation -1 although the keyboard offered it",
         1,
         kRuleOther,
         true,
         20,
         {.carbonation = -1.0f},
         {},
         44,
         CInputDlg::IDC_CARBONATION,
         1,
         0,
         10},
        {"empty carbonation",
         0,
         kRuleOther,
         true,
         20,
         {},
         {CInputDlg::IDC_CARBONATION, u""},
         44,
         CInputDlg::IDC_CARBONATION,
         1,
         0,
         10},
        {"-0.001 as a float lies below -0.001 in double precision",
         1,
         kRuleOther,
         true,
         20,
         {},
         {CInputDlg::IDC_CARBONATION, u"-0.001"},
         44,
         CInputDlg::IDC_CARBONATION,
         1,
         0,
         10},
        {"a distance that is no number",
         0,
         kRuleOther,
         true,
         20,
         {},
         {CInputDlg::IDC_DISTANCE, u"abc"},
         45,
         CInputDlg::IDC_DISTANCE,
         2,
         1,
         5000},
        {"highway: second distance 0",
         0,
         11,
         true,
         20,
         {.distance2 = 0.0f},
         {},
         45,
         CInputDlg::IDC_DISTANCE2,
         2,
         1,
         5000},
        {"rule 0: the hidden carbonation is still tested",
         1,
         0,
         true,
         20,
         {.carbonation = 11.0f},
         {},
         44,
         CInputDlg::IDC_CARBONATION,
         1,
         0,
         10},
        {"rule 12: the hidden carbonation is still tested",
         0,
         12,
         true,
         20,
         {.carbonation = 11.0f},
         {},
         44,
         CInputDlg::IDC_CARBONATION,
         1,
         0,
         10},
        {"no component: the second distance stays shown and is tested",
         1,
         0,
         false,
         20,
         {.distance2 = 0.0f},
         {},
         45,
         CInputDlg::IDC_DISTANCE2,
         2,
         1,
         5000},
        {"too few points: the disabled distance is still tested",
         0,
         kRuleOther,
         true,
         19,
         {.distance = 0.5f},
         {},
         45,
         CInputDlg::IDC_DISTANCE,
         2,
         1,
         5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_UiState.SetLanguage(c.language);
        UseDocument(c.component, c.rule, c.points);
        HandIn(c.v, 0);
        CString message;
        KeyboardShown during, after;
        UINT focus = 0;
        const INT_PTR r = Run([&](UiDriver& d, CInputDlg& dlg) {
            // Without a component no keyboard opens at the start (as in the mode table), so there
            // is nothing to wait for.
            if (c.component) {
                ASSERT_TRUE(WaitKeyboard(d, true));
            }
            Type(d, dlg, c.typed);
            Confirm(d);
            // The message shows while the dialog stays open.
            ASSERT_TRUE(d.WaitForDialog(kPromptIdd, 5000));
            message = d.Text(kPromptIdd, kPromptText);
            during = Keyboard(d);
            d.PressKey(VK_RETURN);
            // Both have to hold before the focus and keyboard are read: the message is gone and
            // the keyboard is back.
            ASSERT_TRUE(d.WaitUntil([&] { return !d.FindDialog(kPromptIdd) && App().IsKeyboardVisible(); }, 5000));
            focus = FocusedField(d);
            after = Keyboard(d);
            // Cancelling by the keyboard ends the dialog with IDCANCEL.
            Key(d, IDC_KEY_CANCEL);
        });
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_EQ(message, CString(Message(c.language, c.message)));
        EXPECT_FALSE(during.visible) << "the keyboard is hidden behind the message";
        // The window system gives no focus to a disabled edit; the keyboard still opens.
        EXPECT_EQ(focus, c.points < 20 ? 0u : c.field);
        EXPECT_EQ(after.kind, c.kind);
        EXPECT_EQ(after.limit, 1);
        EXPECT_EQ(after.fMin, c.fMin);
        EXPECT_EQ(after.fMax, c.fMax);
        // Nothing reaches the caller, and the keyboard went with the dialog.
        const Values out = HandedOut();
        EXPECT_EQ(out.distance, c.v.distance);
        EXPECT_EQ(out.distance2, c.v.distance2);
        EXPECT_EQ(out.rebound, c.v.rebound);
        EXPECT_EQ(out.carbonation, c.v.carbonation);
        // A refusal never sets the changed flag.
        EXPECT_EQ(g_UiState.m_nInputChanged, kChangedBefore);
        EXPECT_FALSE(App().IsKeyboardVisible());
    }
}

TEST_F(InputDlgTest, ConfirmedValuesComeBackAsTypedAndUntouchedOnesWhole)
{
    struct Case {
        const char* name;
        int rule;
        Values in;
        TextOverride typed;
        Values out;
        // The flag after OK: 1 when a value other than the time changed, 2 when the time changed
        // even alongside others, and the caller's 7 when nothing changed.
        SHORT changed;
        TextOverride typed2 = {}; // a second box typed into
    } cases[] = {
        {"lower bounds, all shown exactly",
         kRuleOther,
         {1.0f, 0.0f, 50.0f, 10.0f, 0.0f},
         {},
         {1.0f, 0.0f, 50.0f, 10.0f, 0.0f},
         kChangedBefore},
        {"upper bounds",
         kRuleOther,
         {5000.0f, 0.0f, 50.0f, 80.0f, 10.0f},
         {},
         {5000.0f, 0.0f, 50.0f, 80.0f, 10.0f},
         kChangedBefore},
        {"carbonation -0.0005 passes",
         kRuleOther,
         {},
         {CInputDlg::IDC_CARBONATION, u"-0.0005"},
         {200.0f, 0.0f, 50.0f, 35.6f, -0.0005f},
         1},
        {"shown to six digits, an untouched 123.4567 comes back whole and unchanged",
         kRuleOther,
         {.distance = 123.4567f},
         {},
         {.distance = 123.4567f},
         kChangedBefore},
        {"a changed time wins over other changes",
         kRuleOther,
         {.distance = 123.4567f, .time = 123.4567f},
         {CInputDlg::IDC_DISTANCE, u"300"},
         {.distance = 300.0f, .time = 60.0f},
         2,
         {CInputDlg::IDC_TIME, u"60"}},
        {"highway: the second distance is returned",
         11,
         {.distance2 = 30.0f},
         {CInputDlg::IDC_DISTANCE2, u"2500"},
         {.distance2 = 2500.0f},
         1},
        {"hidden second distance: untested, returned whole",
         kRuleOther,
         {.distance2 = 123.4567f},
         {},
         {.distance2 = 123.4567f},
         kChangedBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDocument(true, c.rule, 20);
        HandIn(c.in, 0);
        const INT_PTR r = Run([&](UiDriver& d, CInputDlg& dlg) {
            ASSERT_TRUE(WaitKeyboard(d, true));
            Type(d, dlg, c.typed);
            Type(d, dlg, c.typed2);
            Confirm(d);
        });
        EXPECT_EQ(r, IDOK);
        const Values out = HandedOut();
        // An untouched 123.4567 comes back equal as a float although the field shows only six
        // digits, so untouched fields are not re-read from their text.
        EXPECT_EQ(out.distance, c.out.distance);
        EXPECT_EQ(out.distance2, c.out.distance2);
        EXPECT_EQ(out.time, c.out.time);
        EXPECT_EQ(out.rebound, c.out.rebound);
        EXPECT_EQ(out.carbonation, c.out.carbonation);
        EXPECT_EQ(g_UiState.m_nInputChanged, c.changed);
        // The caption and the extra text pass through the run unchanged.
        EXPECT_EQ(g_UiState.m_strInputCaption, u"请输入001测区的数据:");
        EXPECT_EQ(g_UiState.m_strInputExtra, u"备注");
        EXPECT_FALSE(App().IsKeyboardVisible());
    }
}

TEST_F(InputDlgTest, ModesAndRulesDecideFocusKeyboardAndFields)
{
    struct Case {
        const char* name;
        int language;
        SHORT mode;
        int rule;
        bool component;
        int points;
        int pointsPerArea;
        // By mode: 0 opens on the distance, 3 on the rebound, 4 on the carbonation; 1, 2 and 5
        // open no keyboard.
        UINT focus; // 0: none of the edits
        UINT field; // the keyboard's field, 0 without a keyboard
        bool keyboard;
        bool second;
        bool carbonation;
        const TCHAR* distanceLabel;
        bool distancesEnabled;
    } cases[] = {
        {"mode 0, highway", 0, 0, 11, true, 20, 2, CInputDlg::IDC_DISTANCE, CInputDlg::IDC_DISTANCE, true, true, true,
         u"测距1(mm)", true},
        {"mode 0, highway, English", 1, 0, 11, true, 20, 2, CInputDlg::IDC_DISTANCE, CInputDlg::IDC_DISTANCE, true,
         true, true, u"测距1(mm)", true},
        {"mode 3, rule 0", 1, 3, 0, true, 20, 2, CInputDlg::IDC_REBOUND, CInputDlg::IDC_REBOUND, true, false, false,
         u"测距(mm)", true},
        // The focus leaves the edit as it is hidden; the keyboard stays on it.
        {"mode 4, rule 12: the keyboard opens before the field is hidden", 0, 4, 12, true, 20, 2, 0,
         CInputDlg::IDC_CARBONATION, true, false, false, u"测距(mm)", true},
        {"mode 4, other rule", 1, 4, kRuleOther, true, 20, 2, CInputDlg::IDC_CARBONATION, CInputDlg::IDC_CARBONATION,
         true, false, true, u"测距(mm)", true},
        {"mode 1: no field", 0, 1, kRuleOther, true, 20, 2, 0, 0, false, false, true, u"测距(mm)", true},
        {"mode 2: no field", 1, 2, 11, true, 20, 2, 0, 0, false, true, true, u"测距1(mm)", true},
        {"mode 5: no field", 0, 5, kRuleOther, true, 20, 2, 0, 0, false, false, true, u"测距(mm)", true},
        // A disabled edit takes no focus; the keyboard opens for it all the same.
        {"too few points: distances disabled, keyboard on the distance", 0, 0, kRuleOther, true, 19, 2, 0,
         CInputDlg::IDC_DISTANCE, true, false, true, u"测距(mm)", false},
        {"no points per area counts as one", 1, 0, kRuleOther, true, 10, 0, CInputDlg::IDC_DISTANCE,
         CInputDlg::IDC_DISTANCE, true, false, true, u"测距(mm)", true},
        {"no component: the template and the language file", 1, 0, 0, false, 20, 2, 0, 0, false, true, true,
         u"Distance(mm)", true},
        {"no component, Chinese", 0, 3, 11, false, 20, 2, 0, 0, false, true, true, u"测距(mm)", true},
    };
    const TCHAR* rebound[2] = {u"平均回弹值", u"Rm"};
    const TCHAR* carbonation[2] = {u"碳化深度", u"Carbonized Depth"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_UiState.SetLanguage(c.language);
        UseDocument(c.component, c.rule, c.points);
        // 0 per area counts as one: 10 areas times 1 point makes 10 points enough (the "no points
        // per area" row).
        g_TestPara.m_nPointsPerArea = static_cast<WORD>(c.pointsPerArea);
        HandIn({}, c.mode);
        struct {
            UINT focus = 0;
            KeyboardShown kb;
            bool second = false, secondLabel = false, carbonation = false, carbonationLabel = false;
            bool time = true, extra = true, ok = true, cancel = true;
            bool distance = false, distance2 = false;
            CString caption, distanceLabel, secondText, reboundText, carbonationText, distanceText;
        } s;
        // Escape cancels every row, so only the first view of the dialog is checked.
        const INT_PTR r = Run([&](UiDriver& d, CInputDlg&) {
            if (c.keyboard) {
                ASSERT_TRUE(WaitKeyboard(d, true));
            }
            constexpr UINT idd = CInputDlg::IDD;
            s.focus = FocusedField(d);
            s.kb = Keyboard(d);
            s.second = d.IsVisible(idd, CInputDlg::IDC_DISTANCE2);
            s.secondLabel = d.IsVisible(idd, CInputDlg::IDC_DISTANCE2_LABEL);
            s.carbonation = d.IsVisible(idd, CInputDlg::IDC_CARBONATION);
            s.carbonationLabel = d.IsVisible(idd, CInputDlg::IDC_CARBONATION_LABEL);
            // Counted as shown if either the edit or its label is; both must be hidden.
            s.time = d.IsVisible(idd, CInputDlg::IDC_TIME) || d.IsVisible(idd, CInputDlg::IDC_TIME_LABEL);
            s.extra = d.IsVisible(idd, CInputDlg::IDC_EXTRA);
            s.ok = d.IsVisible(idd, IDOK);
            s.cancel = d.IsVisible(idd, IDCANCEL);
            s.distance = d.IsEnabled(idd, CInputDlg::IDC_DISTANCE);
            s.distance2 = d.IsEnabled(idd, CInputDlg::IDC_DISTANCE2);
            s.caption = d.Text(idd, CInputDlg::IDC_CAPTION);
            s.distanceLabel = d.Text(idd, CInputDlg::IDC_DISTANCE_LABEL);
            s.secondText = d.Text(idd, CInputDlg::IDC_DISTANCE2_LABEL);
            s.reboundText = d.Text(idd, CInputDlg::IDC_REBOUND_LABEL);
            s.carbonationText = d.Text(idd, CInputDlg::IDC_CARBONATION_LABEL);
            s.distanceText = d.Text(idd, CInputDlg::IDC_DISTANCE);
            d.PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_EQ(s.focus, c.focus);
        EXPECT_EQ(s.kb.visible, c.keyboard);
        if (c.keyboard) {
            const bool carbonationField = c.field == CInputDlg::IDC_CARBONATION;
            // Carbonation uses kind 1 and offers -1 as its minimum at the first opening; rebound
            // and distance use kind 2 with minimums 10 and 1.
            EXPECT_EQ(s.kb.kind, carbonationField ? 1 : 2);
            EXPECT_EQ(s.kb.fMin, carbonationField ? -1.0f : c.field == CInputDlg::IDC_REBOUND ? 10.0f : 1.0f);
        }
        EXPECT_EQ(s.second, c.second);
        EXPECT_EQ(s.secondLabel, c.second);
        EXPECT_EQ(s.carbonation, c.carbonation);
        EXPECT_EQ(s.carbonationLabel, c.carbonation);
        EXPECT_FALSE(s.time);
        EXPECT_FALSE(s.extra);
        EXPECT_FALSE(s.ok);
        EXPECT_FALSE(s.cancel);
        EXPECT_EQ(s.distance, c.distancesEnabled);
        EXPECT_EQ(s.distance2, c.distancesEnabled);
        EXPECT_EQ(s.caption, u"请输入001测区的数据:");
        // The distance label stays Chinese in English, except in the no-component English row,
        // which shows "Distance(mm)".
        EXPECT_EQ(s.distanceLabel, CString(c.distanceLabel));
        // The second distance label reads the same in both languages.
        EXPECT_EQ(s.secondText, u"测距2(mm)");
        EXPECT_EQ(s.reboundText, CString(rebound[c.language]));
        EXPECT_EQ(s.carbonationText, CString(carbonation[c.language]));
        // The handed-in 200.0 is shown without decimals.
        EXPECT_EQ(s.distanceText, u"200");
        EXPECT_EQ(g_UiState.m_nInputChanged, kChangedBefore);
    }
}

TEST_F(InputDlgTest, ModeFiveIgnoresConfirmationAndTapsMoveTheKeyboard)
{
    // A distance that would be refused: any confirmation would show a message.
    HandIn({.distance = 0.0f}, 5);
    bool prompted = true, open = false;
    KeyboardShown onRebound, onCarbonation;
    UINT focusRebound = 0, focusCarbonation = 0;
    const INT_PTR r = Run([&](UiDriver& d, CInputDlg&) {
        EXPECT_FALSE(Keyboard(d).visible);
        ASSERT_TRUE(d.Tap(CInputDlg::IDD, CInputDlg::IDC_REBOUND));
        ASSERT_TRUE(WaitKeyboard(d, true));
        focusRebound = FocusedField(d);
        onRebound = Keyboard(d);
        Key(d, IDC_KEY_OK);
        d.PressKey(VK_RETURN);
        // The tap after them is handled after them: the keyboard moves.
        ASSERT_TRUE(d.Tap(CInputDlg::IDD, CInputDlg::IDC_CARBONATION));
        // A kind of 1 shows that the keyboard has moved to the carbonation.
        ASSERT_TRUE(d.WaitUntil([&] { return App().m_kbParam.nInputKind == 1; }, 5000));
        focusCarbonation = FocusedField(d);
        onCarbonation = Keyboard(d);
        prompted = d.FindDialog(kPromptIdd) != nullptr;
        open = d.FindDialog(CInputDlg::IDD) != nullptr;
        Key(d, IDC_KEY_CANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_FALSE(prompted);
    EXPECT_TRUE(open);
    EXPECT_EQ(focusRebound, CInputDlg::IDC_REBOUND);
    EXPECT_TRUE(onRebound.visible);
    EXPECT_EQ(onRebound.fMin, 10.0f);
    EXPECT_EQ(onRebound.fMax, 80.0f);
    EXPECT_EQ(focusCarbonation, CInputDlg::IDC_CARBONATION);
    EXPECT_TRUE(onCarbonation.visible);
    // The carbonation keyboard offers -1 to 10 when it first opens, as in the mode table.
    EXPECT_EQ(onCarbonation.fMin, -1.0f);
    EXPECT_EQ(onCarbonation.fMax, 10.0f);
    // The distance was never confirmed, so 0 and the caller's flag remain.
    EXPECT_EQ(g_UiState.m_fInputDistance, 0.0f);
    EXPECT_EQ(g_UiState.m_nInputChanged, kChangedBefore);
}

// Pictures for a person to look at: in the build folder under ctest, else in the image.
std::string Picture(UiSession& ui, const char* name)
{
    // R8_BUILD_DIR selects the build folder; without it the pictures go into the image's
    // screenshot folder.
    const char* build = std::getenv("R8_BUILD_DIR");
    const std::string folder = build ? std::string(build) + "/screenshots/input" : ui.Image().Screenshots();
    fs::create_directories(folder);
    return folder + "/" + name;
}

TEST_F(InputDlgTest, NumbersTypedOnTheSoftKeyboard)
{
    HandIn({}, 0);
    std::vector<CString> texts;
    CString refused;
    UINT focus = 0;
    int selStart = -1, selEnd = -1;
    auto distance = [](UiDriver& d) { return d.Text(CInputDlg::IDD, CInputDlg::IDC_DISTANCE); };
    const INT_PTR r = Run([&](UiDriver& d, CInputDlg& dlg) {
        ASSERT_TRUE(WaitKeyboard(d, true));
        // The handed-in "200" is selected: the first digit replaces it.
        TypeDigits(d, "6000");
        texts.push_back(distance(d));
        Key(d, IDC_KEY_OK);
        ASSERT_TRUE(d.WaitForDialog(kPromptIdd, 5000));
        refused = d.Text(kPromptIdd, kPromptText);
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([&] { return !d.FindDialog(kPromptIdd) && App().IsKeyboardVisible(); }, 5000));
        focus = FocusedField(d);
        // After the refusal the whole "6000" is selected, 0 to 4, ready to be replaced.
        d.OnUi([&] { dlg.m_editDistance.GetSel(selStart, selEnd); });
        // Without a point the keyboard leaves room for one decimal: the
        // fourteenth digit replaces the thirteenth.
        TypeDigits(d, "12345678901234");
        texts.push_back(distance(d));
        Key(d, IDC_KEY_BACK);
        // One back plus twelve more clear all 13 characters, giving "".
        for (int i = 0; i < 12; ++i)
            Key(d, IDC_KEY_BACK);
        texts.push_back(distance(d));
        TypeDigits(d, "1234.5");
        texts.push_back(distance(d));
        d.Screenshot(Picture(ui, "input-distance.png"));
        Key(d, IDC_KEY_OK);
    });
    EXPECT_EQ(r, IDOK);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], u"6000");
    EXPECT_EQ(refused, CString(Message(0, 45)));
    EXPECT_EQ(focus, CInputDlg::IDC_DISTANCE);
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selEnd, 4);
    // The first 13 digits give "1234567890123"; the fourteenth, 4, replaces the final 3.
    EXPECT_EQ(texts[1], u"1234567890124");
    EXPECT_EQ(texts[2], u"");
    EXPECT_EQ(texts[3], u"1234.5");
    // "1234.5" is accepted and stored, and the distance change sets the flag to 1.
    EXPECT_EQ(g_UiState.m_fInputDistance, 1234.5f);
    EXPECT_EQ(g_UiState.m_nInputChanged, 1);
}

TEST_F(InputDlgTest, KeyboardAndDialogPlacedByScreenSize)
{
    struct Case {
        int width, height;
        bool wholeScreen; // the dialog moved onto m_rcScreen
        CRect keyboard;   // for the whole-screen cases
    } cases[] = {
        {640, 480, true, CRect(0, 160, 640, 480)},
        {800, 600, true, CRect(0, 200, 800, 600)},
        {1024, 768, false, CRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        UseScreen(c.width, c.height);
        HandIn({}, 3);
        CRect dialog, member;
        KeyboardShown kb;
        Run([&](UiDriver& d, CInputDlg& dlg) {
            ASSERT_TRUE(WaitKeyboard(d, true));
            d.OnUi([&] {
                dlg.GetWindowRect(&dialog);
                member = dlg.m_rcKeyboard;
            });
            kb = Keyboard(d);
            d.PressKey(VK_ESCAPE);
        });
        CRect expected = c.keyboard;
        if (c.wholeScreen) {
            // The dialog overhangs the screen by one pixel on every side.
            EXPECT_EQ(dialog, CRect(-1, -1, c.width + 1, c.height + 1));
        } else {
            // The dialog stays at its template's place; the keyboard takes its
            // size, centred across, from two fifths of the height down.
            EXPECT_LT(dialog.Width(), c.width);
            const int w = dialog.Width(), h = dialog.Height();
            // For 1024x768 the top is 2 * 768 / 5 = 307; left and right are the dialog's edges
            // shifted by (1024 - w) / 2, and the bottom is its bottom shifted by (768 - h) / 2.
            expected = CRect(dialog.left + (c.width - w) / 2, 2 * c.height / 5, dialog.right + (c.width - w) / 2,
                             dialog.bottom + (c.height - h) / 2);
        }
        EXPECT_EQ(member, expected);
        EXPECT_EQ(kb.rect, expected);
    }
    // Puts the shared layout back to the size SetUp uses.
    UseScreen(640, 480);
}

TEST_F(InputDlgTest, TextLedByANumberIsRefusedByItsField)
{
    // "12abc" is no number as a whole: the distance refuses it with its own
    // message (not by its leading 12, then the window system's message).
    HandIn({}, 0);
    bool stillOpen = false, keyboardDuringBox = true;
    UINT focus = 0;
    CString text, message;
    const INT_PTR r = Run([&](UiDriver& d, CInputDlg& dlg) {
        ASSERT_TRUE(WaitKeyboard(d, true));
        Type(d, dlg, {CInputDlg::IDC_DISTANCE, u"12abc"});
        Key(d, IDC_KEY_OK);
        ASSERT_TRUE(d.WaitForDialog(kPromptIdd, 5000));
        message = d.Text(kPromptIdd, kPromptText);
        // Read while the message is up; the keyboard has to be hidden by then.
        keyboardDuringBox = Keyboard(d).visible;
        d.PressKey(VK_RETURN);
        ASSERT_TRUE(d.WaitUntil([&] { return !d.FindDialog(kPromptIdd) && App().IsKeyboardVisible(); }, 5000));
        stillOpen = d.FindDialog(CInputDlg::IDD) != nullptr;
        focus = FocusedField(d);
        text = d.Text(CInputDlg::IDD, CInputDlg::IDC_DISTANCE);
        d.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(message, CString(Message(0, 45)));
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(keyboardDuringBox) << "the message would open beneath the keyboard";
    EXPECT_EQ(focus, CInputDlg::IDC_DISTANCE);
    // The refused text stays in the field for correction, and the handed-in 200 is kept.
    EXPECT_EQ(text, u"12abc");
    EXPECT_EQ(g_UiState.m_fInputDistance, 200.0f);
    EXPECT_EQ(g_UiState.m_nInputChanged, kChangedBefore);
}

// Texts typed into the rebound and the carbonation as a user types them on a
// PC keyboard, by its main keys and by its numeric keypad, then Enter: each
// is stored as the number the soft keyboard's pad reads in it, or refused
// with the field's own message, the text still in the field as typed. A key
// that is no part of a number (the comma) shows where it is typed and the
// text is refused; it is not dropped ("1,5" stored as 15).
TEST_F(InputDlgTest, TypedTextIsStoredAsThePadReadsItOrRefusedByTheField)
{
    constexpr bool kRefused = false;
    struct Row {
        const char16_t* typed;
        bool stored;
        float value;
        // Rows the keypad has no keys for (letters, spaces, full-width digits, the exponent) are
        // only typed by the main keys.
        bool keypad; // the numeric keypad types it too
    };
    const struct {
        SHORT mode; // the keyboard and the focus open on this field
        UINT field;
        int message;
        // Selects which handed-out value a row's result is read from.
        float Values::*member;
        std::vector<Row> rows;
    } fields[] = {
        {3,
         CInputDlg::IDC_REBOUND,
         43,
         &Values::rebound,
         {{u"50", true, 50.0f, true},
          {u"35.5", true, 35.5f, true},
          {u"35.", true, 35.0f, true},
          {u"1e1", kRefused, 0, false},
          {u" 50", kRefused, 0, false},
          {u"50 ", kRefused, 0, false},
          {u"+50", kRefused, 0, true},
          {u"1,5", kRefused, 0, true},
          {u"12abc", kRefused, 0, false},
          {u"\uFF15\uFF10", kRefused, 0, false},
          {u"-20", kRefused, 0, true}}},
        {4,
         CInputDlg::IDC_CARBONATION,
         44,
         &Values::carbonation,
         {{u"2.5", true, 2.5f, true},
          {u"-0", true, 0.0f, true},
          {u".0", true, 0.0f, true},
          {u"-0.0", true, 0.0f, true},
          {u".", true, 0.0f, true},
          {u"-", true, 0.0f, true},
          {u"1e1", kRefused, 0, false},
          {u" 5", kRefused, 0, false},
          {u"0,5", kRefused, 0, true},
          {u"+5", kRefused, 0, true},
          {u"5a", kRefused, 0, false}}},
    };
    for (const auto& f : fields) {
        for (const bool keypad : {false, true}) {
            for (const Row& row : f.rows) {
                // Rows the keypad cannot type are run with the main keys only.
                if (keypad && !row.keypad) continue;
                // The typed text is converted to UTF-8 so the trace prints it readably.
                SCOPED_TRACE(testing::Message() << "field " << f.field << (keypad ? ", keypad: " : ", main keys: ")
                                                << platform::text::WideToUtf8(row.typed));
                HandIn({}, f.mode);
                CString shown, message, left;
                const INT_PTR r = Run([&](UiDriver& d, CInputDlg&) {
                    ASSERT_TRUE(WaitKeyboard(d, true));
                    ASSERT_EQ(FocusedField(d), f.field);
                    // The handed-in value is selected: the first key replaces it.
                    if (keypad)
                        d.TypeOnKeypad(row.typed);
                    else
                        d.TypeText(row.typed);
                    shown = d.Text(CInputDlg::IDD, f.field);
                    d.PressKey(VK_RETURN);
                    // An accepted row ends here: Enter closed the dialog with IDOK.
                    if (row.stored) return;
                    ASSERT_TRUE(d.WaitForDialog(kPromptIdd, 5000));
                    message = d.Text(kPromptIdd, kPromptText);
                    d.PressKey(VK_RETURN);
                    ASSERT_TRUE(
                        d.WaitUntil([&] { return !d.FindDialog(kPromptIdd) && App().IsKeyboardVisible(); }, 5000));
                    left = d.Text(CInputDlg::IDD, f.field);
                    // Escape ends a refused row with IDCANCEL, so the handed-in value stays.
                    d.PressKey(VK_ESCAPE);
                });
                EXPECT_EQ(shown, CString(row.typed)) << "every key shows where it is typed";
                const float stored = HandedOut().*f.member;
                if (row.stored) {
                    EXPECT_EQ(r, IDOK);
                    EXPECT_EQ(stored, row.value);
                    // "-0", "-0.0" and "-" are all stored as +0, not -0.
                    EXPECT_FALSE(std::signbit(stored)) << "a typed zero is stored without its sign";
                } else {
                    EXPECT_EQ(r, IDCANCEL);
                    EXPECT_EQ(message, CString(Message(0, f.message)));
                    EXPECT_EQ(left, CString(row.typed)) << "the refused text stays for correction";
                    // Nothing was stored: the field still holds the Values default, and the flag
                    // the caller's 7.
                    EXPECT_EQ(stored, Values().*f.member);
                    EXPECT_EQ(g_UiState.m_nInputChanged, kChangedBefore);
                }
            }
        }
    }
}

} // namespace
