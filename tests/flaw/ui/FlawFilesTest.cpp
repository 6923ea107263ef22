// The flaw main dialog's component files through the real file layer: files
// that cannot be opened or read leave a clean new document after their
// message, a saved component opens back as it was written, completing a
// component opened from a file saved mid-line pads it to whole lines before
// the save and the staging copy, and a copy that cannot be made is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include <sys/stat.h>

#include "acquisition/WaveView.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/data/FlawPaths.h"
#include "flaw/ui/CommonSettingPag.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawInputDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "flaw/ui/QfFlawGraphDlg.h"
#include "flaw/ui/SettingDlg.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/flaw/ui/FlawScreenLooks.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/OwnFileCompletion.h"
#include "tests/support/PadTyping.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/PromptAnswers.h"
#include "tests/support/TempImage.h"

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiSession;

constexpr int kPerLine = 10;

class FlawFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kFlawProgramFolder, FALSE);
        platform::testing::InsertCard();
        platform::bench::Set("storage", "card_quota", "1G");
        platform::bench::Set("storage", "flash_quota", "1G");
        g_UiState.SetLanguage(0);
        g_UiState.m_nSampleState = 0;
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_bModified = 0;
        PrepareFlawParameters();
        CopyToGbkField(g_FlawPara.m_szProject, sizeof g_FlawPara.m_szProject, u"BRIDGE");
        CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, u"GJ-7");
        g_FlawPara.m_nLines = 4;
        g_FlawPara.m_nPointsPerLine = kPerLine;
    }

    // A component of `points` measured points whose lists hold exactly them.
    static void Measure(int points)
    {
        g_FlawDoc.NewDocument(g_FlawPara);
        g_FlawDoc.GrowPointLists(points, kPerLine);
        g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = static_cast<SHORT>(points);
        for (int i = 0; i < points; ++i) {
            CSonicPoint& p = g_FlawDoc.CurrentSonic()->m_arrPoints[i];
            p.m_nValid = 1;
            p.m_fSoundTime = 40.0f + static_cast<float>(i);
            g_FlawDoc.CurrentFlaw()->m_arrPoints[i].m_nValid = 1;
        }
        g_UiState.m_bDataTaken = 1;
        g_UiState.m_bModified = 1;
    }

    // One more point in the component in hand, as the Blank button takes it.
    static void TakeAPoint()
    {
        const int next = g_FlawDoc.CurrentSonic()->m_nPointCount + 1;
        g_FlawDoc.GrowPointLists(next, kPerLine);
        g_FlawDoc.CurrentSonic()->m_nPointCount = g_FlawDoc.CurrentFlaw()->m_nPointCount = static_cast<SHORT>(next);
        g_UiState.m_bModified = 1;
    }

    static CString CardFile(const char* name)
    {
        return CString(u"\\Storage Card\\R8Data\\R8Flaw\\BRIDGE\\") + CString(platform::text::Utf8ToWide(name)) +
               u".QFW";
    }
    std::string Host(const std::string& relative) { return ui.Image().Root() + "/" + relative; }
    static CString Msg(int n) { return LoadLangMessage(n, g_UiState.m_strLangFile); }

    UiSession ui;
};

