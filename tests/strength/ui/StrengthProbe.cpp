// Built into r8x00strength_probe: the strength program itself (its globals, its
// resources, the layer's main) plus a driver thread that plays an operator, for
// the start-up tests. Without R8_PROBE_OUT it is the plain program.
//
// The driver answers start-up's "Load:FolderPane.dll err!", waits for the main
// dialog, writes what the program shows and holds into R8_PROBE_OUT (key=value
// lines, UTF-8, replaced in one step), optionally shows a message box through
// ShowPromptBox (R8_PROBE_PROMPT = its style) and answers it, waits for the file
// R8_PROBE_HOLD when given, and leaves with the keypad's Esc (F4) and a yes to
// the exit question. The report
// is written once the main dialog's screenshot is on disk, so the image is
// still from then until the probe is driven again.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/testing/harness/UiDriver.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"

extern CTestPara g_TestPara;

namespace
{

using platform::testing::UiDriver;

std::string Utf8(const CString& text)
{
    return platform::text::WideToUtf8(text.Str());
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The style and the answer of the message box the operator asks for; the box
// runs inside the main dialog's loop, from a timer callback there.
int g_promptStyle = 0;
int g_promptResult = 0;

void ShowProbePrompt(HWND, UINT, UINT_PTR, DWORD)
{
    g_promptResult = ShowPromptBox(u"是否保存当前构件?", u"", g_promptStyle);
}

void WriteReport(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::rename(temp, path);
}

void Drive()
{
    UiDriver d;
    std::string report;
    const bool box = d.WaitForMessageBox(u"Load:FolderPane.dll err!", 60000) != nullptr;
    report += std::string("folderpane-box=") + (box ? "1" : "0") + "\n";
    if (box) d.Answer(IDOK);
    if (!d.WaitForDialog(CStrengthDlg::IDD, 60000)) {
        WriteReport(Env("R8_PROBE_OUT"), report + "main-dialog=0\n");
        return;
    }
    // The layer saves the shown dialog's screenshot once the screen is up to
    // date; after that the program touches no file until it is driven again.
    const std::filesystem::path shots = Env("R8_DEVICE_ROOT") + "/screenshots";
    d.WaitUntil(
        [&] {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(shots, ec))
                if (entry.path().filename().string().ends_with("-102.png")) return true;
            return false;
        },
        60000, "main dialog screenshot");
    d.OnUi([&] {
        CWnd* main = AfxGetMainWnd();
        CRect rect;
        if (main) main->GetWindowRect(&rect);
        CString sample, exit;
        if (main) {
            main->GetDlgItemText(CStrengthDlg::IDC_SAMPLE, sample);
            main->GetDlgItemText(CStrengthDlg::IDC_EXIT, exit);
        }
        char line[256];
        std::snprintf(line, sizeof line, "main-dialog=1\nmain-rect=%d,%d,%d,%d\n", static_cast<int>(rect.left),
                      static_cast<int>(rect.top), static_cast<int>(rect.right), static_cast<int>(rect.bottom));
        report += line;
        report += "battery=" + std::to_string(theApp.m_nStartBatteryLevel) + "\n";
        report += "language=" + std::to_string(g_UiState.m_nLanguage) + "\n";
        report += "lang-file=" + Utf8(g_UiState.m_strLangFile) + "\n";
        report += "storage=" + std::to_string(g_TestPara.m_nStorage) + "\n";
        report += "model-class=" + std::to_string(g_TestPara.m_nModelClass) + "\n";
        report += "component=" + Utf8(ReadGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent)) + "\n";
        report += "sample-caption=" + Utf8(sample) + "\n";
        report += "exit-caption=" + Utf8(exit) + "\n";
        report += "focus-is-sample=" +
                  std::string(main && CWnd::GetFocus() == main->GetDlgItem(CStrengthDlg::IDC_SAMPLE) ? "1" : "0") +
                  "\n";
    });
    if (const std::string style = Env("R8_PROBE_PROMPT"); !style.empty()) {
        d.OnUi([&] {
            g_promptStyle = std::atoi(style.c_str());
            AfxGetMainWnd()->PostMessage(WM_TIMER, 1, reinterpret_cast<LPARAM>(&ShowProbePrompt));
        });
        d.WaitForDialog(CPromptDlg::IDD, 60000);
        report += "prompt-title=" + Utf8(d.Text(CPromptDlg::IDD, 0)) + "\n";
        report += "prompt-first=" + Utf8(d.Text(CPromptDlg::IDD, IDOK)) + "\n";
        report += "prompt-second=" + Utf8(d.Text(CPromptDlg::IDD, IDCANCEL)) + "\n";
        report += std::string("prompt-second-visible=") + (d.IsVisible(CPromptDlg::IDD, IDCANCEL) ? "1" : "0") + "\n";
        d.PressKey(VK_F9); // the keypad's click on the focused first button
        d.WaitUntil([&] { return g_promptResult != 0; }, 60000, "prompt result");
        report += "prompt-result=" + std::to_string(g_promptResult) + "\n";
    }
    WriteReport(Env("R8_PROBE_OUT"), report);
    if (const std::string hold = Env("R8_PROBE_HOLD"); !hold.empty())
        d.WaitUntil([&] { return std::filesystem::exists(hold); }, 600000, "hold file");
    // The keypad's Esc (F4) is the Exit command, which asks first.
    d.PressKey(VK_F4);
    const CString exitQuestion = LoadLangMessage(140, g_UiState.m_strLangFile);
    if (d.WaitUntil(
            [&] {
                return d.FindDialog(CPromptDlg::IDD) &&
                       d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT) == exitQuestion;
            },
            60000, "exit question"))
        d.Tap(CPromptDlg::IDD, IDOK);
}

struct DriverStart {
    DriverStart()
    {
        if (!Env("R8_PROBE_OUT").empty()) std::thread(Drive).detach();
    }
} g_driverStart;

} // namespace
