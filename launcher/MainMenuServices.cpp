// The menu's care of the device: backlight, WiFi client mode, calibration
// reminder, battery power-off, the power key and the updater's signature; and
// two members of the earlier generation that nothing calls.
#include <array>

#include "framework/FileHelpers.h"
#include "framework/PowerSwitch.h"
#include "framework/SysPara.h"
#include "launcher/Calibration.h"
#include "launcher/MainMenuDlg.h"
#include "launcher/ProfileFile.h"
#include "launcher/PromptDlg.h"
#include "launcher/RegistryAccess.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/SystemTime.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/resources/Resources.h"
#include "platform/system/Signature.h"
#include "platform/system/Toolhelp.h"
#include "platform/ui/WinApp.h"

namespace
{

constexpr DWORD kBacklightSet = 0x221828;
constexpr LPCTSTR kPowerSwitchError = u"不能打开PKD1！";

// One registry value under HKEY_LOCAL_MACHINE and the number it holds in WiFi client mode.
struct ClientModeValue {
    LPCTSTR key;
    LPCTSTR value;
    DWORD clientMode;
};
const std::array<ClientModeValue, 3> kClientMode = {{
    {u"Comm\\RT28701\\Parms", u"OpMode", 0},
    {u"Comm\\RT28701\\Parms\\TcpIp", u"EnableDHCP", 1},
    {u"Comm\\ConnectionSharing", u"EnableDhcpAllocator", 0},
}};

} // namespace

void CMainMenuDlg::SetBacklight(HANDLE device, int level)
{
    // The first word is the level itself; the second is 1 only at full brightness, so 100 sends
    // {100, 1} and 60 sends {60, 0}.
    DWORD input[2] = {static_cast<DWORD>(level), level == 100 ? 1u : 0u};
    DWORD returned = 0;
    DeviceIoControl(device, kBacklightSet, input, sizeof input, nullptr, 0, &returned, nullptr);
    // Remembered in memory only: the file keeps the level it had.
    g_SysPara.nScreenBrightness = level;
}

void CMainMenuDlg::ApplyBacklight()
{
    // SetBacklight runs and records the level in g_SysPara even when the device did not open; the
    // handle is closed only when it is valid.
    HANDLE device = CreateFile(u"BKL1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetBacklight(device, g_SysPara.nScreenBrightness);
    if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
}

BOOL CMainMenuDlg::ResetWifiClientMode()
{
    // Each of the three values is read and written only when it differs, so a registry already in
    // client mode is left as it is. The result is TRUE whatever the writes did.
    for (const ClientModeValue& row : kClientMode) {
        if (GetRegDword(HKEY_LOCAL_MACHINE, row.key, row.value) != row.clientMode)
            SetRegDword(HKEY_LOCAL_MACHINE, row.key, row.value, row.clientMode);
    }
    return TRUE;
}

void CMainMenuDlg::CheckCalibration()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // IsCalibrationDue judges today's local date against the certificate date and cycle from the
    // system parameters; when it is not due nothing is shown.
    if (!IsCalibrationDue(now, g_SysPara.nCertificateDateYear, g_SysPara.nCertificateDateMonth,
                          g_SysPara.nCertificateDateDay, g_SysPara.nCertificateCycle))
        return;
    ShowNotice(u"已过检定日期，请重新检定!", u"Please recheck!", u"Message");
}

void CMainMenuDlg::ConfirmShutdown()
{
    launcher::CPromptDlg prompt;
    prompt.m_nMode = 0;
    if (g_SysPara.m_nLanguage == 0) {
        prompt.m_strText = u"是否选择关机？";
        prompt.m_strTitle = u"提示";
        prompt.m_strYesCaption = u"是";
        prompt.m_strNoCaption = u"否";
    } else {
        prompt.m_strText = u"Sure to shutdown?";
        prompt.m_strTitle = u"Message";
        prompt.m_strYesCaption = u"Yes";
        prompt.m_strNoCaption = u"No";
    }
    // Only IDOK from the Yes/No prompt switches the power off; any other result leaves the menu
    // running.
    if (prompt.DoModal() == IDOK) SwitchPowerOff(kPowerSwitchError);
}

