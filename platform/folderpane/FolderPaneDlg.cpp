#include "platform/folderpane/FolderPaneDlg.h"

#include <algorithm>

#include "platform/base/LastError.h"
#include "platform/base/SystemTime.h"
#include "platform/files/FileApi.h"
#include "platform/folderpane/FolderPaneResource.h"
#include "platform/gdi/ClientDC.h"
#include "platform/gdi/DC.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/Codepage.h"
#include "platform/ui/MessageMap.h"

namespace
{

constexpr UINT_PTR kConnectionTimer = 1;
constexpr UINT kConnectionPeriodMs = 1000;
// The template's own size in pixels; the browser is stretched from it to the screen.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 480;

struct Caption {
    int id;
    const char16_t* chinese;
    const char16_t* english;
};
constexpr Caption kCaptions[] = {
    {IDC_FP_TITLE, u"文件管理", u"File Manager"},
    {IDC_FP_PROJECTS_LABEL, u"工程", u"Projects"},
    {IDC_FP_FILES_LABEL, u"文件", u"Files"},
    {IDOK, u"打开", u"Open"},
    {IDCANCEL, u"取消", u"Cancel"},
    {IDC_FP_DELETE, u"删除", u"Delete"},
    {IDC_FP_UPLOAD, u"上传", u"Upload"},
    {IDC_FP_PROGRESS, u"进度", u"Progress"},
};

CString Gbk(LPCSTR text)
{
    return text ? CString(platform::text::GbkToWide(text)) : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(CFolderPaneDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_TIMER()
ON_LBN_SELCHANGE(IDC_FP_PROJECTS, OnProjectChanged)
ON_LBN_DBLCLK(IDC_FP_FILES, OnOK)
ON_BN_CLICKED(IDC_FP_DELETE, OnDelete)
ON_BN_CLICKED(IDC_FP_UPLOAD, OnUpload)
ON_BN_CLICKED(IDC_FP_PROGRESS, OnProgress)
ON_BN_CLICKED(IDC_FP_WIFI, OnWifi)
END_MESSAGE_MAP()

CFolderPaneDlg::CFolderPaneDlg(const FolderPaneParam& param, CWnd* parent)
    : CDialog(IDD_FOLDERPANE, parent), m_param(param), m_root(folderpane::WithSeparator(Gbk(param.pszRoot))),
      m_filter(Gbk(param.pszFilter))
{
}

BOOL CFolderPaneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const Caption& c : kCaptions)
        SetDlgItemText(c.id, Text(c.chinese, c.english));
    Layout();

    const struct {
        int id;
        bool given;
    } network[] = {
        {IDC_FP_UPLOAD, m_param.pfnUpload != nullptr},
        {IDC_FP_PROGRESS, m_param.pfnProgress != nullptr},
        {IDC_FP_WIFI, m_param.pfnWifi != nullptr},
        {IDC_FP_CONNECTION, m_param.pfnConnection != nullptr},
    };
    for (const auto& n : network)
        GetDlgItem(n.id)->ShowWindow(n.given ? SW_SHOW : SW_HIDE);
    if (m_param.pfnConnection) {
        RefreshConnection();
        SetTimer(kConnectionTimer, kConnectionPeriodMs, nullptr);
    }

    const folderpane::Preselection pre = folderpane::ResolvePreselection(m_root, Gbk(m_param.pszCurrent));
    // A file is looked for only in the project named with it.
    FillFiles(FillProjects(pre.project) ? pre.file : CString());
    // The keypad starts in the file list when a file is chosen, else in the projects.
    (SelectedFile() >= 0 ? List(IDC_FP_FILES) : List(IDC_FP_PROJECTS))->SetFocus();
    return FALSE;
}

void CFolderPaneDlg::Layout()
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    MoveWindow(0, 0, width, height);
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (m_param.pFont) child->SetFont(m_param.pFont, FALSE);
        CRect rc;
        child->GetWindowRect(&rc);
        ScreenToClient(&rc);
        child->MoveWindow(rc.left * width / kDesignWidth, rc.top * height / kDesignHeight,
                          rc.Width() * width / kDesignWidth, rc.Height() * height / kDesignHeight);
    }
}

