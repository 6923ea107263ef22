// A stand-in for one of the programs outside this system that the launcher
// starts (pile testing "Z8Iviz", system settings "Z8Urerir", the updater "Update"
// on a USB disk). Built once per name; the running file's name says which one it
// is. It shows one full-screen page naming itself and the battery level it was
// given, in the language of the system INI, and ends on Esc (or with the
// image's power-off, like every program of the image). It only reads the system
// INI and writes no shared file. Nothing more: the real programs are not part of
// this system.
#include <string>

#include "platform/base/KernelObject.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/Font.h"
#include "platform/outside/SystemLanguage.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/WinApp.h"

namespace
{

constexpr UINT kPage = 100;
constexpr int kTitle = 1000;
constexpr int kHint = 1001;
constexpr LPCTSTR kSystemIni = u"\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini";

struct Identity {
    const char16_t* name;
    const char16_t* chinese;
    const char16_t* english;
};
const Identity kIdentities[] = {
    {u"Z8Iviz", u"测桩程序", u"Pile testing"},
    {u"Z8Urerir", u"系统设置程序", u"System settings"},
    {u"Update", u"升级程序", u"Updater"},
};

// The running file's name without folder and extension.
CString ProgramName()
{
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    CString name(path);
    name = name.Mid(name.ReverseFind(u'\\') + 1);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

// m_nLanguage of the system INI; 0 when the file or the key is missing. The
// file is only read.
int SystemLanguage()
{
    HANDLE file =
        CreateFile(kSystemIni, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::string bytes(64 * 1024, '\0');
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    CloseHandle(file);
    return SystemLanguageOf(std::string_view(bytes.data(), got));
}

class COutsidePage : public CDialog
{
public:
    COutsidePage(CString title, CString hint) : CDialog(kPage), m_title(std::move(title)), m_hint(std::move(hint)) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const int height = GetSystemMetrics(SM_CYSCREEN);
        SetWindowPos(&wndTop, 0, 0, width, height, SWP_SHOWWINDOW);
        m_font.CreateFont(40, 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0x20, u"宋体");
        CWnd* title = GetDlgItem(kTitle);
        title->SetFont(&m_font, TRUE);
        title->SetWindowPos(nullptr, 0, height / 3, width, 100, SWP_NOZORDER);
        title->SetWindowText(m_title);
        CWnd* hint = GetDlgItem(kHint);
        hint->SetWindowPos(nullptr, 0, height - 60, width, 30, SWP_NOZORDER);
        hint->SetWindowText(m_hint);
        return TRUE;
    }

private:
    CString m_title;
    CString m_hint;
    CFont m_font;
};

class COutsideApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        const CString name = ProgramName();
        const bool english = SystemLanguage() == 1;
        CString what = name;
        for (const Identity& id : kIdentities)
            if (name.CompareNoCase(id.name) == 0) what = english ? id.english : id.chinese;
        const CString level = m_lpCmdLine && *m_lpCmdLine ? CString(m_lpCmdLine) : CString(u"-");
        CString title;
        if (english)
            title = name + u" " + what + u"\nBattery level: " + level;
        else
            title = name + u" " + what + u"\n电池电量：" + level;
        COutsidePage page(title, english ? u"Esc: back" : u"Esc：返回");
        m_pMainWnd = &page;
        page.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

COutsideApp theApp;

} // namespace
