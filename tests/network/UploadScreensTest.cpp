// The upload screens of the strength program with the program's globals and
// resources, through the real pump: the login dialog against the tests'
// collection server, the password pad, the plan dialog, the status strip, the
// progress texts, and the main dialog's side of queueing and logging in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "network/UploadHost.h"
#include "network/UploadManager.h"
#include "network/internetdlg/InternetDlg.h"
#include "network/netplansdlg/NETPlansDlg.h"
#include "network/protocol/CollectClient.h"
#include "network/protocol/ReplyState.h"
#include "network/screens/IconArea.h"
#include "network/screens/ShowProgress0.h"
#include "platform/base/BenchSettings.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/DeviceScreen.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClasses.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/network/CollectServer.h"
#include "tests/network/LoginSetup.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempImage.h"

// Drives the network upload screens of the strength program through a UI session. A modal dialog
// runs on the UI thread while a driver lambda taps controls, waits for dialogs and message boxes,
// and reads their texts back for the assertions. Tests that fetch plans start a local collection
// server and point g_SysPara's address and channel at its port; the server's serial, plan lists
// and silences decide what the dialog meets. The fixture resets the shared system and user
// parameters, slows the clock and builds one upload manager on demand, and each test restores any
// global it swaps, such as theApp's main window or the folder-pane parameter. A few plain tests
// call the formatting, address and status functions directly, without the fixture.
extern CSysPara g_SysPara;

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

// Builds a CString from a UTF-8 literal by widening it, so the Chinese expectations can be written
// as ordinary string literals.
CString U(const char* utf8)
{
    return CString(platform::text::Utf8ToWide(utf8));
}

// The run-time network state of the system and user parameters back to a
// program's start.
void ResetNetworkState()
{
    // The reply state goes first, then the parameters a login or a fetch writes; the login
    // preparation comes last, after everything it might read has been cleared.
    ResetReplyState();
    g_SysPara.m_nLanguage = 0;
    g_SysPara.m_bServerLogin = 0;
    g_SysPara.m_listPlanCodes.RemoveAll();
    g_SysPara.m_strPlanCode.Empty();
    g_SysPara.m_strEnteredPlanCode.Empty();
    r8test::PrepareLogin();
}

class UploadScreens : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each stage of a fetch waits 31 s of the clock for an answer that comes
        // in real time: 3.1 s here, long against a loaded machine's pauses (at 50
        // times the rate, 0.62 s was not).
        platform::bench::Set("clock", "rate", "10");
        // The language file the dialogs' messages come from.
        InstallProgramFolder(kStrengthProgramFolder, TRUE);
        g_UiState.SetLanguage(0);
        ResetNetworkState();
        // Tests that replace the keyboard function must get the original back in TearDown, because
        // theApp outlives each test.
        m_savedKeyboard = theApp.m_pfnShowKeyboard;
    }
    void TearDown() override
    {
        theApp.m_pfnShowKeyboard = m_savedKeyboard;
        // The manager is released before the parameters are reset, so nothing it owns is still
        // running while the globals it uses are cleared.
        m_manager.reset();
        ResetNetworkState();
        theApp.m_myPara.m_strUserPwd.Empty();
        // Puts the clock back to real time so later suites are not run at the sped-up rate.
        platform::bench::Set("clock", "rate", "1");
    }

    // Creates the manager lazily on first use, so tests that never upload build none, and a test
    // that resets m_manager gets a fresh one on its next call.
    CUploadManager& Manager()
    {
        if (!m_manager) {
            // Byte table handed unchanged to the manager's constructor; tests that need a
            // particular device address set it afterwards with SetDeviceAddress.
            const BYTE first[5] = {0x00, 0x00, 0x00, 0x01, 0x00};
            m_manager = std::make_unique<CUploadManager>(first);
        }
        return *m_manager;
    }

    UiSession ui;
    std::unique_ptr<CUploadManager> m_manager;
    PFN_KEYBOARD_SHOWKEYBOARD m_savedKeyboard = nullptr;
};

// The status line before any exchange changed it.
TEST(UploadStatusLine, StartsReadyWithItsBlanks)
{
    // The expected text is the ready message followed by 293 spaces, so the assertion checks the
    // padding as well as the words.
    EXPECT_EQ(CCollectClient::GetStatusText(), U("准备就绪") + CString(u' ', 293));
}

// ---- the plan list into the login dialog, against the collection server ----