bool CFolderPaneDlg::FillProjects(const CString& select)
{
    CListBox* list = List(IDC_FP_PROJECTS);
    list->ResetContent();
    m_projectNames = folderpane::ListProjects(m_root);
    int found = -1;
    for (size_t i = 0; i < m_projectNames.size(); ++i) {
        list->AddString(m_projectNames[i]);
        if (found < 0 && !select.IsEmpty() && m_projectNames[i].CompareNoCase(select) == 0) found = static_cast<int>(i);
    }
    list->SetCurSel(found >= 0 ? found : (m_projectNames.empty() ? -1 : 0));
    return found >= 0;
}

void CFolderPaneDlg::FillFiles(CString select)
{
    CListBox* list = List(IDC_FP_FILES);
    list->ResetContent();
    m_entries = folderpane::ListFiles(m_root, SelectedProject(), m_filter, Text(u"已上传", u"Uploaded"));
    int chosen = -1;
    std::vector<CString> rows;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const folderpane::FileEntry& e = m_entries[i];
        FILETIME local;
        SYSTEMTIME t{};
        FileTimeToLocalFileTime(&e.written, &local);
        FileTimeToSystemTime(&local, &t);
        CString row;
        row.Format(u"%s  %04d-%02d-%02d %02d:%02d  %llu  %s", e.name.GetString(), t.wYear, t.wMonth, t.wDay, t.wHour,
                   t.wMinute, e.size, e.upload.GetString());
        rows.push_back(row.TrimRight());
        list->AddString(rows.back());
        if (chosen < 0 && folderpane::NamesFile(e.name, select)) chosen = static_cast<int>(i);
    }
    list->SetCurSel(chosen);
    FitFileRows(rows);
}

void CFolderPaneDlg::FitFileRows(const std::vector<CString>& rows)
{
    CListBox* list = List(IDC_FP_FILES);
    CFont* base = m_param.pFont ? m_param.pFont : list->GetFont();
    LOGFONT lf{};
    if (!base || !base->GetLogFont(&lf)) return;
    CRect client;
    list->GetClientRect(&client);
    const int room = client.Width() - 4; // the rows' text margins
    CClientDC dc(list);
    auto widest = [&](CFont* font) {
        CFont* old = dc.SelectObject(font);
        int width = 0;
        for (const CString& row : rows)
            width = std::max(width, static_cast<int>(dc.GetTextExtent(row).cx));
        dc.SelectObject(old);
        return width;
    };
    CFont* chosen = base;
    const int sign = lf.lfHeight < 0 ? -1 : 1;
    for (int height = lf.lfHeight * sign; widest(chosen) > room && height > 10;) {
        lf.lfHeight = sign * --height;
        list->SetFont(base, FALSE);
        m_fileFont.DeleteObject();
        if (!m_fileFont.CreateFontIndirect(&lf)) break;
        chosen = &m_fileFont;
    }
    list->SetFont(chosen, TRUE);
}

CString CFolderPaneDlg::SelectedProject() const
{
    const int sel = List(IDC_FP_PROJECTS)->GetCurSel();
    return sel >= 0 && sel < static_cast<int>(m_projectNames.size()) ? m_projectNames[sel] : CString();
}

int CFolderPaneDlg::SelectedFile() const
{
    const int sel = List(IDC_FP_FILES)->GetCurSel();
    return sel >= 0 && sel < static_cast<int>(m_entries.size()) ? sel : -1;
}

CString CFolderPaneDlg::FilePath(int index) const
{
    return m_root + SelectedProject() + u"\\" + m_entries[index].name;
}

int CFolderPaneDlg::Ask(const CString& text, int style)
{
    // Without the program's box nothing is confirmed.
    if (!m_param.pfnMessageBox) return 7;
    return m_param.pfnMessageBox(text, CString(Text(u"文件管理", u"File Manager")), style);
}

