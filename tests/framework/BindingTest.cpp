// The application object's binding of the file browser and the keyboard: the
// built libraries laid into each test's image at their CE paths, loaded at
// start-up's step, and reached through the application's operations on the real
// pump: the messages of a missing or refused library, the file browser's path
// back in wide characters, the number typed on the keyboard's pad arriving in
// the focused edit, and the block the in-place keyboard keeps reading.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardResource.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/system/Module.h"
#include "platform/system/SystemInfo.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/LookScreenshot.h"
#include "tests/support/PrintCString.h"

extern CTestApp* g_testApp;

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr UINT kHostDialog = 140; // any empty pop-up of the program's resources
constexpr UINT kHostEdit = 1000;
constexpr UINT kHostCombo = 1001;

enum Present { kBoth, kNoBrowser, kNoKeyboard, kOpenFolder, kOpenKeyboardFile, kPinyinFolder, kShareTablePipe };

// As the image tool installs them: copies nobody else may write, unless a case
// opens the folder or the keyboard's file to the group or the world.
void Install(const std::string& root, Present present)
{
    const fs::path folder = fs::path(root) / "Flash Disk" / "V8Uzoz" / "V8Uzidar";
    fs::create_directories(folder);
    for (fs::path p = folder; p != fs::path(root); p = p.parent_path())
        chmod(p.c_str(), 0755);
    if (present != kNoBrowser) {
        fs::copy_file(R8_FOLDERPANE_LIBRARY, folder / "FolderPane.dll", fs::copy_options::overwrite_existing);
        chmod((folder / "FolderPane.dll").c_str(), 0755);
    }
    if (present != kNoKeyboard) {
        fs::copy_file(R8_KEYBOARD_LIBRARY, folder / "KeyBoard.dll", fs::copy_options::overwrite_existing);
        chmod((folder / "KeyBoard.dll").c_str(), present == kOpenKeyboardFile ? 0775 : 0755);
    }
    if (present == kOpenFolder) chmod(folder.c_str(), 0777);
    // The keyboard's pinyin table; without it the keyboard refuses to load.
    fs::create_directories(fs::path(root) / "Windows");
    if (present == kPinyinFolder)
        fs::create_directories(fs::path(root) / "Windows" / "hanzi.txt");
    else
        fs::copy_file(R8_HANZI_TABLE, fs::path(root) / "Windows" / "hanzi.txt", fs::copy_options::overwrite_existing);
    if (present == kShareTablePipe) {
        const fs::path table = fs::path(root) / ".platform" / "locks" / "share.table";
        fs::create_directories(table.parent_path());
        fs::remove(table);
        ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
        // As a program that starts with it there: the table is looked up anew.
        platform::SetDeviceRoot(platform::DeviceRoot());
    }
}

// Forgets the binding and unloads both libraries, so the next test loads them
// from its own image.
void Unbind(CTestApp& app)
{
    r8test::UnbindHelperLibraries(app);
}

// The text of a visible load message on screen, empty when there is none.
CString LoadMessageOnScreen(UiDriver& d)
{
    for (const auto& w : d.ListWindows())
        if (w.visible && w.text.Find(u"Load:") >= 0) return w.text;
    return CString();
}

struct Bound {
    BOOL result = FALSE;
    std::vector<CString> messages; // every message start-up showed, answered in turn
};

// `shot`: the name each message's screenshot is kept under ("" for none).
Bound Bind(UiSession& ui, CTestApp& app, const std::string& shot = std::string())
{
    Bound b;
    std::atomic<bool> done{false};
    ui.Run(
        [&] {
            b.result = app.BindHelperLibraries();
            done = true;
            return 0;
        },
        [&](UiDriver& d) {
            for (;;) {
                CString shown;
                d.WaitUntil(
                    [&] {
                        shown = LoadMessageOnScreen(d);
                        return done || !shown.IsEmpty();
                    },
                    10000, "binding or its message");
                if (shown.IsEmpty()) return;
                b.messages.push_back(shown);
                if (!shot.empty()) Shot(d, shot);
                d.Answer(IDOK);
                d.WaitUntil([&] { return LoadMessageOnScreen(d) != shown; }, 5000, "message gone");
            }
        });
    return b;
}

