// The re-test question and the saving notice through the real pump, in both
// languages: the texts by case (formatted through the checked formatter, also
// from an edited language file), and the notice on screen before the blocking
// write returns.
#include "framework/PromptReSample.h"

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "SmallTestSession.h"
#include "framework/IniFile.h"
#include "framework/SaveingDlg.h"
#include "platform/gdi/GdiQt.h"
#include "platform/ui/GuiThread.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

// Both globals feed the dialog's counts, and this test sets them between cases.
extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

using platform::testing::UiDriver;
using smalltest::Session;

struct Texts {
    CString title, question, point, label, instruction;
};

// The component of the document: none for a negative count.
void SetComponent(int pointCount)
{
    // -1 marks no current component, and it is the value CountsOfGlobals turns into a point count
    // of -1.
    if (pointCount < 0) {
        g_ProjectDoc.m_nCurComponent = -1;
        return;
    }
    // One component holding the given number of points.
    g_ProjectDoc.m_SonicFile.m_arrComponents.SetSize(1);
    g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount = static_cast<SHORT>(pointCount);
    g_ProjectDoc.m_nCurComponent = 0;
}

// The counts of the strength program's globals.
RetestCounts CountsOfGlobals()
{
    const int current = g_ProjectDoc.m_nCurComponent;
    // The same range check means an index that SetComponent never set also reads as no component.
    const bool held = current >= 0 && current < g_ProjectDoc.m_SonicFile.m_arrComponents.GetSize();
    return {static_cast<SHORT>(g_TestPara.m_nAreaCount), static_cast<SHORT>(g_TestPara.m_nPointsPerArea),
            held ? g_ProjectDoc.m_SonicFile.m_arrComponents[current].m_nPointCount : -1};
}

// Runs the question, reads its texts and answers with `key`.
INT_PTR Ask(Session& session, Texts& t, int key = VK_RETURN, const char* shot = nullptr)
{
    // The counts are taken when the dialog is built, so the globals have to be set before Ask.
    CPromptReSample dlg(CountsOfGlobals());
    return session.ui.Run([&] { return dlg.DoModal(); },
                          [&](UiDriver& d) {
                              d.WaitForDialog(CPromptReSample::IDD, 5000);
                              t.title = d.Text(CPromptReSample::IDD, 0);
                              t.question = d.Text(CPromptReSample::IDD, CPromptReSample::IDC_QUESTION);
                              t.point = d.Text(CPromptReSample::IDD, CPromptReSample::IDC_POINT);
                              t.label = d.Text(CPromptReSample::IDD, CPromptReSample::IDC_LABEL);
                              t.instruction = d.Text(CPromptReSample::IDD, CPromptReSample::IDC_INSTRUCTION);
                              if (shot) d.Screenshot(session.ShotPath(shot));
                              d.PressKey(key);
                          });
}

// The instruction as the template holds it, which is what shows when the dialog stops filling
// before the instruction.
const TCHAR* const kTemplateInstruction = u"请将两只换能器的两端用黄油\n耦合在构件两侧的第ｎ个测区\n的第１个测点位置。";

