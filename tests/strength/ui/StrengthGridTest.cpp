// The strength program's result grid and result page through the real pump: the
// layout by rule, the highlighted row, the walk of the input dialog down the
// test areas, the strength from a curve file of the image, a damaged curve file,
// drag scrolling, and the result page beside the grid.
//
// The main dialog runs with only the children the grid needs (waveform view,
// grid, result page): no acquisition thread, battery monitor or network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/WaveView.h"
#include "framework/DataNames.h"
#include "framework/InputDlg.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/grid/GridCtrl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "platform/threads/CriticalSection.h"
#include "platform/ui/WindowApi.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/QfStrengthGraphDlg.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthStartup.h"
#include "tests/support/CutLabels.h"
#include "tests/support/MainDialogRun.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempImage.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

using platform::testing::UiDriver;
using platform::testing::UiSession;

constexpr const char* kCurveFolder = "Flash Disk/V8Uzoz/R8X00Strength/cve";

// The source tree: from ctest's environment, else beside this file.
std::string SourceDir()
{
    // R8_SOURCE_DIR wins when set; otherwise the path of this file is cut before its last
    // "/tests/", so "/src/r8/tests/strength/ui/StrengthGridTest.cpp" gives "/src/r8". Without
    // "/tests/" in the path, rfind yields npos and substr returns the whole path unchanged.
    if (const char* v = std::getenv("R8_SOURCE_DIR")) return v;
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/tests/"));
}

// The program's globals live as long as the process, as on the device, which
// leaves with _exit and never destroys its application object: the test process
// leaves the same way once its tests are done (the registration happens after
// every global was built, so it runs before any of them is destroyed).
class LeaveLikeTheProgram : public ::testing::Environment
{
public:
    // Runs once, before the first test. The handler it registers is the last one added, so it runs
    // before handlers registered earlier and before the destructors of every object built before
    // it.
    void SetUp() override
    {
        std::atexit([] {
            // _Exit runs no stdio cleanup, so buffered test output would be lost without this
            // flush.
            std::fflush(nullptr);
            // The exit status replaces whatever main would have returned: 1 if any test failed,
            // otherwise 0.
            std::_Exit(::testing::UnitTest::GetInstance()->Failed() ? 1 : 0);
        });
    }
};
// Registered during static initialisation; googletest takes ownership of the environment, and the
// pointer is kept only for this side effect.
[[maybe_unused]] ::testing::Environment* const g_leave = ::testing::AddGlobalTestEnvironment(new LeaveLikeTheProgram);

// The main dialog with the grid's children only.
class GridHost : public CStrengthDlg
{
public:
    // The order matters: the layout is computed before the dialog is moved and before its children
    // are created at the rectangles it yields. The current component is selected before the result
    // page receives it. The grid is filled last, once the grid window exists.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        g_UiState.ComputeLayout();
        MoveWindow(&g_UiState.m_rcScreen);
        SelectCurrentComponent();
        m_pWaveView->Create(nullptr, nullptr, WS_CHILD | WS_BORDER, g_UiState.m_rcWaveView, this, IDC_WAVEVIEW);
        // The waveform view reads its display settings through this pointer into the host's own
        // m_waveInfo.
        m_pWaveView->m_pInfo = &m_waveInfo;
        m_pWaveView->ShowWindow(SW_SHOW);
        m_pGrid->Create(g_UiState.m_rcGrid, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
        // The grid takes its font from slot 4 of the shared font table, and TRUE asks it to redraw
        // with that font.
        m_pGrid->SetFont(&g_UiState.m_fonts[4], TRUE);
        // A result page is created and owned here only when the base dialog has not supplied one.
        if (!m_pResultPage) {
            m_ownPage = std::make_unique<CQfStrengthGraphDlg>(this);
            m_pResultPage = m_ownPage.get();
        }
        // The component must be handed over before Create, so the page can show it from its first
        // paint.
        m_pResultPage->m_pComponent = m_pComponent;
        m_pResultPage->Create(CQfStrengthGraphDlg::IDD, this);
        m_pResultPage->ShowWindow(SW_SHOW);
        FillGrid(0);
        return TRUE;
    }
    // The pointer is cleared in the body, before the m_ownPage member deletes the page, so the
    // base destructor that runs afterwards never sees a pointer to a deleted page.
    ~GridHost() override
    {
        if (m_ownPage) {
            m_ownPage->DestroyWindow();
            m_pResultPage = nullptr;
        }
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // A message consumed as a grid drag is swallowed (TRUE) and never reaches the dialog's own
        // translation.
        if (HandleGridDrag(pMsg)) return TRUE;
        return CDialog::PreTranslateMessage(pMsg);
    }
    using CStrengthDlg::OnNotify;

private:
    // Owns the result page when OnInitDialog had to create it; stays empty otherwise.
    std::unique_ptr<CQfStrengthGraphDlg> m_ownPage;
};

// The shape of a test component. The defaults give seven points, three per area, rule 1 and the
// China.cve curve.
struct Component {
    int points = 7;
    int perArea = 3;
    int rule = 1;
    const char* curve = "China.cve";
};

