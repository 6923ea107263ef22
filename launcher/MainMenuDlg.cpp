#include "launcher/MainMenuDlg.h"

#include <algorithm>

#include "framework/FileHelpers.h"
#include "framework/SysPara.h"
#include "framework/SystemFacts.h"
#include "launcher/PromptDlg.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/gdi/DC.h"
#include "platform/imaging/Imaging.h"
#include "platform/resources/ModuleState.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Static.h"
#include "platform/ui/WindowApi.h"

namespace
{

constexpr COLORREF kDialogBack = 0x00464545;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr int kButtonLeft = 120;
constexpr int kButtonWidth = 400;
constexpr int kButtonTop = 70;

} // namespace

const std::array<CMainMenuDlg::MenuEntry, CMainMenuDlg::kButtonCount> CMainMenuDlg::kMenu = {{
    {u"测桩", u"\\Flash Disk\\V8Uzoz\\Z8Iviz\\Z8Iviz.exe"},
    {u"测强", u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe"},
    {u"测缺", u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe"},
    {u"测缝", u"\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe"},
    {u"升级", CMainMenuDlg::kUpdateProgram},
    {u"设置", u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.exe"},
    {u"语言", nullptr},
}};

BEGIN_MESSAGE_MAP(CMainMenuDlg, CDialog)
ON_WM_TIMER()
ON_COMMAND_RANGE(CMainMenuDlg::IDC_PILE, CMainMenuDlg::IDC_LANGUAGE, OnLaunch)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_LOW_BATTERY, OnLowBattery)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainMenuDlg::CMainMenuDlg(CWnd* pParent) : CDialog(IDD, pParent), m_pBattery(std::make_unique<CBatteryCtrl>())
{
    m_hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(128));
    // The launcher's monitor starts from full and takes "empty" as reported
    // last, so its first report comes as soon as the level is known.
    m_pBattery->Monitor().m_nStartPosted = 0;
}

CMainMenuDlg::~CMainMenuDlg() = default;

void CMainMenuDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < kButtonCount; ++i)
        DDX_Control(pDX, IDC_PILE + i, m_btnMenu[i]);
}

