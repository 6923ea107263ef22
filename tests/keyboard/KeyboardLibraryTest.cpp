// The KeyBoard library as a testing program meets it: installed in the device
// image at its CE path, loaded by that path, bound by its five export names and
// driven through them; what counts is the text that arrives in the program's
// control, modeless and modal, Chinese and English.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "keyboard/KeyboardParam.h"
#include "keyboard/KeyboardResource.h"
#include "platform/base/LastError.h"
#include "platform/system/Module.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowApi.h"
#include "tests/keyboard/KeyboardTestHost.h"
#include "tests/support/TempImage.h"

namespace fs = std::filesystem;

namespace
{

constexpr const char16_t* kLibrary = u"\\Flash Disk\\V8Uzoz\\V8Uzidar\\KeyBoard.dll";

// Pictures of the keyboard for a person to look at: in the build folder under
// ctest, else in the test's image.
std::string Picture(platform::testing::UiSession& ui, const char* name)
{
    const char* build = std::getenv("R8_BUILD_DIR");
    const std::string folder = build ? std::string(build) + "/screenshots/keyboard" : ui.Image().Screenshots();
    fs::create_directories(folder);
    return folder + "/" + name;
}

// As the image tool installs it: a copy nobody else may write.
void Install(const std::string& root, bool withTable)
{
    const fs::path folder = fs::path(root) / "Flash Disk" / "V8Uzoz" / "V8Uzidar";
    fs::create_directories(folder);
    for (fs::path p = folder; p != fs::path(root); p = p.parent_path())
        chmod(p.c_str(), 0755);
    fs::copy_file(R8_KEYBOARD_LIBRARY, folder / "KeyBoard.dll", fs::copy_options::overwrite_existing);
    chmod((folder / "KeyBoard.dll").c_str(), 0755);
    if (withTable) r8test::WriteHostFile(root + "/Windows/hanzi.txt", r8test::ReadHostFile(R8_HANZI_TABLE));
}

// The five exports, bound by name as the testing programs bind them.
struct Keyboard {
    HMODULE module = nullptr;
    PFN_KEYBOARD_INITIALIZE Initialize = nullptr;
    PFN_KEYBOARD_SHOWKEYBOARD Show = nullptr;
    PFN_KEYBOARD_HIDEKEYBOARD Hide = nullptr;
    PFN_KEYBOARD_ISKEYBOARDVISIBLE IsVisible = nullptr;
    PFN_KEYBOARD_CLOSEKEYBD Close = nullptr;

    bool Load()
    {
        module = LoadLibrary(kLibrary);
        if (!module) return false;
        Initialize = reinterpret_cast<PFN_KEYBOARD_INITIALIZE>(GetProcAddress(module, "Keyboard_Initialize"));
        Show = reinterpret_cast<PFN_KEYBOARD_SHOWKEYBOARD>(GetProcAddress(module, "Keyboard_ShowKeyboard"));
        Hide = reinterpret_cast<PFN_KEYBOARD_HIDEKEYBOARD>(GetProcAddress(module, "Keyboard_HideKeyboard"));
        IsVisible =
            reinterpret_cast<PFN_KEYBOARD_ISKEYBOARDVISIBLE>(GetProcAddress(module, "Keyboard_IsKeyboardVisible"));
        Close = reinterpret_cast<PFN_KEYBOARD_CLOSEKEYBD>(GetProcAddress(module, "Keyboard_CloseKeybd"));
        return Initialize && Show && Hide && IsVisible && Close;
    }
    ~Keyboard()
    {
        // Unloaded after every test, so the next one loads it from its own image.
        if (module) FreeLibrary(module);
    }
};

class KeyboardLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Install(ui.Image().Root(), true);
        ASSERT_TRUE(keyboard.Load()) << GetLastError();
        ASSERT_TRUE(host.Open());
    }

    void TearDown() override { host.DestroyWindow(); }

    void Tap(UINT idd, UINT id)
    {
        ASSERT_TRUE(ui.Driver().Tap(idd, id)) << idd << " " << id;
        ui.PumpUntilIdle();
    }

    void Keys(std::initializer_list<UINT> ids)
    {
        for (UINT id : ids)
            Tap(IDD_KEYBOARD, id);
    }

    platform::testing::UiSession ui;
    Keyboard keyboard;
    CKeyboardHostDlg host;
};

