// The crack main dialog's component files through the real file layer: a
// component opened from a file goes back into that file, whatever name the
// file stores, and a save asks before it replaces another component's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "crack/data/CrackCalc.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackInputDlg.h"
#include "crack/ui/CrackStartup.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "keyboard/KeyboardParam.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/ui/WindowApi.h"
#include "tests/crack/CrackFixtures.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/OwnFileCompletion.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/PromptAnswers.h"
#include "tests/support/TempImage.h"

namespace
{

namespace fs = std::filesystem;
using platform::testing::UiSession;

class CrackFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgram(kCrackProgramFolder, FALSE);
        platform::testing::InsertCard();
        platform::bench::Set("storage", "card_quota", "1G");
        platform::bench::Set("storage", "flash_quota", "1G");
        StartScreenState(true);
        g_UiState.m_bModified = 0;
        PrepareCrackParameters();
        CopyToGbkField(g_CrackPara.m_szProject, sizeof g_CrackPara.m_szProject, CString(u"SITE"));
    }

    static CString Path(const std::string& title)
    {
        CString path;
        EXPECT_TRUE(MakeCrackComponentPath(0, u"SITE", CString(platform::text::Utf8ToWide(title)), path));
        return path;
    }
    std::string Folder() { return ui.Image().Root() + "/Storage Card/R8Data/R8Crack/SITE/"; }

    // A component stored under `stored` whose crack has `points` points from
    // `start`, written as `title`.QCW.
    void Write(const char* stored, int points, float start, const std::string& title)
    {
        CCrackDoc doc;
        CCrackPara para;
        CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, CString(platform::text::Utf8ToWide(stored)));
        doc.NewDocument(para, 0);
        doc.m_sonicFile.m_arrComponents[0].m_arrPoints.SetSize(points);
        for (int i = 0; i < points; ++i)
            doc.m_sonicFile.m_arrComponents[0].m_arrPoints[i].Reset(1024);
        doc.m_sonicFile.m_arrComponents[0].m_nPointCount = static_cast<SHORT>(points);
        doc.m_resultSet.m_arrRecords[0].m_arrPoints.SetSize(points);
        doc.m_resultSet.m_arrRecords[0].m_nPointCount = static_cast<SHORT>(points);
        doc.m_resultSet.m_arrRecords[0].m_fStart = start;
        fs::create_directories(Folder());
        CFile file;
        ASSERT_TRUE(file.Open(Path(title), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        doc.Save(ar);
        ar.Close();
        file.Close();
    }

    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    UiSession ui;
};

