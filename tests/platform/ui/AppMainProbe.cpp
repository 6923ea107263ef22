// A program on the layer's main(), for AppMainTest: prints what the start-up
// gave it. "refuse" makes InitInstance return FALSE.
// "keys LOG" (for the keypad test of tests/launcher) runs instead until it is
// ended, with a window that has the focus and writes each key message it takes
// to the file LOG as a line of its own: "down VK" or "up VK".
#include <clocale>
#include <cstdio>

#include "platform/text/Codepage.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowClasses.h"
#include "platform/ui/Wnd.h"

namespace
{

class KeyLog : public CWnd
{
public:
    std::FILE* log = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (log && (message == WM_KEYDOWN || message == WM_KEYUP)) {
            std::fprintf(log, "%s %u\n", message == WM_KEYDOWN ? "down" : "up", static_cast<unsigned>(wParam));
            std::fflush(log);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

class ProbeApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        std::string args = platform::text::WideToUtf8(m_lpCmdLine);
        if (args.rfind("keys ", 0) == 0) return LogKeys(args.substr(5));
        std::printf("init cmdline=[%s] decimal=%.1f", args.c_str(), 2.5);
        refused = args == "refuse";
        if (refused) return FALSE;
        std::printf(" run");
        PostQuitMessage(9);
        return TRUE;
    }
    int ExitInstance() override
    {
        if (keys.log) {
            std::fclose(keys.log);
            return CWinApp::ExitInstance();
        }
        std::printf(" exit\n");
        return refused ? 7 : CWinApp::ExitInstance();
    }
    bool refused = false;

private:
    BOOL LogKeys(const std::string& path)
    {
        keys.log = std::fopen(path.c_str(), "a");
        if (!keys.log) return FALSE;
        if (!keys.CreateEx(0, AfxRegisterWndClass(0), u"keys", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr,
                           0))
            return FALSE;
        m_pMainWnd = &keys;
        keys.SetFocus();
        return TRUE;
    }
    KeyLog keys;
};

ProbeApp theApp;
