// Component files of the strength main dialog through the real file layer of a
// fresh image: saving (storage choice, free space, folders, atomic replace),
// opening (load checks, refused names, clean document after a refusal),
// completing a component, the exit and file commands through the real pump with
// the file browser bound from the image, and the staging folder's deletion.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/WaveView.h"
#include "framework/DataNames.h"
#include "framework/FileHelpers.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/SysPara.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/CommonSettingPag.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthPaths.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/HelperLibraries.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/MountedFolder.h"
#include "tests/support/OwnFileCompletion.h"
#include "tests/support/PipeWatchdog.h"
#include "tests/support/PrintCString.h"
#include "tests/support/PromptAnswers.h"
#include "tests/support/TempImage.h"

// These program-wide objects carry their state from one test to the next, which is why SetUp
// resets the flags, names and document before each test.
extern CProjectDoc g_ProjectDoc;
extern CSysPara g_SysPara;
extern CTestPara g_TestPara;

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiDriver;
using platform::testing::UiSession;

// The dialog with its protected commands reachable.
// Its end is noted instead of ending a loop: the commands run on an object
// without a window, as its modal loop would run them.
class FilesDlg : public CStrengthDlg
{
public:
    // With WF_CONTINUEMODAL set, the dialog counts as still inside its modal loop, so the commands
    // run as they would on screen; m_nEnded stays 0 until EndModalLoop is called.
    FilesDlg() { m_nFlags |= WF_CONTINUEMODAL; }
    using CStrengthDlg::FileCommand;
    using CStrengthDlg::OnExit;
    // Records the result instead of leaving a loop; the exit tests read IDCANCEL here after a Yes,
    // and 0 as "the program stays open".
    void EndModalLoop(int nResult) override { m_nEnded = nResult; }
    int m_nEnded = 0;
};

std::string Utf8(const CString& text)
{
    // Used for SCOPED_TRACE labels and for comparisons with narrow expected strings.
    return platform::text::WideToUtf8(text.Str());
}

// The bytes of a CE file, read through the layer ("" when it cannot be read).
std::string CeBytes(const CString& path)
{
    std::string bytes;
    // A failed read and an empty file both give "", so callers that need content assert that the
    // result is not empty.
    return ReadFileBytes(path, bytes) ? bytes : std::string();
}

// What CProjectDoc::Save writes for the document through a plain archive.
std::string ReferenceBytes()
{
    // Written under the flash disk with a .bin extension, so DataFiles never lists it, and the
    // file is deleted before returning.
    const CString path = u"\\Flash Disk\\reference.bin";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        // An 8 MiB archive buffer, so even the large components used here are written through the
        // same Save call.
        CArchive archive(&file, CArchive::store, 0x800000);
        g_ProjectDoc.Save(archive);
        // The archive is closed before the file so its buffered bytes reach the file before the
        // handle closes.
        archive.Close();
        file.Close();
    }
    // The file is read back before it is deleted, so the bytes returned are exactly what Save
    // wrote.
    std::string bytes = CeBytes(path);
    DeleteFile(path);
    return bytes;
}

void SetNames(const char* project, const char* component)
{
    // The names go through the same GBK field conversion the program uses, so each field's byte
    // limit applies to the names the tests set.
    CopyToGbkField(g_TestPara.m_szProject, sizeof g_TestPara.m_szProject, CString(platform::text::Utf8ToWide(project)));
    CopyToGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent,
                   CString(platform::text::Utf8ToWide(component)));
}

// A measured component of `points` points, `perArea` to an area, `samples`
// samples each, every point with its own arrival time and one marked sample.
void Measure(int points, int perArea, int samples)
{
    // NewDocument reads these two values from g_TestPara, so they are set before the document is
    // built.
    g_TestPara.m_nPointsPerArea = static_cast<WORD>(perArea);
    g_TestPara.m_nSampleLength = static_cast<WORD>(samples);
    g_ProjectDoc.NewDocument(g_TestPara);
    CSonicComponent& component = g_ProjectDoc.m_SonicFile.m_arrComponents[0];
    // The point array is sized first; each point is then reset to `samples` samples before it is
    // named and filled.
    component.m_arrPoints.SetSize(points);
    for (int n = 0; n < points; ++n) {
        CSonicPoint& point = component.m_arrPoints[n];
        point.Reset(samples);
        // Names are area number and place in the area, both one-based. With perArea 3, point 29 is
        // area 10, place 3, which the round-trip test reads back as "010-03".
        point.SetName(n / perArea + 1, n % perArea + 1);
        // The times are offset by the index so every point differs, and a load that mixed points
        // up would be seen.
        point.m_fArrivalTime = 60.0f + n;
        point.m_fSoundTime = 50.0f + n;
        point.m_nValid = 1;
        // The middle sample holds the point's index: with 2048 samples, point 29 has 29 at index
        // 1024.
        point.m_arrSamples[samples / 2] = static_cast<WORD>(n);
    }
    component.m_nPointCount = static_cast<SHORT>(points);
    CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
    // Rounds up to whole areas: 30 points of 3 give 29/3+1 = 10 areas, and 7 points give 6/3+1 =
    // 3.
    const int areas = (points - 1) / perArea + 1;
    strength.m_arrAreas.RemoveAll();
    for (int a = 0; a < areas; ++a) {
        CTestArea area;
        area.m_nAreaNo = static_cast<WORD>(a + 1);
        area.m_fRm = 36.0f + a;
        strength.m_arrAreas.Add(area);
    }
    strength.m_nAreaCount = static_cast<SHORT>(areas);
    // Marked as taken and modified, as after measuring, so completion and exit treat the component
    // as unsaved work.
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 1;
}

CString CardFile(const char* project, const char* component)
{
    // The card-side path the program builds for storage 0; the tests spell out flash-disk paths
    // where they need them.
    return CString(u"\\Storage Card\\R8Data\\R8Strength\\") + CString(platform::text::Utf8ToWide(project)) + u"\\" +
           CString(platform::text::Utf8ToWide(component)) + u".QSW";
}

CString Msg(int number)
{
    // The text comes from the language file in use, so the expected messages follow the language
    // the test has set.
    return LoadLangMessage(number, g_UiState.m_strLangFile);
}

// Every host file under the image's data folders, relative to the image.
std::vector<std::string> DataFiles(const std::string& root)
{
    std::vector<std::string> files;
    // Only the two data roots are searched. A missing root is skipped, because
    // recursive_directory_iterator throws on a path that does not exist.
    for (const char* top : {"Storage Card", "Flash Disk"}) {
        fs::path base = fs::path(root) / top;
        if (!fs::exists(base)) continue;
        for (auto& e : fs::recursive_directory_iterator(base))
            if (e.is_regular_file() && e.path().extension() == ".QSW")
                files.push_back(fs::relative(e.path(), root).string());
    }
    // Only .QSW files are listed, so the reference .bin and the ini files never count as saved
    // components.
    return files;
}

class StrengthFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program is installed into the fresh image first; the bench settings, the card and
        // the quotas are then set on top of it.
        InstallProgram(kStrengthProgramFolder, TRUE);
        platform::bench::Set("power", "on_off", "record");
        platform::testing::InsertCard();
        // Both quotas are far above the save's free-space minimum, so only the tests that lower
        // them reach that check.
        platform::bench::Set("storage", "card_quota", "1G");
        platform::bench::Set("storage", "flash_quota", "1G");
        StartScreenState(true);
        // The UI flags and remembered names are cleared, so each test starts with no loaded file
        // and nothing to save.
        g_UiState.m_bModified = 0;
        g_UiState.m_bFileLoaded = 0;
        g_UiState.m_strComponentName.Empty();
        g_UiState.m_strSelectedFile.Empty();
        theApp.m_myPara.lastOpendProject.Empty();
        theApp.m_myPara.lasttOpendFile.Empty();
        // The names and points per area are set after the parameters are prepared, so the new
        // document is built from the values set here.
        PrepareStrengthParameters();
        SetNames("BRIDGE", "GJ-7");
        g_TestPara.m_nPointsPerArea = 3;
        g_ProjectDoc.NewDocument(g_TestPara);
    }

    // Runs `body` on the UI thread; each prompt box it shows is recorded and
    // answered with the next of `answers` (OK when they run out).
    std::vector<CString> WithPrompts(const std::function<void()>& body, std::vector<int> answers = {})
    {
        return RunWithPrompts(ui, body, answers);
    }

    // The session holds the image and the UI thread for the whole test; ui.Image().Root() is the
    // host folder behind the device paths "\\Storage Card" and "\\Flash Disk".
    UiSession ui;
};

// ---- names and paths ----

TEST(StrengthPaths, ProjectAndComponentNamesAreCheckedAsOneComponentEach)
{
    r8test::TempImage image;
    // 49 of these characters are 98 GBK bytes. Adding "A" gives a 99-byte project that fits; a
    // 50th character gives 100 bytes, which IsStorableProjectName refuses while MakeComponentPath
    // still joins it.
    const std::u16string chinese49(49, u'工');
    struct Case {
        std::u16string project;
        std::u16string component;
        bool path;     // MakeComponentPath joins them
        bool storable; // IsStorableProjectName
    } cases[] = {
        {u"BRIDGE", u"GJ-7", true, true},
        {u"工程", u"构件1", true, true},
        {chinese49 + u"A", u"C", true, true},   // 99 bytes
        {chinese49 + u"工", u"C", true, false}, // 100 bytes: no room for the terminator
        {u"..", u"C", false, false},
        {u"A\\..\\..", u"C", false, false},
        {u"A/B", u"C", false, false},
        {u" A", u"C", false, false},
        {u"A.", u"C", false, false},
        {u"", u"C", false, false},
        {u"A", u"..\\..\\X", false, true},
        {u"A", u"..", false, true},
        {u"A", u"", false, true},
        {u"A", u"C:", false, true},
        {u"A", u"C.", false, true},
    };
    // The join and storability are checked separately. Component names such as "..", "C:", "C." or
    // "" are refused by the join but say nothing about the project, so their projects still count
    // as storable.
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.project)) + " / " + Utf8(CString(c.component)));
        CString path;
        EXPECT_EQ(MakeComponentPath(0, CString(c.project), CString(c.component), path) != FALSE, c.path);
        if (c.path) {
            EXPECT_EQ(path, CString(u"\\Storage Card\\R8Data\\R8Strength\\") + CString(c.project) + u"\\" +
                                CString(c.component) + u".QSW");
        }
        EXPECT_EQ(IsStorableProjectName(CString(c.project)) != FALSE, c.storable);
    }
    CString flash;
    // Storage 1 puts the same names under the flash disk's data root.
    ASSERT_TRUE(MakeComponentPath(1, u"P", u"C", flash));
    EXPECT_EQ(flash, CString(u"\\Flash Disk\\R8Data\\R8Strength\\P\\C.QSW"));
}

TEST(StrengthPaths, AnyUploadEntryCountsAsUploaded)
{
    r8test::TempImage image;
    // The upload list sits in the files' own folder. Any non-empty value, even a failure note,
    // counts as uploaded; an empty value, a missing key or a file in another folder does not.
    CreateDirectory(u"\\Flash Disk\\P", nullptr);
    ASSERT_TRUE(WriteTextFile(u"\\Flash Disk\\P\\upload.ini", u"[result]\r\nA.QSW=1\r\nB.QSW=##failed\r\nC.QSW=\r\n"));
    EXPECT_TRUE(IsFileUploaded(u"\\Flash Disk\\P\\A.QSW"));
    EXPECT_TRUE(IsFileUploaded(u"\\Flash Disk\\P\\B.QSW"));
    EXPECT_FALSE(IsFileUploaded(u"\\Flash Disk\\P\\C.QSW"));
    EXPECT_FALSE(IsFileUploaded(u"\\Flash Disk\\P\\D.QSW"));
    EXPECT_FALSE(IsFileUploaded(u"\\Flash Disk\\Q\\A.QSW"));
}

// ---- saving ----

TEST_F(StrengthFilesTest, NewComponentIsSavedByteForByteAsTheDocumentWritesIt)
{
    std::vector<CString> prompts;
    BOOL saved = FALSE;
    std::string reference;
    // The reference is written in the same UI run, right after the save, so both come from one
    // unchanged document.
    prompts = WithPrompts([&] {
        FilesDlg dlg;
        saved = dlg.SaveComponentFile();
        reference = ReferenceBytes();
    });
    EXPECT_TRUE(prompts.empty());
    ASSERT_TRUE(saved);
    const std::string bytes = CeBytes(CardFile("BRIDGE", "GJ-7"));
    // 1822 bytes is a new document with no points; the size sums in later tests start from it.
    ASSERT_EQ(bytes.size(), 1822u);
    EXPECT_TRUE(bytes == reference);
    // Offset 24 holds the header's project name, and offset 1098 the component record's name after
    // the 1096-byte header; both are NUL-terminated, so reading from c_str() stops at the
    // terminator.
    EXPECT_EQ(std::string(bytes.c_str() + 24), "BRIDGE");
    EXPECT_EQ(std::string(bytes.c_str() + 1098), "GJ-7");
    EXPECT_EQ(g_UiState.m_strComponentName, CString(u"GJ-7.QSW"));
    // Storage 0 is the card, which the save chose because a card is inserted.
    EXPECT_EQ(g_TestPara.m_nStorage, 0);
}

TEST_F(StrengthFilesTest, SavedComponentOpensBackAsTheSameDocument)
{
    // 30 points in areas of 3, with 2048 samples each.
    Measure(30, 3, 2048);
    BOOL saved = FALSE, opened = FALSE;
    std::string reference;
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        // This reference is taken before the save, from the measured document the file must
        // reproduce.
        reference = ReferenceBytes();
        saved = dlg.SaveComponentFile();
        EXPECT_EQ(g_UiState.m_bModified, 0);
        // Another component in between, then the file again.
        SetNames("OTHER", "X");
        g_TestPara.m_nPointsPerArea = 5;
        g_ProjectDoc.NewDocument(g_TestPara);
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_strSelectedFile = CardFile("BRIDGE", "GJ-7");
        opened = dlg.OpenDataFile();
    });
    EXPECT_TRUE(prompts.empty());
    ASSERT_TRUE(saved);
    // 1822 + 30 × (104 + 2 × 2048) + 10 × 270 = 130522: each point adds a 104-byte record plus two
    // bytes a sample, and each area adds 270 bytes.
    ASSERT_EQ(reference.size(), 130522u);
    EXPECT_TRUE(CeBytes(CardFile("BRIDGE", "GJ-7")) == reference);
    ASSERT_TRUE(opened);
    const CSonicComponent& component = g_ProjectDoc.m_SonicFile.m_arrComponents[0];
    ASSERT_EQ(component.m_nPointCount, 30);
    EXPECT_STREQ(component.m_arrPoints[29].m_szName, "010-03");
    EXPECT_EQ(component.m_arrPoints[29].m_arrSamples[1024], 29);
    EXPECT_EQ(g_TestPara.m_nPointsPerArea, 3);
    EXPECT_STREQ(g_TestPara.m_szComponent, "GJ-7");
    EXPECT_EQ(g_UiState.m_bDataTaken, 1);
    EXPECT_EQ(g_UiState.m_bFileLoaded, 1);
    EXPECT_EQ(g_UiState.m_nPointCounter, 30);
    // Saving the reopened document gives the same bytes, so nothing was lost or changed in the
    // round trip.
    EXPECT_TRUE(ReferenceBytes() == reference) << "the opened document saves to the same bytes";
}

