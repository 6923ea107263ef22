// The FolderPane library as a testing program meets it: installed in the device
// image at its CE path, loaded by that path, bound by its two export names and
// driven through the browser with the keypad and the stylus. What counts is the
// GBK path that comes back, what the combo lists, what is left on disk and the
// order in which the program's callbacks are called.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/devices/EventLog.h"
#include "platform/files/FileApi.h"
#include "platform/folderpane/FolderListing.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/folderpane/FolderPaneResource.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/Module.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxApi.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/CutLabels.h"
#include "tests/support/TempImage.h"

namespace fs = std::filesystem;
using platform::testing::UiDriver;

namespace
{

// The CE path that Install fills and that Load passes to LoadLibrary; the two must name the same
// file.
constexpr const char16_t* kLibrary = u"\\Flash Disk\\V8Uzoz\\V8Uzidar\\FolderPane.dll";
// The projects' root, passed to the library as GBK through pszRoot; it keeps its trailing
// separator, and one SetFolderCtrl case checks the form without it.
constexpr const char16_t* kRoot = u"\\Flash Disk\\R8Data\\R8Flaw\\";
// "乗" is 0x81 0x5C in GBK: its trail byte is a "\".
constexpr const char16_t* kTrailProject = u"乗A";

// As the image tool installs it: a copy nobody else may write.
void Install(const std::string& root)
{
    // Copies the built library into the image's folder and sets 0755 on the file and on every
    // folder from it up to, but not including, the root, so neither group nor others can write
    // them; WritableByOthersIsNotLoaded relaxes only the file to 0775.
    const fs::path folder = fs::path(root) / "Flash Disk" / "V8Uzoz" / "V8Uzidar";
    fs::create_directories(folder);
    for (fs::path p = folder; p != fs::path(root); p = p.parent_path())
        chmod(p.c_str(), 0755);
    fs::copy_file(R8_FOLDERPANE_LIBRARY, folder / "FolderPane.dll", fs::copy_options::overwrite_existing);
    chmod((folder / "FolderPane.dll").c_str(), 0755);
}

// Load must succeed before Show or SetFolderCtrl is called; the destructor frees the module only
// when LoadLibrary returned one.
struct FolderPane {
    HMODULE module = nullptr;
    PFN_FOLDERPANE_SHOWMANAGER Show = nullptr;
    PFN_FOLDERPANE_SETFOLDERCTRL SetFolderCtrl = nullptr;

