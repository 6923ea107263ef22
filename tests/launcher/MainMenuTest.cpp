// The launcher's menu through the real pump, with the program's globals and
// resources, in a fresh image per test: the keypad table and the focus wrap,
// F9 and a tap starting the same program with the battery level, the start-up
// order (English edition, platform version, missing programs), the updater's
// signature, the language switch and the power key's question.
#include "launcher/MainMenuDlg.h"

#include <QImage>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/SysPara.h"
#include "launcher/PromptDlg.h"
#include "launcher/RegistryAccess.h"
#include "platform/base/SystemTime.h"
#include "platform/gdi/DC.h"
#include "platform/system/Registry.h"
#include "platform/system/Signature.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ImageFixtures.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/DialogLabels.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/TempImage.h"

extern CSysPara g_SysPara;

namespace
{

namespace fs = std::filesystem;
namespace pt = platform::testing;
using pt::UiDriver;
using pt::UiSession;

constexpr int kWaitMs = 10000;
constexpr UINT kMenu = CMainMenuDlg::IDD;
constexpr UINT kPrompt = launcher::CPromptDlg::IDD;

std::string SourceDir()
{
    if (const char* v = std::getenv("R8_SOURCE_DIR")) return v;
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/"));
}

std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The programs each button starts, relative to the image.
const char* const kPrograms[] = {
    "Flash Disk/V8Uzoz/Z8Iviz/Z8Iviz.exe",
    "Flash Disk/V8Uzoz/R8X00Strength/R8X00Strength.exe",
    "Flash Disk/V8Uzoz/R8X00Flaw/R8X00Flaw.exe",
    "Flash Disk/V8Uzoz/R8X00Crack/R8X00Crack.exe",
    nullptr,
    "Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.exe",
    nullptr,
};

struct MenuSetup {
    bool english = false; // an English edition (ver.ini)
    int language = 0;     // in the system INI
    int colorScheme = 0;
    std::vector<int> installed{0, 1, 2, 3, 5}; // indexes into kPrograms
    bool iniMissing = false;                   // no system INI: the defaults and the reminder
    int brightness = -1;                       // nScreenBrightness in the INI (-1: not there)
};

// A menu in a fresh image: the button pictures, a system INI whose certificate
// is today's (no reminder) and stand-in programs that note their argument.
class MenuSession
{
public:
    explicit MenuSession(const MenuSetup& setup = {})
    {
        const std::string root = ui.Image().Root();
        fs::create_directories(root + "/Flash Disk/V8Uzoz");
        for (const char* folder : {"Images", "ImagesEn"})
            fs::copy(SourceDir() + "/resources/R8Main/" + folder, root + "/Flash Disk/V8Uzoz/" + folder,
                     fs::copy_options::recursive);
        fs::create_directories(root + "/Flash Disk/V8Uzoz/Z8Urerir");
        for (int i : setup.installed)
            InstallProgram(kPrograms[i]);
        if (setup.english) pt::WriteVersionIni(root, true);
        if (!setup.iniMissing) {
            SYSTEMTIME now{};
            GetLocalTime(&now);
            char text[512];
            std::snprintf(text, sizeof text,
                          "[System_Parameter]=******************\nm_nLanguage=%d\nm_nSysColor=%d\n"
                          "nCertificateDateYear=%d\nnCertificateDateMonth=%d\nnCertificateDateDay=%d\n",
                          setup.language, setup.colorScheme, now.wYear, now.wMonth, now.wDay);
            std::string all = text;
            if (setup.brightness >= 0) all += "nScreenBrightness=" + std::to_string(setup.brightness) + "\n";
            std::u16string wide;
            for (char ch : all)
                wide += static_cast<char16_t>(ch);
            r8test::WriteHostFile(root + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini", Utf16(wide));
        }
    }

    // A program that writes its one argument into "<its name>.arg" beside it (the
    // place is written into the program: a program may run from a copy).
    void InstallProgram(const std::string& relative, const std::string& suffix = ".arg")
    {
        const std::string host = ui.Image().Root() + "/" + relative;
        fs::create_directories(fs::path(host).parent_path());
        r8test::WriteHostFile(host, "#!/bin/sh\nprintf '%s' \"$1\" > '" + host + suffix + "'\n");
        chmod(host.c_str(), 0755);
    }
    std::string ArgumentOf(const std::string& relative)
    {
        return r8test::ReadHostFile(ui.Image().Root() + "/" + relative + ".arg");
    }
    std::string Ini() { return r8test::ReadHostFile(ui.Image().Root() + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini"); }

    // Runs the menu until the script has ended; the script's last act closes it.
    void Run(const std::function<void(UiDriver&, CMainMenuDlg&)>& script)
    {
        CMainMenuDlg* menu = nullptr;
        ui.Run(
            [&] {
                CMainMenuDlg dlg;
                menu = &dlg;
                INT_PTR r = dlg.DoModal();
                menu = nullptr;
                return r;
            },
            [&](UiDriver& d) {
                d.SetMessageBoxTemplates({kPrompt});
                ASSERT_TRUE(d.WaitForDialog(kMenu, kWaitMs));
                ASSERT_TRUE(d.WaitUntil([&] { return menu != nullptr; }, kWaitMs));
                script(d, *menu);
                d.OnUi([&] {
                    if (menu) menu->EndDialog(IDCANCEL);
                });
            });
    }

    UiSession ui;
};

int FocusedId(UiDriver& d)
{
    int id = 0;
    d.OnUi([&] {
        if (CWnd* focus = CWnd::GetFocus()) id = focus->GetDlgCtrlID();
    });
    return id;
}

} // namespace

TEST(MainMenu, KeypadKeysAndArrowsMoveTheFocusRoundTheButtonsThatCanTakeIt)
{
    struct Step {
        int key;
        int focus;
    };
    const struct {
        const char* name;
        MenuSetup setup;
        int start; // the focused button to begin with
        std::vector<Step> steps;
    } cases[] = {
        {"keypad",
         {},
         1061,
         {
             {VK_F7, 1067}, // up from the first button: the last
             {VK_F5, 1061}, // down from the last: the first
             {VK_F5, 1062},
             {VK_F5, 1063},
             {VK_F7, 1062},
             {VK_F2, 1063}, // Tab
             {VK_F6, 1064}, // Right
             {VK_F8, 1063}, // Left
         }},
        {"arrows wrap as F5 and F7 do, never onto the clock or the battery",
         {},
         1061,
         {{VK_UP, 1067}, {VK_DOWN, 1061}, {VK_LEFT, 1067}, {VK_RIGHT, 1061}, {VK_DOWN, 1062}, {VK_UP, 1061}}},
        // The English edition hides the language button: the settings button is the last.
        {"English edition",
         {.english = true},
         1061,
         {{VK_F7, 1066}, {VK_F5, 1061}, {VK_UP, 1066}, {VK_DOWN, 1061}, {VK_F7, 1066}, {VK_F6, 1061}}},
        // A missing pile program disables the first button: the strength button is the first.
        {"first program missing",
         {.installed = {1, 2, 3, 5}},
         1062,
         {{VK_F7, 1067}, {VK_F5, 1062}, {VK_UP, 1067}, {VK_DOWN, 1062}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSession session(c.setup);
        session.Run([&](UiDriver& d, CMainMenuDlg& menu) {
            d.OnUi([&] { menu.GetDlgItem(c.start)->SetFocus(); });
            ASSERT_EQ(FocusedId(d), c.start);
            for (const auto& s : c.steps) {
                d.PressKey(s.key);
                EXPECT_EQ(FocusedId(d), s.focus) << "key " << s.key;
            }
        });
    }
}

// The menu runs for the launcher's whole life: neither Esc nor an Enter that no
// button takes (the dialog manager's Cancel and OK) ends it, with the focus on
// a button or on none.
TEST(MainMenu, EscAndEnterLeaveTheMenuOnTheScreen)
{
    const struct {
        const char* what;
        int key;
        bool onAButton;
    } cases[] = {{"Esc on a button", VK_ESCAPE, true},
                 {"Esc with no focus", VK_ESCAPE, false},
                 {"Enter with no focus", VK_RETURN, false}};
    MenuSession session;
    session.Run([&](UiDriver& d, CMainMenuDlg& menu) {
        // By its window: an ended menu's object is gone.
        const HWND window = menu.GetSafeHwnd();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            d.OnUi([&] { ::SetFocus(c.onAButton ? ::GetDlgItem(window, 1063) : nullptr); });
            d.PressKey(c.key);
            // The menu is there and answers the keys that follow.
            d.OnUi([&] { ::SetFocus(::GetDlgItem(window, 1061)); });
            d.PressKey(VK_F5);
            EXPECT_TRUE(d.WaitUntil([&] { return FocusedId(d) == 1062 || !::IsWindow(window); }, kWaitMs, "Down"));
            ASSERT_TRUE(::IsWindow(window)) << "the menu ended";
        }
    });
}

TEST(MainMenu, TheEnglishEditionsHiddenLanguageButtonTakesNoPress)
{
    MenuSession session({.english = true, .language = 1});
    session.Run([&](UiDriver& d, CMainMenuDlg& menu) {
        // The focus put on the hidden button by hand: F9 and Enter still press nothing.
        d.OnUi([&] { menu.GetDlgItem(CMainMenuDlg::IDC_LANGUAGE)->SetFocus(); });
        d.PressKey(VK_F9);
        d.PressKey(VK_RETURN);
        d.OnUi([&] { menu.SendMessage(WM_COMMAND, CMainMenuDlg::IDC_LANGUAGE, 0); });
        EXPECT_EQ(g_SysPara.m_nLanguage, 1);
        EXPECT_NE(session.Ini().find(Utf16(u"m_nLanguage=1")), std::string::npos);
    });
}

TEST(MainMenu, F9StartsTheFocusedProgramAsATapDoesWithTheBatteryLevel)
{
    MenuSession session;
    session.Run([&](UiDriver& d, CMainMenuDlg&) {
        d.PressKey(VK_F5);
        d.PressKey(VK_F5);
        ASSERT_EQ(FocusedId(d), 1063);
        d.PressKey(VK_F9);
        ASSERT_TRUE(pt::WaitForEvent("launch", "R8X00Flaw.exe", kWaitMs, 1));
        ASSERT_TRUE(d.Tap(kMenu, 1063));
        ASSERT_TRUE(pt::WaitForEvent("launch", "R8X00Flaw.exe", kWaitMs, 2));
        EXPECT_EQ(pt::Events("launch", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe").size(), 2u);
        ASSERT_TRUE(d.WaitUntil([&] { return session.ArgumentOf(kPrograms[2]) == "5"; }, kWaitMs, "argument"));
        EXPECT_EQ(pt::Events("launch").size(), 2u); // nothing else started
    });
}

TEST(MainMenu, StartUpFollowsTheEditionThePlatformAndTheInstalledPrograms)
{
    struct Case {
        const char* name;
        MenuSetup setup;
        const char* osVersion;
        bool wifiReset;
        int buttonHeight;
        bool languageShown;
        std::vector<int> disabled;
        int fileLanguage;
        int fileAutoUpload;
        const char* backlight; // what the backlight was sent: level, full
    };
    MenuSetup english;
    english.english = true;
    english.installed = {1};
    english.brightness = 60;
    MenuSetup chinese;
    const Case cases[] = {
        {"Chinese edition, new platform", chinese, "Ver6.00-1", false, 50, true, {}, 0, -1, "100 1"},
        {"English edition, old platform, one program",
         english,
         "Ver4.2-1",
         true,
         60,
         false,
         {1061, 1063, 1064, 1066},
         1,
         0,
         "60 0"},
        {"Chinese edition, version without a dash", chinese, "Ver5.0", true, 50, true, {}, 0, -1, "100 1"},
        {"Chinese edition, platform 5.0", chinese, "Ver5.0-7", false, 50, true, {}, 0, -1, "100 1"},
    };
    for (const auto& c : cases) {
        MenuSession session(c.setup);
        ASSERT_TRUE(pt::Bench::Set("system", "os_version", c.osVersion));
        // The adapter's values away from client mode; the sharing key is missing.
        HKEY key = nullptr;
        DWORD one = 1, zero = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
                  0);
        RegSetValueEx(key, u"OpMode", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms\\TcpIp", 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  0);
        RegSetValueEx(key, u"EnableDHCP", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
        RegCloseKey(key);

        session.Run([&](UiDriver& d, CMainMenuDlg&) {
            for (int id = 1061; id <= 1067; ++id) {
                const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
                EXPECT_EQ(d.IsEnabled(kMenu, id), !disabled) << c.name << " " << id;
                EXPECT_EQ(d.WindowRect(kMenu, id).Height(), c.buttonHeight) << c.name << " " << id;
            }
            EXPECT_EQ(d.IsVisible(kMenu, 1067), c.languageShown) << c.name;
            EXPECT_EQ(d.WindowRect(kMenu, 1062).top - d.WindowRect(kMenu, 1061).top, c.buttonHeight) << c.name;
        });
        DWORD expectOp = c.wifiReset ? 0 : 1, expectDhcp = c.wifiReset ? 1 : 0;
        EXPECT_EQ(GetRegDword(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms", u"OpMode"), expectOp) << c.name;
        EXPECT_EQ(GetRegDword(HKEY_LOCAL_MACHINE, u"Comm\\RT28701\\Parms\\TcpIp", u"EnableDHCP"), expectDhcp) << c.name;
        HKEY sharing = nullptr;
        EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Comm\\ConnectionSharing", 0, KEY_READ, &sharing), 0) << c.name;
        std::string backlight = r8test::ReadHostFile(session.ui.Image().Root() + "/.platform/backlight");
        while (!backlight.empty() && (backlight.back() == '\n' || backlight.back() == ' '))
            backlight.pop_back();
        EXPECT_EQ(backlight, c.backlight) << c.name;
        const std::string ini = session.Ini();
        EXPECT_NE(ini.find(Utf16(u"m_nLanguage=" + std::u16string(1, u'0' + c.fileLanguage) + u"\n")),
                  std::string::npos)
            << c.name;
        if (c.fileAutoUpload >= 0)
            EXPECT_NE(ini.find(Utf16(u"m_bAutoUploadFile=0\n")), std::string::npos) << c.name;
        else
            EXPECT_EQ(ini.find(Utf16(u"m_bAutoUploadFile")), std::string::npos) << c.name; // not rewritten
    }
}

TEST(MainMenu, TheUpdaterStartsOnlyWithTheMakersSignatureBesideIt)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    crypto_sign_keypair(otherPk, otherSk);
    const char* updater = "\xE7\xA1\xAC\xE7\x9B\x98/V8Uzoz/Update/Update.exe"; // 硬盘
    enum Kind { NoDisk, Unsigned, OtherKey, Signed };
    const struct {
        const char* name;
        Kind kind;
        int language = 0;
    } cases[] = {{"no USB disk", NoDisk},
                 {"unsigned", Unsigned},
                 {"signed by another key", OtherKey},
                 {"signed", Signed},
                 {"unsigned, English", Unsigned, 1},
                 {"no USB disk, English", NoDisk, 1}};
    for (const auto& c : cases) {
        MenuSession session({.language = c.language});
        const std::string root = session.ui.Image().Root();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        std::u16string hex;
        for (unsigned char b : pk) {
            hex += u"0123456789abcdef"[b >> 4];
            hex += u"0123456789abcdef"[b & 15];
        }
        RegSetValueEx(key, u"UpdatePublicKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(hex.c_str()),
                      static_cast<DWORD>((hex.size() + 1) * 2));
        RegCloseKey(key);
        if (c.kind != NoDisk) {
            session.InstallProgram(updater);
            const std::string program = r8test::ReadHostFile(root + "/" + updater);
            unsigned char sig[crypto_sign_BYTES];
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(program.data()), program.size(),
                                 c.kind == OtherKey ? otherSk : sk);
            if (c.kind != Unsigned)
                r8test::WriteHostFile(root + "/" + updater + ".sig",
                                      std::string(reinterpret_cast<char*>(sig), sizeof sig));
        }
        session.Run([&](UiDriver& d, CMainMenuDlg&) {
            ASSERT_TRUE(d.Tap(kMenu, 1065));
            if (c.kind == Signed) {
                EXPECT_TRUE(pt::WaitForEvent("launch", "Update.exe", kWaitMs)) << c.name;
                EXPECT_TRUE(d.WaitUntil([&] { return session.ArgumentOf(updater) == "5"; }, kWaitMs, "argument"));
                return;
            }
            // An updater that is there but not signed with the maker's key is called unsigned.
            const char16_t* text = c.kind == NoDisk ? u"未检测到升级程序,请插入带有升级程序的U盘!"
                                                    : u"U盘上的升级程序没有有效签名,不能运行!";
            if (c.language == 1)
                text = c.kind == NoDisk ? u"Updata file is not found!" : u"The update program is not signed!";
            ASSERT_TRUE(d.WaitForMessageBox(text, kWaitMs)) << c.name;
            EXPECT_FALSE(d.IsVisible(kPrompt, launcher::CPromptDlg::IDC_YES));
            EXPECT_EQ(d.Text(kPrompt, IDOK), c.language == 1 ? u"Yes" : u"确定");
            ASSERT_TRUE(d.Answer(IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return FocusedId(d) == 1065; }, kWaitMs, "focus on the update button"));
            EXPECT_TRUE(pt::Events("launch").empty()) << c.name;
        });
    }
}

// The updater's file answers the check with one content and the start with
// another, as a hostile disk may: what runs is what was checked.
std::string g_swappedUpdater;
void SwapUpdater(LPCTSTR)
{
    const std::string bytes = "#!/bin/sh\nprintf '%s' \"$1\" > '" + g_swappedUpdater + ".unchecked'\n";
    const std::string temp = g_swappedUpdater + ".new";
    r8test::WriteHostFile(temp, bytes);
    chmod(temp.c_str(), 0755);
    fs::rename(temp, g_swappedUpdater);
}

TEST(MainMenu, TheUpdaterRunsTheBytesThatWereChecked)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const char* updater = "\xE7\xA1\xAC\xE7\x9B\x98/V8Uzoz/Update/Update.exe"; // 硬盘
    MenuSession session;
    const std::string root = session.ui.Image().Root();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    std::u16string hex;
    for (unsigned char b : pk) {
        hex += u"0123456789abcdef"[b >> 4];
        hex += u"0123456789abcdef"[b & 15];
    }
    RegSetValueEx(key, u"UpdatePublicKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(hex.c_str()),
                  static_cast<DWORD>((hex.size() + 1) * 2));
    RegCloseKey(key);
    session.InstallProgram(updater);
    const std::string host = root + "/" + updater;
    const std::string program = r8test::ReadHostFile(host);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(program.data()), program.size(), sk);
    r8test::WriteHostFile(host + ".sig", std::string(reinterpret_cast<char*>(sig), sizeof sig));

    g_swappedUpdater = host;
    platform::SignedProgram::SetBeforeStartHook(&SwapUpdater);
    session.Run([&](UiDriver& d, CMainMenuDlg&) {
        ASSERT_TRUE(d.Tap(kMenu, 1065));
        EXPECT_TRUE(pt::WaitForEvent("launch", "Update.exe", kWaitMs));
        ASSERT_TRUE(d.WaitUntil([&] { return fs::exists(host + ".arg") || fs::exists(host + ".unchecked"); }, kWaitMs,
                                "the updater ran"));
        // The private copy it ran from goes once the program has ended.
        const std::string copies = root + "/.platform/verified";
        EXPECT_TRUE(
            d.WaitUntil([&] { return !fs::exists(copies) || fs::is_empty(copies); }, kWaitMs, "the copy removed"));
    });
    platform::SignedProgram::SetBeforeStartHook(nullptr);
    EXPECT_NE(r8test::ReadHostFile(host), program) << "the file was replaced after the check";
    EXPECT_EQ(session.ArgumentOf(updater), "5") << "the checked updater ran";
    EXPECT_FALSE(fs::exists(host + ".unchecked")) << "the replaced file ran";
}

namespace
{

void SetUpdateKey(const unsigned char* pk)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Install", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    std::u16string hex;
    for (unsigned i = 0; i < crypto_sign_PUBLICKEYBYTES; ++i) {
        hex += u"0123456789abcdef"[pk[i] >> 4];
        hex += u"0123456789abcdef"[pk[i] & 15];
    }
    RegSetValueEx(key, u"UpdatePublicKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(hex.c_str()),
                  static_cast<DWORD>((hex.size() + 1) * 2));
    RegCloseKey(key);
}

// While it lives, this process may write no file beyond `bytes` (a write past it
// fails instead of ending the process).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction ignore {
        };
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_before);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    void Lift()
    {
        if (m_lifted) return;
        m_lifted = true;
        setrlimit(RLIMIT_FSIZE, &m_old);
        sigaction(SIGXFSZ, &m_before, nullptr);
    }
    bool Set() const { return m_set; }

private:
    struct rlimit m_old {
    };
    struct sigaction m_before {
    };
    bool m_set = false;
    bool m_lifted = false;
};

} // namespace