TEST_F(UploadScreens, LoginDialogFetchesThePlansAndTakesTheChosenOne)
{
    r8test::CollectServer server;
    server.SetSerial("00000001");
    // One list for mode 0: the first entry has a planID, the second only a code, and both must
    // reach the combo in the server's order.
    server.SetPlanLists({{0, R"([{"planCode":"桥梁-01","planID":1},{"planCode":"B2"}])"}});
    g_SysPara.m_strFtpAddress = u"127.0.0.1";
    // The channel field carries the port, so the dialog connects to this test's server and not to
    // a configured one.
    g_SysPara.m_nChannel = server.Port();

    CInternetDlg dlg;
    dlg.SetUploadManager(&Manager());
    std::vector<CString> items;
    const INT_PTR result =
        ui.Run([&] { return dlg.DoModal(); },
               [&](UiDriver& d) {
                   ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, 5000));
                   EXPECT_EQ(d.Text(CInternetDlg::IDD, CInternetDlg::IDC_USER), u"operator");
                   EXPECT_EQ(d.Text(CInternetDlg::IDD, CInternetDlg::IDC_KEYWORD_LABEL), U("查询关键字"));
                   d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS);
                   // The fetch both logs in and fills the combo; m_bServerLogin turning to 1 is
                   // the sign the driver waits on before it reads the items.
                   d.WaitUntil([&] { return g_SysPara.m_bServerLogin == 1; }, 60000, "login");
                   items = d.ComboItems(CInternetDlg::IDD, CInternetDlg::IDC_PLANS);
                   // "Remember" unticked: the password is not kept.
                   d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_REMEMBER);
                   d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_OK);
               });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(items, (std::vector<CString>{U("桥梁-01"), u"B2"}));
    // With no explicit selection, OK takes the first item offered as the plan code, while the full
    // list is kept in m_listPlanCodes.
    EXPECT_EQ(g_SysPara.m_strPlanCode, U("桥梁-01"));
    ASSERT_EQ(g_SysPara.m_listPlanCodes.GetCount(), 2);
    EXPECT_EQ(g_SysPara.m_listPlanCodes.GetTail(), u"B2");
    EXPECT_EQ(theApp.m_myPara.m_bRemember, 0);
    EXPECT_TRUE(theApp.m_myPara.m_strUserPwd.IsEmpty());
    EXPECT_EQ(theApp.m_myPara.m_strUserName, u"operator");
    // The device address the serial number gives was the one the server accepted.
    EXPECT_TRUE(server.Errors().empty());
}

// A JSON value 100 arrays deep with nothing inside, used to make the plan-list reader fail rather
// than return an empty list.
const std::string kDeepList = std::string(100, '[') + std::string(100, ']');

TEST_F(UploadScreens, FailedFetchesSayWhyAndEmptyListsAskBeforeLeaving)
{
    struct Case {
        const char* what;
        const char* password; // typed in the dialog
        bool serverUp;
        const char* planList; // the server's answer
        const char* message;  // shown after the fetch
        // For the first two cases the fetch never logs in, so OK asks twice (no login, then no
        // plan); once logged in, only the no-plan question remains.
        int questions;        // asked by OK: without a login, then without a plan
    };
    const Case cases[] = {
        {"no server", "secret", false, "[]", "连接采集服务器失败", 2},
        {"refused account", "wrong", true, "[]", "账号密码错误", 2},
        {"no plan in the list", "secret", true, "[]", "您输入的关键字不存在", 1},
        // A list too deep to read is the list's failure, not a keyword without plans.
        {"list nested too deep", "secret", true, kDeepList.c_str(), "获取计划列表失败", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetNetworkState();
        m_manager.reset();
        theApp.m_myPara.m_strUserPwd = U(c.password);
        auto server = std::make_unique<r8test::CollectServer>();
        server->SetSerial("00000001");
        server->SetPlanLists({{0, c.planList}});
        g_SysPara.m_strFtpAddress = u"127.0.0.1";
        g_SysPara.m_nChannel = server->Port();
        // The port was read while the server was alive, so the dialog is sent to a port where
        // nothing listens any more and the connection fails.
        if (!c.serverUp) server.reset();
        CInternetDlg dlg;
        dlg.SetUploadManager(&Manager());
        // Every box answered with its first button, in order: the fetch's
        // message, then OK's questions (yes: leave).
        std::vector<CString> boxes;
        // Closes prompt boxes until `until` have been seen, each with a wait of up to 120 s; if no
        // box comes it returns early, and the size assertion after the run reports the shortfall.
        auto answerBoxes = [&](UiDriver& d, std::size_t until) {
            while (boxes.size() < until) {
                HWND box = d.WaitForDialog(CPromptDlg::IDD, 120000);
                if (!box) return;
                boxes.push_back(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT));
                d.Tap(CPromptDlg::IDD, IDOK);
                // Waiting for the box to go makes sure the next WaitForDialog cannot find the box
                // that was just answered.
                d.WaitUntil([&] { return !::IsWindow(box); }, 5000, "box closed");
            }
        };
        const INT_PTR result = ui.Run([&] { return dlg.DoModal(); },
                                      [&](UiDriver& d) {
                                          ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, 5000));
                                          d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS);
                                          // The first box is the fetch's own result message; OK is
                                          // tapped only after it is gone.
                                          answerBoxes(d, 1);
                                          d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_OK);
                                          answerBoxes(d, c.questions + 1);
                                      });
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(c.questions + 1));
        EXPECT_EQ(boxes[0], U(c.message));
        // The last box is always the no-plan question, whatever went wrong before it; answering
        // yes ends the dialog with IDOK and no plan code.
        EXPECT_EQ(boxes.back(), ReplaceLangLineBreaks(U("您还没有选择计划列表，会导致上传\r\n不了文件，是否退出？")));
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(g_SysPara.m_strPlanCode.IsEmpty());
    }
}