// File opens B.QSW whose stored name is that of the measured component beside
// it: completing B (what Exit, File and the power key do) writes B again and
// leaves the other file alone. A title the name field cannot hold leaves the
// stored name, and then the save asks before it replaces the other file.
TEST_F(StrengthFilesTest, AComponentOpenedFromAFileIsCompletedIntoThatFile)
{
    const std::string folder = ui.Image().Root() + "/Storage Card/R8Data/R8Strength/BRIDGE/";
    // Each case gives a label, the name written inside the file, its point count and the title it
    // is renamed to; the last case has a title too long for the name field.
    const OwnFileCase cases[] = {
        {"the stored name of the measured file beside it", "梁二", 7, "B", false},
        {"an empty component stored under the first default name", "GJ-1", 0, "ZERO", false},
        {"a title too long for the name field", "梁二", 7, "ABCDEFGHIJKLMNOPQRSTUVWXY", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty project folder, so the listing checked later holds only
        // this case's files.
        fs::remove_all(folder);
        // Saves a measured component of `points` points under the stored name.
        auto write = [&](int points) {
            SetNames("BRIDGE", c.stored);
            Measure(points, 3, 512);
            WithPrompts([&] {
                FilesDlg dlg;
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
        };
        write(c.points);
        // The first file is renamed to the title, so its contents still carry the stored name. The
        // second write then puts a 21-point component under the stored name beside it.
        fs::rename(folder + c.stored + ".QSW", folder + c.title + ".QSW");
        write(21);
        const std::string measured = CeBytes(CardFile("BRIDGE", c.stored));
        ASSERT_FALSE(measured.empty());

        // Flags cleared and the renamed file selected, as after choosing it in the browser.
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_bModified = 0;
        g_UiState.m_strSelectedFile = CardFile("BRIDGE", c.title.c_str());
        BOOL opened = FALSE, completed = FALSE;
        const auto prompts = WithPrompts(
            [&] {
                FilesDlg dlg;
                opened = dlg.OpenDataFile();
                // A point taken since: the completion completes its area.
                CSonicComponent& component = g_ProjectDoc.m_SonicFile.m_arrComponents[0];
                // One point is appended and the component marked modified, so completion has to
                // pad the area and save.
                const int next = component.m_nPointCount + 1;
                component.m_arrPoints.SetSize(next);
                component.m_arrPoints[next - 1].Reset(component.m_nBufferLength);
                component.m_nPointCount = static_cast<SHORT>(next);
                g_UiState.m_bModified = 1;
                completed = dlg.CompleteComponent();
            },
            {IDCANCEL});
        ASSERT_TRUE(opened);
        // The 21-point file must keep every byte, whichever file the completion chose to write.
        EXPECT_TRUE(CeBytes(CardFile("BRIDGE", c.stored)) == measured) << "the measured file was replaced";
        std::vector<std::string> files;
        for (auto& e : fs::directory_iterator(folder))
            files.push_back(e.path().filename().string());
        // The helper checks the folder listing, the prompts and the result; the name and point
        // count are checked only when it accepts the outcome as a completion into the component's
        // own file.
        if (ExpectCompletedIntoOwnFile(c, ".QSW", files, prompts, Msg(114), completed)) {
            EXPECT_EQ(Utf8(ReadGbkField(g_TestPara.m_szComponent, sizeof g_TestPara.m_szComponent)), c.title);
            // 7 stored points plus 1 new point make 8, padded to 9; the empty component plus one
            // point makes 1, padded to 3.
            EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, c.points > 0 ? 9 : 3) << "whole areas";
        }
    }
}

TEST_F(StrengthFilesTest, MissingCardSendsTheSaveToTheFlashDisk)
{
    // The card is removed before any save, so the first save must choose the flash disk.
    platform::testing::RemoveCard();
    BOOL saved = FALSE;
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        saved = dlg.SaveComponentFile();
    });
    EXPECT_TRUE(prompts.empty());
    ASSERT_TRUE(saved);
    // The save itself switched the storage to the flash disk.
    EXPECT_EQ(g_TestPara.m_nStorage, 1);
    EXPECT_EQ(CeBytes(u"\\Flash Disk\\R8Data\\R8Strength\\BRIDGE\\GJ-7.QSW").size(), 1822u);

    // The card back: the next save takes it again.
    platform::testing::InsertCard();
    // Same names, with the card inserted again.
    WithPrompts([&] {
        FilesDlg dlg;
        saved = dlg.SaveComponentFile();
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(g_TestPara.m_nStorage, 0);
    EXPECT_EQ(CeBytes(CardFile("BRIDGE", "GJ-7")).size(), 1822u);
}

// On a board whose image names the card's folder as its mount point, the bare
// folder is no card: the save goes to the flash disk, as without a card, and
// nothing lands under the mount point; a card mounted there takes the next one.
TEST_F(StrengthFilesTest, OnACardMountPointOnlyAMountedCardTakesTheSave)
{
    // The image now treats the card folder as a mount point.
    platform::bench::Set("storage", "card_mount_point", "1");
    // The folder as a board has it without a card: a bare mount point.
    const std::string card = ui.Image().Root() + "/Storage Card";
    // The card folder is emptied but left in place, like a mount point without a card.
    for (const auto& entry : fs::directory_iterator(card))
        fs::remove_all(entry.path());
    BOOL saved = FALSE;
    auto save = [&] {
        return WithPrompts([&] {
            FilesDlg dlg;
            saved = dlg.SaveComponentFile();
        });
    };
    EXPECT_TRUE(save().empty());
    ASSERT_TRUE(saved);
    EXPECT_EQ(g_TestPara.m_nStorage, 1);
    EXPECT_EQ(CeBytes(u"\\Flash Disk\\R8Data\\R8Strength\\BRIDGE\\GJ-7.QSW").size(), 1822u);
    // The save wrote nothing into the bare mount point.
    EXPECT_TRUE(fs::is_empty(card));

    // A tmpfs mounted on the card folder stands in for the card. If it cannot be mounted, the test
    // is skipped with the reason after the flash half has run.
    r8test::MountedFolder mounted(card, r8test::MountedFolder::Kind::Tmpfs);
    if (!mounted.Mounted()) GTEST_SKIP() << mounted.Why();
    EXPECT_TRUE(save().empty());
    ASSERT_TRUE(saved);
    EXPECT_EQ(g_TestPara.m_nStorage, 0);
    // Read through the host path, since the file lives on the mounted filesystem.
    EXPECT_EQ(r8test::ReadHostFile(card + "/R8Data/R8Strength/BRIDGE/GJ-7.QSW").size(), 1822u);
    // Taken out, the card takes its files with it: the mount point stays bare.
    mounted.Unmount();
    EXPECT_TRUE(fs::is_empty(card));
}

TEST_F(StrengthFilesTest, TooLittleFreeSpaceRefusesTheSaveWithItsMessage)
{
    // 52428800 bytes is 50 MiB. On the card, one byte less is refused. On the flash disk, exactly
    // 150 MiB is refused because the installed program uses part of it, and 160M passes.
    struct Case {
        bool card;
        const char* quota;
        bool saved;
    } cases[] = {
        {true, "52428799", false}, // 50 MiB less one byte on the card
        {true, "52428800", true},
        {false, "157286400", false}, // the program's own files take some of the 150 MiB
        {false, "160M", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card ? "card " : "flash ") + c.quota);
        // Card presence decides where the save goes, as in the missing-card test, so each quota
        // applies to the storage it names.
        if (c.card)
            platform::testing::InsertCard();
        else
            platform::testing::RemoveCard();
        platform::bench::Set("storage", c.card ? "card_quota" : "flash_quota", c.quota);
        const CString path =
            c.card ? CardFile("BRIDGE", "GJ-7") : CString(u"\\Flash Disk\\R8Data\\R8Strength\\BRIDGE\\GJ-7.QSW");
        // The file is deleted first, so its existence afterwards shows whether this save wrote it.
        DeleteFile(path);
        // Starts TRUE, so a refused save must set FALSE itself.
        BOOL saved = TRUE;
        auto prompts = WithPrompts([&] {
            FilesDlg dlg;
            saved = dlg.SaveComponentFile();
        });
        EXPECT_EQ(saved != FALSE, c.saved);
        EXPECT_EQ(PathExists(path) != FALSE, c.saved);
        if (c.saved) {
            EXPECT_TRUE(prompts.empty());
        } else {
            // A refusal shows exactly one prompt: message 159.
            EXPECT_EQ(prompts, std::vector<CString>{Msg(159)});
        }
    }
}

TEST_F(StrengthFilesTest, FailedWriteKeepsThePreviousFile)
{
    BOOL saved = FALSE;
    WithPrompts([&] {
        FilesDlg dlg;
        saved = dlg.SaveComponentFile();
    });
    ASSERT_TRUE(saved);
    const std::string before = CeBytes(CardFile("BRIDGE", "GJ-7"));
    ASSERT_EQ(before.size(), 1822u);

    // Room for the free-space check, not for the component: 6400 points of
    // 4096 samples are some 53 MB.
    platform::bench::Set("storage", "card_quota", std::to_string(52428800 + 1822 + 4096));
    Measure(6400, 16, 4096);
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        saved = dlg.SaveComponentFile();
    });
    EXPECT_FALSE(saved);
    // The write failure shows message 158 and nothing else.
    EXPECT_EQ(prompts, std::vector<CString>{Msg(158)});
    EXPECT_TRUE(CeBytes(CardFile("BRIDGE", "GJ-7")) == before);
    EXPECT_EQ(g_UiState.m_bModified, 1) << "the component stays modified for a later save";
    // No temporary is left for the listing.
    EXPECT_EQ(CountFolderEntries(u"\\Storage Card\\R8Data\\R8Strength\\BRIDGE\\"), 1);
}