// A signed updater that cannot run says why, in words that show whole in the
// box: a file above the size limit, a copy that could not be written, a copies'
// folder that is a link or a file, an update key others could have changed
// (with what to do about it). A copies' folder others could write is made
// private and used; the key's folder is left as it is for its owner to look at.
TEST(MainMenu, AnUpdaterThatCannotRunSaysWhyInWordsThatShowWhole)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const char* updater = "\xE7\xA1\xAC\xE7\x9B\x98/V8Uzoz/Update/Update.exe"; // 硬盘
    enum Kind {
        TooBig,
        NotCopied,
        FolderLink,
        FolderFile,
        FolderOpen,
        KeyFolderOpen,
        KeyFileOpen,
        KeyNotAFile,
        StateLink
    };
    const char16_t* const tooBig[] = {u"U盘上的升级程序超过256MB,不能运行!", u"The update program is over 256 MB!"};
    const char16_t* const notCopied[] = {u"升级程序复制失败,不能运行!", u"The update program could not be copied!"};
    const char16_t* const notPrivate[] = {u"升级副本文件夹不是私有的,不能运行!",
                                          u"The update copy folder is not private!"};
    const char16_t* const keyNotPrivate[] = {
        u"升级密钥可被他人修改,不能运行!\n请对映像文件夹和.platform\n执行chmod go-w。",
        u"The update key can be changed by others! Run chmod go-w on the image folder and its .platform."};
    const char16_t* const keyNotAFile[] = {
        u"升级密钥无法读取,不能运行!\n.platform/registry不是文件,请移走!",
        u"The update key cannot be read! .platform/registry is not a file. Remove it!"};
    const char16_t* const stateLink[] = {
        u"升级密钥无法读取,不能运行!\n.platform是链接,\n请换成它指向的文件夹!",
        u"The update key cannot be read! .platform is a link: put the folder it points to in its place."};
    const struct {
        const char* name;
        Kind kind;
        int language;
        const char16_t* text; // nullptr: it runs
    } cases[] = {
        {"too big", TooBig, 0, tooBig[0]},
        {"too big, English", TooBig, 1, tooBig[1]},
        {"copy not written", NotCopied, 0, notCopied[0]},
        {"copy not written, English", NotCopied, 1, notCopied[1]},
        {"copies' folder a link", FolderLink, 0, notPrivate[0]},
        {"copies' folder a link, English", FolderLink, 1, notPrivate[1]},
        {"copies' folder a file", FolderFile, 0, notPrivate[0]},
        {"copies' folder others can write", FolderOpen, 0, nullptr},
        // A state folder a program made under umask 002 before it was made
        // private, or a registry file others can write: the key in it may be
        // anyone's.
        {"state folder the group can write", KeyFolderOpen, 0, keyNotPrivate[0]},
        {"state folder the group can write, English", KeyFolderOpen, 1, keyNotPrivate[1]},
        {"registry others can write", KeyFileOpen, 0, keyNotPrivate[0]},
        // No chmod helps there: the entry is named for removal.
        {"registry a folder", KeyNotAFile, 0, keyNotAFile[0]},
        {"registry a folder, English", KeyNotAFile, 1, keyNotAFile[1]},
        // Nor where a link stands in place of the state folder: it is named.
        {"state folder a link", StateLink, 0, stateLink[0]},
        {"state folder a link, English", StateLink, 1, stateLink[1]},
    };
    std::vector<std::string> cut;
    for (const auto& c : cases) {
        MenuSession session({.language = c.language});
        const std::string root = session.ui.Image().Root();
        SetUpdateKey(pk);
        session.InstallProgram(updater);
        const std::string host = root + "/" + updater;
        if (c.kind == TooBig) {
            // Sparse, and refused before its signature is read: any will do.
            ASSERT_EQ(truncate(host.c_str(), static_cast<off_t>(platform::kMaxSignedFileBytes) + 1), 0);
            r8test::WriteHostFile(host + ".sig", std::string(crypto_sign_BYTES, 'x'));
        } else {
            std::string program = r8test::ReadHostFile(host);
            if (c.kind == NotCopied) program += "#" + std::string(4u << 20, 'x') + "\n"; // above the limit below
            r8test::WriteHostFile(host, program);
            unsigned char sig[crypto_sign_BYTES];
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(program.data()), program.size(),
                                 sk);
            r8test::WriteHostFile(host + ".sig", std::string(reinterpret_cast<char*>(sig), sizeof sig));
        }
        const std::string folder = root + "/.platform/verified";
        const std::string elsewhere = root + "/elsewhere";
        fs::create_directories(root + "/.platform");
        fs::create_directories(elsewhere);
        if (c.kind == FolderLink) {
            ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
        }
        if (c.kind == FolderFile) r8test::WriteHostFile(folder, "not a folder");
        if (c.kind == FolderOpen) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        }
        if (c.kind == KeyFolderOpen) {
            ASSERT_EQ(chmod((root + "/.platform").c_str(), 0775), 0);
        }
        if (c.kind == KeyFileOpen) {
            ASSERT_EQ(chmod((root + "/.platform/registry").c_str(), 0666), 0);
        }
        if (c.kind == KeyNotAFile) {
            ASSERT_TRUE(fs::remove(root + "/.platform/registry"));
            ASSERT_EQ(mkdir((root + "/.platform/registry").c_str(), 0700), 0);
        }
        if (c.kind == StateLink) {
            // Moved aside whole, with the key in its registry, as a copy made
            // with a link would leave it.
            fs::rename(root + "/.platform", root + "/state");
            ASSERT_EQ(symlink((root + "/state").c_str(), (root + "/.platform").c_str()), 0);
        }
        session.Run([&](UiDriver& d, CMainMenuDlg&) {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.kind == NotCopied) {
                limit = std::make_unique<FileSizeLimit>(2u << 20);
                ASSERT_TRUE(limit->Set());
            }
            ASSERT_TRUE(d.Tap(kMenu, 1065));
            if (!c.text) {
                EXPECT_TRUE(pt::WaitForEvent("launch", "Update.exe", kWaitMs)) << c.name;
                EXPECT_TRUE(d.WaitUntil([&] { return session.ArgumentOf(updater) == "5"; }, kWaitMs, "argument"));
                return;
            }
            ASSERT_TRUE(d.WaitForMessageBox(c.text, kWaitMs)) << c.name;
            if (limit) limit->Lift();
            LabelWalk walk{d, c.language == 0 ? "zh" : "en", {}};
            walk.Look(kPrompt);
            cut.insert(cut.end(), walk.found.begin(), walk.found.end());
            if (c.kind == StateLink) Shot(d, "launcher-update-state-link-" + walk.language);
            ASSERT_TRUE(d.Answer(IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return FocusedId(d) == 1065; }, kWaitMs, "focus on the update button"));
            EXPECT_TRUE(pt::Events("launch").empty()) << c.name;
        });
        struct stat st {
        };
        if (c.kind != TooBig && c.kind != KeyFolderOpen && c.kind != KeyFileOpen && c.kind != KeyNotAFile &&
            c.kind != StateLink) {
            ASSERT_EQ(lstat(folder.c_str(), &st), 0) << c.name;
        }
        if (c.kind == KeyFolderOpen || c.kind == KeyFileOpen) {
            EXPECT_FALSE(fs::exists(folder)) << c.name << ": no copy made";
            ASSERT_EQ(stat((root + "/.platform").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.kind == KeyFolderOpen ? 0775u : 0700u) << c.name << ": left as it was";
        }
        if (c.kind == FolderOpen) {
            EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name << ": made private";
        }
        if (c.kind == StateLink) {
            EXPECT_FALSE(fs::exists(folder)) << c.name << ": no copy made";
            EXPECT_TRUE(fs::is_symlink(root + "/.platform")) << c.name << ": left as it was";
        }
        if (c.kind == FolderLink) {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
        }
        if (c.kind == FolderFile) {
            EXPECT_EQ(r8test::ReadHostFile(folder), "not a folder") << c.name;
        }
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
        if (c.kind == NotCopied) {
            EXPECT_TRUE(fs::is_empty(folder)) << c.name << ": nothing of the copy left";
        }
    }
    EXPECT_EQ(Lines(cut), "");
}

