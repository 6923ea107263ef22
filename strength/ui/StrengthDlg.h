// CStrengthDlg: the main window of R8X00Strength (dialog 102), run modally by
// the application for the whole life of the program. It owns every child window
// of the main screen (waveform view, result grid, result page, button panel,
// result overlay, the hidden common settings page, the saving notice, the
// battery indicator), holds the acquisition thread and the upload manager, and
// dispatches the six command buttons, the keypad, the acquisition messages, the
// battery messages and the timers.
//
// The class is written in four source files:
//   StrengthDlg.cpp      object, OnInitDialog, child windows, button row,
//                        background, colours, readout block, message map
//   StrengthKeys.cpp     pre-translation, keys and key repeat, timers, battery
//                        state, power-off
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

#include "acquisition/WaveInfo.h"
#include "framework/MainScreen.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"

// Button panel -> main dialog while measuring: count the next point blank.
#ifndef WM_ACCEPT_POINT
#define WM_ACCEPT_POINT 0x6BF
#endif
// The platform's battery service -> main window: wParam 1 low, 0 exhausted.
#ifndef WM_BATTERY_STATE
#define WM_BATTERY_STATE 0x2B0A
#endif

class CBatteryCtrl;
class CButtonPanel;
class CCommonSettingPag;
class CGridCtrl;
class CQfStrengthGraphDlg;
class CResultDataDlg;
class CSaveingDlg;
class CSample;
class CSonicComponent;
class CStrengthComponent;
class CUploadManager;
class CWaveView;

class CStrengthDlg : public CDialog, public CMainScreen
{
public:
    enum { IDD = 102 };
    // Child windows and command buttons.
    enum {
        IDC_WAVEVIEW = 99,
        IDC_GRID = 100,
        IDC_BATTERY = 103,
        IDC_SAMPLE = 1000,
        IDC_PARAM = 1001,
        IDC_SAVE = 1002,
        IDC_RETEST = 1003,
        IDC_SPARE = 1004,
        IDC_FILE = 1005,
        IDC_EXIT = 1007,
    };
    // Timers of the dialog.
    enum {
        kRepeatTimer = 1,        // a held key: 500 ms, then every 10 ms
        kLowBatteryTimer = 10,   // low-battery warnings: 1 s, then every 5 minutes
        kEmptyBatteryTimer = 11, // 30 s after "exhausted": save and switch off
        kRetestBlinkTimer = 20,  // the Retest button blinks during a re-test (400 ms)
    };
    static constexpr UINT kFirstRepeatDelay = 500;
    static constexpr UINT kNextRepeatDelay = 10;

    explicit CStrengthDlg(CWnd* pParent = nullptr);
    ~CStrengthDlg() override;

    // ---- CMainScreen: what the framework's dialogs reach ----
    CSample* GetSample() override { return m_pSample; }
    DWORD GetSampleThreadId() override { return m_nSampleThreadId; }
    CWaveView* GetWaveView() override { return m_pWaveView; }
    CButtonPanel* GetButtonPanel() override { return m_pButtonPanel; }
    // Refills m_waveInfo: state, data flag, display switches, "invalid" text,
    // zoom, line width; interval, zero time and threshold from the parameters
    // and the sampler while measuring, from the shown component when idle.
    void UpdateWaveInfo() override;
    // The current component's point count, -1 without one.
    int GetCurrentPointCount() override;

    // ---- main dialog (StrengthDlg.cpp) ----
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // m_pComponent and m_pStrengthComp from the document's current component
    // (m_pComponent NULL when there is none).
    void SelectCurrentComponent();
    // LayoutButtonRow, CreateChildWindows, ResetDisplay.
    void CreateViews();
    void CreateChildWindows();
    // The command row along the bottom: six columns of a sixth of the screen.
    void LayoutButtonRow();
    // Enabled buttons and captions by the sampling state; the focus to Sample.
    void UpdateButtons();
    // The off-screen background, painted once at initialisation.
    void DrawBackground();
    // The button panel's window; NULL before it is created.
    CWnd* PanelWindow() const;

    // ---- keys, timers, battery, power-off (StrengthKeys.cpp) ----
    // Hides the panel on a press outside it and the view, then HandleKeys,
    // HandleGridDrag, the dialog.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL HandleKeys(MSG* pMsg);
    // Hides the button panel when the message's screen point lies neither in
    // the waveform view (below the row when the row is on top) nor in the panel.
    void HidePanelOutside(const MSG* pMsg);

    // ---- measuring (StrengthMeasure.cpp) ----
    void StartSampleThread();
    void ToggleSampling();
    void ToggleRetest();
    void StartNewComponent();
    void StampComponentInfo();
    void FinishSampling();
    void FinishRetest();
    // Under the frame lock: the next accepted frame becomes the next point.
    void AdvancePoint();
    // Copies the view's point into point k (from 1) and its test area.
    void StorePoint(int k);
    void StartZeroSampling();
    void FinishZeroCalibration();