TEST_F(UploadScreens, AListWithARefusedCodeChoosesNoPlan)
{
    // The first fetch chooses 桥梁-01; the second list holds it too, beside a
    // code that is refused: the list failed, and no plan is chosen from it.
    r8test::CollectServer server;
    server.SetSerial("00000001");
    // The second list repeats the first code next to one that fails to read.
    server.SetPlanLists({{0, R"([{"planCode":"桥梁-01"},{"planCode":"B2"}])"},
                         {0, "[{\"planCode\":\"桥梁-01\"},{\"planCode\":\"BAD\xFF\"}]"}});
    g_SysPara.m_strFtpAddress = u"127.0.0.1";
    g_SysPara.m_nChannel = server.Port();
    CInternetDlg dlg;
    dlg.SetUploadManager(&Manager());
    CString firstChoice, message, afterRefusal;
    int selectedAfterRefusal = 0;
    std::vector<CString> offered;
    const INT_PTR result =
        ui.Run([&] { return dlg.DoModal(); },
               [&](UiDriver& d) {
                   ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, 5000));
                   d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS);
                   // The first fetch succeeds and logs in; the second fetch runs on an already
                   // logged-in session.
                   ASSERT_TRUE(d.WaitUntil([&] { return g_SysPara.m_bServerLogin == 1; }, 60000, "first fetch"));
                   firstChoice = d.Text(CInternetDlg::IDD, CInternetDlg::IDC_PLANS);
                   d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS);
                   HWND box = d.WaitForDialog(CPromptDlg::IDD, 60000);
                   ASSERT_TRUE(box);
                   message = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
                   d.Tap(CPromptDlg::IDD, IDOK);
                   ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, 5000, "box closed"));
                   offered = d.ComboItems(CInternetDlg::IDD, CInternetDlg::IDC_PLANS);
                   afterRefusal = d.Text(CInternetDlg::IDD, CInternetDlg::IDC_PLANS);
                   // GetCurSel must be called on the UI thread, so it is run there through OnUi
                   // and copied out.
                   d.OnUi([&] { selectedAfterRefusal = dlg.m_comboPlans.GetCurSel(); });
                   d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_OK);
               });
    EXPECT_EQ(firstChoice, U("桥梁-01"));
    EXPECT_EQ(message, U("获取计划列表失败"));
    // After the refusal the combo holds only the code read before the failure, with no selection
    // (-1) and an empty text, so OK leaves m_strPlanCode empty.
    EXPECT_EQ(offered, (std::vector<CString>{U("桥梁-01")}));
    EXPECT_EQ(afterRefusal, u"");
    EXPECT_EQ(selectedAfterRefusal, -1);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(g_SysPara.m_strPlanCode.IsEmpty());
}

// Keys and taps of an operator who gives up on the frozen dialog: they reach
// the program only once the fetch lets the UI thread go.
enum class HeldInput { Escape, Enter, TapOnCancel, PowerKey };

