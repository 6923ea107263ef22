// A program on the layer's main() for the control-channel test: dialog 240 with a
// grid added at run time and a long timer; what it is told goes to the event log.
#include <string>

#include "platform/devices/EventLog.h"
#include "platform/grid/GridCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinApp.h"

namespace {

constexpr UINT kGridId = 2000;

class ProbeDlg : public CDialog {
public:
    ProbeDlg() : CDialog(240) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_grid.Create(CRect(10, 120, 400, 300), this, kGridId);
        m_grid.SetRowCount(5);
        m_grid.SetColumnCount(3);
        m_grid.SetFixedRowCount(1);
        m_grid.SetFixedColumnCount(1);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c) m_grid.SetItemText(r, c, CString((std::to_string(r) + "," + std::to_string(c)).c_str()));
        SetTimer(5, 50000, nullptr);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        platform::devices::LogEvent("probe-command", std::to_string(LOWORD(wParam)));
        return CDialog::OnCommand(wParam, lParam);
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
};

BEGIN_MESSAGE_MAP(ProbeDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        ProbeDlg dlg;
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

}  // namespace
