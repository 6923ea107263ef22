#include "network/screens/ShowProgress0.h"

#include "framework/DialogHelpers.h"
#include "framework/LangText.h"
#include "framework/SysPara.h"
#include "network/UploadHost.h"
#include "network/UploadManager.h"
#include "network/protocol/CollectClient.h"
#include "platform/gdi/DC.h"
#include "platform/threads/Clock.h"
#include "platform/ui/ProgressCtrl.h"

namespace
{
constexpr UINT_PTR kPollTimer = 1;
const TCHAR* const kDetails = u"详情";
const TCHAR* const kCompact = u"简化";
} // namespace

UploadProgressView FormatUploadProgress(int total, int succeeded, int finished, const CString& notice)
{
    UploadProgressView view;
    // An empty status list (purged between two polls) has no share to show.
    const int percent = total > 0 ? static_cast<int>(succeeded * 100.0 / total) : 0;
    view.m_nBarPos = total > 0 ? static_cast<int>(static_cast<long long>(finished) * 100 / total) : 0;
    view.m_strSummary.Format(u"上传文件总数:%d个，已完成文件%d个  %d%%", total, succeeded, percent);
    if (!notice.IsEmpty()) view.m_strSummary += u"\r\n" + notice;
    return view;
}

IMPLEMENT_DYNAMIC(CShowProgress0, CDialog)

BEGIN_MESSAGE_MAP(CShowProgress0, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_DETAIL_BUTTON, OnDetails)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDOK, OnBackground)
END_MESSAGE_MAP()

CRect CShowProgress0::s_rcFull(0, 0, 0, 0);
CRect CShowProgress0::s_rcCompact(0, 0, 0, 0);

CShowProgress0::CShowProgress0() : CDialog(IDD, nullptr), m_brWhite(RGB(255, 255, 255)) {}

CShowProgress0::~CShowProgress0() = default;

void CShowProgress0::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CShowProgress0::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SUMMARY, u"");
    SetDlgItemText(IDC_DETAILS, u"");
    SetDlgItemText(IDC_DETAIL_BUTTON, kCompact);
    OnDetails();
    if (CWnd* button = GetDlgItem(IDC_DETAIL_BUTTON)) button->ShowWindow(SW_SHOW);
    SetTimer(kPollTimer, 200, nullptr);
    CenterWindow();
    return TRUE;
}

void CShowProgress0::OnDetails()
{
    CString caption;
    GetDlgItemText(IDC_DETAIL_BUTTON, caption);
    const bool wasCompactCaption = caption == kCompact;
    CWnd* details = GetDlgItem(IDC_DETAILS);
    if (caption == kDetails) {
        SetDlgItemText(IDC_DETAIL_BUTTON, kCompact);
        if (details) details->ShowWindow(SW_SHOW);
    } else {
        SetDlgItemText(IDC_DETAIL_BUTTON, kDetails);
        if (details) details->ShowWindow(SW_HIDE);
    }
    if (s_rcFull.IsRectNull()) {
        GetWindowRect(&s_rcFull);
        CRect mark(0, 0, 0, 0);
        if (CWnd* compactMark = GetDlgItem(IDC_COMPACT_MARK)) compactMark->GetWindowRect(&mark);
        s_rcCompact = CRect(s_rcFull.left, s_rcFull.top, s_rcFull.right, mark.bottom);
    }
    const CRect& size = wasCompactCaption ? s_rcCompact : s_rcFull;
    SetWindowPos(nullptr, 0, 0, size.Width(), size.Height(), SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
}

void CShowProgress0::OnTimer(UINT_PTR nIDEvent)
{
    CUploadManager* manager = GetHostUploadManager();
    // A finished run's texts stay as they are: its files have left the status
    // list, and a tick after the purge would count none of them.
    if (nIDEvent == kPollTimer && GetSafeHwnd() && manager && !m_bFinished) {
        if (IUploadHost* host = GetUploadHost()) host->UpdateUploadIcons();
        const BOOL stopped = manager->AllUploadsDone();
        if (stopped) {
            KillTimer(kPollTimer);
            UpdateProgressText();
            Sleep(1000);
        } else {
            UpdateProgressText();
        }
        if (manager->AllUploadsDone()) {
            // The last file finished between the two questions: the texts shown
            // still have it pending. They are taken again before the purge
            // empties the list, so the summary counts what this run sent.
            if (!stopped) {
                KillTimer(kPollTimer);
                UpdateProgressText();
            }
            Sleep(2000);
            manager->PurgeFinishedUploads();
            m_bFinished = TRUE;
            SetDlgItemText(IDOK, u"确定");
        } else if (stopped) {
            // A finished file went back into the queue meanwhile (a transfer
            // retried): the dialog goes on following it instead of standing
            // still for good.
            SetTimer(kPollTimer, 200, nullptr);
        }
    }
    CDialog::OnTimer(nIDEvent);
}

void CShowProgress0::UpdateProgressText()
{
    CUploadManager* manager = GetHostUploadManager();
    if (!manager) return;
    auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_BAR));
    if (bar) bar->SetRange(0, 100);
    CString detail;
    int total = 0, succeeded = 0, finished = 0;
    manager->BuildUploadSummary(detail, total, succeeded, finished);
    // Said while the files still wait: the server answers none of the current
    // file's requests in time.
    CString notice;
    if (finished < total && manager->m_pClient && manager->m_pClient->ServerAnswersLate())
        notice = LoadBuiltInLangMessage(kServerLateMessage, g_SysPara.GetLangFilePath());
    const UploadProgressView view = FormatUploadProgress(total, succeeded, finished, notice);
    SetDlgItemText(IDC_SUMMARY, view.m_strSummary);
    SetDlgItemText(IDC_DETAILS, detail);
    if (bar) {
        bar->SetPos(view.m_nBarPos);
        bar->SetStep(1);
    }
    UpdateData(FALSE);
}

void CShowProgress0::OnBackground()
{
    CDialog::OnOK();
}

HBRUSH CShowProgress0::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor == CTLCOLOR_STATIC) {
        pDC->SetBkColor(RGB(255, 255, 255));
        return m_brWhite;
    }
    // The network dialogs' brushes are never created and their text colour is
    // never set: black text, default brushes.
    (void)brush;
    return CtlColorWithButtonBrush(pDC, pWnd, nCtlColor, g_SysPara.m_brNetDialog, g_SysPara.m_brNetControl,
                                   RGB(0, 0, 0), RGB(255, 255, 255));
}