TEST_F(FlawFilesTest, FilesThatCannotBeOpenedOrReadLeaveACleanNewDocument)
{
    Measure(12);
    ASSERT_TRUE(RunWithPrompts(ui, [] {
                    CFlawDlg dlg;
                    ASSERT_TRUE(dlg.SaveComponentFile());
                }).empty());
    const std::string folder = Host("Storage Card/R8Data/R8Flaw/BRIDGE/");
    const std::string good = r8test::ReadHostFile(folder + "GJ-7.QFW");
    ASSERT_GT(good.size(), 200u);
    std::string foreign = good;
    foreign.replace(0, 7, "QVXSTRE");
    r8test::WriteHostFile(folder + "CUT.QFW", good.substr(0, good.size() / 2));
    r8test::WriteHostFile(folder + "FOREIGN.QFW", foreign);
    r8test::WriteHostFile(folder + "EMPTY.QFW", "");

    const struct {
        const char* name;
        CString message;
    } cases[] = {
        {"MISSING", u"打开文件错误!err=2"},
        {"CUT", Msg(155)},
        {"FOREIGN", Msg(155)},
        {"EMPTY", Msg(155)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Measure(12);
        g_UiState.m_strSelectedFile = CardFile(c.name);
        BOOL opened = TRUE;
        const auto prompts = RunWithPrompts(ui, [&] {
            CFlawDlg dlg;
            opened = dlg.OpenDataFile();
        });
        EXPECT_FALSE(opened);
        EXPECT_EQ(prompts, std::vector<CString>{c.message});
        ASSERT_NE(g_FlawDoc.CurrentSonic(), nullptr);
        EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 0) << "a new document";
        EXPECT_EQ(g_UiState.m_bDataTaken, 0);
    }

    // The good file opens back with its points and its grid.
    g_UiState.m_strSelectedFile = CardFile("GJ-7");
    g_FlawPara.m_nLines = 9;
    BOOL opened = FALSE;
    EXPECT_TRUE(RunWithPrompts(ui, [&] {
                    CFlawDlg dlg;
                    opened = dlg.OpenDataFile();
                }).empty());
    EXPECT_TRUE(opened);
    ASSERT_NE(g_FlawDoc.CurrentSonic(), nullptr);
    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 12);
    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[11].m_fSoundTime, 51.0f);
    EXPECT_EQ(g_FlawPara.m_nLines, 2) << "the lines the file's points make";
    EXPECT_EQ(g_UiState.m_nPointCounter, 12);
    EXPECT_EQ(g_UiState.m_bFileLoaded, 1);
}

// Something that is not a file where the save must open one: the layer's share
// table, or the component's own name. The save fails with its message and the
// entry named (also when the language file cannot be read for want of the
// table), the points stay to be saved, and once the entry is gone the save
// goes through.
TEST_F(FlawFilesTest, AnEntryThatIsNotAFileFailsTheSaveByNameAndKeepsThePoints)
{
    const struct {
        const char* what;
        std::string relative;
        void (*place)(const std::string& host);
        const char16_t* named;
    } cases[] = {
        {"a pipe as the share table", ".platform/locks/share.table",
         [](const std::string& host) {
             fs::remove(host);
             ASSERT_EQ(::mkfifo(host.c_str(), 0600), 0);
             // As a program that starts with it there: the table is looked up anew.
             platform::SetDeviceRoot(platform::DeviceRoot());
         },
         u".platform/locks/share.table"},
        {"a folder as the component's file", "Storage Card/R8Data/R8Flaw/BRIDGE/GJ-7.QFW",
         [](const std::string& host) { fs::create_directories(host); },
         u"\\Storage Card\\R8Data\\R8Flaw\\BRIDGE\\GJ-7.QFW"},
        {"a link to nothing as the component's file", "Storage Card/R8Data/R8Flaw/BRIDGE/GJ-7.QFW",
         [](const std::string& host) {
             fs::create_directories(fs::path(host).parent_path());
             fs::create_symlink("/nonexistent/GJ-7.QFW", host);
         },
         u"\\Storage Card\\R8Data\\R8Flaw\\BRIDGE\\GJ-7.QFW"},
    };
    const CString failed = LoadBuiltInLangMessage(158, g_UiState.m_strLangFile);
    ASSERT_FALSE(failed.IsEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Host("Storage Card/R8Data/R8Flaw/BRIDGE"));
        const std::string entry = Host(c.relative);
        c.place(entry);
        Measure(12);
        g_UiState.m_bReplaceAgreed = TRUE;
        BOOL saved = TRUE;
        auto prompts = RunWithPrompts(ui, [&] {
            CFlawDlg dlg;
            saved = dlg.SaveComponentFile();
        });
        EXPECT_FALSE(saved);
        EXPECT_EQ(prompts, std::vector<CString>{failed + u"\n" + c.named + u"不是文件,请移走!"});
        EXPECT_EQ(g_UiState.m_bModified, 1);
        EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 12);

        fs::remove(entry);
        prompts = RunWithPrompts(ui, [&] {
            CFlawDlg dlg;
            saved = dlg.SaveComponentFile();
        });
        EXPECT_TRUE(saved);
        EXPECT_TRUE(prompts.empty());
        EXPECT_GT(r8test::ReadHostFile(Host("Storage Card/R8Data/R8Flaw/BRIDGE/GJ-7.QFW")).size(), 200u);
    }
}

