// CMainMenuDlg: the launcher's only window (dialog 102), run modally by the
// application object for the whole life of R8Main. Seven image buttons start the
// programs of the instrument (the battery level as their one argument), the
// updater from a USB disk (only with a valid signature beside it), the system
// settings program, and switch the interface language; a clock and the battery
// indicator sit in the top right corner.
//
// It also looks after the device (MainMenuServices.cpp): backlight, WiFi client
// mode on platforms older than 5.0, the calibration reminder, power-off two
// minutes after an empty battery and on the power key (F14).
//
// Lifecycle: built on the application's stack without a parent; OnInitDialog
// reads the system parameters and lays everything out; the dialog never closes
// itself. Timers: 1 the clock (60 s), 10 after a level-1 battery report (30 s,
// no effect), 11 after a level-0 report (120 s, one shot: power-off check).
// Started programs run beside it; nothing waits for them. UI thread only.
#pragma once

#include <array>
#include <memory>

#include "framework/BatteryCtrl.h"
#include "launcher/ImageButton.h"
#include "platform/base/CTime.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/system/Signature.h"
#include "platform/ui/Dialog.h"

class CMainMenuDlg : public CDialog
{
public:
    enum { IDD = 102 };
    enum {
        IDC_PILE = 1061,
        IDC_STRENGTH = 1062,
        IDC_FLAW = 1063,
        IDC_CRACK = 1064,
        IDC_UPDATE = 1065,
        IDC_SETTINGS = 1066,
        IDC_LANGUAGE = 1067,
        IDC_CLOCK = 1075,
        IDC_BACKGROUND = 1076,
        IDC_BATTERY = 103,
    };
    enum { kButtonCount = 7 };
    enum { TIMER_CLOCK = 1, TIMER_LOW_BATTERY = 10, TIMER_EMPTY_BATTERY = 11 };

    // One row of the menu: button i has id 1061 + i.
    struct MenuEntry {
        LPCTSTR imageLabel;
        LPCTSTR programPath; // nullptr for the language switch
    };
    static const std::array<MenuEntry, kButtonCount> kMenu;
    static constexpr LPCTSTR kUpdateProgram = u"\\硬盘\\V8Uzoz\\Update\\Update.exe";
    static constexpr LPCTSTR kUpdateSignature = u"\\硬盘\\V8Uzoz\\Update\\Update.exe.sig";

    explicit CMainMenuDlg(CWnd* pParent = nullptr);
    ~CMainMenuDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The menu runs for the launcher's whole life: Enter that no button takes
    // and Esc (the dialog manager's OK and Cancel) leave it as it is.
    void OnOK() override;
    void OnCancel() override;

    // Loads the seven strips for the current language; FALSE when the imaging
    // factory cannot be made (no button gets pictures then).
    BOOL LoadButtonImages();
    // The battery indicator's level as the started programs' argument ("%d").
    CString BatteryLevelArg() const;
    // "\Flash Disk\V8Uzoz\Images\" or "...\ImagesEn\" by the language, "按钮-",
    // the label and ".png", without a leading backslash.
    static CString ButtonImagePath(int language, int index);
    // The clock's text: "%02d:%02d %d-%02d-%02d" (hour, minute, year, month, day).
    static CString FormatClock(const CTime& time);

    // Device services (MainMenuServices.cpp).
    void SetBacklight(HANDLE device, int level);
    void ApplyBacklight();
    BOOL ResetWifiClientMode();
    void CheckCalibration();
    void ConfirmShutdown();
    void OnBatteryTimer(UINT_PTR nIDEvent);

    // Of the earlier generation; nothing calls them (MainMenuServices.cpp).
    // The language folder: [SysSW1] Path of "Version.log" (in the program's
    // folder unless named), cut to its folder, plus "\Language\", made when
    // missing; "Multi_ch.ini" and "Multi_eng.ini" written there from resources
    // "BIN" 143 and 142 when missing (this program has neither: nothing is written).
    // Returns the folder ("" without a Path).
    CString WriteLanguageFiles(LPCTSTR versionLog = nullptr);
    // TRUE while a program named "Z8Iviz.exe", "R8X00Crack.exe", "R8X00Flaw.exe"
    // or "R8X00Strength.exe" (exact names) runs.
    BOOL IsTestProgramRunning();
    LRESULT OnLowBattery(WPARAM wParam, LPARAM lParam);
    // TRUE when the updater is there and its detached signature verifies
    // against the installation's key; `updater` then holds the bytes that were
    // checked, the only ones it starts. FALSE with the check's last error
    // (ERROR_INVALID_DATA when the installation has no key, ERROR_ACCESS_DENIED
    // when others could change the registry that holds it).
    static BOOL IsUpdaterTrusted(platform::SignedProgram& updater);

    CImageButton m_btnMenu[kButtonCount];
    HICON m_hIcon = nullptr;
    std::unique_ptr<CBatteryCtrl> m_pBattery;
    std::unique_ptr<CFont> m_pClockFont;
    CBrush m_brBackground;
    CBrush m_brButton;
    COLORREF m_crText = 0;
    COLORREF m_crTextBk = 0x00464545;
    int m_nLowBatteryCount = 0;

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnLaunch(UINT nID);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void LayOutButtons();
    void DisableMissingPrograms();
    void StartClock();
    void CreateBatteryIndicator();
    void SwitchLanguage();
    void ShowUpdaterMissing();
    // The updater is there but did not pass the check, by its error: too large,
    // not read whole (a failed copy) or without a valid signature.
    static void ShowUpdaterRefused(DWORD error);
    // A verified updater that did not start, by its error: its private copy's
    // folder not private, or the copy not written; false (nothing shown) for
    // any other failure, which goes unreported as for every program.
    static bool ShowUpdaterNotStarted(DWORD error);
    // The registry with the update key can be changed by others, is not a
    // file, or lies behind a link in place of ".platform": what to do. Asked
    // right after RegistryIsPrivate said no.
    static void ShowUpdateKeyNotPrivate();
    static void ShowUpdaterNotCopied();
    // The first (or last) button of the menu that can take the focus.
    HWND EndButton(bool last) const;
    // A one-button notice in the system language; the Chinese title is always "提示".
    static void ShowNotice(const CString& chinese, const CString& english, const CString& englishTitle);
    // Starts the program at `path` with the battery level as its argument; a
    // verified program starts from the bytes that were checked. FALSE with the
    // last error when it did not start.
    BOOL StartProgram(LPCTSTR path, platform::SignedProgram* verified = nullptr);
};