// A card folder prepared on another system: a named pipe named as a dead
// writer's temporary, or in place of the component's file. The save ends at
// once: past the leftover, which stays, the component is saved; in the file's
// place the save fails with the program's message and the pipe stays.
TEST_F(StrengthFilesTest, APipeInTheComponentsFolderNeverHoldsTheSaveUp)
{
    // A child that exits at once is reaped here. Its pid then names no running process, so a
    // temporary carrying that pid looks like one left by a dead writer.
    const pid_t dead = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    const struct {
        const char* what;
        std::string name;
        bool saved;
        std::vector<CString> shown;
    } cases[] = {
        {"a dead writer's temporary", ".~r8." + std::to_string(dead) + ".1", true, {}},
        {"the component's file",
         "GJ-7.QSW",
         false,
         {CString(u"打开文件失败!\n\\Storage Card\\R8Data\\R8Strength\\BRIDGE\\GJ-7.QSW不是文件,请移走!")}},
    };
    const std::string folder = ui.Image().Root() + "/Storage Card/R8Data/R8Strength/BRIDGE";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder each case, holding only the pipe, made with mode 0600.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string pipe = folder + "/" + c.name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        Measure(9, 3, 512);
        std::string reference;
        BOOL saved = FALSE;
        std::vector<CString> prompts;
        {
            // The watchdog lives only around the save and ends before the checks run.
            r8test::PipeWatchdog watchdog(c.what, {pipe});
            prompts = WithPrompts([&] {
                FilesDlg dlg;
                reference = ReferenceBytes();
                saved = dlg.SaveComponentFile();
            });
        }
        EXPECT_EQ(saved != FALSE, c.saved);
        EXPECT_EQ(prompts, c.shown);
        if (c.saved) {
            EXPECT_TRUE(CeBytes(CardFile("BRIDGE", "GJ-7")) == reference);
        }
        // The modified flag is cleared only by a successful save; a failure leaves the component
        // still to save.
        EXPECT_EQ(g_UiState.m_bModified, c.saved ? 0 : 1);
        struct stat st {
        };
        // lstat examines the pipe itself; it must still be a FIFO after the save.
        EXPECT_TRUE(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the pipe stays";
    }
}

TEST_F(StrengthFilesTest, NamesThatCannotBeAPathAreNotSaved)
{
    struct Case {
        const char* project;
        const char* component;
        const TCHAR* message; // nullptr: silent
    } cases[] = {
        {"..\\..\\..", "GJ-7", u"打开文件失败!"},
        {"BRIDGE", "..\\..\\x", u"打开文件失败!"},
        {"BRIDGE", "a/b", u"打开文件失败!"},
        {"BRIDGE", "", nullptr}, // no component name: a silent no-op
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) + " / " + c.component);
        SetNames(c.project, c.component);
        // Starts TRUE, so each refusal must report FALSE.
        BOOL saved = TRUE;
        auto prompts = WithPrompts([&] {
            FilesDlg dlg;
            saved = dlg.SaveComponentFile();
        });
        EXPECT_FALSE(saved);
        if (c.message) {
            EXPECT_EQ(prompts, std::vector<CString>{CString(c.message)});
        } else {
            EXPECT_TRUE(prompts.empty());
        }
        // No .QSW file appears under either root, so no name escaped to another folder.
        EXPECT_TRUE(DataFiles(ui.Image().Root()).empty());
    }
}

TEST_F(StrengthFilesTest, EnglishSystemShowsTheSaveFailureInEnglish)
{
    // Language 1 selects the English texts.
    g_SysPara.m_nLanguage = 1;
    SetNames("..", "GJ-7");
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        dlg.SaveComponentFile();
    });
    // Reset before the check, so a failing expectation still leaves the next tests in Chinese.
    g_SysPara.m_nLanguage = 0;
    EXPECT_EQ(prompts, std::vector<CString>{CString(u"OpenFileFailed!")});
}

// ---- completing ----