// A folder where the parameters are written: the program's own message, and
// the entry named for removal.
TEST_F(FlawFilesTest, AParameterFileThatIsNotAFileIsNamedWithTheWriteError)
{
    const std::string host = Host("Flash Disk/V8Uzoz/R8X00Flaw/R8Flaw.ini");
    fs::remove(host);
    fs::create_directories(host);
    std::atomic<bool> done{false};
    ui.Run(
        [&] {
            SaveFlawPara();
            done = true;
            return INT_PTR(0);
        },
        [&](platform::testing::UiDriver& d) {
            EXPECT_TRUE(d.WaitForMessageBox(
                u"Write Flaw.ini error!\n\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8Flaw.ini不是文件,请移走!", 30000));
            d.Answer(IDOK);
            EXPECT_TRUE(d.WaitUntil([&] { return done.load(); }, 30000, "the write"));
        });
    EXPECT_TRUE(fs::is_directory(host)) << "left as it is";
}

TEST_F(FlawFilesTest, CompletingPadsToWholeLinesSavesAndCopiesOrReportsTheFailedCopy)
{
    // A component opened from a file saved in the middle of a line: its lists
    // hold only the 37 points measured.
    Measure(37);
    g_UiState.m_bModified = 0;
    BOOL completed = FALSE;
    EXPECT_TRUE(RunWithPrompts(ui, [&] {
                    CFlawDlg dlg;
                    completed = dlg.CompleteComponent();
                }).empty());
    EXPECT_TRUE(completed);
    EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, 40);
    ASSERT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints.GetSize(), 40);
    EXPECT_STREQ(g_FlawDoc.CurrentSonic()->m_arrPoints[39].m_szName, "004-10");
    const std::string saved = r8test::ReadHostFile(Host("Storage Card/R8Data/R8Flaw/BRIDGE/GJ-7.QFW"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(r8test::ReadHostFile(Host("Flash Disk/Upload/WL_ADATA/GJ-7.QFW")), saved);

    // Nothing to copy: the copy's failure is the result, with no message.
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, u"NEVERSAVED");
    BOOL copied = TRUE;
    EXPECT_TRUE(RunWithPrompts(ui, [&] {
                    CFlawDlg dlg;
                    copied = dlg.CopyToUploadFolder();
                }).empty());
    EXPECT_FALSE(copied);
    EXPECT_FALSE(fs::exists(Host("Flash Disk/Upload/WL_ADATA/NEVERSAVED.QFW")));
}

TEST_F(FlawFilesTest, BlankPointPastAnOpenedComponentsRecordsGetsARecord)
{
    RunMainDialog<CFlawDlg>(ui, [&](platform::testing::UiDriver& d, CFlawDlg& dlg) {
        d.OnUi([&] {
            // Opened from a file saved after 4 points: the lists hold 4 entries.
            Measure(4);
            g_UiState.m_nPointCounter = 4;
            dlg.m_pWaveView->m_pPoint->SetName(1, 5);
            EXPECT_EQ(dlg.SendMessage(WM_ACCEPT_POINT, 0, 0), 1);
            const CSonicComponent* s = g_FlawDoc.CurrentSonic();
            const CFlawComponent* f = g_FlawDoc.CurrentFlaw();
            EXPECT_EQ(s->m_nPointCount, 5);
            EXPECT_EQ(f->m_nPointCount, 5);
            ASSERT_EQ(s->m_arrPoints.GetSize(), 5);
            ASSERT_EQ(f->m_arrPoints.GetSize(), 5);
            EXPECT_STREQ(s->m_arrPoints[4].m_szName, "001-05");
            EXPECT_EQ(s->m_arrPoints[4].m_nValid, 0) << "a blank point";
            g_UiState.m_bDataTaken = 0;
        });
    });
}

