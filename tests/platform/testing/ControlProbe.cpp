// A program on the layer's main() for the control-channel test: dialog 240 with a
// grid added at run time and a long timer; what it is told goes to the event log.
// Its "Start" button starts the probe again from its own CE path with the
// argument "second"; the argument names the dialog ("Probe second") and a second
// probe comes up with its box checked and the second method chosen. How long F5
// was held goes to the event log.
#include <chrono>
#include <string>
#include <thread>

#include "platform/devices/EventLog.h"
#include "platform/files/FileApi.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/Shell.h"
#include "platform/threads/Clock.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"

namespace
{

constexpr UINT kGridId = 2000;
constexpr UINT kAutoId = 1007;
constexpr UINT kMethodId = 1008;
constexpr UINT kStartId = 1009;

} // namespace

// Outside the unnamed namespace: its run-time class is looked up by name.
class CProbeDlg : public CDialog
{
    DECLARE_DYNAMIC(CProbeDlg)
public:
    CProbeDlg() : CDialog(240) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        const CString argument(AfxGetApp()->m_lpCmdLine);
        SetWindowText(argument.IsEmpty() ? CString(u"Probe") : CString(u"Probe ") + argument);
        if (!argument.IsEmpty()) {
            CheckDlgButton(kAutoId, BST_CHECKED);
            static_cast<CComboBox*>(GetDlgItem(kMethodId))->SetCurSel(1);
        }
        m_grid.Create(CRect(10, 120, 400, 300), this, kGridId);
        m_grid.SetRowCount(5);
        m_grid.SetColumnCount(3);
        m_grid.SetFixedRowCount(1);
        m_grid.SetFixedColumnCount(1);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                m_grid.SetItemText(r, c, CString((std::to_string(r) + "," + std::to_string(c)).c_str()));
        SetTimer(5, 50000, nullptr);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        platform::devices::LogEvent("probe-command", std::to_string(LOWORD(wParam)));
        if (LOWORD(wParam) == kStartId && HIWORD(wParam) == BN_CLICKED) StartSecond();
        return CDialog::OnCommand(wParam, lParam);
    }
    // How long F5 was held on the program's clock, for holds sent from the test:
    // from the end of the press's handling, which takes a while of real time as
    // every handler does under the emulator, to the release.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->wParam == VK_F5 && pMsg->message == WM_KEYDOWN && !m_f5Held) {
            m_f5Held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            m_f5Down = GetTickCount();
        }
        if (pMsg->wParam == VK_F5 && pMsg->message == WM_KEYUP && m_f5Held) {
            platform::devices::LogEvent("probe-held", std::to_string(GetTickCount() - m_f5Down));
            m_f5Held = false;
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
    void StartSecond()
    {
        TCHAR self[MAX_PATH];
        GetModuleFileName(nullptr, self, MAX_PATH);
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.lpFile = self;
        info.lpParameters = u"second";
        const BOOL started = ShellExecuteEx(&info);
        platform::devices::LogEvent("probe-started", started ? "1" : "0");
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
        if (wParam == kGridId && nm->hdr.code == NM_CLICK)
            platform::devices::LogEvent("probe-grid",
                                        "click " + std::to_string(nm->iRow) + " " + std::to_string(nm->iColumn));
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    void OnTimer(UINT_PTR id)
    {
        platform::devices::LogEvent("probe-timer", std::to_string(id));
        KillTimer(id);
    }
    DECLARE_MESSAGE_MAP()

private:
    CGridCtrl m_grid;
    bool m_f5Held = false;
    DWORD m_f5Down = 0;
};

IMPLEMENT_DYNAMIC(CProbeDlg, CDialog)

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace
{

class ProbeApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        CProbeDlg dlg;
        m_pMainWnd = &dlg;
        m_result = dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    int ExitInstance() override { return static_cast<int>(m_result); }

private:
    INT_PTR m_result = -1;
};

ProbeApp theApp;

} // namespace