    // ---- result grid (StrengthGrid.cpp) ----
    // Mode 0 rebuilds the grid; every mode makes the current point the previous.
    void FillGrid(int nMode) override;
    void FillGridHeader();
    void FillGridRow(int nRow);
    // Point n (from 1) into the waveform view.
    void ShowPoint(int nPoint) override;
    void RefreshDisplay(int nMode, int nPoint = 0);
    // A new document and an empty screen.
    void ResetDisplay();
    // TRUE when the strength was computed from the selected curve.
    BOOL ComputeStrength();
    void EditAreaValues(int nRow, int nColumn);
    // 1 confirmed, 0 cancelled.
    int InputAreaValues(int nRow, int nColumn);
    void SelectGridRow(BOOL bScroll);
    // TRUE when the message was a drag on the grid that scrolled it.
    BOOL HandleGridDrag(MSG* pMsg);

    // ---- files (StrengthFiles.cpp) ----
    // TRUE when the file was written.
    BOOL SaveComponentFile();
    // Pads the last test area and saves when anything is to be saved. FALSE only
    // when that save failed (after its message): commands that put the component
    // away stop then; the power-off paths go on.
    BOOL CompleteComponent();
    BOOL CheckDiskSpace();
    BOOL HasFreeSpace(LPCTSTR lpszRoot, ULONGLONG nBytes);
    // The file named by g_UiState.m_strSelectedFile into the document.
    BOOL OpenDataFile();
    void FillFolderPaneParam();
    void ChooseDataFile();
    BOOL DeleteDirectory(LPCTSTR lpszPath);
    // The one-button message box; the box's result.
    int ShowMessage(const CString& strText);

    // ---- data ----
    CSonicComponent* m_pComponent = nullptr;       // current component of g_ProjectDoc
    CStrengthComponent* m_pStrengthComp = nullptr; // its strength record
    CButtonPanel* m_pButtonPanel = nullptr;
    CWaveInfo m_waveInfo;
    CSample* m_pSample = nullptr;
    DWORD m_nSampleThreadId = 0;
    int m_nLowBatteryPrompts = 0; // low-battery warnings still to show
    CUploadManager* m_pUploadManager = nullptr;
    CWaveView* m_pWaveView = nullptr;
    CGridCtrl* m_pGrid = nullptr;
    CQfStrengthGraphDlg* m_pResultPage = nullptr;
    CResultDataDlg* m_pResultData = nullptr;    // created hidden, never shown here
    CCommonSettingPag* m_pCommonPage = nullptr; // created hidden; the settings dialog borrows it
    CSaveingDlg* m_pSavingNotice = nullptr;
    CBatteryCtrl* m_pBattery = nullptr;
    HICON m_hIcon = nullptr;
    CButton m_btnParam;
    CButton m_btnSample;
    CButton m_btnSave;
    CButton m_btnRetest;
    CButton m_btnFile;
    CButton m_btnExit;
    CDC m_dcMem;
    CBitmap m_bmpMem;
    CRect m_rcClient;
    int m_nBatteryState = -1;         // last WM_BATTERY_STATE; none yet
    int m_bAcceptNext = 0;            // the next processed frame becomes a point
    char* m_pszBrowserRoot = nullptr; // 8-bit texts of the file browser's block
    char* m_pszBrowserFile = nullptr;
    int m_bKeyDown = 0;
    int m_bRepeatRunning = 0;
    SHORT m_nRepeatKey = 0;
    USHORT m_nRepeatDelay = kFirstRepeatDelay;
    CBrush m_brRetest;
    int m_bPowerOffBusy = 0;
    CButton m_btnSpare; // 1004: no command, beneath Retest
    int m_bLoginFlag = 0;
    int m_bTransferFlag = 0;

protected:
    // ---- main dialog (StrengthDlg.cpp) ----
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    // WM_SAMPLE_READ reaching the window: on to the acquisition thread.
    LRESULT OnReadFrame(WPARAM wParam, LPARAM lParam);

    // ---- keys, timers, battery, power-off (StrengthKeys.cpp) ----
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnBatteryState(WPARAM wParam, LPARAM lParam);
    LRESULT OnPowerOffRequest(WPARAM wParam, LPARAM lParam);
    // Timer 1: repeats the held key's action.
    void RepeatHeldKey();
    // Timer 10, 11, 20.
    void OnLowBatteryTimer();
    void OnEmptyBatteryTimer();
    void OnRetestBlinkTimer();
    // Remembers the key and starts timer 1 unless it runs.
    void StartRepeat(int nKey);
    // Posts the button's click when the button is enabled.
    void PostCommand(UINT nID);
    // The cursor's screen position lies in the waveform view's plot.
    BOOL CursorInPlot() const;
    // A step of the sampler on the acquisition thread (wParam 0, lParam 0).
    void PostToSampler(UINT message) const;
    // A step of the view's cursor.
    void PostToView(UINT message) const;

    // ---- measuring (StrengthMeasure.cpp) ----
    void OnSave();
    void OnSample();
    void OnRetest();
    LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
    LRESULT OnWavePick(WPARAM wParam, LPARAM lParam);
    LRESULT OnAcceptPoint(WPARAM wParam, LPARAM lParam);

    // ---- result grid (StrengthGrid.cpp) ----
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    CPoint m_ptDragStart;         // screen position of the stylus press on the grid
    BOOL m_bGridDragging = FALSE; // the stylus is down on the grid

    // ---- files (StrengthFiles.cpp) ----
    void OnFile();
    void OnExit();
    void OnParam();

    DECLARE_MESSAGE_MAP()
};