// A card whose words of one point disagree: the sampling record's says
// measured and the flaw record's not, or the other way round (as a point
// counted blank is stored, here with the flags and work mark a card may carry).
// Opened through File, the point is read one way everywhere: the grid's
// values and colours and the map are those of the same component with both
// words saying it, the counts take it or leave it, and so does the report;
// left through Exit, the file keeps every byte. Opened again, a new distance
// given in the settings reaches it only when it was read as measured.
TEST_F(FlawFilesTest, APointWhoseTwoWordsDisagreeIsReadOneWayEverywhere)
{
    const struct {
        const char* what;
        SHORT sonic;
        WORD flaw;
        bool measured;
    } cases[] = {
        {"sampled, the flaw record's word 0", 1, 0, false},
        {"no reading, the flaw record's word 1", 0, 1, false},
        {"both words 1", 1, 1, true},
    };
    constexpr int kPoint = 3;
    r8test::InstallHelperLibraries(ui.Image().Root());
    ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    r8test::UnbindOnLeave unbind{theApp};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string title = "CARD-" + std::to_string(++row);
        CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent,
                       CString(platform::text::Utf8ToWide(title)));
        Measure(kPerLine);
        CFlawPoint& card = g_FlawDoc.CurrentFlaw()->m_arrPoints[kPoint - 1];
        g_FlawDoc.CurrentSonic()->m_arrPoints[kPoint - 1].m_nValid = c.sonic;
        card.m_nValid = c.flaw;
        card.m_fVelocity = 2.5f;
        card.m_nVelocityFlag = FLAG_ABNORMAL;
        card.m_nAmplitudeFlag = FLAG_ABNORMAL;
        card.m_nWorkFlag = 1;
        ASSERT_TRUE(RunWithPrompts(ui, [] {
                        CFlawDlg dlg;
                        ASSERT_TRUE(dlg.SaveComponentFile());
                    }).empty());
        const std::string host = Host("Storage Card/R8Data/R8Flaw/BRIDGE/" + title + ".QFW");
        const std::string before = r8test::ReadHostFile(host);
        ASSERT_FALSE(before.empty());
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_bModified = 0;

        RunMainDialog<CFlawDlg>(ui, [&](platform::testing::UiDriver& d, CFlawDlg& dlg) {
            platform::bench::Set("folderpane", "next", "open:BRIDGE\\" + title + ".QFW");
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_FILE));
            ASSERT_TRUE(
                d.WaitUntil([&] { return g_UiState.m_bFileLoaded == 1 && dlg.m_pGrid->GetRowCount() == kPerLine + 1; },
                            20000, "opened"));
            d.OnUi([&] {
                CFlawComponent& f = *g_FlawDoc.CurrentFlaw();
                CFlawPoint& point = f.m_arrPoints[kPoint - 1];
                EXPECT_EQ(dlg.m_pGrid->GetItemText(kPoint, 3) == CString(u"---"), !c.measured) << "the grid's velocity";
                EXPECT_EQ(dlg.m_pGrid->GetItemBkColour(kPoint, 3) == RGB(255, 0, 0), c.measured)
                    << "the grid's abnormal colour";
                EXPECT_EQ(f.CountValidPoints(), c.measured ? kPerLine : kPerLine - 1);
                std::string report;
                point.WriteReportRow(report, FALSE);
                EXPECT_EQ(report.find(std::string(40, '-')) != std::string::npos, !c.measured) << report;

                // The same component with both words saying what was read.
                const Looks card = LooksOf(dlg);
                CSonicPoint& twin = g_FlawDoc.CurrentSonic()->m_arrPoints[kPoint - 1];
                twin.m_nValid = c.measured ? 1 : 0;
                point.m_nValid = c.measured ? 1 : 0;
                g_FlawDoc.NoteUnreadPoints();
                dlg.RefreshDisplay(2, g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
                const Looks agreed = LooksOf(dlg);
                twin.m_nValid = c.sonic;
                point.m_nValid = c.flaw;
                g_FlawDoc.NoteUnreadPoints();
                dlg.RefreshDisplay(2, g_UiState.m_nShownPoint, g_UiState.m_nShownPoint);
                ExpectSameLooks(card, agreed);
            });
            ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, 20000));
        });
        EXPECT_TRUE(r8test::ReadHostFile(host) == before) << "the file was rewritten";

        RunMainDialog<CFlawDlg>(ui, [&](platform::testing::UiDriver& d, CFlawDlg& dlg) {
            platform::bench::Set("folderpane", "next", "open:BRIDGE\\" + title + ".QFW");
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_FILE));
            ASSERT_TRUE(
                d.WaitUntil([&] { return g_UiState.m_bFileLoaded == 1 && dlg.m_pGrid->GetRowCount() == kPerLine + 1; },
                            20000, "opened"));
            // Another distance each row: the settings keep the last one given.
            const float given = 180.5f + static_cast<float>(row);
            float sonicBefore = 0.0f, flawBefore = 0.0f;
            d.OnUi([&] {
                sonicBefore = g_FlawDoc.CurrentSonic()->m_arrPoints[kPoint - 1].m_fDistance;
                flawBefore = g_FlawDoc.CurrentFlaw()->m_arrPoints[kPoint - 1].m_fDistance;
            });
            ASSERT_NE(sonicBefore, given);
            ASSERT_TRUE(d.Tap(CFlawDlg::IDD, CFlawDlg::IDC_PARAM));
            ASSERT_TRUE(d.WaitForDialog(CSettingDlg::IDD, 20000));
            CString text;
            text.Format(u"%.1f", static_cast<double>(given));
            ASSERT_TRUE(
                r8test::TypeThroughPad(d, CCommonSettingPag::IDD, CCommonSettingPag::IDC_DISTANCE, text, 20000));
            ASSERT_TRUE(d.Tap(CSettingDlg::IDD, IDOK));
            ASSERT_TRUE(d.WaitUntil([&] { return d.FindDialog(CSettingDlg::IDD) == nullptr; }, 20000, "closed"));
            d.OnUi([&] {
                EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[kPoint - 1].m_fDistance,
                          c.measured ? given : sonicBefore);
                EXPECT_EQ(g_FlawDoc.CurrentFlaw()->m_arrPoints[kPoint - 1].m_fDistance,
                          c.measured ? given : flawBefore);
                EXPECT_EQ(g_FlawDoc.CurrentFlaw()->m_arrPoints[0].m_fDistance, given) << "a measured point";
            });
            ASSERT_TRUE(ExitAnsweringYes<CFlawDlg>(d, 20000));
        });
    }
}