TEST(PromptReSample, TextsByCaseInBothLanguages)
{
    // Start (retesting 0): counter 4 with 3 per area gives area 4/3+1=2, point 4%3+1=2, so 002-02,
    // and with 0 per area taken as 1 it gives 005-01. End: counter 5 gives 002-03, and 29 points
    // taken gives next area 29/3+1=10, point 29%3+1=3. 30 of 10x3, or a file-loaded component,
    // reads as complete.
    struct Case {
        const char* what;
        int language;
        int retesting;
        int perArea, areas, counter;
        int pointCount; // -1: no current component
        int fileLoaded;
        const TCHAR* question;
        const TCHAR* point;
        const TCHAR* instruction;
    } cases[] = {
        {"start from point 4 of 3 per area", 1, 0, 3, 10, 4, 0, 0, u"Sure to retest?", u"Retest from: 002-02",
         u"Couple both transducers with grease on the two sides of the component at test area 2, point 2."},
        {"start from the first point", 0, 0, 3, 10, 0, 0, 0, u"是否开始复测？", u"复测起点:001 - 01",
         u"请将两只换能器的两端用黄油\n耦合在构件两侧的第1个测区\n的第1个测点位置。"},
        {"points per area 0 counts as 1", 1, 0, 0, 10, 4, 0, 0, u"Sure to retest?", u"Retest from: 005-01",
         u"Couple both transducers with grease on the two sides of the component at test area 5, point 1."},
        {"end: 29 of 10 x 3 taken", 1, 1, 3, 10, 5, 29, 0, u"Are you sure to end retesting?",
         u"Current test point: 002-03",
         u"After retesting, couple both transducers with grease on the two sides of the component at test "
         u"area 10, point 3."},
        {"end: 29 of 10 x 3 taken", 0, 1, 3, 10, 5, 29, 0, u"是否结束复测？", u"当前测点 002 - 03",
         u"结束复测后，请将两只换能器\n的两端用黄油耦合在构件两侧\n的第10个测区的\n第3个测点位置。"},
        {"end: component complete", 0, 1, 3, 10, 5, 30, 0, u"是否结束复测？", u"当前测点 002 - 03",
         u"当前构件数据完整，请结束\n复测后，继续其他操作。"},
        {"end: component read from a file", 1, 1, 3, 10, 5, 3, 1, u"Are you sure to end retesting?",
         u"Current test point: 002-03",
         u"The data of current component is complete,please continue other operation after ending retesting."},
        {"end: no current component", 0, 1, 3, 10, 5, -1, 0, u"是否结束复测？", u"当前测点 002 - 03",
         kTemplateInstruction},
    };
    for (const Case& c : cases) {
        // Each case gets a new session in its own language, and the globals below are set before
        // the dialog is built.
        Session session(c.language);
        g_TestPara.m_nPointsPerArea = static_cast<WORD>(c.perArea);
        g_TestPara.m_nAreaCount = static_cast<WORD>(c.areas);
        g_UiState.m_bRetesting = c.retesting;
        g_UiState.m_nPointCounter = c.counter;
        g_UiState.m_bFileLoaded = static_cast<SHORT>(c.fileLoaded);
        SetComponent(c.pointCount);
        Texts t;
        // The dialog runs also when it stopped filling early.
        const char* shot = &c == cases ? "retest-start.png" : &c == cases + 4 ? "retest-end.png" : nullptr;
        EXPECT_EQ(Ask(session, t, VK_RETURN, shot), IDOK) << c.what;
        // Title and label change only with the language.
        EXPECT_EQ(t.title, c.language ? u"Retest" : u"复测提示") << c.what;
        EXPECT_EQ(t.label, c.language ? u"Message" : u"提示信息") << c.what;
        EXPECT_EQ(t.question, c.question) << c.what << " " << c.language;
        EXPECT_EQ(t.point, c.point) << c.what << " " << c.language;
        EXPECT_EQ(t.instruction, c.instruction) << c.what << " " << c.language;
        // The dialog changes nothing.
        EXPECT_EQ(g_UiState.m_bRetesting, c.retesting) << c.what;
        EXPECT_EQ(g_UiState.m_nPointCounter, c.counter) << c.what;
    }
    // Resets the globals so that later tests see default counts and no component.
    g_TestPara = CTestPara();
    SetComponent(-1);
}