// A measured component as the measuring code leaves it: every point named,
// timed (50 µs + index) and at 200 mm (second distance 450 mm), the areas with
// their slots; point 4 invalid and area 2 with sixteen rebound readings.
void MakeComponent(const Component& c)
{
    // Starts from cleared parameters so that nothing from a previous case leaks into the new
    // document.
    g_TestPara.Reset();
    g_TestPara.m_nRule = static_cast<WORD>(c.rule);
    g_TestPara.m_nPointsPerArea = static_cast<WORD>(c.perArea);
    // Rounds up, so a short last area still counts: 7 points at 3 per area give (7+2)/3 = 3 areas,
    // 8 give 3, 60 give 20.
    const int areas = (c.points + c.perArea - 1) / c.perArea;
    g_TestPara.m_nAreaCount = static_cast<WORD>(areas);
    g_TestPara.m_fDistance = 200.0f;
    g_TestPara.m_fDistance2 = 450.0f;
    // The curve name is stored in the parameters' GBK byte field, which is where the document
    // looks for it.
    CopyToGbkField(g_TestPara.m_szCurveFile, sizeof g_TestPara.m_szCurveFile, CString(c.curve));
    // Builds a new document from the parameters. Its current component is then filled directly,
    // point by point, and kept in step with the strength data's areas.
    g_ProjectDoc.NewDocument(g_TestPara);
    CSonicComponent& comp = g_ProjectDoc.m_SonicFile.m_arrComponents[g_ProjectDoc.m_nCurComponent];
    comp.m_nPointsPerArea = static_cast<SHORT>(c.perArea);
    comp.m_arrPoints.SetSize(c.points);
    comp.m_nPointCount = static_cast<SHORT>(c.points);
    CStrengthComponent& strength = g_ProjectDoc.m_StrengthData.m_Component;
    strength.m_arrAreas.SetSize(areas);
    strength.m_nAreaCount = static_cast<SHORT>(areas);
    for (int k = 0; k < c.points; ++k) {
        CSonicPoint& p = comp.m_arrPoints[k];
        // Area number and place within the area, which the grid shows as names like "001-01" and
        // "002-02".
        p.SetName(k / c.perArea + 1, k % c.perArea + 1);
        // Point 1 therefore reads 50.00 in the time column, point 2 reads 51.00, and so on.
        p.m_fSoundTime = 50.0f + static_cast<float>(k);
        // Only the fourth point is invalid, which is why the grid shows "---" for its time on row
        // 4.
        p.m_nValid = k == 3 ? 0 : 1;
        p.m_fDistance = 200.0f;
        p.m_fDistance2 = 450.0f;
        // Each area gets the time, validity and distance of each of its points in the slot for
        // that point's place. Setting the state to 1 marks the area as measured.
        CTestArea& a = strength.m_arrAreas[k / c.perArea];
        a.m_nAreaNo = static_cast<WORD>(k / c.perArea + 1);
        a.m_pSoundTimes[k % c.perArea] = p.m_fSoundTime;
        a.m_pValid[k % c.perArea] = static_cast<WORD>(p.m_nValid);
        a.m_fDistance = 200.0f;
        a.m_fDistance2 = 450.0f;
        a.m_nState = 1;
    }
    // Only area 2 has readings, so the Rm cells of area 2 are read-only while area 1's Rm can be
    // typed.
    if (areas > 1)
        for (SHORT& r : strength.m_arrAreas[1].m_nRebound)
            r = 36;
    // Puts the cursor back on point 1, column 1, with data taken and nothing modified, as the
    // program has it after measuring.
    g_UiState.m_nShownPoint = 1;
    g_UiState.m_nGridColumn = 1;
    g_UiState.m_nLastGridRow = 0;
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bModified = 0;
    g_UiState.m_nSampleState = 0;
}