constexpr UINT KeyOf(char c)
{
    return IDC_KEY_A + static_cast<UINT>(c - 'a');
}

} // namespace

TEST(KeyboardLibrary, DoesNotLoadWithoutThePinyinTable)
{
    platform::testing::UiSession ui;
    Install(ui.Image().Root(), false);
    EXPECT_EQ(LoadLibrary(kLibrary), nullptr);
    EXPECT_EQ(GetLastError(), 1114u);
}

TEST_F(KeyboardLibraryTest, ModelessKeyboardTypesAndChoosesCandidates)
{
    ASSERT_TRUE(keyboard.Initialize(host.GetSafeHwnd()));
    EXPECT_FALSE(keyboard.IsVisible());
    host.Prepare(u"old");
    KeyboardParam param = MakeParam(INPUT_TEXT, 0, 20, CValueRange(), false, 0, 240, 640, 240);
    EXPECT_EQ(keyboard.Show(&param), KEYBOARD_SHOWN);
    EXPECT_TRUE(keyboard.IsVisible());
    EXPECT_EQ(keyboard.Show(&param), KEYBOARD_REFUSED) << "already visible";
    ui.PumpUntilIdle();
    ui.Driver().Screenshot(Picture(ui, "keyboard-full.png"));

    // The old text was selected: the first key replaces it.
    Keys({IDC_KEY_SHIFT, KeyOf('h'), KeyOf('i')});
    EXPECT_EQ(host.Text(), CString(u"Hi"));
    Keys({IDC_KEY_PINYIN, KeyOf('z'), KeyOf('h'), KeyOf('o'), KeyOf('n'), KeyOf('g')});
    EXPECT_EQ(ui.Driver().Text(IDD_KEYBOARD, IDC_CANDIDATE_1), CString(u"中"));
    ui.Driver().Screenshot(Picture(ui, "keyboard-pinyin.png"));
    Keys({IDC_CANDIDATE_1, KeyOf('g'), KeyOf('u'), KeyOf('o'), IDC_KEY_SPACE, IDC_KEY_PINYIN, KeyOf('x')});
    EXPECT_EQ(host.Text(), CString(u"Hi中国x"));

    Keys({IDC_KEY_OK});
    EXPECT_EQ(host.m_done, (std::vector<WPARAM>{KEYBOARD_DONE_OK}));
    keyboard.Hide();
    EXPECT_FALSE(keyboard.IsVisible());

    // The next field: a number on the keypad, in the second edit.
    host.Prepare(u"", -1, CKeyboardHostDlg::IDC_SECOND);
    param = MakeParam(INPUT_SIGNED_INTEGER, 0, 0, CValueRange(-100, 100), false, 320, 240, 320, 240);
    EXPECT_EQ(keyboard.Show(&param), KEYBOARD_SHOWN);
    ui.PumpUntilIdle();
    ui.Driver().Screenshot(Picture(ui, "keyboard-numeric.png"));
    EXPECT_FALSE(ui.Driver().IsEnabled(IDD_KEYBOARD, IDC_KEY_POINT));
    Keys({IDC_KEY_1 + 3, IDC_KEY_0, IDC_KEY_MINUS, IDC_KEY_CANCEL});
    EXPECT_EQ(host.Text(CKeyboardHostDlg::IDC_SECOND), CString(u"-40"));
    EXPECT_EQ(host.m_done, (std::vector<WPARAM>{KEYBOARD_DONE_OK, KEYBOARD_DONE_CANCEL}));
    EXPECT_TRUE(keyboard.Close());
    EXPECT_FALSE(keyboard.IsVisible());
}