TEST(MainMenu, LanguageSwitchWritesTheFileEachTimeAndEndsOnItsButton)
{
    MenuSession session;
    session.Run([&](UiDriver& d, CMainMenuDlg&) {
        for (int language : {1, 0}) {
            ASSERT_TRUE(d.Tap(kMenu, 1067));
            ASSERT_TRUE(d.WaitUntil(
                [&] {
                    return session.Ini().find(Utf16(u"m_nLanguage=" + std::u16string(1, u'0' + language) + u"\n")) !=
                           std::string::npos;
                },
                kWaitMs, "language written"));
            EXPECT_EQ(FocusedId(d), 1067);
            EXPECT_EQ(g_SysPara.m_nLanguage, language);
        }
    });
}

// Something that is not a file where the system parameters are kept: the
// language switch's save fails, and its message names what to remove, in the
// language switched to, whole in its box.
TEST(MainMenu, ASystemIniThatIsNotAFileIsNamedWhenItsSaveFails)
{
    const char16_t* const failed[] = {
        u"系统参数保存失败!\n\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini不是文件,请移走!",
        u"Failed to save the system parameters!\n\\Flash Disk\\V8Uzoz\\Z8Urerir\\Z8Urerir.ini is not a file. "
        u"Remove it!"};
    std::vector<std::string> cut;
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a folder");
        MenuSession session;
        const std::string ini = session.ui.Image().Root() + "/Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini";
        fs::remove(ini);
        if (pipe)
            ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
        else
            fs::create_directories(ini);
        session.Run([&](UiDriver& d, CMainMenuDlg&) {
            for (int round = 0; round < 2; ++round) {
                // The INI gave no language: the switch goes from whatever the
                // parameters hold, and its message speaks the language switched to.
                int language = 0;
                d.OnUi([&] { language = g_SysPara.m_nLanguage != 0 ? 0 : 1; });
                ASSERT_TRUE(d.Tap(kMenu, 1067));
                const HWND box = d.WaitForMessageBox(failed[language], kWaitMs);
                ASSERT_TRUE(box) << language;
                LabelWalk walk{d, language == 0 ? "zh" : "en", {}};
                d.OnUi([&] { walk.Look(box); });
                cut.insert(cut.end(), walk.found.begin(), walk.found.end());
                Shot(d, std::string("launcher-system-ini-") + (pipe ? "pipe-" : "folder-") + walk.language);
                ASSERT_TRUE(d.Answer(IDOK));
                ASSERT_TRUE(d.WaitUntil([&] { return !::IsWindow(box); }, kWaitMs, "box closed"));
            }
        });
        EXPECT_EQ(pipe ? fs::is_fifo(ini) : fs::is_directory(ini), true) << "left as it is";
    }
    EXPECT_EQ(Lines(cut), "");
}

