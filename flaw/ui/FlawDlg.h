// CFlawDlg: the main window of R8X00Flaw (dialog 102), run modally by the
// application for the whole life of the program. It measures the points of one
// component on a grid of test lines (point n is "%03d-%02d" of line and point
// within the line), keeps them in g_FlawDoc, runs the abnormal-value analysis
// when sampling stops and after a change, and shows the result grid, the result
// overlay and the grid map. What every main dialog has (children, command row,
// keypad, battery, power key) comes from CTestMainDlg.
//
// The class is written in four source files:
//   FlawDlg.cpp      object, OnInitDialog, child windows, buttons, readout block
//   FlawMeasure.cpp  sampling, points, re-test, zero time
//   FlawGrid.cpp     result grid, display refresh, value edits, analysis
//   FlawFiles.cpp    component files, staging copy, file browser, settings, exit
//
// Run state lives in g_UiState: m_nShownPoint is the current point,
// m_nLastGridRow the previous one, m_nGridColumn the current column,
// m_bRetesting the re-test flag, m_bFileLoaded the opened-from-file flag.
//
// Lifecycle: constructed without a parent by start-up, DoModal, destroyed when
// the loop ends. The acquisition thread is started by OnInitDialog and lives as
// long as the process. UI thread only; the acquisition thread reaches the
// dialog through posted messages and, under the frame lock, the records it was
// handed.
#pragma once

#include "framework/TestMainDlg.h"

class CCommonSettingPag;
class CFlawComponent;
class CFlawSample;
class CGridCtrl;
class CQfFlawGraphDlg;
class CSonicComponent;

class CFlawDlg : public CTestMainDlg
{
public:
    enum { IDD = 102 };

    explicit CFlawDlg(CWnd* pParent = nullptr);
    ~CFlawDlg() override;

    // ---- CMainScreen / CTestMainDlg ----
    void UpdateWaveInfo() override;
    void FillGrid(int nMode) override;
    BOOL CompleteComponent() override;
    void SelectShownPoint(int nPoint) override;

    // ---- main dialog (FlawDlg.cpp) ----
    BOOL OnInitDialog() override;
    // m_pComponent and m_pFlawComponent from the document's current index.
    void SelectCurrentComponent() override;
    void CreateChildWindows();
    void UpdateButtons() override;

    // ---- measuring (FlawMeasure.cpp) ----
    void GiveSampleBlock(CSample& sample) override;
    // A new document with every point of its lines named; the map starts over.
    void StartNewComponent() override;
    void StampComponentInfo();
    void RefreshMeasuring(int nPoint, int nMapPoint) override;
    // The analysis of the component and the display with the map on point n.
    void ShowRunResults(int n) override;
    void ShowUnchangedRun(int n) override;
    void StorePoint(int n) override;
    BOOL SaveTargetExists() override;
    float SamplingInterval() const override;
    void StoreZeroTime(float fZeroTime) override;
    // Point n is "%03d-%02d" of its test line and its place in the line.
    void NamePoint(CSonicPoint& point, int n) const override;
    int PointCapacity() const override;

    // ---- grid and refresh (FlawGrid.cpp) ----
    void FillHeader();
    void FillRow(int nRow, int nFlag = 0);
    void SelectRow(BOOL bScroll);
    void ResetDisplay() override;
    void RefreshDisplay(int nMode, int nPoint, int nMapPoint);
    // The point-value input for the point of the row; on a change its
    // amplitude, frequency and distance go back into both records.
    void EditPointValues(int nRow, int nColumn);
    // Grid taps: the distance column opens the point-value input.
    void EditGridCell(int nRow, int nColumn) override;
    void ShowTappedRow() override;
    // 1 when the analysis ran (a current component with points), else 0.
    int RunFlawAnalysis();
    void UpdateResultOverlay();
    // The grid map: selects point n, back to point 1, enabled while idle.
    void SelectMapPoint(int nPoint);
    void ResetGridMap();
    void EnableGridMap(BOOL bEnable);

    // ---- files (FlawFiles.cpp) ----
    void SaveDocument(CArchive& archive) override;
    BOOL LoadDocument(CArchive& archive, CReadState& state) override;
    int FetchDocumentSettings(const CString& fileTitle) override;
    void SaveParameterFile() override;
    void TakeUpCurrentComponent() override;
    void ShowOpenedComponent(BOOL bOpened) override;
    INT_PTR RunSettingsDialog() override;
    void TakeNewSettings() override;
    void FactoryReset() override;

    CFlawComponent* m_pFlawComponent = nullptr;
    CQfFlawGraphDlg* m_pGridMap = nullptr;
    CCommonSettingPag* m_pCommonPage = nullptr;

protected:
    void OnRetest() override;
    void OnZero();
    LRESULT OnWavePick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnAcceptPoint(WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()
};