TEST_F(KeyboardLibraryTest, ModelessKeyboardInEnglish)
{
    ASSERT_TRUE(keyboard.Initialize(host.GetSafeHwnd()));
    host.Prepare(u"");
    KeyboardParam param = MakeParam(INPUT_TEXT, 1, 20, CValueRange(), false, 0, 240, 640, 240);
    EXPECT_EQ(keyboard.Show(&param), KEYBOARD_SHOWN);
    ui.PumpUntilIdle();
    EXPECT_EQ(ui.Driver().Text(IDD_KEYBOARD, IDC_KEY_BACK), CString(u"BS"));
    EXPECT_EQ(ui.Driver().Text(IDD_KEYBOARD, IDC_KEY_OK), CString(u"OK"));
    EXPECT_EQ(ui.Driver().Text(IDD_KEYBOARD, IDC_KEY_CANCEL), CString(u"Cancel"));
    EXPECT_FALSE(ui.Driver().IsVisible(IDD_KEYBOARD, IDC_KEY_PINYIN));
    Keys({IDC_KEY_SHIFT, KeyOf('o'), KeyOf('k'), IDC_KEY_SPACE, IDC_KEY_1 + 1, IDC_KEY_BACK});
    EXPECT_EQ(host.Text(), CString(u"Ok "));
    EXPECT_TRUE(keyboard.Close());
}

