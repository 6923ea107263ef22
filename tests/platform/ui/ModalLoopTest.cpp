// Nested modal loops keep everything flowing: timers of every level, messages
// posted by a worker thread, and message boxes raised on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/testing/harness/UiSession.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"

namespace {

constexpr UINT kWorkerMessage = WM_USER + 100;
constexpr int kDepth = 4;

class LevelDlg : public CDialog {
public:
    explicit LevelDlg(int depth) : CDialog(230), m_depth(depth) {}

    int ticks = 0;
    int ticksWhileChildOpen = 0;
    int posted = 0;
    bool focusRestored = false;
    bool childOpen = false;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 10, nullptr);
        GetDlgItem(IDCANCEL)->SetFocus();
        if (m_depth == kDepth) {
            HWND self = m_hWnd;
            m_worker = std::thread([self] { ::PostMessage(self, kWorkerMessage, 5, 6); });
        }
        return FALSE;  // the dialog placed the focus itself
    }

    void OnTimer(UINT_PTR)
    {
        ++ticks;
        if (childOpen) ++ticksWhileChildOpen;
        if (m_depth < kDepth && ticks == 1) {
            childOpen = true;
            HWND before = ::GetFocus();
            LevelDlg child(m_depth + 1);
            child.DoModal();
            child.Join();
            childOpen = false;
            focusRestored = ::GetFocus() == before;
            m_child = {child.ticks, child.ticksWhileChildOpen, child.posted, child.focusRestored};
            EndDialog(IDOK);
        }
        if (m_depth == kDepth && ticks >= 3 && posted) EndDialog(IDOK);
    }

    LRESULT OnWorker(WPARAM w, LPARAM l)
    {
        if (w == 5 && l == 6) ++posted;
        return 0;
    }

    void Join()
    {
        if (m_worker.joinable()) m_worker.join();
    }

    struct Summary {
        int ticks, ticksWhileChildOpen, posted;
        bool focusRestored;
    } m_child{};

private:
    int m_depth;
    std::thread m_worker;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LevelDlg, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(kWorkerMessage, OnWorker)
END_MESSAGE_MAP()

}  // namespace

TEST(ModalLoop, FourDeepNestingKeepsTimersAndPostedMessagesFlowing)
{
    platform::testing::UiSession ui;
    LevelDlg top(1);
    EXPECT_EQ(top.DoModal(), IDOK);
    top.Join();
    EXPECT_TRUE(top.focusRestored);
    EXPECT_GT(top.ticksWhileChildOpen, 0) << "the outer timer keeps firing under the inner dialogs";
    // Level 2 reports on levels 3 and 4 through its own summary chain.
    EXPECT_TRUE(top.m_child.focusRestored);
    EXPECT_GT(top.m_child.ticksWhileChildOpen, 0);
}

TEST(ModalLoop, WorkerMessageBoxShowsWhileTheUiRunsADialog)
{
    platform::testing::UiSession ui;
    CDialog dlg(230);
    std::atomic<int> answer{-1};
    std::thread worker;
    INT_PTR r = ui.Run(
        [&] {
            worker = std::thread([&] { answer = AfxMessageBox(u"工作线程的消息", MB_OK); });
            return dlg.DoModal();
        },
        [&](platform::testing::UiDriver& d) {
            HWND box = d.WaitForMessageBox(u"工作线程", 5000);
            ASSERT_TRUE(box);
            EXPECT_EQ(answer.load(), -1) << "the worker waits for the answer";
            // The dialog under it still takes input: the box disables nothing.
            HWND dialog = d.FindDialog(230);
            bool enabled = false;
            d.OnUi([&] { enabled = ::IsWindowEnabled(dialog); });
            EXPECT_TRUE(enabled);
            EXPECT_TRUE(d.Answer(IDOK));
            EXPECT_TRUE(d.WaitUntil([&] { return answer.load() != -1; }, 5000, "worker answer"));
            d.PressKey(VK_ESCAPE);
        });
    worker.join();
    EXPECT_EQ(answer.load(), IDOK);
    EXPECT_EQ(r, IDCANCEL);
}
