// The library's two exports. Each runs in the library's module state, so the
// browser's template comes from the library and its loop pre-translates through
// CFolderPaneApp.
//
// Bench hook: "[folderpane] next = cancel | open:<path> | upload:<path>" (paths
// relative to the root) makes the next ShowManager act without the browser and
// is used up by it; the event log records what it did. An upload runs the same
// checks as the Upload button and then returns as a cancel would.
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/devices/EventLog.h"
#include "platform/folderpane/FolderListing.h"
#include "platform/folderpane/FolderPaneApp.h"
#include "platform/folderpane/FolderPaneDlg.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/resources/ModuleState.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"

#define FOLDERPANE_API extern "C" __attribute__((visibility("default")))

namespace
{

// The chosen path handed to the program, valid until the next call.
std::string g_chosen;

char* Hand(const CString& path)
{
    g_chosen = platform::text::WideToGbk(path.Str());
    return g_chosen.data();
}

// The bench's instruction for this call, used up; empty when there is none.
std::string TakeBenchInstruction()
{
    std::string next = platform::bench::Get("folderpane", "next");
    if (!next.empty()) platform::bench::Set("folderpane", "next", "");
    return next;
}

char* ActOnBench(const FolderPaneParam& param, const std::string& next)
{
    const CString root =
        folderpane::WithSeparator(CString(platform::text::GbkToWide(param.pszRoot ? param.pszRoot : "")));
    if (next.rfind("open:", 0) == 0) {
        const CString path = root + CString(platform::text::Utf8ToWide(next.substr(5)));
        platform::devices::LogEvent("folderpane", "open " + platform::text::WideToUtf8(path.Str()));
        return Hand(path);
    }
    if (next.rfind("upload:", 0) == 0) {
        const CString path = root + CString(platform::text::Utf8ToWide(next.substr(7)));
        std::string outcome = "refused";
        if (param.pfnUpload && !(param.pfnNetworkCheck && param.pfnNetworkCheck() == 0) &&
            !(param.pfnLogin && param.pfnLogin() == 0))
            outcome = std::to_string(param.pfnUpload(path, CString()));
        platform::devices::LogEvent("folderpane", "upload " + platform::text::WideToUtf8(path.Str()) + " " + outcome);
        return nullptr;
    }
    platform::devices::LogEvent("folderpane", next == "cancel" ? "cancel" : "cancel unknown " + next);
    return nullptr;
}

} // namespace

FOLDERPANE_API char* FolderPane_ShowManager(FolderPaneParam* param)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!param) return nullptr;
    const std::string next = TakeBenchInstruction();
    if (!next.empty()) return ActOnBench(*param, next);

    // The library's application object has no main window: the program's active
    // window owns the browser, so it takes no input until the browser closes.
    CFolderPaneDlg browser(*param, CWnd::GetActiveWindow());
    if (browser.DoModal() != IDOK) return nullptr;
    return Hand(browser.m_strChosen);
}

FOLDERPANE_API void FolderPane_SetFolderCtrl(const char* root, HWND combo)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!combo || !::IsWindow(combo)) return;
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    if (!root) return;
    for (const CString& project : folderpane::ListProjects(CString(platform::text::GbkToWide(root))))
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(project.GetString()));
}