// A fresh image with the language files and the delivered curve files.
struct GridSession {
    explicit GridSession(int language = 0)
    {
        // A fresh program folder on the image, including the language files, for each session.
        InstallProgramFolder(kStrengthProgramFolder, TRUE);
        g_UiState.SetLanguage(language);
        g_UiState.m_nColorScheme = 0;
        // Writes the delivered curve files into the image's root. A failing script is reported,
        // but the test goes on and fails later on the missing curves.
        const std::string command = "python3 '" + SourceDir() + "/tools/make-curves.py' '" + ui.Image().Root() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // Restores the language and colour scheme that the next session and the other tests expect.
    ~GridSession()
    {
        g_UiState.SetLanguage(0);
        g_UiState.m_nColorScheme = 0;
    }
    // Turns a path relative to the image into a host path that the test can read or write
    // directly.
    std::string Host(const std::string& relative) { return ui.Image().Root() + "/" + relative; }
    // Members are built before the constructor body runs, so ui.Image() is already usable there.
    UiSession ui;
};

// The grid's cell centre in screen coordinates.
CPoint CellCentre(UiDriver& d, GridHost& dlg, int row, int col)
{
    CPoint centre;
    // Runs on the UI thread. EnsureVisible scrolls first, so the rectangle belongs to a cell that
    // is on screen; it is then turned into screen coordinates for the tap.
    d.OnUi([&] {
        dlg.m_pGrid->EnsureVisible(row, col);
        CRect r;
        dlg.m_pGrid->GetCellRect(row, col, &r);
        dlg.m_pGrid->ClientToScreen(&r);
        centre = r.CenterPoint();
    });
    return centre;
}

void TapCell(UiDriver& d, GridHost& dlg, int row, int col)
{
    const CPoint c = CellCentre(d, dlg, row, col);
    d.TapAt(c.x, c.y);
}

// Rules 1 and 5 add a carbonation column, making nine columns with the strength in column 8. The
// other rules have eight columns, with the strength in column 7.
TEST(StrengthGrid, LayoutFollowsTheRule)
{
    struct Case {
        int rule;
        int columns;
        const TCHAR* header7;
        const TCHAR* row2Distance; // rule 11 shows the second distance on even rows
    } cases[] = {
        {0, 8, u"换算强度\n(MPa)", u"200"},  {1, 9, u"碳化\n深度", u"200"},       {5, 9, u"碳化\n深度", u"200"},
        {11, 8, u"换算强度\n(MPa)", u"450"}, {12, 8, u"换算强度\n(MPa)", u"200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Each rule gets its own image, document and dialog, so the cases cannot affect one
        // another.
        GridSession s;
        MakeComponent({7, 3, c.rule, "China.cve"});
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     d.OnUi([&] {
                         CGridCtrl& g = *dlg.m_pGrid;
                         EXPECT_EQ(g.GetColumnCount(), c.columns);
                         // One header row plus one row for each of the seven points.
                         EXPECT_EQ(g.GetRowCount(), 8);
                         EXPECT_EQ(g.GetFixedRowCount(), 1);
                         EXPECT_EQ(g.GetFixedColumnCount(), 1);
                         EXPECT_EQ(g.GetItemText(0, 0), CString(u"测点\n序号"));
                         EXPECT_EQ(g.GetItemText(0, 7), CString(c.header7));
                         EXPECT_EQ(g.GetItemText(1, 0), CString(u"001-01"));
                         // Row 5 is point 5: 4/3+1 = area 2, 4%3+1 = place 2.
                         EXPECT_EQ(g.GetItemText(5, 0), CString(u"002-02"));
                         EXPECT_EQ(g.GetItemText(1, 1), CString(u"200"));
                         EXPECT_EQ(g.GetItemText(2, 1), CString(c.row2Distance));
                         EXPECT_EQ(g.GetItemText(3, 1), CString(u"200"));
                         EXPECT_EQ(g.GetItemText(1, 2), CString(u"50.00"));
                         EXPECT_EQ(g.GetItemText(4, 2), CString(u"---"));
                         // The area's values repeat on each of its rows.
                         EXPECT_EQ(g.GetItemText(4, 5), g.GetItemText(6, 5));
                         // Read-only cells: the results, and Rm where readings exist (area 2).
                         auto ro = [&](int r, int col) { return (g.GetItemState(r, col) & GVIS_READONLY) != 0; };
                         // Distance is editable, velocity and Va are read-only, and Rm is editable
                         // in area 1 but read-only in area 2, which has readings. Ra is read-only.
                         EXPECT_FALSE(ro(1, 1));
                         EXPECT_TRUE(ro(1, 3));
                         EXPECT_TRUE(ro(1, 4));
                         EXPECT_FALSE(ro(1, 5));
                         EXPECT_TRUE(ro(4, 5));
                         EXPECT_TRUE(ro(1, 6));
                         // Column 7 is read-only only when it holds the computed strength. When it
                         // holds carbonation it is typed, and the strength moves to read-only
                         // column 8.
                         EXPECT_EQ(ro(1, 7), c.columns == 8);
                         if (c.columns == 9) {
                             EXPECT_TRUE(ro(1, 8));
                         }
                     });
                     // Closing the modal dialog ends DoModal, which ends the run.
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
    }
}

TEST(StrengthGrid, ResetStartsANewDocumentAndAnEmptyGrid)
{
    GridSession s;
    MakeComponent({7, 3, 1, "China.cve"});
    GridHost dlg;
    s.ui.Run([&] { return dlg.DoModal(); },
             [&](UiDriver& d) {
                 d.WaitForDialog(CStrengthDlg::IDD, 5000);
                 d.OnUi([&] {
                     // Every flag is set away from its reset value, so that each expectation below
                     // shows that ResetDisplay itself cleared it.
                     g_UiState.m_nShownPoint = 5;
                     g_UiState.m_nGridColumn = 3;
                     g_UiState.m_bModified = 1;
                     g_UiState.m_bFileLoaded = 1;
                     g_UiState.m_nPointCounter = 7;
                     g_UiState.m_bRetesting = 1;
                     g_UiState.m_bZeroRequested = 1;
                     dlg.ResetDisplay();
                     EXPECT_EQ(g_UiState.m_bDataTaken, 0);
                     EXPECT_EQ(g_UiState.m_bModified, 0);
                     EXPECT_EQ(g_UiState.m_bFileLoaded, 0);
                     EXPECT_EQ(g_UiState.m_nPointCounter, 0);
                     EXPECT_EQ(g_UiState.m_bRetesting, 0);
                     EXPECT_EQ(g_UiState.m_bZeroRequested, 0);
                     EXPECT_EQ(g_UiState.m_nSampleState, 0);
                     EXPECT_EQ(g_UiState.m_nShownPoint, 1);
                     EXPECT_EQ(g_UiState.m_nGridColumn, 1);
                     // After a reset the last grid row is 1, not 0 as MakeComponent left it.
                     EXPECT_EQ(g_UiState.m_nLastGridRow, 1);
                     EXPECT_EQ(g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_nPointCount, 0);
                     // The header row alone.
                     EXPECT_EQ(dlg.m_pGrid->GetRowCount(), 1);
                     // The columns stay those of rule 1 even though the grid keeps only its header
                     // row.
                     EXPECT_EQ(dlg.m_pGrid->GetColumnCount(), 9);
                     EXPECT_TRUE(dlg.m_pGrid->IsWindowVisible());
                     dlg.EndDialog(IDCANCEL);
                 });
             });
}

TEST(StrengthGrid, EnglishHeaders)
{
    // Language 1 gives the English texts. Four points at two per area are enough, since only the
    // header row is read.
    GridSession s(1);
    MakeComponent({4, 2, 1, "China.cve"});
    GridHost dlg;
    s.ui.Run([&] { return dlg.DoModal(); },
             [&](UiDriver& d) {
                 d.WaitForDialog(CStrengthDlg::IDD, 5000);
                 d.OnUi([&] {
                     const TCHAR* expected[] = {u"No.\n",      u"Distance\n(mm)", u"Time\n(us)",
                                                u"Vm\n(km/s)", u"Va\n(km/s)",     u"Rm\n",
                                                u"Ra\n",       u"dm\n(mm)",       u"Fcu\n(MPa)"};
                     for (int c = 0; c < 9; ++c)
                         EXPECT_EQ(dlg.m_pGrid->GetItemText(0, c), CString(expected[c])) << c;
                 });
                 d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
             });
}

TEST(StrengthGrid, ResultValuesStayVisibleOnTheDarkScheme)
{
    GridSession s;
    MakeComponent({3, 3, 1, "China.cve"});
    // Both schemes are set and applied before the dialog is created, so the page and the grid are
    // built with the dark colours.
    g_UiState.m_nColorScheme = g_UiState.m_nGridScheme = 1;
    g_UiState.ApplyColorScheme();
    GridHost dlg;
    s.ui.Run([&] { return dlg.DoModal(); },
             [&](UiDriver& d) {
                 d.WaitForDialog(CStrengthDlg::IDD, 5000);
                 d.OnUi([&] {
                     CQfStrengthGraphDlg& page = *dlg.m_pResultPage;
                     EXPECT_EQ(page.m_crBack, RGB(0, 0, 0));
                     EXPECT_EQ(page.ResultTextColor(), g_UiState.m_crText);
                     // The page's text colour is the scheme's text colour and must differ from the
                     // black background.
                     EXPECT_NE(page.ResultTextColor(), page.m_crBack);
                 });
                 d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
             });
    // GridSession's destructor resets only m_nColorScheme, so the grid scheme and the applied
    // colours are restored here.
    g_UiState.m_nColorScheme = g_UiState.m_nGridScheme = 0;
    g_UiState.ApplyColorScheme();
}

// What the operator must read is drawn whole on the 640 x 480 screen, in both
// languages: the widest values of the result page (an estimate out of range, a
// two-digit deviation) and every column of the grid, the carbonation column too.
TEST(StrengthGrid, ResultPageAndGridShowTheirTextsWhole)
{
    // Both languages, since the English and Chinese texts differ in width.
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        GridSession s(language);
        MakeComponent({6, 3, 1, "China.cve"});
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     d.OnUi([&] {
                         CStrengthComponent& c = g_ProjectDoc.m_StrengthData.m_Component;
                         c.m_fEstStrength = 8.6f; // "<10.0MPa"
                         c.m_fMinStrength = 108.8f;
                         c.m_fMeanStrength = 110.4f;
                         c.m_fStdDev = 10.15f;
                         // Six points make two areas. Each gets the widest values, so any column
                         // too narrow for them would show up.
                         for (int a = 0; a < c.m_arrAreas.GetSize(); ++a) {
                             c.m_arrAreas[a].m_fCarbonation = 6.0f;
                             c.m_arrAreas[a].m_fCorrStrength = 108.8f;
                             c.m_arrAreas[a].m_fRm = 36.0f;
                         }
                         EXPECT_EQ(dlg.m_pGrid->GetColumnCount(), 9) << "the rule has the carbonation column";
                     });
                     d.OnUi([&] {
                         // Refreshes and repaints the page and the grid inside CutTexts, and
                         // expects it to report no strings.
                         EXPECT_EQ(CutTexts([&] {
                                       dlg.m_pResultPage->Refresh();
                                       dlg.FillGrid(0);
                                       dlg.m_pGrid->RedrawWindow();
                                       dlg.m_pResultPage->RedrawWindow();
                                   }),
                                   std::vector<std::string>{});
                     });
                     // A screenshot is saved only when R8_CUT_SHOTS names a folder, one file per
                     // language.
                     if (const char* folder = std::getenv("R8_CUT_SHOTS"))
                         d.Screenshot(std::string(folder) + "/strength-" + std::to_string(language) + ".png");
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
    }
}

TEST(StrengthGrid, CurrentRowIsHighlightedByTheScheme)
{
    struct Case {
        SHORT scheme;
        COLORREF highlight;
    } cases[] = {{0, RGB(255, 255, 0)}, {1, RGB(50, 50, 255)}};
    for (const Case& c : cases) {
        GridSession s;
        // Five points in one area, so every row belongs to the same area.
        MakeComponent({5, 5, 1, "China.cve"});
        g_UiState.m_nColorScheme = c.scheme;
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     // A tap on row 3 makes it the current point.
                     TapCell(d, dlg, 3, 2);
                     // The tap is handled by the dialog's own loop, so the script waits for the
                     // shown point to change rather than reading it at once.
                     d.WaitUntil([&] { return g_UiState.m_nShownPoint == 3; }, 5000, "row 3 current");
                     d.OnUi([&] {
                         CGridCtrl& g = *dlg.m_pGrid;
                         for (int col = 1; col < g.GetColumnCount(); ++col) {
                             EXPECT_EQ(g.GetItemBkColour(3, col), c.highlight) << col;
                             EXPECT_EQ(g.GetItemBkColour(1, col), g_UiState.m_crBack) << col;
                         }
                         // The current row grows to the header's height.
                         EXPECT_EQ(g.GetRowHeight(3), g.GetRowHeight(0));
                         // The focus follows the tapped cell, and the chosen column is recorded in
                         // the shared UI state.
                         EXPECT_EQ(g.GetFocusCell().row, 3);
                         EXPECT_EQ(g.GetFocusCell().col, 2);
                         EXPECT_EQ(g_UiState.m_nGridColumn, 2);
                         // The waveform view shows that point.
                         EXPECT_STREQ(dlg.m_pWaveView->m_pPoint->m_szName, "001-03");
                     });
                     // A look at the screen when asked for.
                     if (const char* shot = std::getenv("R8_GRID_SHOT"); shot && c.scheme == 0) d.Screenshot(shot);
                     // Taps on the header or the name column change nothing.
                     TapCell(d, dlg, 0, 4);
                     TapCell(d, dlg, 2, 0);
                     d.OnUi([&] { EXPECT_EQ(g_UiState.m_nShownPoint, 3); });
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
    }
}

// What one showing of the input dialog saw and what the script answered.
struct Showing {
    // The caption and mode the grid handed to the input dialog through the shared UI state, and
    // the rebound and carbonation values it proposed.
    CString caption;
    SHORT mode;
    float rebound;
    float carbonation;
};

CInputDlg* OpenInput(UiDriver& d)
{
    // Waits up to five seconds for the dialog, then looks up its MFC object on the UI thread,
    // where the permanent handle map lives.
    HWND hwnd = d.WaitForDialog(CInputDlg::IDD, 5000);
    CInputDlg* dlg = nullptr;
    d.OnUi([&] { dlg = static_cast<CInputDlg*>(CWnd::FromHandlePermanent(hwnd)); });
    return dlg;
}

void WaitInputClosed(UiDriver& d, HWND previous)
{
    // Closed means the input dialog now found has a different handle, because the next area's
    // dialog has opened, or the old window no longer exists.
    d.WaitUntil([&] { return d.FindDialog(CInputDlg::IDD) != previous || !IsWindow(previous); }, 5000,
                "input dialog closed");
}

TEST(StrengthGrid, AreaInputWalksDownTheAreasUntilCancelled)
{
    struct Case {
        int startRow;
        int column;
        int confirms;        // dialogs confirmed before one is cancelled
        int expectedDialogs; // dialogs shown in all
        SHORT expectedMode;
        int expectedCurrent;
    } cases[] = {
        // Rm of point 2, three points per area, eight points: areas 1, 2, 3 at place 2 (rows 2, 5, 8).
        {2, 5, 9, 3, 3, 8},
        // Cancelled at the second area: only the first is taken.
        {2, 5, 1, 2, 3, 2},
        // Distance of point 7: areas 3 only (row 7 is the last place 1 row).
        {7, 1, 9, 1, 0, 7},
        // Carbonation of point 1, cancelled at once: nothing changes, nothing recomputed.
        {1, 7, 0, 1, 4, 1},
    };
    for (const Case& c : cases) {
        // One number for each case: row 2, column 5 traces as 25.
        SCOPED_TRACE(c.startRow * 10 + c.column);
        GridSession s;
        // Eight points at three per area give areas of 3, 3 and 2 points.
        MakeComponent({8, 3, 1, "China.cve"});
        // No readings anywhere: Rm is typed.
        auto& all = g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas;
        // MakeComponent gave area 2 readings; clearing them makes Rm typed in every area, so the
        // walk covers all of them.
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            for (SHORT& r : all[i].m_nRebound)
                r = 0;
        std::vector<Showing> shown;
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     // First tap selects, second opens the editing.
                     TapCell(d, dlg, c.startRow, c.column);
                     d.WaitUntil([&] { return g_UiState.m_nShownPoint == c.startRow; }, 5000, "row selected");
                     TapCell(d, dlg, c.startRow, c.column);
                     // One pass for each dialog expected. Each pass records what the dialog was
                     // given, then either confirms or cancels it and waits for it to go.
                     for (int i = 0; i < c.expectedDialogs; ++i) {
                         CInputDlg* input = OpenInput(d);
                         HWND hwnd = nullptr;
                         d.OnUi([&] {
                             hwnd = input->GetSafeHwnd();
                             shown.push_back({g_UiState.m_strInputCaption, g_UiState.m_nInputMode,
                                              g_UiState.m_fInputRebound, g_UiState.m_fInputCarbonation});
                         });
                         if (i < c.confirms) {
                             d.OnUi([&] {
                                 CString v;
                                 // The i-th confirmed dialog types Rm 30 + i, so each area can be
                                 // told apart afterwards: first area 30, next 31.
                                 v.Format(u"%d", 30 + i);
                                 input->m_editRebound.SetWindowText(v);
                                 input->m_editCarbonation.SetWindowText(u"1.5");
                                 input->m_editDistance.SetWindowText(u"250");
                                 input->OnConfirm();
                             });
                         } else {
                             // Cancelling ends the walk, which is why no dialog is left after the
                             // loop.
                             d.OnUi([&] { input->EndDialog(IDCANCEL); });
                         }
                         WaitInputClosed(d, hwnd);
                     }
                     d.OnUi([&] {
                         EXPECT_EQ(d.FindDialog(CInputDlg::IDD), nullptr);
                         dlg.EndDialog(IDCANCEL);
                     });
                 });
        ASSERT_EQ(static_cast<int>(shown.size()), c.expectedDialogs);
        // Index of the area holding the start row: row 2 gives 0, row 7 gives 2.
        const int first = (c.startRow - 1) / 3;
        for (int i = 0; i < c.expectedDialogs; ++i) {
            CString caption;
            // The caption names each area in turn, with its number in three digits, starting with
            // the first area.
            caption.Format(u"请输入%03d测区的数据:", first + i + 1);
            EXPECT_EQ(shown[i].caption, caption);
            EXPECT_EQ(shown[i].mode, c.expectedMode);
        }
        const auto& areas = g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas;
        const auto& points = g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_arrPoints;
        // Confirms beyond the dialogs shown count for nothing: 9 confirms with 3 dialogs means 3
        // areas taken.
        const int taken = std::min(c.confirms, c.expectedDialogs);
        for (int a = 0; a < 3; ++a) {
            // Only areas from the first one up to the last confirmed one received the typed
            // values. The other areas keep MakeComponent's Rm 0 and distance 200 mm.
            const bool typed = a >= first && a < first + taken;
            SCOPED_TRACE(a);
            EXPECT_FLOAT_EQ(areas[a].m_fRm, typed ? 30.0f + static_cast<float>(a - first) : 0.0f);
            EXPECT_FLOAT_EQ(areas[a].m_fDistance, typed ? 250.0f : 200.0f);
            if (typed) {
                EXPECT_FLOAT_EQ(areas[a].m_fCarbonation, 1.5f);
            }
            // Each area's points take the typed distance too. The last area stops at point 8, so k
            // < 8 bounds it.
            for (int k = a * 3; k < std::min(8, a * 3 + 3); ++k)
                EXPECT_FLOAT_EQ(points[k].m_fDistance, typed ? 250.0f : 200.0f) << k;
        }
        // Modified only when at least one area was confirmed.
        EXPECT_EQ(g_UiState.m_bModified, taken > 0 ? 1 : 0);
        EXPECT_EQ(g_UiState.m_nShownPoint, c.expectedCurrent);
        // Confirmed areas were recomputed; a walk cancelled at once computes nothing.
        if (taken > 0) {
            EXPECT_GT(areas[first].m_fCorrVelocity, 0.0f);
        } else {
            EXPECT_EQ(areas[first].m_fCorrVelocity, 0.0f);
        }
    }
}

