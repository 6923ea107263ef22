// The crack main dialog's component files through the real file layer: a
// component opened from a file goes back into that file, whatever name the
// file stores, and a save asks before it replaces another component's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackStartup.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/base/BenchSettings.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/OwnFileCompletion.h"
#include "tests/support/ProgramLifetime.h"
#include "tests/support/PromptAnswers.h"
#include "tests/support/TempImage.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::UiSession;

class CrackFilesTest : public ::testing::Test {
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
        for (int i = 0; i < points; ++i) doc.m_sonicFile.m_arrComponents[0].m_arrPoints[i].Reset(1024);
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
        for (auto& e : fs::directory_iterator(Folder())) names.push_back(e.path().filename().string());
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
        const auto prompts = RunWithPrompts(
            ui,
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

}  // namespace