TEST_F(StrengthFilesTest, CompletingPadsTheLastAreaAndSavesOnlyWhenThereIsSomethingToSave)
{
    struct Case {
        int points;
        SHORT modified;
        int held;  // points the array holds (a file saved mid-area holds fewer)
        int count; // point count afterwards; 0: nothing saved
    } cases[] = {
        {7, 0, 7, 9}, {7, 1, 9, 9}, {9, 0, 9, 0}, {9, 1, 9, 9}, {0, 0, 0, 3}, // no points still counts one area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The file is deleted first, so its absence afterwards means nothing was saved.
        DeleteFile(CardFile("BRIDGE", "GJ-7"));
        // For held 0, a one-point component is built and SetSize(0) then empties its array.
        Measure(c.held > 0 ? c.held : 1, 3, 512);
        CSonicComponent& component = g_ProjectDoc.m_SonicFile.m_arrComponents[0];
        component.m_arrPoints.SetSize(c.held);
        component.m_nPointCount = static_cast<SHORT>(c.points);
        // The areas match the given count: 7 points give (7-1)/3+1 = 3 areas, and 0 points give
        // none.
        g_ProjectDoc.m_StrengthData.m_Component.m_nAreaCount =
            static_cast<SHORT>(c.points > 0 ? (c.points - 1) / 3 + 1 : 0);
        g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas.SetSize(c.points > 0 ? (c.points - 1) / 3 + 1 : 0);
        g_UiState.m_bModified = c.modified;
        // Distinct distances let the padded points be seen taking their distances from the
        // parameters.
        g_TestPara.m_fDistance = 321.0f;
        g_TestPara.m_fDistance2 = 654.0f;
        BOOL completed = FALSE;
        auto prompts = WithPrompts([&] {
            FilesDlg dlg;
            completed = dlg.CompleteComponent();
        });
        EXPECT_TRUE(completed);
        EXPECT_TRUE(prompts.empty());
        if (c.count == 0) {
            EXPECT_FALSE(PathExists(CardFile("BRIDGE", "GJ-7")));
            continue;
        }
        ASSERT_TRUE(PathExists(CardFile("BRIDGE", "GJ-7")));
        // With 7 points the count becomes 9; with 0 it becomes 3, a whole first area.
        ASSERT_EQ(component.m_nPointCount, c.count);
        ASSERT_GE(component.m_arrPoints.GetSize(), c.count);
        const CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
        EXPECT_EQ(strength.m_nAreaCount, c.count / 3);
        EXPECT_GE(strength.m_arrAreas.GetSize(), c.count / 3);
        for (int i = c.points; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const CSonicPoint& point = component.m_arrPoints[i];
            EXPECT_EQ(point.m_fDistance, 321.0f);
            EXPECT_EQ(point.m_fDistance2, 654.0f);
            // Only points beyond the held array are new. Index 7, for example, is named "003-02"
            // (7/3+1, 7%3+1) and gets 512 samples of 2047 at both ends.
            if (i >= c.held) {
                char name[16];
                std::snprintf(name, sizeof name, "%03d-%02d", i / 3 + 1, i % 3 + 1);
                EXPECT_STREQ(point.m_szName, name);
                ASSERT_EQ(point.m_arrSamples.GetSize(), 512);
                EXPECT_EQ(point.m_arrSamples[0], 2047);
                EXPECT_EQ(point.m_arrSamples[511], 2047);
            }
        }
        // What was saved reads back with the padded points.
        g_ProjectDoc.NewDocument(g_TestPara);
        g_UiState.m_strSelectedFile = CardFile("BRIDGE", "GJ-7");
        BOOL opened = FALSE;
        WithPrompts([&] {
            FilesDlg dlg;
            opened = dlg.OpenDataFile();
        });
        ASSERT_TRUE(opened);
        EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, c.count);
    }
}

TEST_F(StrengthFilesTest, CompletingWithoutAComponentNameIsNoFailure)
{
    Measure(7, 3, 64);
    // A measured component with an empty component name.
    SetNames("BRIDGE", "");
    BOOL completed = FALSE;
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        completed = dlg.CompleteComponent();
    });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(prompts.empty());
    // Completion reports success and writes no file anywhere.
    EXPECT_TRUE(DataFiles(ui.Image().Root()).empty());
}

// ---- opening ----

TEST_F(StrengthFilesTest, FilesThatCannotBeOpenedOrReadLeaveACleanNewDocument)
{
    // A good file to damage.
    Measure(6, 3, 128);
    WithPrompts([&] {
        FilesDlg dlg;
        ASSERT_TRUE(dlg.SaveComponentFile());
    });
    const std::string good = CeBytes(CardFile("BRIDGE", "GJ-7"));
    ASSERT_FALSE(good.empty());
    const std::string folder = ui.Image().Root() + "/Storage Card/R8Data/R8Strength/BRIDGE/";
    // The first 13 bytes are overwritten, so the file no longer starts as the program's files do.
    std::string foreign = good;
    std::memcpy(foreign.data(), "SOMETHINGELSE", 13);
    std::string twoComponents = good;
    // The file named TWO gets the value 2 at byte 22, which the load refuses as damaged.
    twoComponents[22] = 2;
    // Half of a good file; EMPTY is a file of zero bytes.
    r8test::WriteHostFile(folder + "CUT.QSW", good.substr(0, good.size() / 2));
    r8test::WriteHostFile(folder + "FOREIGN.QSW", foreign);
    r8test::WriteHostFile(folder + "TWO.QSW", twoComponents);
    r8test::WriteHostFile(folder + "EMPTY.QSW", "");
    // A 100-letter folder means a 100-byte project name, one byte more than the project field
    // holds.
    const std::string longFolder = ui.Image().Root() + "/Storage Card/R8Data/R8Strength/" + std::string(100, 'L');
    fs::create_directories(longFolder);
    r8test::WriteHostFile(longFolder + "/GJ-7.QSW", good);

    // Message 155 is shown for every file that opens but cannot be loaded.
    const CString damaged = Msg(155);
    struct Case {
        CString path;
        CString message;
    } cases[] = {
        {CardFile("BRIDGE", "MISSING"), u"打开文件错误!err=2"},
        {CardFile("BRIDGE", "CUT"), damaged},
        {CardFile("BRIDGE", "FOREIGN"), damaged},
        {CardFile("BRIDGE", "TWO"), damaged},
        {CardFile("BRIDGE", "EMPTY"), damaged},
        {CString(u"\\Storage Card\\R8Data\\R8Strength\\") + CString(std::u16string(100, u'L')) + u"\\GJ-7.QSW",
         damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        // Each case starts from a 4-point document, so a reset to a new, empty document after the
        // refusal can be seen.
        Measure(4, 3, 64);
        g_UiState.m_strSelectedFile = c.path;
        BOOL opened = TRUE;
        auto prompts = WithPrompts([&] {
            FilesDlg dlg;
            opened = dlg.OpenDataFile();
        });
        EXPECT_FALSE(opened);
        EXPECT_EQ(prompts, std::vector<CString>{c.message});
        // A refused open leaves exactly one component with no points and keeps the names that were
        // in place before.
        ASSERT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents.GetSize(), 1);
        EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 0) << "a new document";
        EXPECT_STREQ(g_TestPara.m_szProject, "BRIDGE");
        EXPECT_STREQ(g_TestPara.m_szComponent, "GJ-7");
    }
}

// ---- commands through the pump ----

class FilesCommandTest : public StrengthFilesTest
{
protected:
    void SetUp() override
    {
        StrengthFilesTest::SetUp();
        // The browser's libraries are put into the image and bound on the UI thread; the ASSERT
        // inside the lambda only leaves the lambda.
        r8test::InstallHelperLibraries(ui.Image().Root());
        ui.Driver().OnUi([] { ASSERT_TRUE(theApp.BindHelperLibraries()); });
    }

    // Unbound after each test, so the next test binds its own libraries.
    void TearDown() override { r8test::UnbindHelperLibraries(theApp); }
};

TEST_F(FilesCommandTest, ExitAsksAndEndsOnlyOnYes)
{
    // Starts at -1, so the check proves the run wrote m_nEnded.
    int ended = -1;
    auto no = WithPrompts(
        [&] {
            FilesDlg dlg;
            dlg.OnExit();
            ended = dlg.m_nEnded;
        },
        {IDCANCEL});
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(no, std::vector<CString>{Msg(140)});
    // The message keeps its leading blank exactly as the language file holds it.
    EXPECT_EQ(Msg(140), CString(u" 是否确定退出程序？")) << "the leading blank stays";

    auto yes = WithPrompts(
        [&] {
            FilesDlg dlg;
            dlg.OnExit();
            ended = dlg.m_nEnded;
        },
        {IDOK});
    // Yes ends the loop with IDCANCEL.
    EXPECT_EQ(ended, IDCANCEL);
    EXPECT_EQ(yes, std::vector<CString>{Msg(140)});
}