// Posts a press and release pair to the screen window instead of delivering it, so the events wait
// in the queue until the UI thread reads it again; the power key is sent as Qt::Key_F14.
void QueueOnTheScreen(HeldInput input, CPoint cancel)
{
    QWindow* screen = platform::ui::ScreenWindow();
    if (input == HeldInput::TapOnCancel) {
        // A tap is aimed at the centre of Cancel as measured before the fetch, in the screen
        // window's coordinates.
        const QPointF at(cancel.x, cancel.y);
        QCoreApplication::postEvent(
            screen, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            screen, new QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        return;
    }
    const int key = input == HeldInput::Escape  ? Qt::Key_Escape
                    : input == HeldInput::Enter ? Qt::Key_Return
                                                : Qt::Key_F14;
    QCoreApplication::postEvent(screen, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(screen, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// The program's main window: what reached it.
class PowerProbe : public CWnd
{
public:
    int m_nPowerRequests = 0;

    LRESULT OnPowerOffRequest(WPARAM, LPARAM)
    {
        ++m_nPowerRequests;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PowerProbe, CWnd)
ON_MESSAGE(WM_POWER_OFF_REQUEST, OnPowerOffRequest)
END_MESSAGE_MAP()

// What the operator keyed or tapped during the fetch does not close its result
// box; the power key is never dropped and reaches the program.
TEST_F(UploadScreens, InputMadeWhileTheFetchWaitsLeavesItsResultShown)
{
    r8test::CollectServer server;
    server.SetSerial("00000001");
    // The plan-list request is never answered, so each fetch waits out its full timeout and ends
    // with the failure box.
    server.SetSilent(r8test::Msg::PlanList, -1);
    g_SysPara.m_strFtpAddress = u"127.0.0.1";
    g_SysPara.m_nChannel = server.Port();
    const struct {
        const char* what;
        HeldInput input;
    } cases[] = {
        {"Escape", HeldInput::Escape},
        {"Enter", HeldInput::Enter},
        {"a tap on Cancel", HeldInput::TapOnCancel},
        {"the power key", HeldInput::PowerKey},
    };
    // Every case installs its own probe as the main window; the saved window is put back at the
    // end of each case, before that probe is destroyed.
    CWnd* const savedMain = theApp.m_pMainWnd;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetNetworkState();
        m_manager.reset();
        PowerProbe main;
        ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        theApp.m_pMainWnd = &main;
        int powerRequests = -1;
        CInternetDlg dlg;
        dlg.SetUploadManager(&Manager());
        CString message;
        bool looked = false, shown = false;
        const INT_PTR result =
            ui.Run([&] { return dlg.DoModal(); },
                   [&](UiDriver& d) {
                       HWND login = d.WaitForDialog(CInternetDlg::IDD, 5000);
                       ASSERT_TRUE(login);
                       HWND button = d.FindControl(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS);
                       const CPoint cancel = d.WindowRect(CInternetDlg::IDD, CInternetDlg::IDC_CANCEL).CenterPoint();
                       // The input is queued on the screen, then the fetch takes the UI
                       // thread for its 31 s: the input is taken after the wait, as input
                       // made during it is.
                       d.Later([&c, login, button, cancel] {
                           QueueOnTheScreen(c.input, cancel);
                           ::SendMessage(login, WM_COMMAND, MAKEWPARAM(CInternetDlg::IDC_GET_PLANS, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(button));
                       });
                       HWND box = d.WaitForDialog(CPromptDlg::IDD, 60000);
                       ASSERT_TRUE(box);
                       message = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
                       // Taken after everything queued before it: the held input has had
                       // its turn. The box is still there, and nothing opened over it.
                       d.Later([&, box] {
                           shown = ::IsWindowVisible(box) && ::GetActiveWindow() == box;
                           looked = true;
                       });
                       ASSERT_TRUE(d.WaitUntil([&] { return looked; }, 5000, "a look at the box"));
                       const bool power = c.input == HeldInput::PowerKey;
                       // Non-power cases skip the wait at once; for the power key the driver waits
                       // up to 5 s for the probe's count to rise.
                       d.WaitUntil([&] { return main.m_nPowerRequests > 0 || !power; }, 5000, "the power request");
                       d.OnUi([&] { powerRequests = main.m_nPowerRequests; });
                       // If held input had already closed the box, tapping it would fail; skipping
                       // the tap lets the case reach its own EXPECT_TRUE(shown) with a clear
                       // message.
                       if (shown) {
                           d.Tap(CPromptDlg::IDD, IDOK);
                           ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, 5000, "box closed"));
                       }
                       d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_CANCEL);
                       // Cancel asks before leaving; the OK answer ends the dialog with IDCANCEL.
                       ASSERT_TRUE(d.WaitForMessageBox(U("是否需要退出"), 5000));
                       d.Answer(IDOK);
                   });
        EXPECT_TRUE(shown) << "the box was closed by input made before it appeared";
        EXPECT_EQ(message, U("获取计划列表失败"));
        EXPECT_EQ(result, IDCANCEL);
        // Only the power key may reach the main window, exactly once; keys and taps must not
        // produce a request.
        EXPECT_EQ(powerRequests, c.input == HeldInput::PowerKey ? 1 : 0);
        theApp.m_pMainWnd = savedMain;
        main.DestroyWindow();
    }
}

TEST_F(UploadScreens, LoginDialogAnswersMessage200WithZeroAndEscapeAsksBeforeLeavingWithoutALogin)
{
    CInternetDlg dlg;
    LRESULT answer = -1;
    std::vector<CString> boxes;
    bool openAfterNo = false;
    const INT_PTR result = ui.Run([&] { return dlg.DoModal(); },
                                  [&](UiDriver& d) {
                                      HWND login = d.WaitForDialog(CInternetDlg::IDD, 5000);
                                      ASSERT_TRUE(login);
                                      // Message 200 is sent straight to the dialog on the UI
                                      // thread and its return value is kept for the assertion.
                                      d.OnUi([&] { answer = ::SendMessage(login, 200, 0, 0); });
                                      // No login yet: Escape asks; No stays, Yes leaves.
                                      for (UINT button : {IDCANCEL, IDOK}) {
                                          d.PressKey(VK_ESCAPE);
                                          HWND box = d.WaitForDialog(CPromptDlg::IDD, 5000);
                                          ASSERT_TRUE(box);
                                          boxes.push_back(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT));
                                          d.Tap(CPromptDlg::IDD, button);
                                          d.WaitUntil([&] { return !::IsWindow(box); }, 5000, "box closed");
                                          if (button == IDCANCEL) openAfterNo = ::IsWindow(login) != FALSE;
                                      }
                                  });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.size(), 2u);
    // Only the first question's text is checked; it combines the connection failure with the
    // question whether to leave.
    EXPECT_EQ(boxes[0], ReplaceLangLineBreaks(U("连接采集服务器失败\r\n是否需要退出？")));
    EXPECT_TRUE(openAfterNo);
}

// ---- the password never shown in clear ----

std::vector<CString> g_padSaw;
CString g_padTypes;
// Stands in for the on-screen keyboard: it records what the focused field held when the pad
// opened, then returns 2 (nothing typed) when g_padTypes is empty, or writes g_padTypes into the
// field and returns 1.
INT FakePad(KeyboardParam*)
{
    CWnd* focus = CWnd::FromHandle(::GetFocus());
    CString text;
    if (focus) focus->GetWindowText(text);
    g_padSaw.push_back(text);
    if (g_padTypes.IsEmpty()) return 2;
    if (focus) focus->SetWindowText(g_padTypes);
    return 1;
}

TEST_F(UploadScreens, PasswordPadOpensEmptyAndKeepsThePasswordWhenCancelled)
{
    g_padSaw.clear();
    theApp.m_pfnShowKeyboard = FakePad;
    CInternetDlg dlg;
    CString afterCancel, afterAccept;
    ui.Run([&] { return dlg.DoModal(); },
           [&](UiDriver& d) {
               ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, 5000));
               // Taps on other controls in between: a second tap on the same
               // place would be a double click.
               g_padTypes.Empty();
               // Pad 1 is cancelled: the field must open empty and still hold the stored password
               // afterwards.
               d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_PASSWORD);
               d.WaitUntil([&] { return g_padSaw.size() == 1; }, 5000, "pad");
               afterCancel = d.Text(CInternetDlg::IDD, CInternetDlg::IDC_PASSWORD);
               // Tapping the user field in between keeps the two password taps from counting as a
               // double click; its pad sees the user name in clear.
               d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_USER);
               d.WaitUntil([&] { return g_padSaw.size() == 2; }, 5000, "pad");
               g_padTypes = u"other";
               // Pad 3 opens empty again, although the field holds a password, and accepts the
               // typed text.
               d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_PASSWORD);
               d.WaitUntil([&] { return g_padSaw.size() == 3; }, 5000, "pad");
               afterAccept = d.Text(CInternetDlg::IDD, CInternetDlg::IDC_PASSWORD);
               d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_CANCEL);
               ASSERT_TRUE(d.WaitForMessageBox(U("是否需要退出"), 5000));
               d.Answer(1);
           });
    ASSERT_EQ(g_padSaw.size(), 3u);
    EXPECT_EQ(g_padSaw[0], u"");
    EXPECT_EQ(afterCancel, u"secret");
    EXPECT_EQ(g_padSaw[1], u"operator");
    EXPECT_EQ(g_padSaw[2], u"");
    EXPECT_EQ(afterAccept, u"other");
}