    bool Load()
    {
        module = LoadLibrary(kLibrary);
        if (!module) return false;
        Show = reinterpret_cast<PFN_FOLDERPANE_SHOWMANAGER>(GetProcAddress(module, "FolderPane_ShowManager"));
        SetFolderCtrl =
            reinterpret_cast<PFN_FOLDERPANE_SETFOLDERCTRL>(GetProcAddress(module, "FolderPane_SetFolderCtrl"));
        // Success needs both exports; a module missing one still stays loaded and is freed by the
        // destructor.
        return Show && SetFolderCtrl;
    }
    ~FolderPane()
    {
        if (module) FreeLibrary(module);
    }
};

void MakeFolder(const CString& path)
{
    // A folder that already exists counts as made, so MakeData can run over a tree that is partly
    // there.
    ASSERT_TRUE(CreateDirectory(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << path.ToAnsi();
}

void MakeFile(const CString& path, const std::string& bytes = "data")
{
    // CREATE_ALWAYS truncates a file that exists, so rewriting upload.ini replaces it; the result
    // of WriteFile is not checked.
    HANDLE f = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << path.ToAnsi();
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

bool Exists(const CString& path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// Every path the library gets or returns is GBK bytes, which is why kTrailProject, whose trail
// byte equals "\", is part of the data.
std::string Gbk(const CString& text)
{
    return platform::text::WideToGbk(text.Str());
}

// What the program's callbacks saw, in order, and what they answer.
std::vector<std::string> g_calls;
// One answer is taken per message box, in order; when the queue is empty a box answers 7, which
// the "refused" delete case relies on.
std::deque<int> g_boxAnswers;
int g_check = 1;
int g_login = 1;
int g_uploadResult = 0;
// Changed by the driver thread while the browser's timer reads it.
std::atomic<int> g_connected{1};

// Records the style and the UTF-8 text, so tests can check both which box came and what it said.
int MessageBoxCallback(CString text, CString, int style)
{
    g_calls.push_back("box " + std::to_string(style) + " " + platform::text::WideToUtf8(text.Str()));
    if (g_boxAnswers.empty()) return 7;
    const int answer = g_boxAnswers.front();
    g_boxAnswers.pop_front();
    return answer;
}
int CheckCallback()
{
    g_calls.push_back("check");
    return g_check;
}
int LoginCallback()
{
    g_calls.push_back("login");
    return g_login;
}
int UploadCallback(CString path, CString extra)
{
    g_calls.push_back("upload " + platform::text::WideToUtf8(path.Str()) + "|" +
                      platform::text::WideToUtf8(extra.Str()));
    return g_uploadResult;
}
// Not recorded in g_calls: the browser's timer calls it, so how often it is called would depend on
// timing.
int ConnectionCallback()
{
    return g_connected;
}
bool g_progressBox = false;
std::atomic<int> g_progressBoxAnswer{0}; // read by the driver thread
// When g_progressBox is set, it opens a message box from inside the callback and stores the answer
// for the driver thread to wait on.
int ProgressCallback()
{
    g_calls.push_back("progress");
    if (g_progressBox) g_progressBoxAnswer = AfxMessageBox(u"上传完成", MB_OK);
    return 1;
}
int WifiCallback()
{
    g_calls.push_back("wifi");
    return 1;
}

class FolderPaneTest : public ::testing::Test
{
protected:
    // Every global answer is reset here, so one test's answers cannot reach the next. param points
    // into member strings, so those strings must outlive each Show call.
    void SetUp() override
    {
        g_calls.clear();
        g_boxAnswers.clear();
        g_check = g_login = 1;
        g_connected = 1;
        g_uploadResult = 0;
        g_progressBox = false;
        g_progressBoxAnswer = 0;
        // The library is installed into this test's own image before loading, so each test loads a
        // fresh copy.
        Install(ui.Image().Root());
        ASSERT_TRUE(pane.Load()) << GetLastError();
        rootGbk = Gbk(kRoot);
        filter = "*.QFW";
        param = {};
        param.pszRoot = rootGbk.c_str();
        // current starts empty, so param begins with an empty current file, the same as the
        // "empty" preselection case.
        param.pszCurrent = current.c_str();
        param.pszFilter = filter.c_str();
        param.pfnMessageBox = MessageBoxCallback;
        param.hbrDialog = dialogBrush;
        param.hbrEdit = editBrush;
        param.crText = RGB(255, 255, 0);
        param.crEditBack = RGB(0, 0, 96);
    }

    // The brushes are handed to the library through param, so they are deleted only here, after
    // all browsing is done.
    void TearDown() override
    {
        DeleteObject(dialogBrush);
        DeleteObject(editBrush);
    }

    // Projects "P1" (a, b, and a text file), kTrailProject (d) and the empty "P3",
    // made in this order so the listing order differs from the name order.
    void MakeData()
    {
        MakeFolder(u"\\Flash Disk\\R8Data");
        MakeFolder(kRoot);
        MakeFolder(CString(kRoot) + u"P1");
        MakeFile(CString(kRoot) + u"P1\\b.QFW", "bbbbbb");
        MakeFile(CString(kRoot) + u"P1\\a.qfw");
        MakeFile(CString(kRoot) + u"P1\\c.txt");
        MakeFolder(CString(kRoot) + kTrailProject);
        MakeFile(CString(kRoot) + kTrailProject + u"\\d.QFW");
        MakeFolder(CString(kRoot) + u"P3");
    }

    // Assigning current can move its buffer, so pszCurrent is pointed at it again after each
    // change.
    void SetCurrent(const CString& text)
    {
        current = Gbk(text);
        param.pszCurrent = current.c_str();
    }

    // Without these callbacks the browser hides its network commands, as
    // NetworkCommandsOnlyWithTheirCallbacksAndEnglishCaptions checks.
    void WithNetwork()
    {
        param.pfnLogin = LoginCallback;
        param.pfnUpload = UploadCallback;
        param.pfnConnection = ConnectionCallback;
        param.pfnProgress = ProgressCallback;
        param.pfnWifi = WifiCallback;
        param.pfnNetworkCheck = CheckCallback;
    }

    // Runs the browser with `script` driving it; the returned path as GBK bytes,
    // or "<null>".
    std::string Browse(const std::function<void(UiDriver&)>& script)
    {
        // ui.Run calls Show on the UI side while the script runs on the driver, which first waits
        // up to 5000 ms for the dialog; a null return is turned into "<null>".
        std::string result;
        ui.Run(
            [&] {
                const char* chosen = pane.Show(&param);
                result = chosen ? std::string(chosen) : "<null>";
                return INT_PTR(0);
            },
            [&](UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(IDD_FOLDERPANE, 5000));
                script(d);
            });
        // Each script must leave the browser closed; a dialog still open here fails the test.
        EXPECT_EQ(ui.Driver().FindDialog(IDD_FOLDERPANE), nullptr);
        return result;
    }

    // The query runs on the UI thread; -2 comes back only if it never ran, while -1 from
    // LB_GETCURSEL means nothing is selected.
    static int Selection(UiDriver& d, UINT id)
    {
        int sel = -2;
        d.OnUi([&] { sel = static_cast<int>(::SendMessage(d.FindControl(IDD_FOLDERPANE, id), LB_GETCURSEL, 0, 0)); });
        return sel;
    }

    static void Keys(UiDriver& d, std::initializer_list<int> keys)
    {
        for (int vk : keys)
            d.PressKey(vk);
    }

    platform::testing::UiSession ui;
    FolderPane pane;
    std::string rootGbk;
    std::string current;
    std::string filter;
    // The brushes are created when the fixture is built, before SetUp stores them in param.
    HBRUSH dialogBrush = CreateSolidBrush(RGB(0, 64, 0));
    HBRUSH editBrush = CreateSolidBrush(RGB(0, 0, 96));
    FolderPaneParam param{};
};

} // namespace

TEST(FolderPaneLibrary, WritableByOthersIsNotLoaded)
{
    platform::testing::UiSession ui;
    Install(ui.Image().Root());
    const std::string file = ui.Image().Root() + "/Flash Disk/V8Uzoz/V8Uzidar/FolderPane.dll";
    chmod(file.c_str(), 0775);
    EXPECT_EQ(LoadLibrary(kLibrary), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
}

TEST_F(FolderPaneTest, SetFolderCtrlListsTheProjectsOfTheRoot)
{
    // A dot-named folder and a loose data file are added to the root to show that the combo leaves
    // both out.
    MakeData();
    MakeFolder(CString(kRoot) + u".hidden");
    MakeFile(CString(kRoot) + u"loose.QFW");
    struct Case {
        const char* name;
        CString root;
        std::vector<CString> items;
    };
    const Case cases[] = {
        {"listing order, dot-names and files left out", kRoot, {u"P1", kTrailProject, u"P3"}},
        {"root without its trailing separator", u"\\Flash Disk\\R8Data\\R8Flaw", {u"P1", kTrailProject, u"P3"}},
        {"a project as root: no sub-folders", CString(kRoot) + kTrailProject + u"\\", {}},
        {"missing root", u"\\Flash Disk\\R8Data\\R8Crack\\", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Template 400 holds combo 401 with one item of its own; SetFolderCtrl replaces that item,
        // so the count is exactly the number of projects, and 0 for a project used as root or for
        // a missing root.
        CDialog page(400);
        ASSERT_TRUE(page.Create(400));
        CComboBox* combo = static_cast<CComboBox*>(page.GetDlgItem(401));
        ASSERT_EQ(combo->GetCount(), 1) << "the template's own item";
        const std::string root = Gbk(c.root);
        pane.SetFolderCtrl(root.c_str(), combo->GetSafeHwnd());
        ASSERT_EQ(combo->GetCount(), static_cast<int>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            CString item;
            combo->GetLBText(static_cast<int>(i), item);
            EXPECT_EQ(item, c.items[i]) << i;
        }
        // The combo is filled but nothing in it is selected.
        EXPECT_EQ(combo->GetCurSel(), -1) << "nothing selected";
        page.DestroyWindow();
    }
}

TEST_F(FolderPaneTest, KeypadChoosesAProjectAndAFile)
{
    MakeData();
    // First project preselected; F5 down to the second, F2 into the files, F5 onto
    // the first file, F2 to Open, F9 presses it.
    const std::string chosen = Browse([](UiDriver& d) { Keys(d, {VK_F5, VK_F2, VK_F5, VK_F2, VK_F9}); });
    EXPECT_EQ(chosen, Gbk(CString(kRoot) + kTrailProject + u"\\d.QFW"));
}

// The program's own dialog is shown and made active first; it must be disabled while the browser
// is up and enabled again once F4 has closed the browser.
TEST_F(FolderPaneTest, TheProgramsWindowTakesNoInputWhileBrowsing)
{
    MakeData();
    CDialog program(400);
    ASSERT_TRUE(program.Create(400));
    program.ShowWindow(SW_SHOW);
    program.SetActiveWindow();
    ui.PumpUntilIdle();
    const HWND hwnd = program.GetSafeHwnd();
    Browse([&](UiDriver& d) {
        bool enabled = true;
        d.OnUi([&] { enabled = ::IsWindowEnabled(hwnd); });
        EXPECT_FALSE(enabled);
        d.PressKey(VK_F4);
    });
    EXPECT_TRUE(::IsWindowEnabled(hwnd));
    program.DestroyWindow();
}

TEST_F(FolderPaneTest, StylusOpensTheChosenFileAndCancelGivesNull)
{
    MakeData();
    // A current file named without its extension still selects b.QFW, so tapping Open returns that
    // file's full path.
    SetCurrent(u"P1\\b");
    EXPECT_EQ(Browse([](UiDriver& d) { ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDOK)); }),
              Gbk(CString(kRoot) + u"P1\\b.QFW"));

    struct Case {
        const char* name;
        std::function<void(UiDriver&)> close;
    };
    const Case cases[] = {
        {"Cancel", [](UiDriver& d) { ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDCANCEL)); }},
        {"F4", [](UiDriver& d) { d.PressKey(VK_F4); }},
        {"Esc", [](UiDriver& d) { d.PressKey(VK_ESCAPE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed by the key itself, not by the harness tidying up after the script.
        EXPECT_EQ(Browse([&](UiDriver& d) {
                      c.close(d);
                      ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(IDD_FOLDERPANE) == nullptr; }, 5000,
                                              "the browser to close"));
                  }),
                  "<null>");
    }
}

// Project indexes follow listing order: P1 is 0, kTrailProject is 1 and P3 is 2. In P1, b.QFW is
// file 0 and a.qfw is file 1 because b was made first. Names match in any case, and a current file
// that matches nothing leaves the first project selected with no file.
TEST_F(FolderPaneTest, PreselectionFollowsTheCurrentFile)
{
    MakeData();
    struct Case {
        const char* name;
        CString current;
        int project; // index in listing order
        int file;    // index among the project's data files, -1 none
    };
    const Case cases[] = {
        {"relative, title without extension", CString(kTrailProject) + u"\\d", 1, 0},
        {"relative, other case with extension", u"p1\\A.QFW", 0, 1},
        {"absolute under the root", CString(kRoot) + u"P1\\b.QFW", 0, 0},
        {"absolute project folder only", CString(kRoot) + u"P3\\", 2, -1},
        {"project only", u"P1\\", 0, -1},
        {"file of another extension is not listed", u"P1\\c.txt", 0, -1},
        {"unknown project", u"Nope\\a.QFW", 0, -1},
        {"absolute outside the root", u"\\Flash Disk\\Other\\P3\\a.QFW", 0, -1},
        {"initial default", u"Flaw\\SITE\\GJ-1.QFW", 0, -1},
        {"empty", u"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrent(c.current);
        Browse([&](UiDriver& d) {
            EXPECT_EQ(Selection(d, IDC_FP_PROJECTS), c.project);
            EXPECT_EQ(Selection(d, IDC_FP_FILES), c.file);
            d.PressKey(VK_ESCAPE);
        });
    }
}

TEST_F(FolderPaneTest, DeleteAsksAndReportsAHeldFile)
{
    MakeData();
    const CString a = CString(kRoot) + u"P1\\a.qfw";
    struct Case {
        const char* name;
        CString current;
        std::deque<int> answers;
        bool hold;
        CString path;
        bool gone;
        size_t boxes;
    };
    // Each delete first asks with a style-4 box. Answer 7 keeps the file. A held file adds a
    // style-0 box saying it is in use. The "empty project" case removes the folder P3 itself.
    const Case cases[] = {
        {"refused", u"P1\\a", {7}, false, a, false, 1},
        {"held open by the program", u"P1\\a", {6}, true, a, false, 2},
        {"confirmed", u"P1\\a", {6}, false, a, true, 1},
        {"empty project", u"P3\\", {6}, false, CString(kRoot) + u"P3", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        g_boxAnswers = c.answers;
        SetCurrent(c.current);
        // Opening with share mode 0 makes the library's delete fail while the handle is held.
        HANDLE held =
            c.hold ? CreateFile(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) : INVALID_HANDLE_VALUE;
        Browse([](UiDriver& d) {
            ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDC_FP_DELETE));
            d.PressKey(VK_ESCAPE);
        });
        // The handle is closed after browsing, so the next case starts with the file free.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(Exists(c.path), !c.gone);
        ASSERT_EQ(g_calls.size(), c.boxes);
        EXPECT_EQ(g_calls[0].rfind("box 4 ", 0), 0u) << g_calls[0];
        if (c.boxes > 1) {
            EXPECT_EQ(g_calls[1], "box 0 文件正在使用，无法删除。");
        }
    }
}

TEST_F(FolderPaneTest, UploadCallsTheProgramInOrder)
{
    MakeData();
    WithNetwork();
    SetCurrent(u"P1\\b.QFW");
    const std::string path = platform::text::WideToUtf8((CString(kRoot) + u"P1\\b.QFW").Str());
    struct Case {
        const char* name;
        int check;
        int login;
        int result;
        std::vector<std::string> calls;
    };
    // Calls stop at the first callback that refuses: a check of 0 ends after "check", and a login
    // of 0 ends after "login". An upload result of -3 gives its own message instead of the queued
    // one. The second upload argument is empty.
    const Case cases[] = {
        {"queued", 1, 1, 0, {"check", "login", "upload " + path + "|", "box 0 已加入上传队列:\nb.QFW"}},
        {"no plan code", 1, 1, -3, {"check", "login", "upload " + path + "|", "box 0 未选择计划编号:\nb.QFW"}},
        {"no network", 0, 1, 0, {"check"}},
        {"no login", 1, 0, 0, {"check", "login"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        g_check = c.check;
        g_login = c.login;
        g_uploadResult = c.result;
        Browse([](UiDriver& d) {
            ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDC_FP_UPLOAD));
            d.PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(g_calls, c.calls);
    }

    // g_connected is 0 before Show, so the indicator first shows the offline text; it is set to 1
    // from the driver thread, and the script waits up to 5 s for the timer to redraw the
    // indicator.
    g_calls.clear();
    g_connected = 0;
    Browse([](UiDriver& d) {
        EXPECT_EQ(d.Text(IDD_FOLDERPANE, IDC_FP_CONNECTION), CString(u"网络未连接"));
        g_connected = 1;
        EXPECT_TRUE(d.WaitUntil([&] { return d.Text(IDD_FOLDERPANE, IDC_FP_CONNECTION) == CString(u"网络已连接"); },
                                5000, "the indicator's next look"));
        ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDC_FP_PROGRESS));
        ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDC_FP_WIFI));
        d.PressKey(VK_ESCAPE);
    });
    // Progress and Wi-Fi only call their callbacks; neither asks for a check or a login.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"progress", "wifi"}));
}