// File opens B.QCW whose stored name is that of the measured component beside
// it; a change made (a re-test, a typed value) and the component completed as
// Exit, File or the power key complete it: B is written again and the other
// file stays. A title the name field cannot hold leaves the stored name, and
// then the save asks before it replaces the other file.
TEST_F(CrackFilesTest, AComponentOpenedFromAFileIsCompletedIntoThatFile)
{
    const OwnFileCase cases[] = {
        {"the stored name of the measured file beside it", "裂缝二", 3, "B", false},
        {"an empty crack stored under the first default name", "GJ-1", 0, "ZERO", false},
        {"a title too long for the name field", "裂缝二", 3, std::string(60, 'L'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Folder());
        Write(c.stored, c.points, 80.0f, c.title);
        Write(c.stored, 5, 200.0f, c.stored);
        const std::string measured = r8test::ReadHostFile(Folder() + c.stored + ".QCW");
        ASSERT_FALSE(measured.empty());

        g_UiState.m_bDataTaken = 0;
        g_UiState.m_strSelectedFile = Path(c.title);
        BOOL opened = FALSE, completed = FALSE;
        const auto prompts = RunWithPrompts(ui,
                                            [&] {
                                                CCrackDlg dlg;
                                                opened = dlg.OpenDataFile();
                                                g_UiState.m_bModified = 1;
                                                completed = dlg.CompleteComponent();
                                            },
                                            {IDCANCEL});
        ASSERT_TRUE(opened);
        EXPECT_TRUE(r8test::ReadHostFile(Folder() + c.stored + ".QCW") == measured) << "the measured file was replaced";
        if (ExpectCompletedIntoOwnFile(c, ".QCW", Files(), prompts, LoadLangMessage(114, g_UiState.m_strLangFile),
                                       completed)) {
            EXPECT_EQ(g_UiState.m_bModified, 0) << "written";
            EXPECT_EQ(ReadGbkField(g_CrackPara.m_szComponent, sizeof g_CrackPara.m_szComponent),
                      CString(platform::text::Utf8ToWide(c.title)));
        }
    }
}

// The value input of a crack point opened from its file, confirmed with
// nothing typed for each kind: nothing is written, the component is not
// marked changed, the depths are not worked out again and the file stays byte
// for byte as it was, although the boxes show the values to fewer digits than
// they have. A typed distance is written, and the values nobody typed keep
// every digit.
TEST_F(CrackFilesTest, APointValueOkWithNothingTypedLeavesTheFileAsItWas)
{
    constexpr float kAmplitude = 80.123459f, kFrequency = 41.98765f, kStoredDepth = 77.77777f;
    {
        CCrackDoc doc;
        CCrackPara para;
        para.m_nPointCount2 = 1;
        para.m_nPointCount = 3;
        CopyToGbkField(para.m_szComponent, sizeof para.m_szComponent, CString(u"BEAM"));
        doc.NewDocument(para, 0);
        r8test::AddRecord(doc, 0, {{100.123457f, 25.123457f}, {150.123457f, 37.512345f}, {200.123457f, 50.123457f}});
        r8test::AddRecord(doc, 1, {{100.123457f, 40.123457f}, {150.123457f, 48.765432f}, {200.123457f, 58.123457f}});
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k) {
                CSonicPoint& p = doc.m_sonicFile.m_arrComponents[r].m_arrPoints[k];
                p.m_nValid = 1;
                p.m_fAmplitude = kAmplitude;
                p.m_fFrequency = kFrequency;
                doc.m_resultSet.m_arrRecords[r].m_arrPoints[k].m_nValid = 1;
            }
        CCrackCalc calc;
        calc.RecomputeCrackDepths(doc.m_resultSet);
        // A depth the program would not work out from these points: any
        // recomputation shows.
        for (int k = 0; k < 3; ++k)
            doc.m_resultSet.m_arrRecords[1].m_arrPoints[k].m_fDepth = kStoredDepth;
        fs::create_directories(Folder());
        CFile file;
        ASSERT_TRUE(file.Open(Path("BEAM"), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        doc.Save(ar);
        ar.Close();
        file.Close();
    }
    const std::string written = r8test::ReadHostFile(Folder() + "BEAM.QCW");
    ASSERT_FALSE(written.empty());
    auto open = [&] {
        g_UiState.m_bDataTaken = 0;
        g_UiState.m_bModified = 0;
        g_UiState.m_strSelectedFile = Path("BEAM");
        BOOL opened = FALSE;
        EXPECT_TRUE(RunWithPrompts(ui, [&] {
                        CCrackDlg dlg;
                        opened = dlg.OpenDataFile();
                    }).empty());
        ASSERT_TRUE(opened);
        // The crack shown, not the NonCross line.
        g_CrackDoc.m_nCurrentCrack = 1;
    };
    open();

    // The input on point 2 of the crack for editor kind `kind`, confirmed
    // with the keyboard's OK after `distance` was typed (nullptr: nothing).
    auto edit = [&](int kind, const char16_t* distance) {
        std::atomic<bool> done{false};
        ui.Run(
            [&] {
                CCrackDlg dlg;
                dlg.EditPointValues(2, kind);
                done = true;
                return INT_PTR(0);
            },
            [&](platform::testing::UiDriver& d) {
                ASSERT_TRUE(d.WaitForDialog(CCrackInputDlg::IDD, 10000));
                EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_AMPLITUDE), u"80.1235");
                EXPECT_EQ(d.Text(CCrackInputDlg::IDD, CCrackInputDlg::IDC_DISTANCE), u"150.123");
                d.OnUi([&] {
                    HWND input = d.FindDialog(CCrackInputDlg::IDD);
                    if (distance) ::SetWindowText(::GetDlgItem(input, CCrackInputDlg::IDC_DISTANCE), distance);
                    ::PostMessage(input, WM_KEYBOARD_DONE, KEYBOARD_DONE_OK, 0);
                });
                ASSERT_TRUE(d.WaitUntil([&] { return done.load(); }, 10000, "input closed"));
            });
    };
    auto sonic = []() -> const CSonicPoint& { return g_CrackDoc.m_sonicFile.m_arrComponents[1].m_arrPoints[1]; };
    auto crack = []() -> const CCrackPoint& { return g_CrackDoc.m_resultSet.m_arrRecords[1].m_arrPoints[1]; };
    ASSERT_EQ(crack().m_fDepth, kStoredDepth);
    for (int kind : {1, 2, 4, 5}) {
        SCOPED_TRACE(kind);
        edit(kind, nullptr);
        EXPECT_EQ(g_UiState.m_bModified, 0);
        EXPECT_EQ(sonic().m_fAmplitude, kAmplitude);
        EXPECT_EQ(sonic().m_fFrequency, kFrequency);
        EXPECT_EQ(sonic().m_fDistance, 150.123457f);
        EXPECT_EQ(crack().m_fDistance, 150.123457f);
        EXPECT_EQ(sonic().m_fSoundTime, 48.765432f);
        EXPECT_EQ(crack().m_fDepth, kStoredDepth) << "the depths worked out again";
    }
    // What Exit does: a component nobody changed is not written again.
    EXPECT_TRUE(RunWithPrompts(ui, [] {
                    CCrackDlg dlg;
                    EXPECT_TRUE(dlg.CompleteComponent());
                }).empty());
    EXPECT_TRUE(r8test::ReadHostFile(Folder() + "BEAM.QCW") == written) << "the file changed";

    edit(1, u"130");
    EXPECT_EQ(g_UiState.m_bModified, 1);
    EXPECT_NE(crack().m_fDepth, kStoredDepth) << "worked out again";
    EXPECT_TRUE(RunWithPrompts(ui, [] {
                    CCrackDlg dlg;
                    EXPECT_TRUE(dlg.CompleteComponent());
                }).empty());
    EXPECT_FALSE(r8test::ReadHostFile(Folder() + "BEAM.QCW") == written);
    open();
    EXPECT_EQ(sonic().m_fDistance, 130.0f);
    EXPECT_EQ(crack().m_fDistance, 130.0f);
    EXPECT_EQ(sonic().m_fAmplitude, kAmplitude);
    EXPECT_EQ(sonic().m_fFrequency, kFrequency);
    EXPECT_EQ(g_CrackDoc.m_sonicFile.m_arrComponents[1].m_arrPoints[0].m_fDistance, 100.123457f);
}

} // namespace
