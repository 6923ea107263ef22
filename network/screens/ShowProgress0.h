// CShowProgress0: the modal "上传详情" dialog (2028) that follows the uploads
// queued since the program started: a summary line, a progress bar and, in the
// full view, the manager's status lines. It polls the main window's upload
// manager five times a second; closing it never stops an upload.
//
// The compact and full rectangles are class-wide: taken the first time the view
// is toggled and used by every later instance. When everything is done the
// texts stand still for three seconds (on the UI thread), the finished entries
// are purged and the first button reads "确定"; the texts then keep the run's
// summary, taken before the purge. UI thread only.
#pragma once

#include "platform/gdi/Brush.h"
#include "platform/ui/Dialog.h"

class CUploadManager;

// The summary line and the bar position of one update. The summary counts the
// delivered files (status 0 or 8), the bar every finished one; an empty status
// list gives 0 % and an empty bar. A notice (the server answering late) goes
// on a line of its own below the counts.
struct UploadProgressView {
    CString m_strSummary;
    int m_nBarPos = 0;
};
UploadProgressView FormatUploadProgress(int total, int succeeded, int finished, const CString& notice = CString());
// The language files' text for a server that does not answer in time.
inline constexpr int kServerLateMessage = 295;

class CShowProgress0 : public CDialog
{
    DECLARE_DYNAMIC(CShowProgress0)
public:
    enum { IDD = 2028 };
    enum { IDC_DETAIL_BUTTON = 2026, IDC_SUMMARY = 2029, IDC_BAR = 2021, IDC_COMPACT_MARK = 2024, IDC_DETAILS = 2022 };

    CShowProgress0();
    ~CShowProgress0() override;

    BOOL OnInitDialog() override;
    void UpdateProgressText();

    CBrush m_brWhite;
    // Set when everything was done and the finished entries were purged: the
    // texts then show the run's end and no later tick changes them.
    BOOL m_bFinished = FALSE;
    static CRect s_rcFull;
    static CRect s_rcCompact;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnDetails();
    void OnBackground();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};
