#include "platform/folderpane/FolderPaneApp.h"

CFolderPaneApp theApp;

R8_LIBRARY_APPLICATION()

namespace
{

// The keypad's function keys as the browser understands them. F9 becomes the
// space bar, which presses a button on the way down and releases it on the way up.
struct KeypadKey {
    WPARAM from;
    WPARAM to;
};
constexpr KeypadKey kKeypad[] = {
    {VK_F2, VK_TAB},   {VK_F3, VK_BACK}, {VK_F4, VK_ESCAPE}, {VK_F5, VK_DOWN},
    {VK_F6, VK_RIGHT}, {VK_F7, VK_UP},   {VK_F8, VK_LEFT},   {VK_F9, VK_SPACE},
};

} // namespace

CFolderPaneApp::CFolderPaneApp() : CWinApp(u"FolderPane") {}

BOOL CFolderPaneApp::InitInstance()
{
    return TRUE;
}

BOOL CFolderPaneApp::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
        for (const KeypadKey& k : kKeypad) {
            if (pMsg->wParam == k.from) {
                pMsg->wParam = k.to;
                break;
            }
        }
    }
    return CWinApp::PreTranslateMessage(pMsg);
}
