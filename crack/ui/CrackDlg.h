// CCrackDlg: the main window of R8X00Crack (dialog 102), run modally by the
// application for the whole life of the program. A component is one NonCross
// record (points on sound concrete at known spacings) and up to 17 cracks, each
// of at most 15 points; the dialog measures the current record's points, keeps
// them in g_CrackDoc, recomputes every depth after each change and shows the
// result grid, the fitted line and the time-distance chart. What every main
// dialog has (children, command row, keypad, grid dragging, battery, power
// key) comes from CTestMainDlg.
//
// The class is written in five source files:
//   CrackDlg.cpp      object, OnInitDialog, child windows, buttons, readout block
//   CrackMeasure.cpp  sampling, points, re-test, zero time
//   CrackRecordsUi.cpp new component, new crack, record selection, phase
//                     reversal, manual markers, depths
//   CrackGrid.cpp     result grid, display refresh, grid taps
//   CrackFiles.cpp    component files, staging copy, file browser, Para., Exit
//
// Run state lives in g_UiState: m_bDataTaken is "a record is set up",
// m_bRetesting the re-test mode, m_bFileLoaded "the record came from a file",
// m_nShownPoint the point shown; the crack program's own flags are members.
//
// Lifecycle: constructed without a parent by start-up, DoModal, destroyed when
// the loop ends. The acquisition thread is started by OnInitDialog and lives as
// long as the process. UI thread only; the acquisition thread reaches the
// dialog through posted messages and, under the frame lock, the record it was
// handed. The records' arrays move when they grow, so the record in use is
// always taken again by index (SelectCurrentRecord).
#pragma once

#include "framework/TestMainDlg.h"
#include "platform/ui/Button.h"

class CCommonSettingPag;
class CQcCrackGraphDlg;
class CCrackRecord;
class CGridCtrl;
class CSonicComponent;

class CCrackDlg : public CTestMainDlg
{
public:
    enum { IDD = 102 };
    enum { IDC_NEWCRACK = IDC_SPARE, IDC_RETEST2 = 1006, IDC_CHART = 144 };
    static constexpr int kMaxPoints = 15;

    explicit CCrackDlg(CWnd* pParent = nullptr);
    ~CCrackDlg() override;

    // ---- CMainScreen / CTestMainDlg ----
    void UpdateWaveInfo() override;
    void FillGrid(int nMode) override;
    void ShowPoint(int nPoint) override;
    BOOL CompleteComponent() override;
    void SelectShownPoint(int nPoint) override;

    // ---- main dialog (CrackDlg.cpp) ----
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // m_pComponent and m_pRecord from the document's current index (NULL when
    // it indexes no record).
    void SelectCurrentRecord();
    void SelectCurrentComponent() override;
    void CreateChildWindows();
    void LayoutCrackButtons();
    void UpdateButtons() override;

    // ---- measuring (CrackMeasure.cpp) ----
    // The record and the block to the acquisition thread.
    void GiveSampleBlock(CSample& sample) override;
    // Measuring goes on with the counter the record's selection left.
    void TakeUpPointCounter() override;
    // The current record's fifteen slots, each named in advance.
    void StartNewComponent() override;
    void StampComponentInfo();
    void RefreshMeasuring(int nPoint, int nMapPoint) override;
    void FinishMeasuring(int n) override;
    // The depths of the record, the grid, the result overlay and the chart.
    void ShowRunResults(int n) override;
    // A stopped re-test counts a picked reading on as the next point.
    void RetestStopped() override;
    // The point taken, then the chart redrawn.
    void AdvancePoint() override;
    void TakingFirstPoint() override;
    void StorePoint(int n) override;
    BOOL IsShownPointLocked() override;
    // Point n of the current record is "%03d-%02d" of the record and n.
    void NamePoint(CSonicPoint& point, int n) const override;
    int PointCapacity() const override;
    float SamplingInterval() const override;
    void StoreZeroTime(float fZeroTime) override;
    // Hands the current record and the block to the acquisition thread and
    // the views.
    void HandOverRecord();
    void HandOverComponent() override;

    // ---- records (CrackRecordsUi.cpp) ----
    void ResetDisplay() override;
    // Run state of a record about to be measured from its first point.
    void StartRecordAfresh();
    CString MakeDefaultCrackName();
    void SetUpCurrentCrack();
    void SelectCrack();
    void TogglePhaseReversal(int n);
    void MarkPointManually(int n);
    int ComputeDepths();

    // ---- grid and refresh (CrackGrid.cpp) ----
    void FillGridHeader();
    void FillGridRow(int nRow);
    CString GetNonCrossTimeText(int k);
    void RefreshDisplay(int nMode, int nPoint = 0);
    void EmptyGrid();
    // Point nPoint's distance, time and amplitude in the input dialog; a
    // confirmed change takes the distance, amplitude and frequency back (never
    // the time), recomputes the depths and refreshes everything. nKind 1, 2, 4
    // or 5 picks the input kind 0 to 3. No command or tap opens it.
    void EditPointValues(int nPoint, int nKind);

    // ---- files (CrackFiles.cpp) ----
    void SaveDocument(CArchive& archive) override;
    BOOL LoadDocument(CArchive& archive, CReadState& state) override;
    int FetchDocumentSettings(const CString& fileTitle) override;
    void SaveParameterFile() override;
    void TakeUpCurrentComponent() override;
    void ShowOpenedComponent(BOOL bOpened) override;
    INT_PTR RunSettingsDialog() override;
    void TakeNewSettings() override;
    void FactoryReset() override;
    // The file the block names on the block's storage.
    BOOL SaveTargetExists() override;

    CCrackRecord* m_pRecord = nullptr;
    CQcCrackGraphDlg* m_pChart = nullptr;
    // The settings page, a hidden child lent to the settings dialog.
    CCommonSettingPag* m_pCommonPage = nullptr;
    CButton m_btnRetest2;
    // The crack program's run flags.
    int m_bNewCrackEmpty = 0; // NewCrack stays disabled until the new record's first point
    CFont m_fontNewCrack;     // NewCrack's caption fitted to its sixth of the screen
    int m_bRetestStopped = 0; // a re-test run stopped and no other point shown since
    int m_nStatPage = 1;      // page of the chart pane's statistics (nine records each)
    int m_bKeypadPaused = 0;  // the crack number is being typed

protected:
    void OnSample() override;
    void OnRetest() override;
    void OnNewCrack();
    LRESULT OnWavePick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnAcceptPoint(WPARAM wParam, LPARAM lParam) override;
    // Grid taps: a distance cell toggles the phase reversal, a marker cell
    // marks the point by hand.
    void EditGridCell(int nRow, int nColumn) override;
    void ShowTappedRow() override;

    DECLARE_MESSAGE_MAP()
};