TEST(MainMenu, PowerKeyAsksInBlackOnWhiteAndNoKeepsTheInstrumentOn)
{
    MenuSetup dark;
    dark.colorScheme = 1; // white text in the testing programs: not on this white box
    dark.language = 1;
    MenuSession session(dark);
    session.Run([&](UiDriver& d, CMainMenuDlg&) {
        d.PressKey(VK_F14);
        ASSERT_TRUE(d.WaitForMessageBox(u"Sure to shutdown?", kWaitMs));
        EXPECT_EQ(d.Text(kPrompt, launcher::CPromptDlg::IDC_YES), u"Yes");
        EXPECT_EQ(d.Text(kPrompt, launcher::CPromptDlg::IDC_NO), u"No");
        EXPECT_FALSE(d.IsVisible(kPrompt, IDOK));
        COLORREF text = 0x123456, back = 0x123456;
        d.OnUi([&] {
            HWND box = d.FindDialog(kPrompt);
            HWND label = ::GetDlgItem(box, launcher::CPromptDlg::IDC_PROMPT_TEXT);
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            ::SendMessage(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                          reinterpret_cast<LPARAM>(label));
            text = dc.GetTextColor();
            back = dc.GetBkColor();
        });
        EXPECT_EQ(text, 0x000000u);
        EXPECT_EQ(back, 0xFFFFFFu);
        ASSERT_TRUE(d.Answer(launcher::CPromptDlg::IDC_NO));
        ASSERT_TRUE(d.WaitUntil([&] { return !d.FindDialog(kPrompt); }, kWaitMs, "question closed"));
        EXPECT_TRUE(pt::Events("power-off").empty());
    });
}