class BindingTest : public ::testing::Test
{
protected:
    void TearDown() override { Unbind(*g_testApp); }
    UiSession ui;
};

TEST(Binding, StartUpLoadsWhatItMayAndSaysWhatIsMissing)
{
    struct Case {
        const char* name;
        Present present;
        BOOL result;
        const char16_t* message; // nullptr: none
        bool browser;
        bool keyboard;
        bool english = false; // the system language
    } cases[] = {
        {"both present", kBoth, TRUE, nullptr, true, true},
        {"browser missing: the keyboard is not loaded either", kNoBrowser, FALSE, u"Load:FolderPane.dll err!", false,
         false},
        {"keyboard missing: the browser works", kNoKeyboard, FALSE, u"Load:KeyBoard.dll err!", true, false},
        {"world-writable folder: refused as missing", kOpenFolder, FALSE, u"Load:FolderPane.dll err!", false, false},
        {"group-writable keyboard file: refused as missing", kOpenKeyboardFile, FALSE, u"Load:KeyBoard.dll err!", true,
         false},
        // The keyboard cannot start: what stood in its way is named, the first
        // word the program says.
        {"a folder as the pinyin table", kPinyinFolder, FALSE,
         u"Load:KeyBoard.dll err!\n\\Windows\\hanzi.txt不是文件,请移走!", true, false},
        {"a pipe as the share table", kShareTablePipe, FALSE,
         u"Load:KeyBoard.dll err!\n.platform/locks/share.table不是文件,请移走!", true, false},
        {"a pipe as the share table, English", kShareTablePipe, FALSE,
         u"Load:KeyBoard.dll err!\n.platform/locks/share.table is not a file. Remove it!", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiSession session;
        Install(session.Image().Root(), c.present);
        CTestApp& app = *g_testApp;
        g_SysPara.m_nLanguage = c.english ? 1 : 0;
        const Bound b =
            Bind(session, app,
                 c.present == kShareTablePipe ? std::string("binding-share-table-") + (c.english ? "en" : "zh")
                                              : std::string());
        g_SysPara.m_nLanguage = 0;

        EXPECT_EQ(b.result, c.result);
        if (c.message) {
            ASSERT_EQ(b.messages.size(), 1u);
            EXPECT_EQ(b.messages[0], CString(c.message));
        } else {
            EXPECT_TRUE(b.messages.empty());
        }
        EXPECT_EQ(app.m_hFolderPaneDll != nullptr, c.browser);
        EXPECT_EQ(app.m_hKeyboardDll != nullptr, c.keyboard);
        EXPECT_EQ(app.m_pfnShowManager != nullptr, c.browser);
        EXPECT_EQ(app.m_pfnSetFolderCtrl != nullptr, c.browser);
        for (bool bound : {app.m_pfnKeyboardInitialize != nullptr, app.m_pfnShowKeyboard != nullptr,
                           app.m_pfnHideKeyboard != nullptr, app.m_pfnIsKeyboardVisible != nullptr,
                           app.m_pfnCloseKeyboard != nullptr})
            EXPECT_EQ(bound, c.keyboard);

        // What is not bound calls nothing.
        if (!c.keyboard) {
            EXPECT_EQ(app.InitKeyboard(nullptr), 0);
            EXPECT_EQ(app.ShowSoftKeyboard(u"1", INPUT_UNSIGNED_INTEGER, 0, CValueRange(0, 9), CRect(0, 0, 9, 9), 1),
                      0);
            EXPECT_EQ(app.ShowKeyboardFullScreen(u"1", INPUT_UNSIGNED_INTEGER, 0, CValueRange(0, 9), 1), 0);
            EXPECT_FALSE(app.IsKeyboardVisible());
            app.HideKeyboard();
            app.CloseKeyboard();
        }
        if (!c.browser) {
            platform::bench::Set("folderpane", "next", "cancel");
            EXPECT_EQ(app.ShowFolderPane(g_UiState.m_pFolderPaneParam), CString());
            app.SetFolderPaneFolder(u"\\Storage Card\\", nullptr);
        }
        Unbind(app);
    }
}

TEST_F(BindingTest, FileBrowserHandsBackTheWidePath)
{
    Install(ui.Image().Root(), kBoth);
    ASSERT_TRUE(Bind(ui, *g_testApp).result);
    struct Case {
        const char* bench; // UTF-8, relative to the root
        const char16_t* path;
    } cases[] = {
        {"open:Strength\\测试工程\\GJ-1.QSW", u"\\Storage Card\\R8Data\\R8Strength\\Strength\\测试工程\\GJ-1.QSW"},
        {"open:SITE\\a.QSW", u"\\Storage Card\\R8Data\\R8Strength\\SITE\\a.QSW"},
        {"cancel", u""},
    };
    for (const auto& c : cases) {
        platform::bench::Set("folderpane", "next", c.bench);
        EXPECT_EQ(g_testApp->ShowFolderPane(g_UiState.m_pFolderPaneParam), CString(c.path)) << c.bench;
    }
}

TEST_F(BindingTest, FileBrowserFillsTheProjectCombo)
{
    Install(ui.Image().Root(), kBoth);
    ASSERT_TRUE(Bind(ui, *g_testApp).result);
    for (const TCHAR* folder : {u"\\Flash Disk\\R8Data", u"\\Flash Disk\\R8Data\\R8Flaw",
                                u"\\Flash Disk\\R8Data\\R8Flaw\\桥梁一", u"\\Flash Disk\\R8Data\\R8Flaw\\P2"})
        ASSERT_TRUE(CreateDirectory(folder, nullptr));

    CDialog host;
    ASSERT_TRUE(host.Create(kHostDialog));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(0, 0, 200, 200), &host, kHostCombo));
    g_testApp->SetFolderPaneFolder(u"\\Flash Disk\\R8Data\\R8Flaw\\", &combo);
    std::vector<CString> items;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString item;
        combo.GetLBText(i, item);
        items.push_back(item);
    }
    EXPECT_EQ(items, (std::vector<CString>{u"桥梁一", u"P2"}));
    host.DestroyWindow();
}