TEST_F(KeyboardLibraryTest, ModalPadChecksAndWritesBack)
{
    struct Case {
        const char* name;
        KeyboardParam param;
        const char16_t* before;
        std::function<void(platform::testing::UiDriver&)> operate;
        INT result;
        const char16_t* after;
    };
    auto tapKey = [](platform::testing::UiDriver& d, UINT id) { ASSERT_TRUE(d.Tap(IDD_KEYBOARD, id)); };
    auto waitWarning = [](platform::testing::UiDriver& d, const char16_t* text) {
        ASSERT_TRUE(d.WaitUntil([&] { return d.Text(IDD_MAINBOARD, IDC_PAD_WARNING) == CString(text); }, 5000));
    };
    const Case cases[] = {
        {"too many decimals: shown rounded, the second OK takes it",
         MakeParam(INPUT_SIGNED_DECIMAL, 0, 2, CValueRange(0.0, 100.0), true, 0, 0, 640, 480), u"3.14159",
         [&](platform::testing::UiDriver& d) {
             tapKey(d, IDC_KEY_OK);
             waitWarning(d, u"小数位超过许可范围(小数位不应超过2)");
             EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_EDIT), CString(u"3.14"));
             tapKey(d, IDC_KEY_OK);
         },
         KEYBOARD_SHOWN, u"3.14"},
        {"cancel leaves the control alone",
         MakeParam(INPUT_SIGNED_DECIMAL, 0, 2, CValueRange(0.0, 100.0), true, 0, 0, 640, 480), u"3.14159",
         [&](platform::testing::UiDriver& d) {
             tapKey(d, IDC_KEY_1 + 6);
             tapKey(d, IDC_KEY_CANCEL);
         },
         KEYBOARD_REFUSED, u"3.14159"},
        {"English integer: out of range, then typed anew and F9",
         MakeParam(INPUT_SIGNED_INTEGER, 1, 0, CValueRange(-5, 5), true, 0, 0, 640, 480), u"",
         [&](platform::testing::UiDriver& d) {
             tapKey(d, IDC_KEY_1 + 5);
             tapKey(d, IDC_KEY_MINUS);
             tapKey(d, IDC_KEY_OK);
             waitWarning(d, u"The Input Number is out of range(-5-5)");
             EXPECT_EQ(d.Text(IDD_KEYBOARD, IDC_KEY_OK), CString(u"OK"));
             tapKey(d, IDC_KEY_1 + 2); // the text was selected again: replaced
             d.PressKey(VK_F9);
         },
         KEYBOARD_SHOWN, u"3"},
        {"Esc cancels", MakeParam(INPUT_UNSIGNED_INTEGER, 0, 0, CValueRange(0, 9), true, 0, 0, 640, 480), u"1",
         [&](platform::testing::UiDriver& d) { d.PressKey(VK_ESCAPE); }, KEYBOARD_REFUSED, u"1"},
        {"F4 cancels", MakeParam(INPUT_UNSIGNED_INTEGER, 0, 0, CValueRange(0, 9), true, 0, 0, 640, 480), u"1",
         [&](platform::testing::UiDriver& d) {
             tapKey(d, IDC_KEY_1 + 4);
             d.PressKey(VK_F4);
         },
         KEYBOARD_REFUSED, u"1"},
        {"Chinese text from candidates, Enter confirms",
         MakeParam(INPUT_TEXT, 0, 4, CValueRange(), true, 0, 0, 640, 480), u"旧",
         [&](platform::testing::UiDriver& d) {
             for (UINT id :
                  std::initializer_list<UINT>{IDC_KEY_PINYIN, KeyOf('c'), KeyOf('e'), IDC_CANDIDATE_1 + 1, KeyOf('s'),
                                              KeyOf('h'), KeyOf('i'), IDC_KEY_SPACE, KeyOf('a'), IDC_KEY_SPACE})
                 tapKey(d, id);
             d.PressKey(VK_RETURN);
             waitWarning(d, u"输入字符串过长(长度应不超过4个英文，或者2个中文)");
             // The keyboard's OK fails the same way and selects the text: typing replaces it.
             tapKey(d, IDC_KEY_OK);
             for (UINT id : std::initializer_list<UINT>{KeyOf('c'), KeyOf('e'), IDC_CANDIDATE_1 + 1, KeyOf('s'),
                                                        KeyOf('h'), KeyOf('i'), IDC_KEY_SPACE, IDC_KEY_OK})
                 tapKey(d, id);
         },
         KEYBOARD_SHOWN, u"测是"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Prepare(c.before);
        KeyboardParam param = c.param;
        param.pszTitle = "\xca\xe4\xc8\xeb"; // 输入, as the programs pass it in code page 936
        const INT_PTR result = ui.Run([&] { return keyboard.Show(&param); },
                                      [&](platform::testing::UiDriver& d) {
                                          ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, 5000));
                                          EXPECT_EQ(d.Text(IDD_MAINBOARD, IDC_PAD_TITLE), CString(u"输入"));
                                          c.operate(d);
                                      });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(host.Text(), CString(c.after));
        EXPECT_EQ(ui.Driver().FindDialog(IDD_MAINBOARD), nullptr);
    }
}

TEST_F(KeyboardLibraryTest, ModalPadScreenshot)
{
    host.Prepare(u"12.5");
    KeyboardParam param = MakeParam(INPUT_UNSIGNED_DECIMAL, 0, 1, CValueRange(0.0, 50.0), true, 0, 0, 640, 480);
    param.pszTitle = "\xbe\xe0\xc0\xeb"; // 距离
    const INT_PTR result = ui.Run([&] { return keyboard.Show(&param); },
                                  [&](platform::testing::UiDriver& d) {
                                      ASSERT_TRUE(d.WaitForDialog(IDD_MAINBOARD, 5000));
                                      // Painted before the picture is taken.
                                      d.OnUi([&] {
                                          ::UpdateWindow(d.FindDialog(IDD_MAINBOARD));
                                          ::UpdateWindow(d.FindDialog(IDD_KEYBOARD));
                                      });
                                      d.Screenshot(Picture(ui, "pad-numeric.png"));
                                      d.PressKey(VK_RETURN);
                                  });
    EXPECT_EQ(result, KEYBOARD_SHOWN);
    EXPECT_EQ(host.Text(), CString(u"12.5"));
}