// ---- a component goes back to the file it came from ----

// The dialog with the power key's and the empty battery's handlers reachable;
// its end is noted instead of ending a loop, the battery reads exhausted.
class PathsDlg : public CFlawDlg
{
public:
    PathsDlg() { m_nFlags |= WF_CONTINUEMODAL; }
    using CTestMainDlg::OnEmptyBatteryTimer;
    using CTestMainDlg::OnPowerOffRequest;
    int BatteryState() const override { return 0; }
    void EndModalLoop(int nResult) override { m_nEnded = nResult; }
    int m_nEnded = 0;
};

class FlawOwnFileTest : public FlawFilesTest
{
protected:
    void SetUp() override
    {
        FlawFilesTest::SetUp();
        platform::bench::Set("power", "on_off", "record");
        g_UiState.m_strSourceFile.Empty();
        g_UiState.m_bReplaceAgreed = FALSE;
    }

    std::string Folder() { return Host("Storage Card/R8Data/R8Flaw/BRIDGE/"); }

    // A component of `points` points stored under `stored` and written to the
    // host file `title`.QFW of the project folder.
    void WriteComponent(const char* stored, int points, const std::string& title)
    {
        CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent,
                       CString(platform::text::Utf8ToWide(stored)));
        Measure(points);
        ASSERT_TRUE(RunWithPrompts(ui, [] {
                        CFlawDlg dlg;
                        ASSERT_TRUE(dlg.SaveComponentFile());
                    }).empty());
        if (title != stored) fs::rename(Folder() + stored + ".QFW", Folder() + title + ".QFW");
    }

    // The file opened as File opens it (the block's project is the folder's).
    void Open(const std::string& title)
    {
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_bModified = 0;
        g_UiState.m_strSelectedFile = CardFile(title.c_str());
        BOOL opened = FALSE;
        EXPECT_TRUE(RunWithPrompts(ui, [&] {
                        CFlawDlg dlg;
                        opened = dlg.OpenDataFile();
                    }).empty());
        ASSERT_TRUE(opened) << title;
    }

    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// File opens B.QFW whose stored name is that of the measured component beside