// The host dialog's edit, focused, for the keyboard to write into.
struct EditHost {
    EditHost()
    {
        EXPECT_TRUE(dialog.Create(kHostDialog));
        dialog.MoveWindow(0, 0, 320, 60);
        dialog.ShowWindow(SW_SHOW);
        EXPECT_TRUE(
            edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(4, 4, 200, 40), &dialog, kHostEdit));
        edit.SetFocus();
    }
    ~EditHost() { dialog.DestroyWindow(); }
    CString Text() const
    {
        CString text;
        edit.GetWindowText(text);
        return text;
    }
    CDialog dialog;
    CEdit edit;
};

TEST_F(BindingTest, ModalPadTypesANumberIntoTheFocusedEdit)
{
    Install(ui.Image().Root(), kBoth);
    ASSERT_TRUE(Bind(ui, *g_testApp).result);
    g_UiState.SetLanguage(0);
    EditHost host;

    struct Case {
        CValueRange range;
        std::vector<UINT> keys;
        INT result;
        const char16_t* after;
    } cases[] = {
        {CValueRange(0.0, 50.0),
         {IDC_KEY_1, IDC_KEY_1 + 1, IDC_KEY_POINT, IDC_KEY_1 + 4, IDC_KEY_OK},
         KEYBOARD_SHOWN,
         u"12.5"},
        {CValueRange(0.0, 50.0), {IDC_KEY_1 + 6, IDC_KEY_CANCEL}, KEYBOARD_REFUSED, u"12.5"},
    };
    for (const Case& c : cases) {
        host.edit.SetFocus();
        CString title;
        const INT_PTR result = ui.Run(
            [&] {
                return g_testApp->ShowSoftKeyboard(u"距离", INPUT_UNSIGNED_DECIMAL, 1, c.range, CRect(0, 0, 640, 480),
                                                   TRUE);
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, 5000));
                title = d.Text(IDD_MAINBOARD, IDC_PAD_TITLE);
                for (UINT key : c.keys)
                    ASSERT_TRUE(d.Tap(IDD_KEYBOARD, key)) << key;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(host.Text(), CString(c.after));
        // The Chinese title crossed as GBK and came back whole.
        EXPECT_EQ(title, CString(u"距离"));
        const KeyboardParam& p = g_testApp->m_kbParam;
        EXPECT_EQ(p.pszTitle, nullptr) << "the freed text is not kept";
        EXPECT_EQ(p.nInputKind, INPUT_UNSIGNED_DECIMAL);
        EXPECT_EQ(p.valueMin.fValue, 0.0f);
        EXPECT_EQ(p.valueMax.fValue, 50.0f);
        EXPECT_EQ(p.nLimit, 1);
        EXPECT_EQ(p.bModal, 1);
    }
}

