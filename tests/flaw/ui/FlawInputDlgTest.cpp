// The point-value input opened from the result grid for one point, through the
// real pump: its caption names the point, the distance is editable only once
// the component is complete, 1 to 5000 mm is taken (others refused with their
// message), and a change goes back into both records while the time never
// does.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawInputDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "platform/files/FileApi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/ProgramLifetime.h"

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr int kWaitMs = 10000;

class FlawInputDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kFlawProgramFolder, FALSE);
        g_UiState.SetLanguage(0);
        g_UiState.m_nScreenWidth = 640;
        g_UiState.m_nScreenHeight = 480;
        g_FlawPara.m_nLines = 2;
        g_FlawPara.m_nPointsPerLine = 3;
    }

    // A component of `measured` points of 2 x 3, each 200 mm, 50 µs, 80 dB.
    static void Measure(int measured)
    {
        g_FlawDoc.NewDocument(g_FlawPara);
        g_FlawDoc.GrowPointLists(6, 3);
        g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = static_cast<SHORT>(measured);
        for (int i = 0; i < 6; ++i) {
            CSonicPoint& s = g_FlawDoc.CurrentSonic()->m_arrPoints[i];
            CFlawPoint& f = g_FlawDoc.CurrentFlaw()->m_arrPoints[i];
            s.m_nValid = 1;
            f.m_nValid = 1;
            s.m_fDistance = f.m_fDistance = 200.0f;
            s.m_fSoundTime = f.m_fSoundTime = 50.0f;
            s.m_fAmplitude = f.m_fAmplitude = 80.0f;
        }
        g_UiState.m_bDataTaken = 1;
        g_UiState.m_bModified = 0;
    }

    // Opens the input for row 2 on the UI thread; `drive` runs on the driver.
    void Edit(const std::function<void(UiDriver&)>& drive)
    {
        std::atomic<bool> done{false};
        ui.Run(
            [&] {
                CFlawDlg dlg;
                dlg.EditPointValues(2, 1);
                done = true;
                return INT_PTR(0);
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CFlawInputDlg::IDD, kWaitMs));
                drive(d);
                ASSERT_TRUE(d.WaitUntil([&] { return done.load(); }, kWaitMs, "input closed"));
            });
    }

    static void Type(UiDriver& d, const char16_t* text)
    {
        d.OnUi([&] {
            HWND input = d.FindDialog(CFlawInputDlg::IDD);
            ::SetWindowText(::GetDlgItem(input, CFlawInputDlg::IDC_DISTANCE), text);
            // The keyboard's OK key.
            ::PostMessage(input, WM_KEYBOARD_DONE, KEYBOARD_DONE_OK, 0);
        });
    }

    UiSession ui;
};

TEST_F(FlawInputDlgTest, DistanceOfACompleteComponentGoesBackIntoBothRecords)
{
    Measure(6);
    Edit([&](UiDriver& d) {
        EXPECT_EQ(d.Text(CFlawInputDlg::IDD, CFlawInputDlg::IDC_CAPTION),
                  ReplaceLangLineBreaks(u"请输入001-02的新超声数据:"));
        EXPECT_TRUE(d.IsEnabled(CFlawInputDlg::IDD, CFlawInputDlg::IDC_DISTANCE));
        // Out of range: refused with its message, the dialog stays.
        Type(d, u"5000.1");
        ASSERT_TRUE(d.WaitForDialog(CPromptDlg::IDD, kWaitMs));
        EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), LoadLangMessage(45, g_UiState.m_strLangFile));
        ASSERT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
        ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, kWaitMs, "prompt closed"));
        EXPECT_NE(d.FindDialog(CFlawInputDlg::IDD), nullptr);
        Type(d, u"5000");
    });
    const CSonicPoint& s = g_FlawDoc.CurrentSonic()->m_arrPoints[1];
    const CFlawPoint& f = g_FlawDoc.CurrentFlaw()->m_arrPoints[1];
    EXPECT_EQ(s.m_fDistance, 5000.0f);
    EXPECT_EQ(f.m_fDistance, 5000.0f);
    EXPECT_EQ(s.m_fSoundTime, 50.0f);
    EXPECT_EQ(f.m_fAmplitude, 80.0f);
    EXPECT_EQ(g_UiState.m_bModified, 1);
    EXPECT_FLOAT_EQ(f.m_fVelocity, 100.0f) << "analysed again";
    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[0].m_fDistance, 200.0f);
}

// Text that is no number as a whole, typed into the distance on a PC keyboard
// by its main keys or its numeric keypad, then Enter: refused with the
// distance's own message (as the pad would refuse it), never taken by its
// leading number ("1e1" as 10) or with a key dropped ("1,5" as 15); each time
// the text stays as typed and the distance comes back focused and selected
// (the next text replaces it whole). A number typed on the keypad then goes
// into both records.
TEST_F(FlawInputDlgTest, TextThatIsNoNumberFromAPcKeyboardIsRefused)
{
    Measure(6);
    const CString outOfRange = LoadLangMessage(45, g_UiState.m_strLangFile);
    const struct {
        const char16_t* typed;
        bool keypad;
    } rows[] = {
        {u"ab1c", false}, {u".", false},     {u"-", false},   {u"\uFF15\uFF10", false}, {u"12a", false},
        {u"1 2", false},  {u"300..", false}, {u"1e1", false}, {u" 50", false},          {u"50 ", false},
        {u"1,5", false},  {u"+50", false},   {u"1,5", true},  {u"+50", true},           {u"-50", true},
    };
    CString left;
    Edit([&](UiDriver& d) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << platform::text::WideToUtf8(row.typed) << (row.keypad ? " (keypad)" : ""));
            if (row.keypad)
                d.TypeOnKeypad(row.typed);
            else
                d.TypeText(row.typed);
            EXPECT_EQ(d.Text(CFlawInputDlg::IDD, CFlawInputDlg::IDC_DISTANCE), CString(row.typed));
            d.PressKey(VK_RETURN);
            ASSERT_TRUE(d.WaitForMessageBox(outOfRange, kWaitMs));
            ASSERT_TRUE(d.Answer(IDOK));
            ASSERT_TRUE(d.WaitUntil(
                [&] { return d.FocusedControl() == d.FindControl(CFlawInputDlg::IDD, CFlawInputDlg::IDC_DISTANCE); },
                kWaitMs, "back on the distance"));
            EXPECT_EQ(d.Text(CFlawInputDlg::IDD, CFlawInputDlg::IDC_DISTANCE), CString(row.typed));
            EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[1].m_fDistance, 200.0f);
        }
        d.TypeOnKeypad(u"120.5");
        d.PressKey(VK_RETURN);
    });
    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[1].m_fDistance, 120.5f);
    EXPECT_EQ(g_FlawDoc.CurrentFlaw()->m_arrPoints[1].m_fDistance, 120.5f);
}

TEST_F(FlawInputDlgTest, IncompleteComponentKeepsItsDistance)
{
    Measure(4);
    Edit([&](UiDriver& d) {
        EXPECT_FALSE(d.IsEnabled(CFlawInputDlg::IDD, CFlawInputDlg::IDC_DISTANCE));
        d.OnUi([&] { ::PostMessage(d.FindDialog(CFlawInputDlg::IDD), WM_KEYBOARD_DONE, KEYBOARD_DONE_OK, 0); });
    });
    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[1].m_fDistance, 200.0f);
    EXPECT_EQ(g_UiState.m_bModified, 0) << "nothing changed, nothing written";
}

} // namespace