// it and a point is taken: completing B (what Exit, File and the power key do)
// writes B again and leaves the other file alone. A title the name field cannot hold leaves the
// stored name, and then the save asks before it replaces the other file.
TEST_F(FlawOwnFileTest, AComponentOpenedFromAFileIsCompletedIntoThatFile)
{
    const OwnFileCase cases[] = {
        {"the stored name of the measured file beside it", "缺陷二", 13, "B", false},
        {"an empty component stored under the first default name", "GJ-1", 0, "ZERO", false},
        {"a title too long for the name field", "缺陷二", 13, "ABCDEFGHIJKLMNOPQRSTUVWXY", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Folder());
        WriteComponent(c.stored, c.points, c.title);
        WriteComponent(c.stored, 21, c.stored);
        const std::string measured = r8test::ReadHostFile(Folder() + c.stored + ".QFW");
        ASSERT_FALSE(measured.empty());
        Open(c.title);

        BOOL completed = FALSE;
        const auto prompts = RunWithPrompts(ui,
                                            [&] {
                                                CFlawDlg dlg;
                                                TakeAPoint();
                                                completed = dlg.CompleteComponent();
                                            },
                                            {IDCANCEL});
        EXPECT_TRUE(r8test::ReadHostFile(Folder() + c.stored + ".QFW") == measured) << "the measured file was replaced";
        if (ExpectCompletedIntoOwnFile(c, ".QFW", Files(), prompts, Msg(113), completed)) {
            EXPECT_EQ(ReadGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent),
                      CString(platform::text::Utf8ToWide(c.title)));
            EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, c.points > 0 ? 20 : kPerLine) << "whole lines";
        }
    }
}

// A file opened and left (Exit, File, the power key) without a point taken
// keeps every byte, also one of no points or with its last line open.
TEST_F(FlawOwnFileTest, AnOpenedComponentGivenNoPointIsLeftAsItsFileHoldsIt)
{
    for (const int points : {0, 13}) {
        SCOPED_TRACE(points);
        fs::remove_all(Folder());
        WriteComponent("B", points, "B");
        const std::string before = r8test::ReadHostFile(Folder() + "B.QFW");
        ASSERT_FALSE(before.empty());
        Open("B");
        BOOL completed = FALSE;
        EXPECT_TRUE(RunWithPrompts(ui, [&] {
                        CFlawDlg dlg;
                        completed = dlg.CompleteComponent();
                    }).empty());
        EXPECT_TRUE(completed);
        EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_nPointCount, points);
        const std::string after = r8test::ReadHostFile(Folder() + "B.QFW");
        EXPECT_TRUE(after == before) << "rewritten: " << before.size() << " -> " << after.size() << " bytes";
    }
}

// A file opened from the flash disk while a card is in goes back to the flash
// disk: the card gets no copy nobody opened.
TEST_F(FlawOwnFileTest, AComponentOpenedFromTheFlashDiskGoesBackThere)
{
    fs::remove_all(Folder());
    WriteComponent("B", 13, "B");
    const std::string flash = Host("Flash Disk/R8Data/R8Flaw/BRIDGE/");
    fs::create_directories(flash);
    fs::rename(Folder() + "B.QFW", flash + "B.QFW");
    const std::string before = r8test::ReadHostFile(flash + "B.QFW");
    g_UiState.m_bDataTaken = 0;
    g_UiState.m_strSelectedFile = u"\\Flash Disk\\R8Data\\R8Flaw\\BRIDGE\\B.QFW";
    BOOL opened = FALSE, completed = FALSE;
    EXPECT_TRUE(RunWithPrompts(ui, [&] {
                    CFlawDlg dlg;
                    opened = dlg.OpenDataFile();
                    TakeAPoint();
                    completed = dlg.CompleteComponent();
                }).empty());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Files().empty()) << "a copy on the card";
    const std::string after = r8test::ReadHostFile(flash + "B.QFW");
    EXPECT_GT(after.size(), before.size()) << "padded to whole lines in its own file";
    EXPECT_EQ(g_FlawPara.m_nStorage, 1);
}