void CFolderPaneDlg::OnOK()
{
    const int file = SelectedFile();
    if (file < 0) return;
    m_strChosen = FilePath(file);
    EndDialog(IDOK);
}

void CFolderPaneDlg::OnProjectChanged()
{
    FillFiles(CString());
}

void CFolderPaneDlg::OnDelete()
{
    const CString project = SelectedProject();
    if (project.IsEmpty()) return;
    const int file = SelectedFile();
    CString question;
    if (file >= 0) {
        question.Format(Text(u"确定删除文件 %s ?", u"Delete the file %s?"), m_entries[file].name.GetString());
    } else if (m_entries.empty()) {
        question.Format(Text(u"确定删除工程 %s ?", u"Delete the project %s?"), project.GetString());
    } else {
        return;
    }
    if (Ask(question, FOLDERPANE_BOX_YESNO) != FOLDERPANE_BOX_YES) return;

    const BOOL done = file >= 0 ? DeleteFile(FilePath(file)) : RemoveDirectory(m_root + project);
    if (!done) {
        const DWORD error = GetLastError();
        CString report;
        if (error == ERROR_SHARING_VIOLATION)
            report = Text(u"文件正在使用，无法删除。", u"The file is in use and cannot be deleted.");
        else if (error == ERROR_DIR_NOT_EMPTY)
            report = Text(u"工程不是空的，无法删除。", u"The project is not empty and cannot be deleted.");
        else
            report.Format(Text(u"删除失败(%u)。", u"Delete failed (%u)."), error);
        Ask(report, FOLDERPANE_BOX_OK);
    }
    if (file >= 0) {
        FillFiles(CString());
    } else {
        FillProjects(CString());
        FillFiles(CString());
    }
}

void CFolderPaneDlg::OnUpload()
{
    const int file = SelectedFile();
    if (file < 0 || !m_param.pfnUpload) return;
    if (m_param.pfnNetworkCheck && m_param.pfnNetworkCheck() == 0) return;
    if (m_param.pfnLogin && m_param.pfnLogin() == 0) return;

    const CString path = FilePath(file);
    const int result = m_param.pfnUpload(path, CString());
    const struct {
        int code;
        const char16_t* chinese;
        const char16_t* english;
    } kResults[] = {
        {0, u"已加入上传队列", u"Queued for upload"},
        {-1, u"已在上传队列中", u"Already queued"},
        {-2, u"文件无法读取", u"File unreadable"},
        {-3, u"未选择计划编号", u"No plan code chosen"},
    };
    CString summary;
    for (const auto& r : kResults) {
        if (r.code == result) summary.Format(u"%s:\n%s", Text(r.chinese, r.english), m_entries[file].name.GetString());
    }
    if (summary.IsEmpty()) summary.Format(u"%d:\n%s", result, m_entries[file].name.GetString());
    Ask(summary, FOLDERPANE_BOX_OK);
    // The copy outlives the list it is taken from.
    FillFiles(m_entries[file].name);
}

void CFolderPaneDlg::OnProgress()
{
    if (m_param.pfnProgress) m_param.pfnProgress();
}

void CFolderPaneDlg::OnWifi()
{
    if (m_param.pfnWifi) m_param.pfnWifi();
}

void CFolderPaneDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kConnectionTimer) RefreshConnection();
}

void CFolderPaneDlg::RefreshConnection()
{
    const bool connected = m_param.pfnConnection && m_param.pfnConnection() == 1;
    SetDlgItemText(IDC_FP_CONNECTION,
                   connected ? Text(u"网络已连接", u"Connected") : Text(u"网络未连接", u"Not connected"));
}

HBRUSH CFolderPaneDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    const bool list = nCtlColor == CTLCOLOR_LISTBOX || nCtlColor == CTLCOLOR_EDIT;
    const HBRUSH brush = list ? m_param.hbrEdit : m_param.hbrDialog;
    if (!brush) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetTextColor(m_param.crText);
    if (list) {
        pDC->SetBkColor(m_param.crEditBack);
    } else {
        pDC->SetBkMode(TRANSPARENT);
    }
    return brush;
}