TEST_F(FolderPaneTest, DialogsOfTheCallbacksTakeTheKeypadTable)
{
    MakeData();
    WithNetwork();
    // The box is opened from inside ProgressCallback, so it runs nested inside the browser; the
    // first F4 answers it and the second F4 closes the browser.
    g_progressBox = true;
    Browse([](UiDriver& d) {
        ASSERT_TRUE(d.Tap(IDD_FOLDERPANE, IDC_FP_PROGRESS));
        ASSERT_TRUE(d.WaitForMessageBox(u"上传完成", 5000));
        d.PressKey(VK_F4); // Esc closes a box that has only OK
        ASSERT_TRUE(d.WaitUntil([] { return g_progressBoxAnswer == IDOK; }, 5000, "the box's answer"));
        d.PressKey(VK_F4);
    });
    EXPECT_EQ(g_calls, (std::vector<std::string>{"progress"}));
}

TEST_F(FolderPaneTest, NetworkCommandsOnlyWithTheirCallbacksAndEnglishCaptions)
{
    MakeData();
    // No WithNetwork here, so all four network controls are hidden. Language 1 gives English
    // captions, and the dialog fills the 640×480 screen.
    param.nLanguage = 1;
    Browse([](UiDriver& d) {
        for (UINT id : {IDC_FP_UPLOAD, IDC_FP_PROGRESS, IDC_FP_WIFI, IDC_FP_CONNECTION})
            EXPECT_FALSE(d.IsVisible(IDD_FOLDERPANE, id)) << id;
        EXPECT_EQ(d.Text(IDD_FOLDERPANE, IDOK), CString(u"Open"));
        EXPECT_EQ(d.Text(IDD_FOLDERPANE, IDCANCEL), CString(u"Cancel"));
        const CRect rc = d.WindowRect(IDD_FOLDERPANE, 0);
        EXPECT_EQ(rc, CRect(0, 0, 640, 480)) << "full screen";
        d.PressKey(VK_ESCAPE);
    });
}