TEST_F(BindingTest, InPlaceKeyboardKeepsReadingTheApplicationsBlock)
{
    Install(ui.Image().Root(), kBoth);
    ASSERT_TRUE(Bind(ui, *g_testApp).result);
    g_UiState.SetLanguage(1);
    EditHost host;
    CTestApp& app = *g_testApp;

    ASSERT_NE(app.InitKeyboard(&host.dialog), 0);
    EXPECT_FALSE(app.IsKeyboardVisible());
    const CRect place(10, 200, 630, 470);
    EXPECT_EQ(app.ShowSoftKeyboard(u"", INPUT_SIGNED_INTEGER, 0, CValueRange(1, 65535), place, FALSE), KEYBOARD_SHOWN);
    EXPECT_TRUE(app.IsKeyboardVisible());
    // Already on screen: refused, and the block stays as the first call left it.
    EXPECT_EQ(app.ShowSoftKeyboard(u"", INPUT_SIGNED_INTEGER, 0, CValueRange(1, 65535), place, FALSE),
              KEYBOARD_REFUSED);

    const KeyboardParam& p = app.m_kbParam;
    EXPECT_EQ(p.pszTitle, nullptr);
    EXPECT_EQ(p.nInputKind, INPUT_SIGNED_INTEGER);
    EXPECT_EQ((CRect(p.nX, p.nY, p.nX + p.nWidth, p.nY + p.nHeight)), place);
    EXPECT_EQ(p.nLanguage, 1);
    EXPECT_EQ(p.valueMin.nValue, 1);
    EXPECT_EQ(p.valueMax.nValue, 65535);
    EXPECT_EQ(p.pFont, &g_UiState.m_fonts[2]);
    EXPECT_EQ(p.hbrDialog, static_cast<HBRUSH>(g_UiState.m_brBack));
    EXPECT_EQ(p.hbrButton, static_cast<HBRUSH>(g_UiState.m_brBack2));
    EXPECT_EQ(p.crText, g_UiState.m_crText);
    EXPECT_EQ(p.crBack, g_UiState.m_crBack);
    EXPECT_EQ(p.bModal, 0);
    ui.PumpUntilIdle();
    EXPECT_EQ(ui.Driver().Text(IDD_KEYBOARD, IDC_KEY_OK), CString(u"OK")) << "the block's language";

    app.HideKeyboard();
    EXPECT_FALSE(app.IsKeyboardVisible());
    app.CloseKeyboard();
    EXPECT_EQ(ui.Driver().FindDialog(IDD_KEYBOARD), nullptr);
    g_UiState.SetLanguage(0);
}

TEST_F(BindingTest, FullScreenKeyboardUsesItsOwnBlock)
{
    Install(ui.Image().Root(), kBoth);
    ASSERT_TRUE(Bind(ui, *g_testApp).result);
    EditHost host;
    host.edit.SetWindowText(u"7");
    host.edit.SetFocus();
    const KeyboardParam before = g_testApp->m_kbParam;
    const INT_PTR result = ui.Run(
        [&] { return g_testApp->ShowKeyboardFullScreen(u"IP", INPUT_UNSIGNED_INTEGER, 0, CValueRange(0, 255), TRUE); },
        [&](UiDriver& d) {
            ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, 5000));
            d.PressKey(VK_ESCAPE);
        });
    EXPECT_EQ(result, KEYBOARD_REFUSED);
    const KeyboardParam& full = g_testApp->m_kbFullScreenParam;
    EXPECT_EQ(full.pszTitle, nullptr);
    EXPECT_EQ(full.nX, 0);
    EXPECT_EQ(full.nY, 0);
    EXPECT_EQ(full.nWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(full.nHeight, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(full.valueMax.nValue, 255);
    EXPECT_EQ(0, std::memcmp(&before, &g_testApp->m_kbParam, sizeof before)) << "the in-place block is untouched";
}

} // namespace