// Every path that writes the component: whatever name the block holds, a file
// other than the component's own is replaced only after Yes to the overwrite
// question, and a No keeps the component (and the program) in hand.
TEST_F(FlawOwnFileTest, NoPathReplacesAnotherComponentsFileWithoutTheQuestion)
{
    const struct {
        const char* path;
        std::vector<int> answers;  // the last one answers the overwrite question
        std::vector<int> messages; // shown before it
        std::function<void(PathsDlg&)> run;
    } paths[] = {
        {"Exit", {IDOK, IDCANCEL}, {140}, [](PathsDlg& dlg) { dlg.ExitCommand(); }},
        {"power key", {IDOK, IDCANCEL}, {141}, [](PathsDlg& dlg) { dlg.OnPowerOffRequest(0, 0); }},
        {"empty battery", {IDCANCEL}, {}, [](PathsDlg& dlg) { dlg.OnEmptyBatteryTimer(); }},
        {"Stop, last point, re-test", {IDCANCEL}, {}, [](PathsDlg& dlg) { dlg.FinishMeasuring(12); }},
        {"completion of settings and File", {IDCANCEL}, {}, [](PathsDlg& dlg) { dlg.CompleteComponent(); }},
    };
    for (const auto& p : paths) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(p.path) + (yes ? ", Yes" : ", No"));
            fs::remove_all(Folder());
            fs::remove_all(Host("Flash Disk/Upload"));
            WriteComponent("A", 21, "A");
            const std::string other = r8test::ReadHostFile(Folder() + "A.QFW");
            ASSERT_FALSE(other.empty());
            WriteComponent("B", 12, "B");
            Open("B");
            // However the block came to name another component's file.
            CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, u"A");
            g_UiState.m_bModified = 1;

            std::vector<int> answers = p.answers;
            answers.back() = yes ? IDOK : IDCANCEL;
            int ended = -1;
            const auto prompts = RunWithPrompts(
                ui,
                [&] {
                    PathsDlg dlg;
                    p.run(dlg);
                    ended = dlg.m_nEnded;
                },
                answers);
            std::vector<CString> expected;
            for (int m : p.messages)
                expected.push_back(Msg(m));
            expected.push_back(Msg(113));
            EXPECT_EQ(prompts, expected);
            EXPECT_EQ(r8test::ReadHostFile(Folder() + "A.QFW") == other, !yes);
            EXPECT_EQ(Files(), (std::vector<std::string>{"A.QFW", "B.QFW"})) << "no file nobody measured or opened";
            if (!yes) {
                EXPECT_FALSE(fs::exists(Host("Flash Disk/Upload/WL_ADATA/A.QFW"))) << "another component staged";
            }
            if (std::string(p.path) == "Exit") {
                EXPECT_EQ(ended != 0, yes) << "a No keeps the program open";
            }
        }
    }
    // Without data taken nothing is written at all (a blank point, for one, saves nothing).
    fs::remove_all(Folder());
    WriteComponent("A", 21, "A");
    g_UiState.m_bDataTaken = 0;
    const auto prompts = RunWithPrompts(ui, [&] {
        PathsDlg dlg;
        dlg.OnEmptyBatteryTimer();
    });
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Files(), std::vector<std::string>{"A.QFW"});
}