TEST_F(FilesCommandTest, ExitWithDataCompletesTheComponentAndStaysWhenItsSaveFails)
{
    // The card cannot be written: the folders exist, the file cannot be created.
    CreateDirectory(u"\\Storage Card\\R8Data", nullptr);
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength", nullptr);
    CreateDirectory(u"\\Storage Card\\R8Data\\R8Strength\\BRIDGE", nullptr);
    Measure(7, 3, 64);
    platform::bench::Set("storage", "card_writable", "0");
    int firstEnd = -1, secondEnd = -1;
    std::vector<CString> second;
    auto first = WithPrompts(
        [&] {
            FilesDlg dlg;
            dlg.OnExit();
            firstEnd = dlg.m_nEnded;
        },
        {IDOK, IDOK});
    // The card writable again: the next Exit saves and ends.
    platform::bench::Set("storage", "card_writable", "1");
    second = WithPrompts(
        [&] {
            FilesDlg dlg;
            dlg.OnExit();
            secondEnd = dlg.m_nEnded;
        },
        {IDOK});
    // After the exit question comes the save failure, with no further question.
    EXPECT_EQ(first, (std::vector<CString>{Msg(140), CString(u"打开文件失败!")}));
    EXPECT_EQ(firstEnd, 0) << "a failed save keeps the program open";
    EXPECT_EQ(second, std::vector<CString>{Msg(140)});
    EXPECT_EQ(secondEnd, IDCANCEL);
    const std::string bytes = CeBytes(CardFile("BRIDGE", "GJ-7"));
    // A new document is 1822 bytes; each point adds its record and samples, each area its record.
    EXPECT_EQ(bytes.size(), 1822u + 9u * (104u + 2u * 64u) + 3u * 270u) << "nine points of 64 samples, three areas";
    EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 9) << "padded to whole areas";
}

TEST_F(FilesCommandTest, FileOpensTheBrowsersChoiceAndRemembersIt)
{
    Measure(6, 3, 512);
    WithPrompts([&] {
        FilesDlg dlg;
        ASSERT_TRUE(dlg.SaveComponentFile());
    });
    // Another component in the block, unmodified, so File goes straight to the browser.
    SetNames("OTHER", "NEW");
    g_ProjectDoc.NewDocument(g_TestPara);
    g_UiState.m_bDataTaken = 0;
    g_UiState.m_bModified = 0;
    // Scripts the browser's next choice as a path relative to its root.
    platform::bench::Set("folderpane", "next", "open:BRIDGE\\GJ-7.QSW");
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        dlg.FileCommand();
    });
    EXPECT_TRUE(prompts.empty());
    // The chosen path, its folder without a trailing backslash, and the project and title
    // remembered for the next browse.
    EXPECT_EQ(g_UiState.m_strSelectedFile, CardFile("BRIDGE", "GJ-7"));
    EXPECT_EQ(g_UiState.m_strSelectedFolder, CString(u"\\Storage Card\\R8Data\\R8Strength\\BRIDGE"));
    EXPECT_EQ(g_UiState.m_strComponentName, CString(u"GJ-7.QSW"));
    EXPECT_EQ(theApp.m_myPara.lastOpendProject, CString(u"BRIDGE"));
    EXPECT_EQ(theApp.m_myPara.lasttOpendFile, CString(u"GJ-7"));
    EXPECT_STREQ(g_TestPara.m_szProject, "BRIDGE");
    EXPECT_STREQ(g_TestPara.m_szComponent, "GJ-7");
    EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 6);
    EXPECT_EQ(g_UiState.m_bDataTaken, 1);
    EXPECT_EQ(g_UiState.m_bFileLoaded, 1);
}

TEST_F(FilesCommandTest, CraftedFileThroughTheBrowserCannotMoveTheNextSave)
{
    // A file whose names inside try to climb out: the project field of its
    // header, the component names of its records.
    Measure(3, 3, 512);
    // The header's project field gets a climbing path before the save, which writes it at offset
    // 24.
    std::strcpy(g_ProjectDoc.m_SonicFile.m_Header.m_szProjectName, "..\\..\\..\\Flash Disk");
    WithPrompts([&] {
        FilesDlg dlg;
        ASSERT_TRUE(dlg.SaveComponentFile());
    });
    std::string bytes = CeBytes(CardFile("BRIDGE", "GJ-7"));
    ASSERT_EQ(std::string(bytes.c_str() + 24), "..\\..\\..\\Flash Disk");
    const char* evil = "..\\..\\..\\evil";
    // The component record's name at 1098 is replaced, terminator included.
    std::memcpy(bytes.data() + 1098, evil, std::strlen(evil) + 1);
    // The search starts at 1120, after the component record's name, to find the strength section's
    // copy of the name.
    const std::size_t strengthName = bytes.find("GJ-7", 1120);
    ASSERT_NE(strengthName, std::string::npos);
    std::memcpy(bytes.data() + strengthName, evil, std::strlen(evil) + 1);
    const std::string folder = ui.Image().Root() + "/Storage Card/R8Data/R8Strength/SITE";
    fs::create_directories(folder);
    r8test::WriteHostFile(folder + "/CRAFTED.QSW", bytes);
    // The original file is removed, so the only .QSW file left is the crafted one.
    DeleteFile(CardFile("BRIDGE", "GJ-7"));

    g_UiState.m_bDataTaken = 0;
    platform::bench::Set("folderpane", "next", "open:SITE\\CRAFTED.QSW");
    BOOL saved = FALSE;
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        dlg.FileCommand();
        // Marked modified, so the save actually writes.
        g_UiState.m_bModified = 1;
        saved = dlg.SaveComponentFile();
    });
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(saved);
    EXPECT_STREQ(g_TestPara.m_szProject, "SITE");
    EXPECT_STREQ(g_TestPara.m_szComponent, "CRAFTED") << "the file's title, not its names";
    // The save went back into the crafted file's own folder and title, and nowhere else.
    EXPECT_EQ(DataFiles(ui.Image().Root()),
              std::vector<std::string>{"Storage Card/R8Data/R8Strength/SITE/CRAFTED.QSW"});
}

// A crafted file's sampling values reach R8Strength.ini, which programs the
// board at the next start, only as the settings would take them: a voltage the
// settings do not offer leaves the block's, a zero time the program never sets
// refuses the file.
TEST_F(FilesCommandTest, CraftedSamplingValuesNeverReachTheParameterFile)
{
    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
        std::vector<CString> prompts;
        float zeroTime;
    } cases[] = {
        // The component record follows the 1096-byte header; its voltage at 38,
        // its zero time at 44.
        {"voltage 32767", 1096 + 38, std::string("\xff\x7f", 2), {}, 12.5f},
        {"zero time 1000", 1096 + 44, std::string("\x00\x00\x7a\x44", 4), {Msg(155)}, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The component is measured at 500 V with a zero time of 12.5, which the saved file then
        // carries.
        g_TestPara.m_nVoltage = 500;
        g_TestPara.m_fZeroTime = 12.5f;
        Measure(3, 3, 512);
        WithPrompts([&] {
            FilesDlg dlg;
            ASSERT_TRUE(dlg.SaveComponentFile());
        });
        std::string bytes = CeBytes(CardFile("BRIDGE", "GJ-7"));
        // 500 is F4 01 little-endian, at offset 1134.
        ASSERT_EQ(bytes.substr(1096 + 38, 2), std::string("\xf4\x01", 2)) << "500 V as measured";
        // The crafted value replaces exactly its field's bytes, leaving the rest of the file
        // valid.
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        r8test::WriteHostFile(ui.Image().Root() + "/Storage Card/R8Data/R8Strength/BRIDGE/GJ-7.QSW", bytes);

        // The parameter file now holds 250 V and 10.0, so any value taken from the file would show
        // as a change.
        g_TestPara.m_nVoltage = 250;
        g_TestPara.m_fZeroTime = 10.0f;
        ASSERT_TRUE(g_TestPara.Save(kStrengthParaFile));
        g_ProjectDoc.NewDocument(g_TestPara);
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_bModified = 0;
        platform::bench::Set("folderpane", "next", "open:BRIDGE\\GJ-7.QSW");
        auto prompts = WithPrompts([&] {
            FilesDlg dlg;
            dlg.FileCommand();
        });
        EXPECT_EQ(prompts, c.prompts);
        CTestPara saved;
        ASSERT_TRUE(saved.Load(kStrengthParaFile));
        EXPECT_EQ(saved.m_nVoltage, 250);
        // An accepted file brings its zero time of 12.5; the refused one leaves 10.0.
        EXPECT_EQ(saved.m_fZeroTime, c.zeroTime) << "the file's other sampling values are taken when it is";
        EXPECT_EQ(g_TestPara.m_nVoltage, 250);
    }
}