TEST_F(FolderPaneTest, UploadStateFromTheProjectsIni)
{
    MakeData();
    WithNetwork();
    // The programs' INI rules: untrimmed "key=value", case-sensitive keys.
    MakeFile(CString(kRoot) + u"P1\\upload.ini",
             Gbk(u"[result]\r\nb.QFW=20261214##已传至服务器\r\na.QFW=1\r\nA.qfw=x\r\n"));
    SetCurrent(u"P1\\");
    Browse([this](UiDriver& d) {
        // Children paint when the queue is empty; the picture is taken after that.
        d.OnUi([&] {
            ui.PumpUntilIdle();
            EXPECT_TRUE(ui.Driver().Screenshot(ui.Image().Screenshots() + "/folderpane.png"));
        });
        std::vector<CString> rows;
        d.OnUi([&] {
            const HWND list = d.FindControl(IDD_FOLDERPANE, IDC_FP_FILES);
            const int n = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                TCHAR buffer[256] = {};
                ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
                rows.emplace_back(buffer);
            }
        });
        // c.txt is filtered out, so only b.QFW and a.qfw are listed, in the order they were made.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].Find(u"b.QFW"), 0);
        // 6 is b.QFW's size in bytes from MakeData, and the state shown is the text after "##" in
        // its value.
        EXPECT_GT(rows[0].Find(u"  6  已传至服务器"), 0) << rows[0].ToAnsi();
        EXPECT_EQ(rows[1].Find(u"a.qfw"), 0);
        EXPECT_EQ(rows[1].Find(u"上传"), -1) << "\"a.qfw\" is not the key \"a.QFW\"";
        d.PressKey(VK_ESCAPE);
    });
}