TEST(PromptReSample, EditedMessagesWithOtherConversionsFallBackOnTheBuiltInTexts)
{
    Session session(1);
    const CString file = CString(smalltest::kFolder) + u"lang_Eng.ini";
    // %s would read an integer as a pointer; %d%d%d would read past the arguments.
    ASSERT_TRUE(WriteIniValue(u"MSG_CE", u"MSG_49", u"From %s-%s", file));
    ASSERT_TRUE(WriteIniValue(u"MSG_CE", u"MSG_50", u"Area %d point %d of %d", file));
    ASSERT_TRUE(WriteIniValue(u"MSG_CE", u"MSG_48", u"Retest now?", file));
    g_TestPara.m_nPointsPerArea = 3;
    g_TestPara.m_nAreaCount = 10;
    g_UiState.m_nPointCounter = 4;
    Texts t;
    // Escape ends the question with IDCANCEL.
    EXPECT_EQ(Ask(session, t, VK_ESCAPE), IDCANCEL);
    EXPECT_EQ(t.question, u"Retest now?"); // a text without conversions is taken as edited
    EXPECT_EQ(t.point, u"Retest from: 002-02");
    EXPECT_EQ(t.instruction, u"Couple both transducers with grease on the two sides of the component "
                             u"at test area 2, point 2.");
    g_TestPara = CTestPara();
}

// The notice is painted before the blocking work starts: a screenshot taken
// while the UI thread is still blocked shows it with its text.
TEST(SaveingDlg, ShownAndPaintedBeforeTheBlockingWrite)
{
    for (int language : {0, 1}) {
        Session session(language);
        std::mutex m;
        std::condition_variable cv;
        // These flags are guarded by `m` and form a handshake: the UI thread announces that it is
        // blocking, and the driver releases it after capturing the screen.
        bool blocking = false, released = false;
        CString text;
        CRect textRect, dialogRect;
        QImage during;
        bool hiddenAfter = false;
        session.ui.Run(
            [&] {
                CSaveingDlg dlg;
                // A modeless notice, as the UI thread keeps running the caller's code after
                // showing it.
                dlg.Create(CSaveingDlg::IDD, nullptr);
                dlg.CenterWindow();
                dlg.GetDlgItemText(CSaveingDlg::IDC_SAVING_TEXT, text);
                dlg.GetDlgItem(CSaveingDlg::IDC_SAVING_TEXT)->GetWindowRect(&textRect);
                dlg.GetWindowRect(&dialogRect);
                // After this call the UI thread pumps no messages until it is released, so
                // anything captured meanwhile has to be painted already.
                dlg.ShowNow();
                {
                    // The write: nothing is dispatched until it ends.
                    std::unique_lock<std::mutex> lock(m);
                    blocking = true;
                    cv.notify_all();
                    // The wait is bounded at 10 seconds, so a driver that fails cannot hang the
                    // test.
                    cv.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
                }
                dlg.ShowWindow(SW_HIDE);
                hiddenAfter = !dlg.IsWindowVisible();
                dlg.DestroyWindow();
                return 0;
            },
            [&](UiDriver& d) {
                std::unique_lock<std::mutex> lock(m);
                // The screen is captured only once the UI thread is inside the blocking section.
                ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return blocking; }));
                during = platform::ui::ScreenImage();
                if (language == 1) {
                    d.Screenshot(session.ShotPath("saving-during-write.png"));
                }
                // Release comes only after the capture, so the image shows the notice during the
                // write.
                released = true;
                cv.notify_all();
            });
        EXPECT_EQ(text, language ? u"Saving..." : u"正在保存数据...");
        EXPECT_TRUE(hiddenAfter);
        ASSERT_FALSE(during.isNull());
        // Inside the notice: the light scheme's white background, and the text's ink.
        int white = 0, ink = 0;
        // The 2-pixel inset leaves out the dialog's border.
        for (int y = dialogRect.top + 2; y < dialogRect.bottom - 2; ++y) {
            for (int x = dialogRect.left + 2; x < dialogRect.right - 2; ++x) {
                const COLORREF c = platform::gdi::ColorOf(during.pixel(x, y));
                if (c == RGB(255, 255, 255)) ++white;
                if (c == RGB(0, 0, 0) && textRect.PtInRect(CPoint(x, y))) ++ink;
            }
        }
        // The scanned area: over half of it must be white, and over 40 black pixels must lie
        // inside the text's rectangle.
        const int area = (dialogRect.Width() - 4) * (dialogRect.Height() - 4);
        EXPECT_GT(white, area / 2) << language;
        EXPECT_GT(ink, 40) << language;
    }
}

} // namespace
