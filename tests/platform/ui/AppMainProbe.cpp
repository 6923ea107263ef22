// A program on the layer's main(), for AppMainTest: prints what the start-up
// gave it. "refuse" makes InitInstance return FALSE.
#include <clocale>
#include <cstdio>

#include "platform/text/Codepage.h"
#include "platform/ui/WinApp.h"

class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        std::string args = platform::text::WideToUtf8(m_lpCmdLine);
        std::printf("init cmdline=[%s] decimal=%.1f", args.c_str(), 2.5);
        refused = args == "refuse";
        if (refused) return FALSE;
        std::printf(" run");
        PostQuitMessage(9);
        return TRUE;
    }
    int ExitInstance() override
    {
        std::printf(" exit\n");
        return refused ? 7 : CWinApp::ExitInstance();
    }
    bool refused = false;
};

ProbeApp theApp;