// With the programs' font for the browser (23 pixels, as their third font), a
// file's row shows whole, its upload state at the end too, in both languages.
TEST_F(FolderPaneTest, FileRowsShowWholeWithTheUploadStateInBothLanguages)
{
    MakeData();
    WithNetwork();
    MakeFile(CString(kRoot) + u"P1\\BEAM-1234.QFW", std::string(123456, 'x'));
    MakeFile(CString(kRoot) + u"P1\\upload.ini", Gbk(u"[result]\r\nBEAM-1234.QFW=20261214##已传至服务器\r\n"));
    SetCurrent(u"P1\\");
    CFont programFont;
    // 23 pixels tall at weight 400, with the face given by the escaped name; the library draws its
    // rows with this font.
    programFont.CreateFont(23, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, 0, 0, 0, 32, u"\u5B8B\u4F53");
    param.pFont = &programFont;
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        param.nLanguage = language;
        Browse([&](UiDriver& d) {
            d.OnUi([&] {
                const HWND list = d.FindControl(IDD_FOLDERPANE, IDC_FP_FILES);
                // CutTexts watches a forced repaint of the file list; an empty result means no
                // row's text was cut off.
                EXPECT_EQ(CutTexts([&] {
                              ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                              ui.PumpUntilIdle();
                          }),
                          std::vector<std::string>{});
                // A picture is saved only when R8_CUT_SHOTS names a folder.
                if (const char* folder = std::getenv("R8_CUT_SHOTS"))
                    ui.Driver().Screenshot(std::string(folder) + "/folderpane-" + std::to_string(language) + ".png");
            });
            d.PressKey(VK_ESCAPE);
        });
    }
}