TEST_F(UploadScreens, SelectedSystemHidesThePlanControlsAndCancelsAtOnce)
{
    // With m_nSelSystem at 1 the dialog shows no plan fetching and labels the field differently;
    // Cancel then ends it with no question, since no message box is awaited.
    theApp.m_myPara.m_nSelSystem = 1;
    theApp.m_myPara.m_bRemember = 0;
    CInternetDlg dlg;
    bool planShown = true;
    CString label, user;
    const INT_PTR result = ui.Run([&] { return dlg.DoModal(); },
                                  [&](UiDriver& d) {
                                      ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, 5000));
                                      planShown = d.IsVisible(CInternetDlg::IDD, CInternetDlg::IDC_GET_PLANS);
                                      label = d.Text(CInternetDlg::IDD, CInternetDlg::IDC_KEYWORD_LABEL);
                                      user = d.Text(CInternetDlg::IDD, CInternetDlg::IDC_USER);
                                      d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_CANCEL);
                                  });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(planShown);
    EXPECT_EQ(label, U("流水号"));
    // m_bRemember was cleared above, so the stored user name is expected to stay out of the field.
    EXPECT_EQ(user, u""); // a stored name without "remember" is not filled in
}

// The expected bytes show the rule: the digits form one number stored low byte first, so "SN-300"
// gives 300 = 0x012C, written as 0x2C, 0x01.
TEST(DeviceAddress, FromTheSerialNumbersDigits)
{
    struct Case {
        const char16_t* serial;
        BYTE address[5];
    };
    const Case cases[] = {
        {u"00000001", {1, 0, 0, 0, 0}}, {u"SN-300", {0x2C, 0x01, 0, 0, 0}},
        {u"A1B2C3", {123, 0, 0, 0, 0}}, {u"12:34", {12, 0, 0, 0, 0}},
        {u"", {0, 0, 0, 0, 0}},         {u"4294967296", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The buffer starts filled with nines, so a byte left unwritten would fail the comparison.
        BYTE address[5] = {9, 9, 9, 9, 9};
        CInternetDlg::DeviceAddressOf(c.serial, address);
        EXPECT_EQ(std::vector<BYTE>(address, address + 5), std::vector<BYTE>(c.address, c.address + 5))
            << platform::text::WideToUtf8(c.serial);
    }
}

// ---- the plan dialog ----

TEST_F(UploadScreens, PlanDialogOffersTheLastListAndOnlyASelectionSetsThePlan)
{
    // The plan dialog reads this global reply, not the server, and takes its list from the last
    // reply in mode 0.
    g_strPlanListReplyUtf8.Set(R"([{"planCode":"一"},{"planCode":"二"},{"planCode":"三"}])");
    g_nPlanListReplyMode = 0;
    struct Case {
        bool clearSelection;
        bool cancel;
        const char* expected;
    };
    // Only a selection that exists sets the plan code: the first item on OK gives its code, while
    // an emptied selection or Cancel keeps the earlier "kept".
    const Case cases[] = {{false, false, "一"}, {true, false, "kept"}, {false, true, "kept"}};
    for (const Case& c : cases) {
        g_SysPara.m_strPlanCode = u"kept";
        CNETPlansDlg dlg;
        std::vector<CString> items;
        ui.Run([&] { return dlg.DoModal(); },
               [&](UiDriver& d) {
                   ASSERT_TRUE(d.WaitForDialog(CNETPlansDlg::IDD, 5000));
                   items = d.ComboItems(CNETPlansDlg::IDD, CNETPlansDlg::IDC_PLANS);
                   if (c.clearSelection) d.OnUi([&] { dlg.m_comboPlans.SetCurSel(-1); });
                   d.Tap(CNETPlansDlg::IDD, c.cancel ? CNETPlansDlg::IDC_CANCEL : CNETPlansDlg::IDC_OK);
               });
        EXPECT_EQ(items, (std::vector<CString>{U("一"), U("二"), U("三")}));
        EXPECT_EQ(g_SysPara.m_strPlanCode, U(c.expected)) << c.clearSelection << c.cancel;
        // The plan dialog leaves the system parameters' list alone.
        EXPECT_TRUE(g_SysPara.m_listPlanCodes.IsEmpty());
    }
}

// ---- the main dialog's side ----

TEST_F(UploadScreens, ConfirmedLoginKeepsThePlanChosenInTheDialog)
{
    struct Case {
        const char* loginPlan;
        const char* expected;
    };
    // The login plan code replaces the chosen plan only when the login left one.
    const Case cases[] = {{"", "B2"}, {"E9", "E9"}};
    for (const Case& c : cases) {
        // With the server login already marked, OK is taken without the no-login or no-plan
        // questions.
        g_SysPara.m_bServerLogin = 1;
        g_SysPara.m_listPlanCodes.RemoveAll();
        g_SysPara.m_listPlanCodes.AddTail(u"A1");
        g_SysPara.m_listPlanCodes.AddTail(u"B2");
        g_SysPara.m_strPlanCode = u"B2";
        // The entered plan code replaces the chosen one only when it is not empty: "" keeps B2,
        // "E9" becomes the plan.
        g_SysPara.m_strEnteredPlanCode = U(c.loginPlan);
        CStrengthDlg main;
        BOOL confirmed = FALSE;
        ui.Run(
            [&] {
                confirmed = main.ShowLoginDialog();
                return 0;
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CInternetDlg::IDD, 5000));
                d.Tap(CInternetDlg::IDD, CInternetDlg::IDC_OK);
            });
        EXPECT_TRUE(confirmed);
        EXPECT_EQ(g_SysPara.m_strPlanCode, U(c.expected)) << c.loginPlan;
    }
}