BOOL CMainMenuDlg::OnInitDialog()
{
    // 1.
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // 2.
    SetWindowPos(&wndNoTopMost, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
    // 3.
    if (auto* background = static_cast<CStatic*>(GetDlgItem(IDC_BACKGROUND))) {
        CBitmap picture;
        if (picture.LoadBitmap(168)) background->SetBitmap(static_cast<HBITMAP>(picture.Detach()));
        background->SetWindowPos(&wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // 4.
    g_SysPara.Read();
    // 5. An English edition always runs in English and never uploads by itself.
    if (IsEnglishEdition() && g_SysPara.m_nLanguage != 1) {
        g_SysPara.m_nLanguage = 1;
        g_SysPara.m_bAutoUploadFile = 0;
        g_SysPara.Write();
    }
    // 6.
    CString rest;
    if (!(GetOSVersionNumber(rest) >= 5.0f)) ResetWifiClientMode();
    // 7. to 9.
    LayOutButtons();
    LoadButtonImages();
    DisableMissingPrograms();
    // 10.
    StartClock();
    // 11.
    m_brBackground.CreateSolidBrush(kDialogBack);
    m_brButton.CreateSolidBrush(0);
    m_crText = 0;
    m_crTextBk = kDialogBack;
    // 12.
    CreateBatteryIndicator();
    // 13.
    ApplyBacklight();
    // 14.
    GetDlgItem(IDC_LANGUAGE)->EnableWindow(TRUE);
    GetDlgItem(IDC_PILE)->SetFocus();
    // 15.
    if (IsEnglishEdition()) GetDlgItem(IDC_LANGUAGE)->ShowWindow(SW_HIDE);
    // 16.
    CheckCalibration();
    return TRUE;
}

void CMainMenuDlg::LayOutButtons()
{
    const int h = IsEnglishEdition() ? 60 : 50;
    for (int i = 0; i < kButtonCount; ++i)
        m_btnMenu[i].SetWindowPos(nullptr, kButtonLeft, kButtonTop + i * h, kButtonWidth, h,
                                  SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CMainMenuDlg::DisableMissingPrograms()
{
    for (int i = 0; i < kButtonCount; ++i) {
        // The USB disk is looked at when its button is pressed; the language
        // switch has no program.
        if (IDC_PILE + i == IDC_UPDATE || !kMenu[i].programPath) continue;
        if (!PathExists(kMenu[i].programPath)) m_btnMenu[i].EnableWindow(FALSE);
    }
}

CString CMainMenuDlg::FormatClock(const CTime& time)
{
    CString text;
    text.Format(u"%02d:%02d %d-%02d-%02d", time.GetHour(), time.GetMinute(), time.GetYear(), time.GetMonth(),
                time.GetDay());
    return text;
}

void CMainMenuDlg::StartClock()
{
    CWnd* clock = GetDlgItem(IDC_CLOCK);
    m_pClockFont = std::make_unique<CFont>();
    m_pClockFont->CreateFont(45, 0, 0, 0, 500, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, 0x20, u"宋体");
    // The clock's place (650, 0, 300 wide) suits a screen of 1000 pixels and more;
    // on a narrower one it is made as wide as its text and ends left of the
    // battery indicator, so the whole time shows.
    CDC* dc = clock->GetDC();
    CFont* oldFont = dc->SelectObject(m_pClockFont.get());
    const int textWidth = dc->GetTextExtent(CString(u"00:00 0000-00-00")).cx;
    dc->SelectObject(oldFont);
    clock->ReleaseDC(dc);
    const int width = std::max(300, textWidth);
    const int left = std::min(650, GetSystemMetrics(SM_CXSCREEN) - 52 - width);
    clock->SetWindowPos(nullptr, left, 0, width, 43, SWP_NOZORDER | SWP_SHOWWINDOW);
    clock->SetFont(m_pClockFont.get(), TRUE);
    clock->SetWindowText(FormatClock(CTime::GetCurrentTime()));
    SetTimer(TIMER_CLOCK, 60000, nullptr);
}

void CMainMenuDlg::CreateBatteryIndicator()
{
    m_pBattery->Create(1, GetSystemMetrics(SM_CXSCREEN) - 48, 4, this, IDC_BATTERY, kBatteryIndicatorThresholds);
    m_pBattery->SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

CString CMainMenuDlg::ButtonImagePath(int language, int index)
{
    CString path = language == 0 ? u"Flash Disk\\V8Uzoz\\Images\\" : u"Flash Disk\\V8Uzoz\\ImagesEn\\";
    return path + u"按钮-" + kMenu[static_cast<std::size_t>(index)].imageLabel + u".png";
}

BOOL CMainMenuDlg::LoadButtonImages()
{
    if (FAILED(CoInitializeEx(nullptr, 0))) return FALSE;
    IImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                reinterpret_cast<LPVOID*>(&factory))) ||
        !factory) {
        CoUninitialize();
        return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    CDC* dc = GetDC();
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap surface;
    surface.CreateCompatibleBitmap(dc, client.Width(), client.Height());
    CBitmap* old = source.SelectObject(&surface);
    // Nothing paints this surface before the strips are laid over it: it is
    // given the menu's background colour, so transparent parts of a picture show
    // that colour rather than whatever the new bitmap held.
    source.FillSolidRect(&client, kDialogBack);
    for (int i = 0; i < kButtonCount; ++i)
        m_btnMenu[i].LoadImageStrip(ButtonImagePath(g_SysPara.m_nLanguage, i), 4, factory, &source);
    source.SelectObject(old);
    source.DeleteDC();
    ReleaseDC(dc);
    factory->Release();
    CoUninitialize();
    return TRUE;
}

CString CMainMenuDlg::BatteryLevelArg() const
{
    CString text;
    text.Format(u"%d", m_pBattery->GetLevel());
    return text;
}

void CMainMenuDlg::OnLaunch(UINT nID)
{
    const int index = static_cast<int>(nID) - IDC_PILE;
    if (index < 0 || index >= kButtonCount) return;
    // A hidden button (the English edition's language switch) takes no press,
    // whether by F9 or Enter on a focus it should not have.
    if (!(m_btnMenu[index].GetStyle() & WS_VISIBLE)) return;
    if (nID == IDC_LANGUAGE) {
        SwitchLanguage();
        return;
    }
    if (nID == IDC_UPDATE) {
        // An updater without the maker's signature never runs; the operator is
        // told what kept it from running, so a signed one can be fetched or the
        // disk looked at.
        platform::SignedProgram updater;
        bool refused = false;
        if (!IsUpdaterTrusted(updater)) {
            const DWORD error = GetLastError();
            if (!PathExists(kUpdateProgram))
                ShowUpdaterMissing();
            else if (error == ERROR_ACCESS_DENIED && !platform::RegistryIsPrivate())
                ShowUpdateKeyNotPrivate();
            else
                ShowUpdaterRefused(error);
            refused = true;
        } else if (!StartProgram(kUpdateProgram, &updater)) {
            refused = ShowUpdaterNotStarted(GetLastError());
        }
        if (refused) GetDlgItem(IDC_UPDATE)->SetFocus();
        return;
    }
    StartProgram(kMenu[static_cast<std::size_t>(index)].programPath);
}

BOOL CMainMenuDlg::StartProgram(LPCTSTR path, platform::SignedProgram* verified)
{
    const CString argument = BatteryLevelArg();
    SHELLEXECUTEINFO info{};
    info.cbSize = SHELLEXECUTEINFO_DEVICE_SIZE;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = m_hWnd;
    info.lpVerb = u"open";
    info.lpFile = path;
    info.lpParameters = argument;
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOW;
    // The program starts with an argument vector (no shell); nothing waits for it
    // and a failure is not shown.
    const BOOL started = verified ? verified->Start(&info) : ShellExecuteEx(&info);
    if (started && info.hProcess) CloseHandle(info.hProcess);
    return started;
}

void CMainMenuDlg::ShowUpdaterMissing()
{
    ShowNotice(u"未检测到升级程序,请插入带有升级程序的U盘!", u"Updata file is not found!", u"Prompt");
}

void CMainMenuDlg::ShowUpdaterRefused(DWORD error)
{
    switch (error) {
    case ERROR_FILE_TOO_LARGE:
        ShowNotice(u"U盘上的升级程序超过256MB,不能运行!", u"The update program is over 256 MB!", u"Prompt");
        return;
    // The disk answered the read with an error or less than the file holds.
    case ERROR_GEN_FAILURE:
    case ERROR_HANDLE_EOF:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        ShowUpdaterNotCopied();
        return;
    default:
        ShowNotice(u"U盘上的升级程序没有有效签名,不能运行!", u"The update program is not signed!", u"Prompt");
    }
}

bool CMainMenuDlg::ShowUpdaterNotStarted(DWORD error)
{
    switch (error) {
    case ERROR_DIRECTORY:
        ShowNotice(u"升级副本文件夹不是私有的,不能运行!", u"The update copy folder is not private!", u"Prompt");
        return true;
    case ERROR_DISK_FULL:
    case ERROR_WRITE_FAULT:
        ShowUpdaterNotCopied();
        return true;
    default:
        return false;
    }
}

void CMainMenuDlg::ShowUpdateKeyNotPrivate()
{
    const DWORD error = GetLastError();
    const std::u16string entry = GetLastErrorEntry();
    // A link in place of the state folder: its target is no folder of the
    // image's own, whatever its modes, so no chmod helps either.
    if (error == ERROR_STOPPED_ON_SYMLINK && !entry.empty()) {
        const CString name(entry.c_str());
        ShowNotice(u"升级密钥无法读取,不能运行!\n" + name + u"是链接,\n请换成它指向的文件夹!",
                   u"The update key cannot be read! " + name + u" is a link: put the folder it points to in its place.",
                   u"Prompt");
        return;
    }
    // Something that is not a file where the key is kept: no chmod helps.
    if (!entry.empty()) {
        const CString name(entry.c_str());
        ShowNotice(u"升级密钥无法读取,不能运行!\n" + name + u"不是文件,请移走!",
                   u"The update key cannot be read! " + name + u" is not a file. Remove it!", u"Prompt");
        return;
    }
    // A folder another program made with a wide umask (before it was made
    // private): its owner narrows it, after looking at what it holds.
    ShowNotice(u"升级密钥可被他人修改,不能运行!\n请对映像文件夹和.platform\n执行chmod go-w。",
               u"The update key can be changed by others! Run chmod go-w on the image folder and its .platform.",
               u"Prompt");
}

void CMainMenuDlg::ShowUpdaterNotCopied()
{
    ShowNotice(u"升级程序复制失败,不能运行!", u"The update program could not be copied!", u"Prompt");
}

void CMainMenuDlg::ShowNotice(const CString& chinese, const CString& english, const CString& englishTitle)
{
    launcher::CPromptDlg prompt;
    prompt.m_nMode = 1;
    if (g_SysPara.m_nLanguage == 0) {
        prompt.m_strText = chinese;
        prompt.m_strTitle = u"提示";
        prompt.m_strOkCaption = u"确定";
    } else {
        prompt.m_strText = english;
        prompt.m_strTitle = englishTitle;
        prompt.m_strOkCaption = u"Yes";
    }
    prompt.DoModal();
}

void CMainMenuDlg::SwitchLanguage()
{
    g_SysPara.m_nLanguage = g_SysPara.m_nLanguage != 0 ? 0 : 1;
    g_SysPara.Write();
    LoadButtonImages();
    for (int i = 0; i < kButtonCount; ++i)
        m_btnMenu[i].SetFocus();
}

HWND CMainMenuDlg::EndButton(bool last) const
{
    // The ends of the menu are the first and last buttons that can take the
    // focus: the English edition hides the language button, and a button of a
    // program that is not installed is disabled.
    HWND end = nullptr;
    for (const CImageButton& button : m_btnMenu) {
        const DWORD style = button.GetStyle();
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        end = button.GetSafeHwnd();
        if (!last) break;
    }
    return end;
}

BOOL CMainMenuDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        CWnd* focus = GetFocus();
        const int focusId = focus ? focus->GetDlgCtrlID() : 0;
        switch (pMsg->wParam) {
        case VK_F2:
            pMsg->wParam = VK_TAB;
            break;
        case VK_F5:
            pMsg->wParam = VK_DOWN;
            break;
        case VK_F6:
            pMsg->wParam = VK_RIGHT;
            break;
        case VK_F7:
            pMsg->wParam = VK_UP;
            break;
        case VK_F8:
            pMsg->wParam = VK_LEFT;
            break;
        case VK_F9:
            // The focused button is pressed exactly as by a tap.
            if (focus)
                PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(focusId), 0),
                            reinterpret_cast<LPARAM>(focus->GetSafeHwnd()));
            break;
        case VK_F14:
            ConfirmShutdown();
            return TRUE;
        default:
            break;
        }
        // The arrows walk the buttons round: from the last one to the first and
        // back, never onto the clock, the picture or the battery indicator.
        const bool forward = pMsg->wParam == VK_DOWN || pMsg->wParam == VK_RIGHT;
        const bool backward = pMsg->wParam == VK_UP || pMsg->wParam == VK_LEFT;
        HWND focused = focus ? focus->GetSafeHwnd() : nullptr;
        if (focused && (forward || backward) && focused == EndButton(forward)) {
            if (HWND other = EndButton(!forward)) ::SetFocus(other);
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CMainMenuDlg::OnOK() {}

void CMainMenuDlg::OnCancel() {}

void CMainMenuDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_CLOCK)
        SetDlgItemText(IDC_CLOCK, FormatClock(CTime::GetCurrentTime()));
    else if (nIDEvent == TIMER_LOW_BATTERY || nIDEvent == TIMER_EMPTY_BATTERY)
        OnBatteryTimer(nIDEvent);
    CDialog::OnTimer(nIDEvent);
}

HBRUSH CMainMenuDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    pDC->SetTextColor(m_crText);
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_CLOCK) pDC->SetTextColor(kWhite);
    switch (nCtlColor) {
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
        pDC->SetBkColor(kWhite);
        return m_brBackground;
    case CTLCOLOR_BTN:
        return m_brButton;
    case CTLCOLOR_STATIC:
        pDC->SetBkColor(m_crTextBk);
        return m_brBackground;
    default:
        return m_brBackground;
    }
}

void CMainMenuDlg::OnDestroy()
{
    KillTimer(TIMER_CLOCK);
    m_pBattery.reset();
    CDialog::OnDestroy();
}