// The whole upload.ini is read for a listing: beyond the limit of the programs'
// whole-file reads it is not read at all, and no file shows as uploaded.
TEST(FolderListing, UploadIniBeyondTheWholeFileLimitIsNotRead)
{
    r8test::TempImage image;
    const std::string folder = image.Host("Flash Disk/Data/P");
    std::filesystem::create_directories(folder);
    r8test::WriteHostFile(folder + "/a.QSW", "data");
    const std::string entry = "[result]\r\na.QSW=1\r\n";
    const struct {
        std::size_t padding;
        bool shown;
    } cases[] = {{0, true}, {(64u << 20) + 1, false}};
    for (const auto& c : cases) {
        {
            std::ofstream ini(folder + "/upload.ini", std::ios::binary | std::ios::trunc);
            ini << entry;
            const std::string block(1u << 20, ';');
            for (std::size_t left = c.padding; left > 0;) {
                const std::size_t n = std::min(left, block.size());
                ini.write(block.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        }
        // ListFiles takes the root, the project, the filter and the text shown for an uploaded
        // file that gives none of its own.
        const auto files = folderpane::ListFiles(u"\\Flash Disk\\Data", u"P", u"*.QSW", u"uploaded");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].upload.IsEmpty(), !c.shown) << c.padding;
    }
}