TEST_F(UploadScreens, TheBrowserGetsNetworkFunctionsOnlyInChinese)
{
    FolderPaneParam param{};
    FolderPaneParam* const saved = g_UiState.m_pFolderPaneParam;
    // The pane parameter is a local, so the saved pointer is put back at the end, before param
    // goes out of scope.
    g_UiState.m_pFolderPaneParam = &param;
    CStrengthDlg main;
    for (SHORT language : {0, 1}) {
        g_UiState.m_nLanguage = language;
        // All six function pointers are filled for language 0 and left null for language 1,
        // checked once for each language.
        main.FillFolderPaneParam();
        const bool offered = language == 0;
        EXPECT_EQ(param.pfnLogin != nullptr, offered) << language;
        EXPECT_EQ(param.pfnUpload != nullptr, offered) << language;
        EXPECT_EQ(param.pfnConnection != nullptr, offered) << language;
        EXPECT_EQ(param.pfnProgress != nullptr, offered) << language;
        EXPECT_EQ(param.pfnWifi != nullptr, offered) << language;
        EXPECT_EQ(param.pfnNetworkCheck != nullptr, offered) << language;
    }
    g_UiState.m_nLanguage = 0;
    g_UiState.m_pFolderPaneParam = saved;
}

TEST_F(UploadScreens, QueueUploadTakesOnlyAFileInsideADataRoot)
{
    // Builds the data folder inside the session's image so the first case names a file that
    // exists.
    std::filesystem::create_directories(ui.Image().Root() + "/Flash Disk/R8Data/R8Strength/proj");
    r8test::WriteHostFile(ui.Image().Root() + "/Flash Disk/R8Data/R8Strength/proj/C1.QSW", "data");
    CStrengthDlg main;
    main.m_pUploadManager = &Manager();
    struct Case {
        const char16_t* path;
        int expected;
    };
    // No plan code is chosen: a path the join accepts reaches the manager and
    // is refused there (-3); the others never get that far.
    const Case cases[] = {
        {u"\\Flash Disk\\R8Data\\R8Strength\\proj\\C1.QSW", -3},
        {u"\\Flash Disk\\R8Data\\R8Strength\\proj\\..\\..\\..\\Windows\\C1.QSW", -2},
        {u"C1.QSW", -2},
        {u"\\Flash Disk\\R8Data\\R8Strength\\proj\\", -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(main.QueueUpload(c.path, CString()), c.expected) << platform::text::WideToUtf8(c.path);
    // No case may have queued anything, so the manager still reports every upload done.
    EXPECT_TRUE(Manager().AllUploadsDone());
}

TEST_F(UploadScreens, AFileListedInUploadIniCountsAsUploadedWhateverItsStatus)
{
    const std::string folder = ui.Image().Root() + "/Flash Disk/R8Data/R8Strength/proj";
    std::filesystem::create_directories(folder);
    // "CRC校验失败" in GBK: a failed upload is still recorded as uploaded.
    r8test::WriteHostFile(folder + "/upload.ini",
                          platform::text::WideToGbk(u"[result]\r\nC1.QSW=2024-03-15 09:30:07##CRC校验失败\r\n"));
    EXPECT_TRUE(IsFileUploaded(u"\\Flash Disk\\R8Data\\R8Strength\\proj\\C1.QSW"));
    // A file missing from upload.ini is not uploaded.
    EXPECT_FALSE(IsFileUploaded(u"\\Flash Disk\\R8Data\\R8Strength\\proj\\C2.QSW"));
}

// ---- status strip and progress ----

TEST(UploadProgress, SummaryAndBar)
{
    struct Case {
        int total, succeeded, finished;
        const char* summary;
        int bar;
    };
    const Case cases[] = {
        {4, 2, 3, "上传文件总数:4个，已完成文件2个  50%", 75},
        {3, 1, 1, "上传文件总数:3个，已完成文件1个  33%", 33},
        {4, 3, 4, "上传文件总数:4个，已完成文件3个  75%", 100},
        // Purged between two polls: nothing to divide by.
        {0, 0, 0, "上传文件总数:0个，已完成文件0个  0%", 0},
    };
    for (const Case& c : cases) {
        // A zero total must give 0 for both, with no division.
        const UploadProgressView view = FormatUploadProgress(c.total, c.succeeded, c.finished);
        EXPECT_EQ(view.m_strSummary, U(c.summary));
        EXPECT_EQ(view.m_nBarPos, c.bar) << c.total;
    }
}

// The main window as the progress dialog finds it: the upload host.
class ProgressHost : public CWnd, public IUploadHost
{
public:
    explicit ProgressHost(CUploadManager& manager) : m_manager(manager) {}
    CUploadManager* HostUploadManager() override { return &m_manager; }
    void UpdateUploadIcons() override {}
    int HostNetShown() override { return 1; }

private:
    CUploadManager& m_manager;
};

// The summary line of the progress dialog; the first text a tick writes into it
// finishes the last upload, as the server's answer can between the tick's two
// questions whether everything is done.
class FinishingSummary : public CWnd
{
public:
    FinishingSummary(CCollectClient& client, CUploadStatusEntry& entry) : m_client(client), m_entry(entry) {}
    // Only the first WM_SETTEXT changes the entry; later texts pass straight through to the base
    // window procedure.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETTEXT && !m_finished) {
            m_finished = true;
            // The entry lives in the client's status map, so it is changed under the same critical
            // section the test took to insert it.
            EnterCriticalSection(&m_client.m_csStatusMap);
            m_entry.m_fProgress = 100.0f;
            m_entry.m_nStatus = 0;
            LeaveCriticalSection(&m_client.m_csStatusMap);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CCollectClient& m_client;
    CUploadStatusEntry& m_entry;
    bool m_finished = false;
};

TEST_F(UploadScreens, AnUploadFinishingBetweenTheTwoQuestionsOfATickIsCountedInTheFinalSummary)
{
    CUploadManager& manager = Manager();
    CCollectClient& client = *manager.m_pClient;
    auto owned = std::make_unique<CUploadStatusEntry>();
    CUploadStatusEntry& entry = *owned;
    entry.m_strKey = "0123456789ABCDEF0123456789ABCDEF";
    // The entry starts pending (status -1) at 40%, so any summary written before the finish counts
    // it as unfinished.
    entry.m_nStatus = -1;
    entry.m_fProgress = 40.0f;
    EnterCriticalSection(&client.m_csStatusMap);
    client.m_mapStatus["\\Flash Disk\\R8Data\\R8Strength\\proj\\A.QSW"] = std::move(owned);
    LeaveCriticalSection(&client.m_csStatusMap);

    ProgressHost host(manager);
    CWnd* const savedMain = theApp.m_pMainWnd;
    theApp.m_pMainWnd = &host;
    FinishingSummary summary(client, entry);
    CShowProgress0 dlg;
    CString finalSummary, afterLaterTick;
    int finalBar = -1;
    ui.Run([&] { return dlg.DoModal(); },
           [&](UiDriver& d) {
               HWND window = d.WaitForDialog(CShowProgress0::IDD, 5000);
               ASSERT_TRUE(window);
               // The entry is finished only by the summary, so the first tick
               // that writes it asked its first question with the file pending.
               d.OnUi([&] { summary.SubclassDlgItem(CShowProgress0::IDC_SUMMARY, &dlg); });
               // OK's caption changes to the done text once the dialog sees every upload finished;
               // the driver waits up to 30 s for it.
               ASSERT_TRUE(d.WaitUntil([&] { return d.Text(CShowProgress0::IDD, IDOK) == CString(u"确定"); }, 30000,
                                       "all uploads done"));
               finalSummary = d.Text(CShowProgress0::IDD, CShowProgress0::IDC_SUMMARY);
               d.OnUi([&] {
                   finalBar = static_cast<CProgressCtrl*>(dlg.GetDlgItem(CShowProgress0::IDC_BAR))->GetPos();
                   // A tick after the purge (a timer still running) keeps the run's summary.
                   ::SendMessage(window, WM_TIMER, 1, 0);
               });
               afterLaterTick = d.Text(CShowProgress0::IDD, CShowProgress0::IDC_SUMMARY);
               // The control is released before OK closes the dialog, so the local
               // FinishingSummary is no longer attached when its window goes away.
               d.OnUi([&] { summary.UnsubclassWindow(); });
               d.Tap(CShowProgress0::IDD, IDOK);
           });
    theApp.m_pMainWnd = savedMain;
    EXPECT_EQ(finalSummary, U("上传文件总数:1个，已完成文件1个  100%"));
    EXPECT_EQ(finalBar, 100);
    // The later tick must not overwrite the final summary with the zero counts of the purged list.
    EXPECT_EQ(afterLaterTick, finalSummary);
    // The finished entry left the status list.
    CString text;
    int total = -1, succeeded = -1, finished = -1;
    manager.BuildUploadSummary(text, total, succeeded, finished);
    // The finished entry has been removed, so a fresh summary counts zero files.
    EXPECT_EQ(total, 0);
}

// A server that answers none of the file's requests in time: the progress
// dialog says so below its counts while the file waits.
TEST_F(UploadScreens, TheProgressSaysWhenTheServerDoesNotAnswerInTime)
{
    r8test::CollectServer server;
    server.SetSerial("00000001");
    server.SetPlanLists({{0, R"([{"planNo":"P-01"}])"}});
    CUploadManager& manager = Manager();
    // The manager is given the address the server derives from its serial, so the server accepts
    // its requests.
    const std::string address = r8test::CollectServer::AddressOfSerial("00000001");
    BYTE derived[5];
    std::copy(address.begin(), address.end(), derived);
    manager.SetDeviceAddress(derived);
    manager.SetFrameTypeByte(0x21);
    manager.m_strServerAddress = u"127.0.0.1";
    manager.m_nServerPort = server.Port();
    // The fetch must log in first, so the file can be queued and sent; only then is the file-ID
    // request made to go unanswered.
    ASSERT_EQ(manager.FetchPlanList("operator", "secret", "keyword"), 0);
    server.SetSilent(r8test::Msg::FileId, -1);
    // The file's tries, 32 s each, take a few seconds at this rate.
    platform::bench::Set("clock", "rate", "100");
    const std::string folder = ui.Image().Root() + "/Flash Disk/R8Data/R8Strength/proj";
    std::filesystem::create_directories(folder);
    // A 5000-byte file is enough for an upload that never gets past the file-ID step.
    r8test::WriteHostFile(folder + "/SLOW.QSW", std::string(5000, 'x'));
    CUploadFileInfo info;
    info.m_strFileTime = "20240315093007";
    info.m_strFileTitle = "SLOW";
    info.m_strPlanCode = "P-01";
    info.m_strPath = u"\\Flash Disk\\R8Data\\R8Strength\\proj\\SLOW.QSW";
    // The plan code must match the one the fetched list offered for AddUploadFile to return 0.
    ASSERT_EQ(manager.AddUploadFile(info, 0), 0);

    ProgressHost host(manager);
    CWnd* const savedMain = theApp.m_pMainWnd;
    theApp.m_pMainWnd = &host;
    CShowProgress0 dlg;
    const CString notice = U("上传文件总数:1个，已完成文件0个  0%\r\n采集服务器未及时应答");
    CString summary;
    ui.Run([&] { return dlg.DoModal(); },
           [&](UiDriver& d) {
               ASSERT_TRUE(d.WaitForDialog(CShowProgress0::IDD, 5000));
               // Polls the summary until it shows the counts followed by the late-server line,
               // within 30 s.
               d.WaitUntil(
                   [&] {
                       summary = d.Text(CShowProgress0::IDD, CShowProgress0::IDC_SUMMARY);
                       return summary == notice;
                   },
                   30000, "the notice");
               d.Tap(CShowProgress0::IDD, IDOK);
           });
    theApp.m_pMainWnd = savedMain;
    EXPECT_EQ(summary, notice);
    // The file is still waiting, so the manager does not report everything done.
    EXPECT_FALSE(manager.AllUploadsDone());
    // The English language file must also carry the late-server message, checked directly against
    // its text.
    EXPECT_EQ(LoadBuiltInLangMessage(kServerLateMessage, u"lang_Eng.ini"),
              CString(u"The collection server does not answer in time"));
    // The manager goes here, before the server that is local to this test is destroyed at the end
    // of the body.
    m_manager.reset();
}

TEST_F(UploadScreens, StatusIconsFollowAssociationLinkLoginAndTransfer)
{
    struct Step {
        const char* what;
        IconTickState state;
        bool net, login, transfer;
    };
    // Builds one tick state from association, link, manager, login state and the all-done flag, in
    // that order.
    auto tick = [](int associated, BOOL link, BOOL manager, int login, BOOL done) {
        IconTickState s;
        s.m_nAssociated = associated;
        s.m_bLinkUp = link;
        s.m_bHaveManager = manager;
        s.m_nLoginState = login;
        s.m_bAllDone = done;
        return s;
    };
    // Read from the table: the network icon needs an association or an up link; login needs an
    // association, a manager and a login state other than -1; transfer also needs state 0 and
    // uploads still pending.
    const Step steps[] = {
        {"nothing yet", tick(0, FALSE, FALSE, -2, TRUE), false, false, false},
        {"associated, no manager: only the network icon", tick(1, FALSE, FALSE, 0, FALSE), true, false, false},
        {"logged in with a file queued", tick(1, FALSE, TRUE, 0, FALSE), true, true, true},
        {"login state unknown leaves the login icon", tick(1, FALSE, TRUE, -2, FALSE), true, true, false},
        {"all uploads done", tick(1, FALSE, TRUE, 0, TRUE), true, true, false},
        {"logging in again", tick(1, FALSE, TRUE, -1, TRUE), true, false, false},
        {"link test only: login and transfer stay hidden", tick(0, TRUE, TRUE, 0, FALSE), true, false, false},
        {"no link at all", tick(0, FALSE, TRUE, 0, FALSE), false, false, false},
    };
    CIconArea strip;
    // Everything runs in the UI-thread function with no driver, since the strip is driven only
    // through ApplyTick.
    ui.Run(
        [&] {
            CWnd* owner = CWnd::FromHandle(GetDesktopWindow());
            // A failed Create returns 0 before any step is checked.
            if (!strip.Create(CIconArea::IDD, owner)) return 0;
            // The strip's own timer is killed so only the table's ticks change the icons between
            // the checks.
            strip.KillTimer(CIconArea::kTimer);
            for (const Step& s : steps) {
                strip.ApplyTick(s.state);
                auto shown = [&](int id) { return strip.GetDlgItem(id)->IsWindowVisible() != FALSE; };
                // m_bNetShown must agree with the network icon's visibility after every step.
                EXPECT_EQ(strip.m_bNetShown != 0, s.net) << s.what;
                EXPECT_EQ(shown(CIconArea::IDC_NETWORK), s.net) << s.what;
                EXPECT_EQ(shown(CIconArea::IDC_LOGIN), s.login) << s.what;
                EXPECT_EQ(shown(CIconArea::IDC_TRANSFER), s.transfer) << s.what;
            }
            strip.DestroyWindow();
            return 1;
        },
        nullptr);
}

} // namespace
