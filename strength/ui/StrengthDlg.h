// CStrengthDlg: the main window of R8X00Strength (dialog 102), run modally by
// the application for the whole life of the program. It owns every child window
// of the main screen (waveform view, result grid, result page, button panel,
// result overlay, the hidden common settings page, the saving notice, the
// battery indicator), holds the acquisition thread and the upload manager, and
// dispatches the six command buttons, the keypad, the acquisition messages, the
// battery messages and the timers.
//
// What every main dialog has (children, command row, background, keypad and
// key repeat, timers, battery warnings, power key) comes from CTestMainDlg.
// The class is written in five source files:
//   StrengthDlg.cpp      object, OnInitDialog, child windows, buttons, readout
//                        block, message map
//   StrengthKeys.cpp     the battery service's state
//   StrengthMeasure.cpp  measuring: sampling, points, re-test, zero time
//   StrengthGrid.cpp     result grid, test-area input, strength computation
//   StrengthFiles.cpp    component files, file browser, settings, exit
//
// Lifecycle: constructed without a parent by start-up, made the application's
// main window, DoModal, destroyed when the loop ends. The acquisition thread is
// started once by OnInitDialog and lives as long as the process, as does the
// upload manager. UI thread only; the acquisition thread reaches the dialog only
// through posted messages and, under the application's frame lock, through the
// records it was handed.
//
// Where messages come from: WM_SAMPLE_READ, WM_FRAME_READY and WM_BATTERY_STATE
// reach the dialog only from this process (the acquisition driver and thread, the
// platform's battery service). Window handles and queues exist only inside the
// process and PostMessage reaches no other; the only way in from outside is the
// test harness's control channel, which exists only when a test starts it and
// carries keys and taps, never messages. So no other program can make the dialog
// save and switch the device off, and a handler need not ask who posted.
#pragma once

#include "framework/TestMainDlg.h"
#include "network/UploadHost.h"
// The platform's battery service -> main window: wParam 1 low, 0 exhausted.
#ifndef WM_BATTERY_STATE
#define WM_BATTERY_STATE 0x2B0A
#endif

class CCommonSettingPag;
class CGridCtrl;
class CIconArea;
class CQfStrengthGraphDlg;
class CSonicComponent;
class CStrengthComponent;
class CUploadManager;

class CStrengthDlg : public CTestMainDlg, public IUploadHost
{
public:
    enum { IDD = 102 };

    explicit CStrengthDlg(CWnd* pParent = nullptr);
    ~CStrengthDlg() override;

    // ---- CMainScreen / CTestMainDlg ----
    // Refills m_waveInfo: state, data flag, display switches, "invalid" text,
    // zoom, line width; interval, zero time and threshold from the parameters
    // and the sampler while measuring, from the shown component when idle.
    void UpdateWaveInfo() override;
    void SelectShownPoint(int nPoint) override;
    // The last state of the platform's battery service.
    int BatteryState() const override { return m_nBatteryState; }

    // ---- main dialog (StrengthDlg.cpp) ----
    BOOL OnInitDialog() override;
    // m_pComponent and m_pStrengthComp from the document's current component
    // (m_pComponent NULL when there is none).
    void SelectCurrentComponent() override;
    // LayoutButtonRow, CreateChildWindows, ResetDisplay.
    void CreateViews();
    void CreateChildWindows();
    // Enabled buttons and captions by the sampling state; the focus to Sample.
    void UpdateButtons() override;
    // Keys and the grid's drag are CTestMainDlg's (m_pDragGrid is the grid).

    // ---- measuring (StrengthMeasure.cpp) ----
    void GiveSampleBlock(CSample& sample) override;
    // A new component with every point of its test areas named, the method,
    // the corner legs and the areas' default Rm in its records.
    void StartNewComponent() override;
    void StampComponentInfo();
    void RefreshMeasuring(int nPoint, int nMapPoint) override;
    // The strength of the component, the grid and the result page.
    void ShowRunResults(int n) override;
    // A complete test area is computed and the grid rebuilt.
    void ShowTakenPoint(int nPoint, int nCounter) override;
    // Copies the view's point into point k (from 1) and its test area.
    void StorePoint(int k) override;
    // Point k is "%03d-%02d" of its test area and its place in the area.
    void NamePoint(CSonicPoint& point, int k) const override;
    int PointCapacity() const override;
    float SamplingInterval() const override;
    void StoreZeroTime(float fZeroTime) override;

    // ---- result grid (StrengthGrid.cpp) ----
    // Mode 0 rebuilds the grid; every mode makes the current point the previous.
    void FillGrid(int nMode) override;
    void FillGridHeader();
    void FillGridRow(int nRow);
    void RefreshDisplay(int nMode, int nPoint = 0);
    // A new document and an empty screen.
    void ResetDisplay() override;
    // TRUE when the strength was computed from the selected curve.
    BOOL ComputeStrength();
    void EditAreaValues(int nRow, int nColumn);
    // 1 confirmed, 0 cancelled.
    int InputAreaValues(int nRow, int nColumn);
    void SelectGridRow(BOOL bScroll);