TEST(MainMenu, EveryDialogShowsEachCaptionWholeInBothLanguages)
{
    CheckedTemplates().clear();
    std::vector<std::string> found;
    for (int language : {0, 1}) {
        MenuSession session({.language = language});
        session.Run([&](UiDriver& d, CMainMenuDlg&) {
            LabelWalk walk{d, language == 0 ? "zh" : "en", {}};
            walk.Look(kMenu);
            d.PressKey(VK_F14);
            walk.Look(kPrompt);
            ASSERT_TRUE(d.Answer(launcher::CPromptDlg::IDC_NO));
            ASSERT_TRUE(d.WaitUntil([&] { return !d.FindDialog(kPrompt); }, kWaitMs, "question closed"));
            found.insert(found.end(), walk.found.begin(), walk.found.end());
        });
    }
    EXPECT_EQ(Lines(found), "");
    // The power board's operator is a window that is never shown.
    EXPECT_EQ(NotLookedAt({"R8Main"}), std::vector<UINT>{164});
}

TEST(MainMenu, FirstStartWritesTheDefaultsAndRemindsOfTheCalibration)
{
    MenuSetup fresh;
    fresh.iniMissing = true;
    MenuSession session(fresh);
    CMainMenuDlg* seen = nullptr;
    session.ui.Run(
        [&] {
            CMainMenuDlg dlg;
            seen = &dlg;
            INT_PTR r = dlg.DoModal();
            seen = nullptr;
            return r;
        },
        [&](UiDriver& d) {
            d.SetMessageBoxTemplates({kPrompt});
            ASSERT_TRUE(d.WaitForMessageBox(u"已过检定日期，请重新检定!", kWaitMs));
            EXPECT_EQ(d.Text(kPrompt, IDOK), u"确定");
            ASSERT_TRUE(d.Answer(IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return !d.FindDialog(kPrompt); }, kWaitMs, "reminder closed"));
            d.OnUi([&] {
                if (seen) seen->EndDialog(IDCANCEL);
            });
        });
    const std::string ini = session.Ini();
    EXPECT_EQ(ini.rfind(Utf16(u"[System_Parameter]=******************\nm_nLanguage=0\n"), 0), 0u);
    EXPECT_NE(ini.find(Utf16(u"nCertificateDateYear=2012\n")), std::string::npos);
    EXPECT_NE(ini.find(Utf16(u"m_strSSID=\n")), std::string::npos);
}