TEST_F(FilesCommandTest, RefusedFolderKeepsTheProjectOfTheNextSave)
{
    Measure(3, 3, 64);
    WithPrompts([&] {
        FilesDlg dlg;
        ASSERT_TRUE(dlg.SaveComponentFile());
    });
    const std::string good = CeBytes(CardFile("BRIDGE", "GJ-7"));
    // A 100-letter folder name is one byte too long for the project field, so the file in it is
    // refused.
    const std::string name(100, 'L');
    fs::create_directories(ui.Image().Root() + "/Storage Card/R8Data/R8Strength/" + name);
    r8test::WriteHostFile(ui.Image().Root() + "/Storage Card/R8Data/R8Strength/" + name + "/C.QSW", good);
    g_UiState.m_bDataTaken = 0;
    platform::bench::Set("folderpane", "next", "open:" + name + "\\C.QSW");
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        dlg.FileCommand();
    });
    // The refusal shows message 155, keeps the project and remembers nothing.
    EXPECT_EQ(prompts, std::vector<CString>{Msg(155)});
    EXPECT_STREQ(g_TestPara.m_szProject, "BRIDGE");
    EXPECT_TRUE(theApp.m_myPara.lastOpendProject.IsEmpty());
    EXPECT_EQ(g_UiState.m_bFileLoaded, 0);
    EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 0) << "a new document";
}

// The question before the first point looks where the save will write: after a
// refused file the project is the chosen file's folder, and the hidden settings
// page's project box follows it.
TEST_F(FilesCommandTest, OverwriteQuestionAfterARefusedFileAsksAboutTheFileTheSaveWrites)
{
    // A 6-point OTHER/GJ-7 is saved, then a damaged BAD.QSW is written beside it.
    Measure(6, 3, 64);
    SetNames("OTHER", "GJ-7");
    WithPrompts([&] {
        FilesDlg dlg;
        ASSERT_TRUE(dlg.SaveComponentFile());
    });
    const std::string saved = CeBytes(CardFile("OTHER", "GJ-7"));
    ASSERT_FALSE(saved.empty());
    r8test::WriteHostFile(ui.Image().Root() + "/Storage Card/R8Data/R8Strength/OTHER/BAD.QSW", "damaged");
    // The block names BRIDGE, so after the refusal the project can be seen to become OTHER.
    SetNames("BRIDGE", "GJ-7");
    g_ProjectDoc.NewDocument(g_TestPara);
    g_UiState.m_bDataTaken = 0;
    g_UiState.m_bModified = 0;
    platform::bench::Set("folderpane", "next", "open:OTHER\\BAD.QSW");
    // The transducers on concrete, and a record long enough to hold the
    // wave, so that the wave shows before Save.
    g_TestPara.m_nSampleLength = 2048;
    platform::testing::PlacementSpec placement;
    // 200 mm at 4 km/s is 50 µs of travel plus a 10 µs zero time; 1000/32 kHz is 31.25 kHz.
    placement.pathMm = 200.0;
    placement.velocityKmS = 4.0;
    placement.zeroTimeUs = 10.0;
    placement.frequencyKhz = 1000.0 / 32.0;
    placement.decayPeriods = 5.0;
    placement.noiseCounts = 4.0;
    platform::testing::DefinePlacement(1, placement);
    platform::testing::SetPlacement(1);

    // Returns an empty text when no prompt appears within 20 s, so the caller's EXPECT_EQ shows
    // what was missing.
    auto answer = [](UiDriver& d, int button) {
        CString text;
        if (!d.WaitForDialog(CPromptDlg::IDD, 20000)) return text;
        text = d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT);
        d.Tap(CPromptDlg::IDD, button);
        EXPECT_TRUE(d.WaitUntil([&] { return d.FindDialog(CPromptDlg::IDD) == nullptr; }, 5000, "prompt closed"));
        return text;
    };
    RunMainDialog<CStrengthDlg>(ui, [&](UiDriver& d, CStrengthDlg& dlg) {
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_FILE));
        EXPECT_EQ(answer(d, IDOK), Msg(155));
        CString shown;
        // The page is read on the UI thread, where the dialog lives.
        d.OnUi([&] { shown = dlg.m_pCommonPage->GetProjectText(); });
        EXPECT_EQ(shown, CString(u"OTHER"));

        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        // Sampling started: state 1.
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 1; }, 20000, "sampling"));
        // Save takes nothing before the wave is shown.
        ASSERT_TRUE(d.WaitUntil(
            [&] {
                const CSonicPoint* p = dlg.m_pWaveView->m_pPoint;
                // The wave counts as shown once the current point is valid and its onset lies
                // within its samples.
                return p && p->m_nValid == 1 && p->m_nOnset < static_cast<WORD>(p->m_nSampleCount);
            },
            20000, "the wave shown"));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAVE));
        // The question concerns OTHER/GJ-7 and is answered Cancel.
        EXPECT_EQ(answer(d, IDCANCEL), Msg(114));
        ASSERT_TRUE(d.Tap(CStrengthDlg::IDD, CStrengthDlg::IDC_SAMPLE));
        ASSERT_TRUE(d.WaitUntil([] { return g_UiState.m_nSampleState == 0; }, 20000, "stopped"));
        // Sampling stopped with no prompt left open.
        EXPECT_EQ(d.FindDialog(CPromptDlg::IDD), nullptr);
    });
    EXPECT_TRUE(CeBytes(CardFile("OTHER", "GJ-7")) == saved) << "the saved component was replaced";
}

TEST_F(FilesCommandTest, FileStopsWhenTheComponentCannotBeSaved)
{
    Measure(3, 3, 64);
    WithPrompts([&] {
        FilesDlg dlg;
        ASSERT_TRUE(dlg.SaveComponentFile());
    });
    // The card refuses writes, so saving the modified component fails.
    platform::bench::Set("storage", "card_writable", "0");
    g_UiState.m_bModified = 1;
    // A modified GJ-8 must be saved before the browser's choice is opened.
    SetNames("BRIDGE", "GJ-8");
    platform::bench::Set("folderpane", "next", "open:BRIDGE\\GJ-7.QSW");
    auto prompts = WithPrompts([&] {
        FilesDlg dlg;
        dlg.FileCommand();
    });
    // Writing is allowed again right after the run, before the checks.
    platform::bench::Set("storage", "card_writable", "1");
    EXPECT_EQ(prompts, std::vector<CString>{CString(u"打开文件失败!")});
    // The save failure stopped File before the chosen GJ-7 was opened.
    EXPECT_STREQ(g_TestPara.m_szComponent, "GJ-8") << "the chosen file was not opened";
    EXPECT_EQ(g_UiState.m_bModified, 1);
    EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 3) << "the component stays";
    EXPECT_TRUE(theApp.m_myPara.lastOpendProject.IsEmpty());
}