    // ---- files (StrengthFiles.cpp) ----
    // The shared save writes g_ProjectDoc and shows the program's own texts.
    void SaveDocument(CArchive& archive) override;
    SaveFailureTexts SaveFailure() const override;
    // Pads the last test area and saves when anything is to be saved. FALSE only
    // when that save failed (after its message): commands that put the component
    // away stop then; the power-off paths go on.
    BOOL CompleteComponent() override;
    // TRUE when the file the next save would write exists: the drive the save
    // chooses, the block's project and component at this moment.
    BOOL SaveTargetExists() override;
    // The component's point records up to `total`, the new ones reset to its
    // buffer length and named by index, as CompleteComponent pads an area.
    void GrowPointRecords(CSonicComponent& component, int total);
    // The strength record's area records up to `nAreas`.
    void GrowAreaRecords(int nAreas);
    // The file named by g_UiState.m_strSelectedFile into the document (the
    // shared open, after the check of the folder it came from).
    BOOL OpenDataFile() override;
    BOOL LoadDocument(CArchive& archive, CReadState& state) override;
    int FetchDocumentSettings(const CString& fileTitle) override;
    void SaveParameterFile() override;
    void TakeUpCurrentComponent() override;
    void FillFolderPaneParam() override;
    // The browser while the current component's file is held against writers.
    void ChooseDataFile() override;
    // The opened file's project and title go into the user parameters.
    void TookOpenedProject(const CString& project, const CString& fileName) override;
    void ShowOpenedComponent(BOOL bOpened) override;
    // The current component's file: its project folder joined with
    // m_strComponentName; FALSE when a name is refused.
    BOOL CurrentComponentPath(CString& path) const;

    // ---- upload (StrengthUpload.cpp) ----
    CUploadManager* HostUploadManager() override;
    // The login and transfer flags from the manager's login and protocol state.
    void UpdateUploadIcons() override;
    int HostNetShown() override;
    // Network and plan made ready, then QueueUpload; 0 when refused quietly.
    int UploadComponentFile(const CString& path, const CString& extra);
    // 0 queued, -1 already queued, -2 refused or unreadable, -3 no plan code.
    int QueueUpload(const CString& path, const CString& extra);
    // The plan dialog when a plan list is known, else the login dialog; TRUE
    // when a plan code is chosen afterwards.
    BOOL ChoosePlan();
    void RunLoginDialog();
    // The WiFi dialog, modal; with the upload manager when bWithManager.
    void RunWifiDialog(BOOL bWithManager);
    // TRUE when the login dialog ended with OK.
    BOOL ShowLoginDialog();
    // "上传完成" when nothing is pending, else the progress dialog; 1.
    int ShowUploadProgress();
    // At exit: 1 leave anyway, 2 stay (the file queued and the progress shown),
    // 3 nothing pending.
    int CheckPendingUploads();
    BOOL FileNeedsUpload(const CString& path);
    // The browser's network functions, with the Chinese interface only.
    void SetBrowserNetworkCallbacks();
    static int OnBrowserUploadFiles(CString path, CString extra);
    static int OnBrowserLogin();
    static int OnBrowserQueryConnection();
    static int OnBrowserUploadProgress();
    static int OnBrowserWifi();
    static int OnBrowserNetworkCheck();

    // ---- data ----
    CStrengthComponent* m_pStrengthComp = nullptr; // its strength record
    CUploadManager* m_pUploadManager = nullptr;
    CIconArea* m_pIconArea = nullptr; // the status strip of the upload
    CQfStrengthGraphDlg* m_pResultPage = nullptr;
    CCommonSettingPag* m_pCommonPage = nullptr; // created hidden; the settings dialog borrows it
    int m_nBatteryState = -1;                   // last WM_BATTERY_STATE; none yet
    int m_bLoginFlag = 0;
    int m_bTransferFlag = 0;

protected:
    // ---- battery (StrengthKeys.cpp) ----
    LRESULT OnBatteryState(WPARAM wParam, LPARAM lParam);

    // ---- measuring (StrengthMeasure.cpp) ----
    void OnRetest() override;
    // Its own frame handler: a full component is checked after every frame,
    // outside the frame lock, and may start the upload.
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnWavePick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnAcceptPoint(WPARAM wParam, LPARAM lParam) override;

    // ---- result grid (StrengthGrid.cpp) ----
    void EditGridCell(int nRow, int nColumn) override;
    void ShowTappedRow() override;

    // ---- files (StrengthFiles.cpp) ----
    void OnExit();
    // What the shared Para. command asks of the strength program.
    INT_PTR RunSettingsDialog() override;
    void TakeNewSettings() override;
    void FactoryReset() override;

    DECLARE_MESSAGE_MAP()
};