LRESULT CMainMenuDlg::OnLowBattery(WPARAM wParam, LPARAM)
{
    // wParam is the reported battery level: 1 is low and 0 is empty. Any other value does nothing,
    // and the message always returns 1.
    if (wParam == 1) {
        // The counter is never lowered, so timer 10 starts once per run.
        if (m_nLowBatteryCount <= 0) {
            m_nLowBatteryCount = 3;
            KillTimer(TIMER_LOW_BATTERY);
            SetTimer(TIMER_LOW_BATTERY, 30000, nullptr);
        }
    } else if (wParam == 0) {
        // Every empty report starts the two minutes again.
        KillTimer(TIMER_EMPTY_BATTERY);
        SetTimer(TIMER_EMPTY_BATTERY, 120000, nullptr);
    }
    return 1;
}

void CMainMenuDlg::OnBatteryTimer(UINT_PTR nIDEvent)
{
    // Timer 10 is never killed here, so it keeps firing every 30 seconds and ends at this line.
    if (nIDEvent != TIMER_EMPTY_BATTERY) return; // timer 10 shows nothing
    KillTimer(TIMER_EMPTY_BATTERY);
    // The one-shot timer is already killed. The power goes off only if the indicator still reads 0
    // after the two minutes; a level that rose meanwhile leaves the device on.
    if (m_pBattery && m_pBattery->GetLevel() <= 0) SwitchPowerOff(kPowerSwitchError);
}

BOOL CMainMenuDlg::IsUpdaterTrusted(platform::SignedProgram& updater)
{
    // Filled by ReadUpdatePublicKey; its 32 bytes are the key length handed to Verify.
    std::array<BYTE, 32> key{};
    // Without a key there is nothing to check it against: not signed for this
    // instrument. A key others could have put there is refused as it stands.
    if (!ReadUpdatePublicKey(key)) return FALSE;
    // On FALSE, Verify leaves the last error that OnLaunch reads to choose which notice to show.
    return updater.Verify(kUpdateProgram, kUpdateSignature, key.data(), static_cast<DWORD>(key.size()));
}

CString CMainMenuDlg::WriteLanguageFiles(LPCTSTR versionLog)
{
    // With no argument, the log is Version.log in the module's own folder.
    const CString log = versionLog ? CString(versionLog) : GetModuleFolder() + u"\\Version.log";
    const CString base = ReadProfileFolder(u"SysSW1", u"Path", log);
    // Without a path the folder would land at the root of the device.
    if (base.IsEmpty()) return CString();
    const CString folder = base + u"\\Language\\";
    // Only the last level is created, so the base folder must already exist for the files below to
    // be written.
    if (!FolderExists(folder)) CreateDirectory(base + u"\\Language", nullptr);
    struct LanguageFile {
        LPCTSTR name;
        WORD resource;
    };
    // Each file is written only when it is missing, so files already in the folder are never
    // replaced.
    for (const LanguageFile& f : {LanguageFile{u"Multi_ch.ini", 143}, LanguageFile{u"Multi_eng.ini", 142}}) {
        const CString path = folder + f.name;
        if (PathExists(path)) continue;
        HINSTANCE module = AfxGetResourceHandle();
        HRSRC found = FindResource(module, MAKEINTRESOURCE(f.resource), u"BIN");
        HGLOBAL data = found ? LoadResource(module, found) : nullptr;
        const void* bytes = data ? LockResource(data) : nullptr;
        // A resource that cannot be found or loaded skips that file quietly; the folder is still
        // returned.
        if (!bytes) continue;
        ReplaceFileContents(path, std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found)));
    }
    return folder;
}

BOOL CMainMenuDlg::IsTestProgramRunning()
{
    static const LPCTSTR kNames[] = {u"Z8Iviz.exe", u"R8X00Crack.exe", u"R8X00Flaw.exe", u"R8X00Strength.exe"};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return FALSE;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    BOOL running = FALSE;
    // The scan stops at the first match. Names are compared exactly, so a different case or a path
    // does not count.
    for (BOOL more = Process32First(snapshot, &entry); more && !running; more = Process32Next(snapshot, &entry))
        for (LPCTSTR name : kNames)
            if (CString(entry.szExeFile) == name) running = TRUE;
    CloseToolhelp32Snapshot(snapshot);
    return running;
}