// The strength program's own Exit and File: whatever name the block holds, a
// file other than the component's own is replaced only after Yes to the
// overwrite question, and a No keeps the component and the program.
TEST_F(FilesCommandTest, ExitAndFileReplaceAnotherComponentsFileOnlyAfterTheQuestion)
{
    const struct {
        const char* path;
        // Exit first asks its own question, answered OK; File asks nothing before the overwrite
        // question.
        std::vector<int> before; // answers to the boxes before the question
        std::vector<CString> shown;
        std::function<void(FilesDlg&)> run;
    } paths[] = {
        {"Exit", {IDOK}, {Msg(140)}, [](FilesDlg& dlg) { dlg.OnExit(); }},
        {"File", {}, {}, [](FilesDlg& dlg) { dlg.FileCommand(); }},
    };
    for (const auto& p : paths) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(p.path) + (yes ? ", Yes" : ", No"));
            // Each run starts without the project folder.
            fs::remove_all(ui.Image().Root() + "/Storage Card/R8Data/R8Strength/BRIDGE");
            // A is saved with 9 points and its bytes kept; B is then saved with 6 points and stays
            // as the document.
            SetNames("BRIDGE", "A");
            Measure(9, 3, 512);
            WithPrompts([&] {
                FilesDlg dlg;
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
            const std::string other = CeBytes(CardFile("BRIDGE", "A"));
            SetNames("BRIDGE", "B");
            Measure(6, 3, 512);
            WithPrompts([&] {
                FilesDlg dlg;
                ASSERT_TRUE(dlg.SaveComponentFile());
            });
            // However the block came to name another component's file.
            SetNames("BRIDGE", "A");
            // Modified, so both commands try to save before leaving or opening.
            g_UiState.m_bModified = 1;
            // For File, the browser would then open B.
            platform::bench::Set("folderpane", "next", "open:BRIDGE\\B.QSW");

            std::vector<int> answers = p.before;
            // The last answer goes to the overwrite question: OK for Yes, Cancel for No.
            answers.push_back(yes ? IDOK : IDCANCEL);
            int ended = 0;
            const auto prompts = WithPrompts(
                [&] {
                    FilesDlg dlg;
                    p.run(dlg);
                    ended = dlg.m_nEnded;
                },
                answers);
            std::vector<CString> expected = p.shown;
            expected.push_back(Msg(114));
            EXPECT_EQ(prompts, expected);
            // A keeps its bytes exactly when the answer was No.
            EXPECT_EQ(CeBytes(CardFile("BRIDGE", "A")) == other, !yes);
            if (std::string(p.path) == "Exit") {
                EXPECT_EQ(ended != 0, yes) << "a No keeps the program open";
            }
            if (!yes) {
                EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 6) << "the component stays";
            }
        }
    }
}

// ---- staging folder ----

TEST_F(StrengthFilesTest, StagingFolderIsDeletedOnlyWhenReachedWithoutLinks)
{
    const std::string flash = ui.Image().Root() + "/Flash Disk";
    // Makes a folder with a file that a deletion through a link would destroy.
    auto makeVictim = [&] {
        fs::create_directories(flash + "/R8Data/R8Strength/WL_ADATA");
        r8test::WriteHostFile(flash + "/R8Data/R8Strength/WL_ADATA/keep.QSW", "x");
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const TCHAR* path;
        bool deleted;
    } cases[] = {
        {"a real staging folder",
         [&] {
             fs::create_directories(flash + "/Upload/WL_ADATA/sub");
             r8test::WriteHostFile(flash + "/Upload/WL_ADATA/sub/a.QSW", "x");
         },
         kUploadStagingFolder, true},
        {"the staging folder is a link",
         [&] {
             makeVictim();
             fs::create_directories(flash + "/Upload");
             fs::create_directory_symlink(flash + "/R8Data/R8Strength/WL_ADATA", flash + "/Upload/WL_ADATA");
         },
         kUploadStagingFolder, false},
        {"its parent is a link",
         [&] {
             makeVictim();
             fs::create_directory_symlink(flash + "/R8Data/R8Strength", flash + "/Upload");
         },
         kUploadStagingFolder, false},
        {"another folder", [&] { makeVictim(); }, u"\\Flash Disk\\R8Data\\R8Strength\\WL_ADATA", false},
        {"missing", [] {}, kUploadStagingFolder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both trees are cleared before each case builds its own.
        fs::remove_all(flash + "/Upload");
        fs::remove_all(flash + "/R8Data");
        c.make();
        BOOL deleted = TRUE;
        WithPrompts([&] {
            FilesDlg dlg;
            // The path is passed with a trailing backslash.
            deleted = dlg.DeleteDirectory(CString(c.path) + u"\\");
        });
        EXPECT_EQ(deleted != FALSE, c.deleted);
        if (c.deleted) {
            EXPECT_FALSE(fs::exists(flash + "/Upload/WL_ADATA"));
        } else if (std::string(c.what) != "missing") {
            EXPECT_TRUE(fs::exists(flash + "/R8Data/R8Strength/WL_ADATA/keep.QSW"));
        }
    }
}

// ---- the browser's block ----

TEST_F(StrengthFilesTest, BrowserBlockCarriesRootCurrentFileAndTheNetworkFunctions)
{
    SetNames("工程A", "GJ-7");
    // The remembered file differs from the component name, which shows the block's current path
    // comes from the remembered file.
    theApp.m_myPara.lasttOpendFile = u"构件";
    for (int storage : {0, 1}) {
        SCOPED_TRACE(storage);
        g_TestPara.m_nStorage = static_cast<WORD>(storage);
        // Zero-initialised, so a field the fill missed would show as zero.
        FolderPaneParam block{};
        WithPrompts([&] {
            FilesDlg dlg;
            dlg.FillFolderPaneParam();
            // The block is copied while still on the UI thread, where the dialog that owns its
            // texts lives.
            block = *g_UiState.m_pFolderPaneParam;
            ASSERT_EQ(block.pszRoot, dlg.m_pszBrowserRoot);
            EXPECT_EQ(std::string(block.pszRoot),
                      storage == 0 ? "\\Storage Card\\R8Data\\R8Strength\\" : "\\Flash Disk\\R8Data\\R8Strength\\");
            // The current path is stored as GBK: the project, a backslash, then the remembered
            // file.
            EXPECT_EQ(platform::text::GbkToWide(block.pszCurrent), std::u16string(u"工程A\\构件"));
            // Filled again: the texts are made anew.
            dlg.FillFolderPaneParam();
            // A second fill still points the block's root at the dialog's own buffer.
            EXPECT_EQ(g_UiState.m_pFolderPaneParam->pszRoot, dlg.m_pszBrowserRoot);
        });
        EXPECT_EQ(std::string(block.pszFilter), "*.QSW");
        // Language 0 is Chinese, the interface the test runs in.
        EXPECT_EQ(block.nLanguage, 0);
        EXPECT_EQ(block.pfnMessageBox, &ShowPromptBox);
        EXPECT_EQ(block.crText, g_UiState.m_crText);
        EXPECT_EQ(block.crEditBack, g_UiState.m_crBack);
        // The Chinese interface offers the upload (the English one: the upload screens' tests).
        EXPECT_EQ(block.pfnLogin, &CStrengthDlg::OnBrowserLogin);
        EXPECT_EQ(block.pfnUpload, &CStrengthDlg::OnBrowserUploadFiles);
        EXPECT_EQ(block.pfnNetworkCheck, &CStrengthDlg::OnBrowserNetworkCheck);
    }
}

} // namespace