TEST(MainMenu, AnEmptyBatterySwitchesOffTwoMinutesAfterItsLastReport)
{
    const struct {
        const char* name;
        bool charged; // back to level 1 before the two minutes are over
    } cases[] = {{"still empty", false}, {"charged meanwhile", true}};
    for (const auto& c : cases) {
        MenuSession session;
        ASSERT_TRUE(pt::Bench::Set("power", "on_off", "record")); // logged, the test process lives on
        session.Run([&](UiDriver& d, CMainMenuDlg& menu) {
            // Only the reports sent here reach the menu.
            d.OnUi([&] { menu.m_pBattery->Monitor().CloseAdc(); });
            auto report = [&](WPARAM level) { d.OnUi([&] { menu.SendMessage(WM_LOW_BATTERY, level, 0); }); };
            auto show = [&](int level) {
                d.OnUi([&] { menu.m_pBattery->SendMessage(WM_BATTERY_LEVEL, static_cast<WPARAM>(level), 0); });
            };
            // Due timers are taken while a key is held on the virtual clock.
            auto settle = [&] { d.PressKey(VK_F6, 20); };

            report(1);
            report(1);
            EXPECT_EQ(menu.m_nLowBatteryCount, 3) << c.name; // once, never lowered
            show(0);
            report(0);
            pt::AdvanceClock(100000);
            settle();
            report(0); // the two minutes start again
            pt::AdvanceClock(100000);
            settle();
            EXPECT_TRUE(pt::Events("power-off").empty()) << c.name << ": 200 s after the first report";
            if (c.charged) show(1);
            pt::AdvanceClock(25000);
            settle();
            if (c.charged) {
                EXPECT_TRUE(pt::Events("power-off").empty()) << c.name;
            } else {
                EXPECT_TRUE(pt::WaitForEvent("power-off", "record", kWaitMs)) << c.name;
                EXPECT_EQ(pt::Events("power-off").size(), 1u) << c.name;
            }
        });
    }
}