// The value input of a point of a component opened from its file, confirmed
// with nothing typed from each value cell: nothing is written, the component
// is not marked changed and the file stays byte for byte as it was, although
// the boxes show the values to fewer digits than they have. A typed distance
// is written, and the values nobody typed keep every digit.
TEST_F(FlawOwnFileTest, APointValueOkWithNothingTypedLeavesTheFileAsItWas)
{
    constexpr float kDistance = 203.45679f, kAmplitude = 120.01096f, kFrequency = 41.98765f;
    fs::remove_all(Folder());
    CopyToGbkField(g_FlawPara.m_szComponent, sizeof g_FlawPara.m_szComponent, u"B");
    // All 4 lines of 10 measured: the distance may be typed.
    Measure(4 * kPerLine);
    for (int i = 0; i < 4 * kPerLine; ++i) {
        CSonicPoint& s = g_FlawDoc.CurrentSonic()->m_arrPoints[i];
        CFlawPoint& f = g_FlawDoc.CurrentFlaw()->m_arrPoints[i];
        s.m_fDistance = f.m_fDistance = kDistance;
        s.m_fSoundTime = f.m_fSoundTime = 40.123457f + static_cast<float>(i);
        s.m_fAmplitude = f.m_fAmplitude = kAmplitude - static_cast<float>(i % 3);
        s.m_fFrequency = f.m_fFrequency = kFrequency;
    }
    ASSERT_TRUE(RunWithPrompts(ui, [] {
                    CFlawDlg dlg;
                    ASSERT_TRUE(dlg.SaveComponentFile());
                }).empty());
    const std::string written = r8test::ReadHostFile(Folder() + "B.QFW");
    ASSERT_FALSE(written.empty());
    Open("B");

    // The input on point 2 from grid column `column`, confirmed with the
    // keyboard's OK after `distance` was typed (nullptr: nothing).
    auto edit = [&](int column, const char16_t* distance) {
        std::atomic<bool> done{false};
        ui.Run(
            [&] {
                CFlawDlg dlg;
                dlg.EditPointValues(2, column);
                done = true;
                return INT_PTR(0);
            },
            [&](platform::testing::UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CFlawInputDlg::IDD, 10000));
                EXPECT_EQ(d.Text(CFlawInputDlg::IDD, CFlawInputDlg::IDC_AMPLITUDE), u"119.011");
                d.OnUi([&] {
                    HWND input = d.FindDialog(CFlawInputDlg::IDD);
                    if (distance) ::SetWindowText(::GetDlgItem(input, CFlawInputDlg::IDC_DISTANCE), distance);
                    ::PostMessage(input, WM_KEYBOARD_DONE, KEYBOARD_DONE_OK, 0);
                });
                ASSERT_TRUE(d.WaitUntil([&] { return done.load(); }, 10000, "input closed"));
            });
    };
    const CSonicPoint& sonic = g_FlawDoc.CurrentSonic()->m_arrPoints[1];
    const CFlawPoint& flaw = g_FlawDoc.CurrentFlaw()->m_arrPoints[1];
    const float analysed = g_FlawDoc.CurrentFlaw()->m_arrPoints[1].m_fVelocity;
    for (int column = 1; column <= 5; ++column) {
        SCOPED_TRACE(column);
        edit(column, nullptr);
        EXPECT_EQ(g_UiState.m_bModified, 0);
        EXPECT_EQ(sonic.m_fAmplitude, kAmplitude - 1.0f);
        EXPECT_EQ(flaw.m_fAmplitude, kAmplitude - 1.0f);
        EXPECT_EQ(flaw.m_fFrequency, kFrequency);
        EXPECT_EQ(flaw.m_fDistance, kDistance);
        EXPECT_EQ(sonic.m_fSoundTime, 41.123457f);
        EXPECT_EQ(flaw.m_fVelocity, analysed) << "analysed again";
    }
    // What Exit does: a component nobody changed is not written again.
    EXPECT_TRUE(RunWithPrompts(ui, [] {
                    CFlawDlg dlg;
                    EXPECT_TRUE(dlg.CompleteComponent());
                }).empty());
    EXPECT_TRUE(r8test::ReadHostFile(Folder() + "B.QFW") == written) << "the file changed";

    edit(1, u"250");
    EXPECT_EQ(g_UiState.m_bModified, 1);
    EXPECT_TRUE(RunWithPrompts(ui, [] {
                    CFlawDlg dlg;
                    EXPECT_TRUE(dlg.CompleteComponent());
                }).empty());
    EXPECT_FALSE(r8test::ReadHostFile(Folder() + "B.QFW") == written);
    Open("B");
    for (int i : {0, 1}) {
        const CFlawPoint& f = g_FlawDoc.CurrentFlaw()->m_arrPoints[i];
        EXPECT_EQ(f.m_fDistance, i == 1 ? 250.0f : kDistance) << i;
        EXPECT_EQ(g_FlawDoc.CurrentSonic()->m_arrPoints[i].m_fDistance, f.m_fDistance) << i;
        EXPECT_EQ(f.m_fAmplitude, kAmplitude - static_cast<float>(i)) << i;
        EXPECT_EQ(f.m_fFrequency, kFrequency) << i;
    }
}

} // namespace