TEST(StrengthGrid, AreaInputWritesOnlyWhatWasTyped)
{
    // Many-digit values, a carbonation the dialog shows as 0 and an area whose
    // points lie at different distances: an OK with nothing typed leaves them all.
    struct Case {
        const char16_t* rebound; // typed, or nullptr
        const char16_t* distance;
        bool modified;
        float rm, carbonation, distance0, distance2;
    } cases[] = {
        {nullptr, nullptr, false, 35.123457f, 0.0005f, 203.45679f, 198.7654f},
        {u"31", nullptr, true, 31.0f, 0.0005f, 203.45679f, 198.7654f},
        // A real change recomputes the area, and the calculation keeps a typed Rm to one decimal.
        {nullptr, u"250", true, 35.1f, 0.0005f, 250.0f, 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modified ? (c.rebound ? "rebound typed" : "distance typed") : "nothing typed");
        GridSession s;
        MakeComponent({8, 3, 1, "China.cve"});
        auto& areas = g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas;
        auto& points = g_ProjectDoc.m_SonicFile.m_arrComponents[0].m_arrPoints;
        // Area 1 is made typed by clearing its readings. It is then given values whose text shown
        // in the dialog would not read back bit for bit.
        for (SHORT& r : areas[0].m_nRebound)
            r = 0;
        areas[0].m_fRm = 35.123457f;
        areas[0].m_fCarbonation = 0.0005f;
        areas[0].m_fDistance = 203.45679f;
        // The area's points lie at two distances, so an untyped distance must not pull them to one
        // value.
        points[0].m_fDistance = points[1].m_fDistance = 203.45679f;
        points[2].m_fDistance = 198.7654f;
        // Kept so that an OK with nothing typed can be shown to have recomputed nothing.
        const float corrVelocity = areas[0].m_fCorrVelocity;
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     // Row 1, column 5 is Rm of point 1. The second tap opens the walk at area 1.
                     TapCell(d, dlg, 1, 5);
                     d.WaitUntil([&] { return g_UiState.m_nShownPoint == 1; }, 5000, "row selected");
                     TapCell(d, dlg, 1, 5);
                     // Area 1 confirmed, area 2 cancelled.
                     for (int i = 0; i < 2; ++i) {
                         CInputDlg* input = OpenInput(d);
                         HWND hwnd = nullptr;
                         d.OnUi([&] {
                             hwnd = input->GetSafeHwnd();
                             // The second dialog, for area 2, is cancelled, which ends the walk
                             // after area 1.
                             if (i == 1) {
                                 input->EndDialog(IDCANCEL);
                                 return;
                             }
                             // Only the fields named by the case are typed; the others keep
                             // whatever the dialog put in them.
                             if (c.rebound) input->m_editRebound.SetWindowText(c.rebound);
                             if (c.distance) input->m_editDistance.SetWindowText(c.distance);
                             input->OnConfirm();
                         });
                         WaitInputClosed(d, hwnd);
                     }
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
        EXPECT_EQ(g_UiState.m_bModified, c.modified ? 1 : 0);
        // Exact comparisons: values not typed must come back unchanged to the last bit, and a
        // typed distance of 250 reaches the area and both of its points.
        EXPECT_EQ(areas[0].m_fRm, c.rm);
        EXPECT_EQ(areas[0].m_fCarbonation, c.carbonation);
        EXPECT_EQ(areas[0].m_fDistance, c.distance0);
        EXPECT_EQ(points[0].m_fDistance, c.distance0);
        EXPECT_EQ(points[2].m_fDistance, c.distance2);
        if (!c.modified) {
            EXPECT_EQ(areas[0].m_fCorrVelocity, corrVelocity) << "nothing recomputed";
        }
    }
}