TEST(MainMenu, ButtonsCutTheirStripIntoFourStatePicturesOverTheMenuBackground)
{
    MenuSession session;
    session.Run([&](UiDriver& d, CMainMenuDlg& menu) {
        d.OnUi([&] {
            for (int i = 0; i < CMainMenuDlg::kButtonCount; ++i) {
                ASSERT_EQ(menu.m_btnMenu[i].GetImageCount(), 4) << i;
                for (int k = 0; k < 4; ++k) {
                    BITMAP bm{};
                    menu.m_btnMenu[i].GetImage(k)->GetBitmap(&bm);
                    EXPECT_EQ(bm.bmWidth, 400);
                    EXPECT_EQ(bm.bmHeight, 50);
                }
            }
            const struct {
                UINT state;
                int image;
            } states[] = {
                {ODS_FOCUS | ODS_SELECTED, 1},    {ODS_FOCUS, 1}, {ODS_DISABLED, 2}, {ODS_SELECTED, 3}, {0, 0},
                {ODS_DISABLED | ODS_SELECTED, 2},
            };
            for (const auto& s : states)
                EXPECT_EQ(menu.m_btnMenu[0].ImageIndexFor(s.state), s.image) << s.state;
            CImageButton empty;
            EXPECT_EQ(empty.ImageIndexFor(ODS_FOCUS), -1);
        });
        // The pictures' transparent corners show the menu's colour, not the
        // black of a surface nobody painted. The screen is taken on the UI
        // thread once every paint still due has been made: a shot from the
        // driver's thread shows the screen as last composed, which may come
        // from before the buttons drew their pictures.
        QImage screen;
        d.OnUi([&] {
            ::UpdateWindow(menu.GetSafeHwnd());
            for (int i = 0; i < CMainMenuDlg::kButtonCount; ++i)
                ::UpdateWindow(menu.m_btnMenu[i].GetSafeHwnd());
            screen = platform::ui::ScreenImage();
        });
        ASSERT_FALSE(screen.isNull());
        const CRect pile = d.WindowRect(kMenu, 1061);
        EXPECT_EQ(screen.pixel(pile.left + 1, pile.top + 1) & 0xFFFFFF, 0x454546u);
        EXPECT_NE(screen.pixel(pile.CenterPoint().x, pile.top + 5) & 0xFFFFFF, 0x454546u);
    });
}