// Any value counts as uploaded, as the programs take it; the text after "##",
// when there is one, is what the list shows.
TEST(FolderListing, UploadStateTextOfAValue)
{
    const struct {
        const char16_t* value;
        const char16_t* shown;
    } cases[] = {{u"", u""}, {u"1", u"uploaded"}, {u"1##已传", u"已传"}, {u"1##", u"uploaded"}, {u"##", u"uploaded"}};
    for (const auto& c : cases)
        EXPECT_EQ(folderpane::UploadStateText(c.value, u"uploaded"), CString(c.shown)) << CString(c.value).ToAnsi();
}

TEST_F(FolderPaneTest, BenchHookActsWithoutTheBrowser)
{
    MakeData();
    WithNetwork();
    // The bench setting makes Show act without opening the dialog. "open:" gives the full GBK path
    // and clears the setting, "upload:" runs check, login and upload and returns null, and
    // "cancel" returns null.
    platform::bench::Set("folderpane", "next", "open:" + platform::text::WideToUtf8(kTrailProject) + "\\d.QFW");
    const char* opened = pane.Show(&param);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(std::string(opened), Gbk(CString(kRoot) + kTrailProject + u"\\d.QFW"));
    EXPECT_EQ(platform::bench::Get("folderpane", "next"), "") << "used up";

    platform::bench::Set("folderpane", "next", "upload:P1\\a.qfw");
    EXPECT_EQ(pane.Show(&param), nullptr);
    const std::string path = platform::text::WideToUtf8((CString(kRoot) + u"P1\\a.qfw").Str());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"check", "login", "upload " + path + "|"}));

    platform::bench::Set("folderpane", "next", "cancel");
    EXPECT_EQ(pane.Show(&param), nullptr);

    std::ifstream log(platform::devices::EventLogPath());
    std::vector<std::string> events;
    for (std::string line; std::getline(log, line);) {
        // 12 is the length of " folderpane ", so each kept event starts just after that marker.
        const size_t at = line.find(" folderpane ");
        if (at != std::string::npos) events.push_back(line.substr(at + 12));
    }
    const std::string root = platform::text::WideToUtf8(kRoot);
    // Event paths are UTF-8, and an upload event ends with the upload result, 0 here.
    EXPECT_EQ(events, (std::vector<std::string>{"open " + root + platform::text::WideToUtf8(kTrailProject) + "\\d.QFW",
                                                "upload " + path + " 0", "cancel"}));
}