TEST(StrengthGrid, AnEditedCaptionWithOtherConversionsFallsBackOnTheBuiltInText)
{
    struct Case {
        const char* line; // MSG_40 as an operator left it in the language file
        const TCHAR* caption;
    } cases[] = {
        {"MSG_40=Area %s, please:", u"Area 002, please:"},
        {"MSG_40=%s%s%n", u"请输入002测区的数据:"},
        {"MSG_40=%d area", u"请输入002测区的数据:"},
        {"MSG_40=100%% of %s", u"100% of 002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GridSession s;
        // The Chinese language file inside the fresh image.
        const std::string path = s.Host("Flash Disk/V8Uzoz/R8X00Strength/lang_Ch.ini");
        std::string bytes = r8test::ReadHostFile(path);
        const size_t at = bytes.find("MSG_40=");
        ASSERT_NE(at, std::string::npos);
        // Replaces the whole MSG_40 line up to its CRLF. Of the cases, only the format with a
        // single %s, and one with %% beside a %s, are taken; any other conversion gives the
        // built-in caption.
        bytes.replace(at, bytes.find("\r\n", at) - at, c.line);
        r8test::WriteHostFile(path, bytes);
        MakeComponent({6, 3, 1, "China.cve"});
        CString caption;
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     // Row 4 is the first point of area 2, and column 1 is its distance, so the
                     // caption names area "002".
                     TapCell(d, dlg, 4, 1);
                     d.WaitUntil([&] { return g_UiState.m_nShownPoint == 4; }, 5000, "row selected");
                     TapCell(d, dlg, 4, 1);
                     CInputDlg* input = OpenInput(d);
                     d.OnUi([&] {
                         caption = g_UiState.m_strInputCaption;
                         input->EndDialog(IDCANCEL);
                     });
                     // The walk ends after the cancel, so no input dialog may remain.
                     d.WaitUntil([&] { return d.FindDialog(CInputDlg::IDD) == nullptr; }, 5000, "input closed");
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
        EXPECT_EQ(caption, CString(c.caption));
        // Nothing was typed: nothing changed.
        EXPECT_EQ(g_UiState.m_bModified, 0);
    }
}

// The rebound correction of the curve file at a row key and column key, read
// straight from the file's bytes: 110 bytes of names and formula, then the
// tables (columns c, rows r, min, max, then (r + 1) rows of c floats: the key
// row first, each row led by its key).
float CurveTableValue(const std::string& bytes, int table, float rowKey, float columnKey)
{
    // The tables start after the 110-byte head.
    size_t at = 110;
    auto i32 = [&](size_t p) {
        int32_t v;
        std::memcpy(&v, bytes.data() + p, 4);
        return v;
    };
    auto f32 = [&](size_t p) {
        float v;
        std::memcpy(&v, bytes.data() + p, 4);
        return v;
    };
    for (int t = 0; t < table; ++t)
        at += 16 + 4 * static_cast<size_t>(i32(at)) * (i32(at + 4) + 1);
    const int c = i32(at), r = i32(at + 4);
    // keys is the start of the key row, whose first float is followed by the column keys.
    const size_t keys = at + 16;
    // Data rows are 1..r, each c floats long. The row whose leading key equals rowKey exactly is
    // searched for the column whose key equals columnKey.
    for (int row = 1; row <= r; ++row) {
        const size_t rowAt = keys + 4 * static_cast<size_t>(c) * row;
        if (f32(rowAt) != rowKey) continue;
        for (int col = 1; col < c; ++col)
            if (f32(keys + 4 * static_cast<size_t>(col)) == columnKey) return f32(rowAt + 4 * col);
    }
    // A missing key fails the test and yields 0.
    ADD_FAILURE() << "no entry";
    return 0.0f;
}

void RunCompute(UiSession& ui, GridHost& dlg, BOOL& result, const std::function<void(UiDriver&)>& more)
{
    // The callback has to be a plain function pointer, which a lambda with captures cannot give,
    // so it reaches the dialog and the result through these statics.
    static GridHost* s_dlg;
    static BOOL* s_result;
    s_dlg = &dlg;
    s_result = &result;
    ui.Run([&] { return dlg.DoModal(); },
           [&](UiDriver& d) {
               d.WaitForDialog(CStrengthDlg::IDD, 5000);
               // ComputeStrength may open a message box: it runs from a timer
               // callback inside the dialog's loop.
               d.OnUi([&] {
                   // A WM_TIMER message whose lParam holds a callback makes the dialog loop's
                   // dispatch call that callback. ComputeStrength, and any prompt box it opens,
                   // therefore run on the UI thread inside the modal loop, while the script goes
                   // on.
                   dlg.PostMessage(WM_TIMER, 77, reinterpret_cast<LPARAM>(+[](HWND, UINT, UINT_PTR, DWORD) {
                                       *s_result = s_dlg->ComputeStrength();
                                       // The display is refreshed after the computation, so the
                                       // grid shows the new results.
                                       s_dlg->RefreshDisplay(1);
                                   }));
               });
               // The script passed in by the test runs while the computation may still be pending
               // or waiting on a box.
               more(d);
               d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
           });
}

TEST(StrengthGrid, StrengthFromTheCurveFileOfTheImage)
{
    GridSession s;
    // The national rule without carbonation, test angle 90° upwards: the
    // rebound value is corrected by the curve file's angle table.
    MakeComponent({6, 3, 0, "China2020.cve"});
    CStrengthComponent& component = g_ProjectDoc.m_StrengthData.m_Component;
    component.m_nAngle = 90;
    component.m_nSurface = 0;
    CCurveRecord& record = g_ProjectDoc.m_StrengthData.m_CurveRecord;
    // The strength formula f = A · v^B · R^C, with these coefficients and no cores.
    record.m_fCoefA = 0.0056f;
    record.m_fCoefB = 1.439f;
    record.m_fCoefC = 1.769f;
    record.m_nCoreCount = 0;
    auto& areas = g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas;
    for (INT_PTR k = 0; k < areas.GetSize(); ++k) {
        CTestArea& a = areas[k];
        // Readings are cleared so the typed Rm of 40 is what gets corrected. All three points of
        // every area take 50 µs, so each area has the same velocity and strength.
        for (SHORT& r : a.m_nRebound)
            r = 0;
        a.m_fRm = 40.0f;
        for (int i = 0; i < 3; ++i)
            a.m_pSoundTimes[i] = 50.0f; // 200 mm / 50 µs = 4.00 km/s
        for (int i = 0; i < 3; ++i)
            a.m_pValid[i] = 1;
    }
    const std::string bytes = r8test::ReadHostFile(s.Host(std::string(kCurveFolder) + "/China2020.cve"));
    ASSERT_GT(bytes.size(), 110u);
    // Table 1 is the second table, read at row key Rm 40 and column key angle 90.
    const float angle = CurveTableValue(bytes, 1, 40.0f, 90.0f);
    const double R = 40.0 + angle;
    // The expected strength is computed in double with v = 4.0 km/s and is then formatted to one
    // decimal, as the grid shows it.
    const double f = 0.0056f * std::pow(4.0, static_cast<double>(1.439f)) * std::pow(R, static_cast<double>(1.769f));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f", f);

    GridHost dlg;
    BOOL result = FALSE;
    RunCompute(s.ui, dlg, result, [&](UiDriver& d) {
        // The result starts FALSE, so TRUE means ComputeStrength has run and succeeded.
        d.WaitUntil([&] { return result == TRUE; }, 5000, "computed");
        d.OnUi([&] {
            // Rows 1 and 4 lie in areas 1 and 2; with identical areas both show the same strength.
            EXPECT_EQ(dlg.m_pGrid->GetItemText(1, 7), CString(expected));
            EXPECT_EQ(dlg.m_pGrid->GetItemText(4, 7), CString(expected));
            EXPECT_EQ(dlg.m_pGrid->GetItemText(1, 3), CString(u"4.00"));
            char corrected[32];
            std::snprintf(corrected, sizeof corrected, "%.1f", R);
            // Column 6 shows the corrected rebound value R.
            EXPECT_EQ(dlg.m_pGrid->GetItemText(1, 6), CString(corrected));
        });
    });
    EXPECT_EQ(result, TRUE);
    char got[32];
    // The stored area strength has to give the same one-decimal text as the expected value.
    std::snprintf(got, sizeof got, "%.1f", static_cast<double>(areas[0].m_fCorrStrength));
    EXPECT_STREQ(got, expected);
}

TEST(StrengthGrid, ABrokenOrRefusedCurveLeavesTheResults)
{
    // A truncated file, a missing one, a name leading out of the folder and a name with a leading
    // space each give the same refusal.
    const char* names[] = {"Cut.cve", "Missing.cve", "..\\China.cve", " China.cve"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        GridSession s;
        const std::string whole = r8test::ReadHostFile(s.Host(std::string(kCurveFolder) + "/China.cve"));
        // Cut.cve keeps only the first 300 bytes of a real curve file.
        r8test::WriteHostFile(s.Host(std::string(kCurveFolder) + "/Cut.cve"), whole.substr(0, 300));
        MakeComponent({3, 3, 1, name});
        CTestArea& area = g_ProjectDoc.m_StrengthData.m_Component.m_arrAreas[0];
        // Results that must survive the refused computation untouched.
        area.m_fCorrStrength = 12.3f;
        area.m_fVelocity = 4.56f;
        g_ProjectDoc.m_StrengthData.m_Component.m_fEstStrength = 11.1f;
        GridHost dlg;
        // The result starts TRUE, so waiting for FALSE shows that ComputeStrength returned after
        // the box was closed.
        BOOL result = TRUE;
        RunCompute(s.ui, dlg, result, [&](UiDriver& d) {
            // An ASSERT here leaves only the script lambda, and the dialog is then closed by
            // RunCompute.
            ASSERT_NE(d.WaitForDialog(CPromptDlg::IDD, 5000), nullptr);
            EXPECT_EQ(d.Text(CPromptDlg::IDD, CPromptDlg::IDC_PROMPT_TEXT), CString(u"曲线文件无法打开!"));
            // The frame lock is free while the box is up.
            ASSERT_TRUE(TryEnterCriticalSection(&theApp.m_csFrame));
            LeaveCriticalSection(&theApp.m_csFrame);
            // OK dismisses the box so ComputeStrength can return.
            EXPECT_TRUE(d.Tap(CPromptDlg::IDD, IDOK));
            EXPECT_TRUE(d.WaitUntil([&] { return result == FALSE; }, 5000, "refused"));
        });
        EXPECT_FLOAT_EQ(area.m_fCorrStrength, 12.3f);
        EXPECT_FLOAT_EQ(area.m_fVelocity, 4.56f);
        EXPECT_FLOAT_EQ(g_ProjectDoc.m_StrengthData.m_Component.m_fEstStrength, 11.1f);
    }
}

TEST(StrengthGrid, LongComponentsRewriteTwoRowsAndFollowFarPoints)
{
    struct Case {
        int next;   // the new current point, coming from point 1 at the top
        int target; // scroll target in thousandths of the range; 0: no scroll
    } cases[] = {{50, 500}, {15, 0}, {21, 0}, {22, 33}, {45, 416}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        GridSession s;
        // Sixty points give 61 rows, far more than the grid shows at once.
        MakeComponent({60, 3, 1, "China.cve"});
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     d.OnUi([&] {
                         CGridCtrl& g = *dlg.m_pGrid;
                         // Row 2 is not current, so its height is the normal row height.
                         const int normal = g.GetRowHeight(2);
                         EXPECT_EQ(g.GetRowHeight(1), g.GetRowHeight(0));
                         // Something the grid shows but the document no longer holds:
                         // only the two rows are rewritten, not the whole grid.
                         g.SetItemText(30, 0, u"stale");
                         g_UiState.m_nShownPoint = static_cast<SHORT>(c.next);
                         g_UiState.m_nGridColumn = 2;
                         // Moves the current point from 1 to c.next through the shared UI state,
                         // then refreshes the display with 4.
                         dlg.RefreshDisplay(4);
                         EXPECT_EQ(g.GetItemText(30, 0), CString(u"stale"));
                         // The old current row drops back to the normal height, and the new one
                         // takes the header's height and the scheme-0 yellow.
                         EXPECT_EQ(g.GetRowHeight(1), normal);
                         EXPECT_EQ(g.GetRowHeight(c.next), g.GetRowHeight(0));
                         EXPECT_EQ(g.GetItemBkColour(c.next, 3), RGB(255, 255, 0));
                         EXPECT_EQ(g.GetItemBkColour(1, 3), g_UiState.m_crBack);
                         EXPECT_EQ(g.GetFocusCell().row, c.next);
                         EXPECT_EQ(g.GetFocusCell().col, 2);
                         EXPECT_EQ(g_UiState.m_nLastGridRow, c.next);
                         // The position was set before the current row grew to the
                         // header's height.
                         int low = 0, high = 0;
                         g.GetScrollRange(SB_VERT, &low, &high);
                         // The range is reduced by the current row's growth above the normal
                         // height. The position then equals that reduced range times target/1000
                         // in integers: a reduced range of 1200 with target 500 gives 600.
                         high -= g.GetRowHeight(0) - normal;
                         EXPECT_EQ(g.GetScrollPos(SB_VERT), c.target ? high * c.target / 1000 : 0);
                     });
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
    }
}

TEST(StrengthGrid, DragScrollsTheGridByPages)
{
    GridSession s;
    MakeComponent({60, 3, 1, "China.cve"});
    GridHost dlg;
    s.ui.Run([&] { return dlg.DoModal(); },
             [&](UiDriver& d) {
                 d.WaitForDialog(CStrengthDlg::IDD, 5000);
                 int rowHeight = 0;
                 CPoint start;
                 d.OnUi([&] {
                     // Drag distances are measured in rows, using a row that is not current.
                     rowHeight = dlg.m_pGrid->GetRowHeight(2);
                     CRect r;
                     dlg.m_pGrid->GetCellRect(3, 2, &r);
                     dlg.m_pGrid->ClientToScreen(&r);
                     start = r.CenterPoint();
                 });
                 auto position = [&] {
                     int pos = 0;
                     d.OnUi([&] { pos = dlg.m_pGrid->GetScrollPos(SB_VERT); });
                     return pos;
                 };
                 // A drag is one stylus down, one move and one up, starting from the same cell
                 // each time.
                 auto drag = [&](int dy) {
                     d.StylusDown(start.x, start.y);
                     d.StylusMove(start.x, start.y + dy);
                     d.StylusUp(start.x, start.y + dy);
                 };
                 EXPECT_EQ(position(), 0);
                 // Pulling up by more than a row pages down.
                 drag(-rowHeight - 4);
                 d.WaitUntil([&] { return position() > 0; }, 5000, "paged down");
                 const int down = position();
                 // A move of less than a row does nothing.
                 drag(-rowHeight / 2);
                 EXPECT_EQ(position(), down);
                 // Pushing down pages back up.
                 drag(rowHeight + 4);
                 d.WaitUntil([&] { return position() < down; }, 5000, "paged up");
                 const int up = position();
                 // While measuring the grid does not follow the stylus.
                 d.OnUi([&] { g_UiState.m_nSampleState = 1; });
                 drag(-3 * rowHeight);
                 EXPECT_EQ(position(), up);
                 d.OnUi([&] {
                     // Sampling is switched off again before the dialog closes, so later tests
                     // start idle.
                     g_UiState.m_nSampleState = 0;
                     dlg.EndDialog(IDCANCEL);
                 });
             });
}

TEST(StrengthGrid, ResultPageShowsTheComponentAndTheDistancesByRule)
{
    struct Case {
        int rule;
        WORD method;
        bool secondRow;
        const TCHAR* distanceLabel;
        const TCHAR* method0;
        const TCHAR* estimate;
    } cases[] = {
        {1, 0, false, u"测试距离:", u"对测", u">60.0MPa"},
        {11, 2, true, u"测试距离1:", u"角测", u"65.4MPa"},
    };
    for (const Case& c : cases) {
        GridSession s;
        MakeComponent({3, 3, c.rule, "China.cve"});
        g_TestPara.m_nTestMethod = c.method;
        // The project name is stored as GBK in the parameters, and the page shows it first.
        CopyToGbkField(g_TestPara.m_szProject, sizeof g_TestPara.m_szProject, CString(u"桥梁"));
        GridHost dlg;
        s.ui.Run([&] { return dlg.DoModal(); },
                 [&](UiDriver& d) {
                     d.WaitForDialog(CStrengthDlg::IDD, 5000);
                     d.OnUi([&] {
                         CQfStrengthGraphDlg& page = *dlg.m_pResultPage;
                         page.m_pComponent = dlg.m_pComponent;
                         CStrengthComponent& statistics = g_ProjectDoc.m_StrengthData.m_Component;
                         statistics.m_fEstStrength = 65.44f;
                         statistics.m_fMinStrength = 31.26f;
                         statistics.m_fMeanStrength = 48.04f;
                         statistics.m_fStdDev = 3.456f;
                         // Refresh rebuilds the page's texts from the statistics set just above.
                         page.Refresh();
                         EXPECT_EQ(page.m_strTexts[0], CString(u"桥梁"));
                         EXPECT_EQ(page.m_strTexts[2], CString(c.method0));
                         EXPECT_EQ(page.m_strTexts[3], CString(u"200 mm"));
                         EXPECT_EQ(page.m_strTexts[4], CString(u"450 mm"));
                         EXPECT_EQ(page.m_strTexts[10], CString(c.estimate));
                         // The minimum and the mean are shown to one decimal (31.26 gives 31.3,
                         // 48.04 gives 48.0) and the deviation to two (3.456 gives 3.46).
                         EXPECT_EQ(page.m_strTexts[11], CString(u"31.3MPa"));
                         EXPECT_EQ(page.m_strTexts[12], CString(u"48.0MPa"));
                         EXPECT_EQ(page.m_strTexts[13], CString(u"3.46MPa"));
                         CString label;
                         page.GetDlgItemText(CQfStrengthGraphDlg::IDC_DISTANCE_LABEL, label);
                         EXPECT_EQ(label, CString(c.distanceLabel));
                         // The second distance label is visible only under the rule that shows
                         // both distances.
                         EXPECT_EQ(page.GetDlgItem(CQfStrengthGraphDlg::IDC_DISTANCE2_LABEL)->IsWindowVisible() != 0,
                                   c.secondRow);
                         CRect rect, client, first;
                         page.GetWindowRect(&rect);
                         CRect pane = g_UiState.m_rcGraphPane;
                         dlg.ClientToScreen(&pane);
                         // The page fills the graph pane, compared in screen coordinates.
                         EXPECT_EQ(rect, pane);
                         page.m_picture.GetWindowRect(&client);
                         page.GetDlgItem(CQfStrengthGraphDlg::IDC_PROJECT_LABEL)->GetWindowRect(&first);
                         // The picture ends 25 pixels above the project label.
                         EXPECT_EQ(client.bottom, first.top - 25);
                         EXPECT_NE(page.m_picture.GetBitmap(), nullptr);
                         // Under scheme 0 the result text is black.
                         EXPECT_EQ(page.ResultTextColor(), RGB(0, 0, 0));
                     });
                     d.OnUi([&] { dlg.EndDialog(IDCANCEL); });
                 });
    }
}

} // namespace
