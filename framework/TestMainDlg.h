// CTestMainDlg: what the main dialogs of the testing programs have in common.
// A program's main dialog (dialog 102 of its resources) derives from it and
// adds its measuring steps, its result grid and its files; this class holds the
// child windows every program has (waveform view, button panel, result
// overlay, saving notice, battery indicator), the command row, the background
// picture, the keypad with its key repeat, the battery warnings, the re-test
// blink, the power key, the drag-scrolling of a result grid and the measuring
// flow (Sample, Retest, frames taken as points, the end of a run), which calls
// the program's steps through the hooks below.
//
// Its sources: TestMainDlg.cpp (set-up, readout block, command buttons, Exit),
// TestMainGrid.cpp (result grid, taps, drag-scrolling), TestMainDraw.cpp
// (command row, background, colours), TestMainKeys.cpp (keypad, key repeat),
// TestMainPower.cpp (timers, battery, power key), TestMainStorage.cpp
// (folders, free space, data file write and read), TestMainFiles.cpp
// (component files named by the parameter block) and TestMainMeasure.cpp
// (the measuring flow).
//
// Keys arrive after the application's keypad remapping. A held key acts once
// on the press, again after 500 ms and then every 10 ms (timer 1) until it is
// released. Idle, the arrows move the waveform cursor (inside the plot) or walk
// the measured points; while measuring they step threshold and delay, F2 and
// F4 the gain within 2 and the sampler's gain limit.
//
// Battery: the program maps its battery message (the indicator's
// WM_LOW_BATTERY, or the platform's battery service) to OnBatteryLevel with 1
// for low and 0 for exhausted. Low gives three warnings, 1 s, 301 s and 601 s
// later while BatteryState() stays 1; exhausted completes the component and
// switches off 30 s later unless BatteryState() has risen above 0.
//
// Where messages come from: WM_SAMPLE_READ, WM_FRAME_READY and WM_LOW_BATTERY
// reach the dialog only from this process (the acquisition driver and thread,
// the battery indicator). Window handles and queues exist only inside the
// process; the test harness's control channel carries keys and taps, never
// messages. A handler need not ask who posted.
//
// UI thread only.
#pragma once

#include <cstddef>
#include <functional>

#include "acquisition/WaveInfo.h"
#include "framework/MainScreen.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"

class CArchive;
class CGridCtrl;
class CSonicHeader;
struct CRuntimeClass;
class CBatteryCtrl;
class CGridCtrl;
class CSonicComponent;
class CSonicPoint;
struct CReadState;

// The application's frame lock for a scope: the acquisition thread writes the
// shown point and the current component under it.
class CFrameLockHold
{
public:
    CFrameLockHold();
    ~CFrameLockHold();
    CFrameLockHold(const CFrameLockHold&) = delete;
    CFrameLockHold& operator=(const CFrameLockHold&) = delete;
};
class CResultDataDlg;
class CSaveingDlg;
struct RetestCounts;

// What names a program's component files when its parameter block holds the
// names: the block's project, component and storage fields (0 card, 1 flash
// disk), the program's folder under the data root and the files' extension.
// The folder of a file opened in the file browser becomes the block's project
// only when `pfnTakesOpenedProject` accepts it.
struct ComponentFileNames {
    char* pszProject = nullptr;
    std::size_t nProjectBytes = 0;
    char* pszComponent = nullptr;
    std::size_t nComponentBytes = 0;
    WORD* pStorage = nullptr;
    LPCTSTR pszDataFolder = u"";
    LPCTSTR pszExtension = u"";
    BOOL (*pfnTakesOpenedProject)(const CString& project) = nullptr;

    // The names of a parameter block with the fields m_szProject,
    // m_szComponent and m_nStorage.
    template <class Block>
    static ComponentFileNames Of(Block& block, LPCTSTR pszDataFolder, LPCTSTR pszExtension,
                                 BOOL (*pfnTakesOpenedProject)(const CString& project))
    {
        return {block.m_szProject,   sizeof block.m_szProject,
                block.m_szComponent, sizeof block.m_szComponent,
                &block.m_nStorage,   pszDataFolder,
                pszExtension,        pfnTakesOpenedProject};
    }
};

// What a failed save shows: the text for a file that cannot be made (also
// for a name the path join refuses), the text for running out of memory, and
// whether a message shows over the saving notice (hidden after it) or after
// the notice is hidden.
struct SaveFailureTexts {
    CString openFailed;
    CString memoryFailed;
    BOOL bOverNotice = FALSE;
};

class CTestMainDlg : public CDialog, public CMainScreen
{
public:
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
    // g_UiState.m_nSampleState.
    enum {
        kIdle = 0,
        kSampling = 1,
        kRetesting = 3,
        kZeroCalibration = 4,
    };
    enum {
        kRepeatTimer = 1,
        kLowBatteryTimer = 10,
        kEmptyBatteryTimer = 11,
        kRetestBlinkTimer = 20,
    };
    static constexpr UINT kFirstRepeatDelay = 500;
    static constexpr UINT kNextRepeatDelay = 10;
    static constexpr UINT kRetestBlinkPeriod = 400;

    CTestMainDlg(UINT nIDTemplate, CWnd* pParent);
    ~CTestMainDlg() override;

    // ---- CMainScreen ----
    CSample* GetSample() override { return m_pSample; }
    DWORD GetSampleThreadId() override { return m_nSampleThreadId; }
    CWaveView* GetWaveView() override { return m_pWaveView; }
    CButtonPanel* GetButtonPanel() override { return m_pButtonPanel; }
    // The current component's point count, -1 without one.
    int GetCurrentPointCount() override;
    // Point n of the current component (from 1, within its records) into the
    // waveform view, copied under the frame lock; the view redrawn.
    void ShowPoint(int nPoint) override;

    // ---- what the program adds ----
    // Pads and saves the current component (and whatever the program does when
    // a component is put away); FALSE when a save failed.
    virtual BOOL CompleteComponent() = 0;
    // Shows point n (from 1) as the selected point: waveform, grid row, map.
    virtual void SelectShownPoint(int nPoint) = 0;
    // What the battery warnings go by: 1 low, 0 exhausted, above 1 fine. Here
    // the battery indicator's level.
    virtual int BatteryState() const;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Taps on the result grid while data is taken: a cell the grid would edit
    // goes to EditGridCell (the grid's own editor never opens); a tap on
    // another row makes its point the shown one (ShowTappedRow).
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    virtual void EditGridCell(int nRow, int nColumn);
    virtual void ShowTappedRow();

    // Icons, task bar, texts of the template, layout, fonts, background picture.
    void InitMainScreen();
    // The child windows every program has, each made by one call in the
    // program's stacking order; a window that cannot be made is left out and
    // its object stays without one.
    void CreateWaveView();
    void CreateResultOverlay();
    void CreateButtonPanel();
    void CreateSavingNotice();
    void CreateBatteryIndicator();
    // The result grid in its rectangle, in the scheme's text colour and the
    // fourth font; a style without WS_BORDER draws it without a frame.
    void CreateResultGrid(DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    // The grid rebuilt for the current component: a title row and a row per
    // point, sized to its texts, the shown point's row as high as the title
    // row and scrolled into view (and made the focus cell with bFocusCurrent).
    void RebuildGrid(int nColumns, BOOL bFocusCurrent, const std::function<void()>& fillHeader,
                     const std::function<void(int)>& fillRow);
    // Columns sized to their texts may need more than the grid's fixed width:
    // the grid's font is then made smaller until every column shows whole.
    void FitGridToWidth();
    // A child window object the dialog made: its window destroyed, deleted,
    // the pointer cleared.
    template <class Wnd> static void DestroyChild(Wnd*& p)
    {
        if (!p) return;
        if (p->GetSafeHwnd()) p->DestroyWindow();
        delete p;
        p = nullptr;
    }
    // Six columns of a sixth of the screen along the bottom; the spare button
    // lies one pixel left of Retest (bSpareRight FALSE) or right of it (TRUE),
    // with Retest's caption.
    void LayoutButtonRow(BOOL bSpareRight);
    // The off-screen background with the area frames and captions.
    virtual void DrawBackground();
    BOOL HandleKeys(MSG* pMsg);
    // Drag-scrolling of the result grid m_pDragGrid (none: no dragging), like
    // pushing the sheet: a move of more than a row up or down pages the rows,
    // of more than a column sideways moves one column. Only while idle with
    // data taken, for a drag whose last position lies in the grid's body
    // (not the title row, the last column's width at the right or the last
    // row's height at the bottom); a grid of fewer than m_nDragMinRows rows
    // takes no move. TRUE when a move was taken, scrolled or not.
    BOOL HandleGridDrag(MSG* pMsg);
    void HidePanelOutside(const MSG* pMsg);
    CWnd* PanelWindow() const;
    void StartRepeat(int nKey);
    void RepeatHeldKey();
    // Posts the button's click when the button is enabled.
    void PostCommand(UINT nID);
    BOOL CursorInPlot() const;
    // Posts to the acquisition thread, nothing before it is started.
    void PostToSampler(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void PostToView(UINT message) const;
    // The one-button message box (nMode 1) or the yes/no box (nMode 0).
    int ShowMessage(const CString& strText, SHORT nMode = 1);
    // The readout block: state, data flag, display switches, "invalid" text,
    // zoom, line width; interval and zero time of the parameter block and the
    // sampler's threshold while measuring, the shown component's when idle.
    // While measuring, the "invalid" text is looked up again only when the
    // language or the point counter changed since the last frame.
    void FillWaveInfo(float fInterval, float fZeroTime);
    // Enabled buttons and captions by the sampling state, Save off without a
    // component name, the focus to Sample.
    void UpdateCommandButtons(BOOL bNamed);
    // The file browser's block: root and current file as GBK copies this
    // dialog keeps, the scheme's brushes and colours, the message box; no
    // network functions.
    void FillBrowserBlock(const CString& strRoot, const CString& strCurrent);
    // The Exit command: while measuring the button reads "Search" and asks for
    // a new gain and delay search; idle, MSG_140 and, confirmed, the component
    // completed and the dialog ended.
    void ExitCommand();
    // The main screen ends only through Exit and its question. Enter that no
    // button of the row takes (the dialog manager's default OK) does nothing;
    // Cancel (Esc, a close) is the Esc key: Exit while idle, nothing while
    // measuring.
    void OnOK() override;
    void OnCancel() override;
    // A command of the row (a tap, its key, Enter on its button) puts the keys
    // on Sample once it has ended, however it ended: run to its end, cancelled
    // in its window, refused or declined. Not while a window it left open
    // still holds the main screen, nor once the main screen is ending.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // ---- sampling runs (TestMainMeasure.cpp) ----
    // Starts the acquisition thread of the given class suspended, so that its
    // initialisation finds the window, the frame lock, the current component
    // and the program's parameter block (GiveSampleBlock), then resumes it
    // and gives it to the waveform view. No thread when it could not be made.
    void StartSampleThread(CRuntimeClass* pThreadClass);
    // The instrument's texts in a new component's records: the maker into the
    // file header's last spare text; model, serial number, calibration
    // certificate, tester and tester's card into the record's five fields
    // (each `width` bytes, in that order); today as the test date and four
    // weeks before as the casting date.
    struct InstrumentFields {
        char* texts[5];
        std::size_t width;
        char* testDate;
        std::size_t testDateWidth;
        char* castDate;
        std::size_t castDateWidth;
    };
    static void StampInstrumentTexts(CSonicHeader& header, const InstrumentFields& fields);
    // Save (F11): while measuring the next frame becomes a point, after the
    // overwrite question (m_nOverwriteMessage) when the first point's save
    // would replace a file; idle, the cursor reading is picked unless the
    // shown point is locked or the component is full. While no frame of the
    // run has shown an arrival (the sampler's own gain and delay search has
    // not found the wave yet) Save does nothing: such a frame reads the
    // record's end as the arrival.
    void OnSave();
    // A frame of this run filled into the view's record: notes whether it
    // shows an arrival (an onset inside the record).
    void NoteRunFrame(const CSonicPoint& shown);
    // A frame from the acquisition thread: shown, taken as a point when Save
    // asked for one, and the run stopped with MSG_153 once PointCapacity()
    // points are taken (not in a calibration run); the thread re-armed. A
    // frame that comes when the points are all taken already is no reading
    // of any point: it stops the run without entering the view's record.
    virtual LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
    // The calibration run on the standard rod for the current component
    // (none without the board).
    virtual void StartZeroSampling();
    // Ends the calibration run; a zero time MSG_144 announces is stored.
    void FinishZeroCalibration();
    // Ends a run: the stop (1, 1) to the acquisition thread, the idle state,
    // and no frame left to be taken as a point.
    void StopSamplingRun();
    // The zero time a calibration run measured on the standard rod: the
    // newest frame's arrival at `fInterval` (under the frame lock) less the
    // rod's time.
    float ZeroRunTime(float fInterval);
    // Says what the calibration found: MSG_143 above 100 µs (FALSE, nothing
    // to store), else MSG_144 with the value (TRUE).
    BOOL AnnounceZeroTime(float fZeroTime);

    // ---- data files of the main dialogs (TestMainStorage.cpp) ----
    // Writes a component file: the data root, the program's root and the
    // project folder are made (MSG_156, MSG_157), the saving notice is shown
    // while `save` writes through a storing archive under the frame lock, and
    // the file is replaced in one step (the old one stays until the new one is
    // whole). FALSE after its message (`texts` for a file that cannot be made
    // and for memory, MSG_158 for a failed write); TRUE clears the modified
    // flag.
    BOOL WriteDataFile(const CString& dataRoot, const CString& programRoot, const CString& projectFolder,
                       const CString& path, const std::function<void(CArchive&)>& save, const SaveFailureTexts& texts);
    // Shows the saving notice (painted before the write that follows blocks
    // the UI thread) or hides it; nothing without its window.
    void ShowSavingNotice(BOOL bShow);
    // The storage a save goes to, chosen again at every save (the card while
    // its data folder is there or can be made, else the flash disk), and
    // whether it has room: 50 MiB on the card, 150 MiB on the flash disk.
    BOOL CheckStorageSpace(WORD& nStorage);
    // Whether the storage has the room a save needs there.
    static BOOL HasRoomOn(WORD nStorage);
    // The staging copy: "\Flash Disk\Upload\" and the staging folder are made
    // ("文件上传失败1!" / "文件上传失败2!"), then the file is copied, replacing an
    // older copy. FALSE when a folder or the copy failed.
    BOOL CopyToStagingFolder(const CString& source, const CString& target);
    // Reads a component file under the frame lock: `load` reads it through a
    // loading archive and leaves the load error (5: another program's file);
    // any archive error counts as a damaged file. `fetch` then takes the
    // settings back (1 taken, 0 nothing current, negative refused). Refusals
    // show MSG_154 (with the error code) or MSG_155 and give FALSE; the
    // caller starts a new component then.
    BOOL ReadDataFile(const CString& path, const std::function<BOOL(CArchive&, int&)>& load,
                      const std::function<int()>& fetch, int& fetched);

    // ---- file helpers of the main dialogs (TestMainStorage.cpp) ----
    // TRUE when the folder is there or has been made (a trailing "\" ignored).
    static BOOL MakeFolder(const CString& folder);
    // The free bytes available to the caller on the drive are at least nBytes;
    // a failing query counts as too little.
    static BOOL HasFreeSpace(LPCTSTR lpszRoot, ULONGLONG nBytes);
    // Deletes the upload staging folder with everything in it; nothing unless
    // the path is that fixed folder, reached without a symbolic link.
    static BOOL DeleteDirectory(LPCTSTR lpszPath);
    // A heap copy of the text as NUL-terminated GBK (delete[] by the caller).
    static char* NewGbkText(const CString& text);

    // ---- component files named by the parameter block (TestMainFiles.cpp) ----
    // The programs name their files through m_fileNames; the strength
    // program stages no copy and keeps its own save failure texts.
    CString BlockProjectName() const;
    CString BlockComponentName() const;
    // The program's data folder on the block's storage.
    CString ProgramDataFolder() const;
    // Saves the current component as root + project + "\" + component +
    // extension on the storage chosen now: MSG_159 without room, the open
    // failure text for a name the path join refuses, the overwrite question
    // before a file other than the component's own (MayReplaceFile), then
    // WriteDataFile. FALSE when nothing was written (also for an empty
    // component name, silently, and after a No to the question).
    BOOL SaveComponentFile();
    // Whether a save may write `path`: a file that is not there, the file the
    // component came from (g_UiState's m_strSourceFile), the file the first point's
    // question agreed to replace; any other existing file only after Yes to
    // the overwrite question (m_nOverwriteMessage).
    BOOL MayReplaceFile(const CString& path);
    // The storage of the file a component opened from a file came from, while
    // the block still names that file there and the storage is in; -1
    // otherwise, and the save takes the storage chosen now.
    int OpenedFileStorage() const;
    // What a failed save shows; here MSG_158 for a file that cannot be made
    // and "内存异常!", each shown after the notice is hidden.
    virtual SaveFailureTexts SaveFailure() const;
    // The saved file into the upload staging folder under its own name; FALSE
    // when a name is refused or the copy failed.
    BOOL CopyToUploadFolder();
    // The end of completing a component of the flaw and the crack program:
    // saved when `bChanged`, then staged unless the save failed or was
    // declined. FALSE after such a save.
    BOOL SaveAndStageComponent(BOOL bChanged);
    // TRUE while the component in hand, now holding `nPointCount` points,
    // holds just the points its file gave it: opened, and no point taken
    // since. Completing such a component adds no point to it.
    BOOL HoldsOpenedPointsOnly(int nPointCount) const;
    // The file named by g_UiState.m_strSelectedFile into the document: a
    // refused file leaves a new, empty display; a read file saves the block,
    // counts as taken data from a file and makes its current component the
    // one measured on. TRUE when that component's settings were taken.
    virtual BOOL OpenDataFile();
    // The browser's block: the program's data folder, the block's project.
    virtual void FillFolderPaneParam();
    // The file browser, its choice into g_UiState.m_strSelectedFile (empty
    // when none).
    virtual void ChooseDataFile();
    // The File command: the browser, then the component in hand completed,
    // the project taken from the chosen file's folder and the file opened.
    void FileCommand();
    // The Para. command: the settings dialog, then a zero calibration or a
    // factory reset it asked for.
    void ParamCommand();

    // ---- what such a program adds ----
    virtual void SaveDocument(CArchive& archive);
    // Reads the whole document (after a new one) through `state`.
    virtual BOOL LoadDocument(CArchive& archive, CReadState& state);
    // The block's settings from the read document (1 taken, 0 nothing
    // current, negative refused).
    virtual int FetchDocumentSettings(const CString& fileTitle);
    // The parameter block into the program's parameter file.
    virtual void SaveParameterFile();
    // A new document and an empty screen.
    virtual void ResetDisplay();
    // The document's current component becomes m_pComponent, and the
    // acquisition thread and views are given it.
    virtual void TakeUpCurrentComponent();
    // The project of a file the File command opens was taken (`fileName` is
    // the file's name with its extension).
    virtual void TookOpenedProject(const CString& project, const CString& fileName);
    // The screen after the File command tried a file; `bOpened` as
    // OpenDataFile returned.
    virtual void ShowOpenedComponent(BOOL bOpened);
    virtual void UpdateButtons();
    // The settings dialog, modal: IDOK or IDCANCEL.
    virtual INT_PTR RunSettingsDialog();
    // Settings confirmed while no data is taken.
    virtual void TakeNewSettings();
    // The block back to the factory settings, saved and applied to the
    // document; the display emptied.
    virtual void FactoryReset();

    // ---- the measuring flow (TestMainMeasure.cpp) ----
    // Sample while idle: measuring goes on after the last stored point, or a
    // new component is started when none is stored; the thread starts.
    // Sample while measuring: the run stops and FinishMeasuring takes the
    // points counted.
    void ToggleSampling();
    // The same for the re-test, from the point after the counter, with the
    // Retest button blinking; stopped, FinishMeasuring takes the points up to
    // the one shown.
    void ToggleRetest();
    // TRUE when the shown point record carries the name of point n.
    BOOL PointNamed(int n) const;
    // TRUE when the current component holds as many points as it takes. Such
    // a component takes no reading while idle (Save, the panel's Save, the
    // cursor's pick) and no frame of a run; only a re-test the operator
    // started replaces its points.
    BOOL ComponentFull();
    // TRUE when no cursor reading may go into the shown point now: the
    // component is full, after the full-component message (whichever point
    // shows), or the point is locked (IsShownPointLocked), silently.
    BOOL RefuseCursorReading();
    // WM_WAVE_PICK, the view's answer to a Save while idle or to the panel's
    // Save, the one way every cursor reading comes: refused as above (the
    // view's record then shows the stored point again), else the program's
    // OnWavePick.
    LRESULT OnCursorReading(WPARAM wParam, LPARAM lParam);
    // The button panel's Blank for point n, the one after the stored points:
    // TRUE when it counts n now. While a run takes readings it does when n
    // is the point the next reading becomes (the view keeps the last
    // reading's name until the next frame, so its name would turn a Blank
    // right after a reading away); while idle when the view shows the
    // reading for n; never in the zero calibration.
    BOOL BlankCountsPoint(int n) const;
    // TRUE when a Blank comes while a Save waits for its frame: it is for the
    // point after that reading and is held until the reading is taken
    // (CountHeldBlanks); a stop drops it with the Save.
    BOOL HoldBlankForWaitingReading();
    // The Blanks held for a reading just taken, counted in turn.
    void CountHeldBlanks();
    // TRUE, after showing the start's notice again, when the acquisition
    // thread could not open the board (another program holds it): a run
    // started then would show a flat line and take nothing, so none starts.
    BOOL RefuseRunWithoutBoard();
    // The re-test question before a re-test from the shown point: the counter
    // stands before that point while it is asked; confirmed, the re-test
    // starts, else the counter goes back to the `nStored` points stored.
    // Without the board nothing is asked.
    void AskToStartRetest(const RetestCounts& counts, int nStored);
    // The question that ends a re-test; confirmed (TRUE), measuring goes on
    // after the `nStored` points stored.
    BOOL AskToEndRetest(const RetestCounts& counts, int nStored);

    // ---- what every program's measuring adds ----
    // m_pComponent from the document's current index.
    virtual void SelectCurrentComponent() = 0;
    // The current component to the acquisition thread (with the parameter
    // block) and to the waveform view.
    virtual void HandOverComponent();
    // The program's parameter block (and whatever else its thread class
    // takes) to the acquisition thread.
    virtual void GiveSampleBlock(CSample& sample) = 0;
    // How many points a component takes.
    virtual int PointCapacity() const = 0;
    // The name point n (from 1) of the current component carries.
    virtual void NamePoint(CSonicPoint& point, int n) const = 0;
    // Before sampling starts: the point counter from the current component's
    // stored points.
    virtual void TakeUpPointCounter();
    // A new component for the first point of a run: records made and named,
    // instrument texts stamped, handed over.
    virtual void StartNewComponent() = 0;
    // The grid (and the program's other panes) while measuring, point nPoint
    // shown; nMapPoint is the point a program's map marks.
    virtual void RefreshMeasuring(int nPoint, int nMapPoint) = 0;
    // After a run stopped with n points (the counter, or the shown point of a
    // re-test): with new points, the results computed and shown and the
    // component saved; the readout block. Nothing without a point.
    virtual void FinishMeasuring(int n);
    // The program's results computed from the points and shown, n points
    // measured.
    virtual void ShowRunResults(int n) = 0;
    // A run that added nothing: point n shown where the program marks it.
    virtual void ShowUnchangedRun(int n);
    // A re-test run was stopped by Retest.
    virtual void RetestStopped();
    // Retest (F13): the re-test question, then the re-test started or ended.
    virtual void OnRetest() = 0;
    // A reading picked in the waveform view (Save while idle, never in a full
    // component): the next point appended with it, or the shown point
    // replaced by it.
    virtual LRESULT OnWavePick(WPARAM wParam, LPARAM lParam) = 0;
    // The button panel's Blank: the next point counted without a reading.
    virtual LRESULT OnAcceptPoint(WPARAM wParam, LPARAM lParam) = 0;
    // Under the frame lock: the frame shown becomes the next point (in a
    // re-test, the point after the last one taken), data count as taken and
    // the point after it is shown; a re-test that has come to the last
    // measured point goes on as sampling.
    virtual void AdvancePoint();
    // The first point of a run on a component without points is about to be
    // taken.
    virtual void TakingFirstPoint();
    // The view's point record into point n (from 1) of the current component
    // and the program's own record of it.
    virtual void StorePoint(int n) = 0;
    // The grid and panes after a frame was taken: point nPoint shown, nCounter
    // points counted.
    virtual void ShowTakenPoint(int nPoint, int nCounter);
    // TRUE when the file the first point's save would write is there already.
    virtual BOOL SaveTargetExists() = 0;
    // TRUE when the shown point may not take a new cursor reading.
    virtual BOOL IsShownPointLocked();
    // The sampling interval of the block (µs).
    virtual float SamplingInterval() const = 0;
    // Stores a calibrated zero time into the block, its file and the component.
    virtual void StoreZeroTime(float fZeroTime) = 0;
    // Sample (Insert): ends a calibration run, else starts or stops sampling
    // or the re-test (no start without the board); the buttons follow.
    virtual void OnSample();

    ComponentFileNames m_fileNames;
    // The question before the first point would replace a component file.
    int m_nOverwriteMessage = 114;
    // Every grid notification is answered 1, not only the edit's.
    BOOL m_bAnswerEveryGridNote = FALSE;
    // The document's current component (NULL without one).
    CSonicComponent* m_pComponent = nullptr;

    CButtonPanel* m_pButtonPanel = nullptr;
    CWaveInfo m_waveInfo;
    // What the "invalid" text of m_waveInfo was looked up for (FillWaveInfo).
    CString m_strStatusLangFile;
    int m_nStatusPoint = -1;
    CSample* m_pSample = nullptr;
    DWORD m_nSampleThreadId = 0;
    int m_nLowBatteryPrompts = 0;
    CWaveView* m_pWaveView = nullptr;
    CResultDataDlg* m_pResultData = nullptr;
    CSaveingDlg* m_pSavingNotice = nullptr;
    CBatteryCtrl* m_pBattery = nullptr;
    // The result grid (a CSchemeGridCtrl).
    CGridCtrl* m_pGrid = nullptr;
    HICON m_hIcon = nullptr;
    CButton m_btnParam;
    CButton m_btnSample;
    CButton m_btnSave;
    CButton m_btnRetest;
    CButton m_btnFile;
    CButton m_btnExit;
    CButton m_btnSpare;
    CDC m_dcMem;
    CBitmap m_bmpMem;
    CFont m_fontFittedGrid;
    CRect m_rcClient;
    int m_bAcceptNext = 0;
    // Blanks given while the Save in m_bAcceptNext waits for its frame.
    int m_nBlanksHeld = 0;
    // A frame of the current run has shown an arrival; cleared when a run
    // starts or stops.
    BOOL m_bRunReading = FALSE;
    int m_bKeyDown = 0;
    int m_bRepeatRunning = 0;
    SHORT m_nRepeatKey = 0;
    USHORT m_nRepeatDelay = kFirstRepeatDelay;
    CBrush m_brRetest;
    int m_bPowerOffBusy = 0;
    char* m_pszBrowserRoot = nullptr; // 8-bit texts of the file browser's block
    char* m_pszBrowserFile = nullptr;
    CGridCtrl* m_pDragGrid = nullptr;
    int m_nDragMinRows = 1;
    BOOL m_bGridDragging = FALSE; // the stylus went down on the grid
    CPoint m_ptDragLast;          // screen position the drag is measured from
    // A re-test ends at the last measured point or anywhere after it (a
    // re-test started beyond it), not only at it.
    BOOL m_bRetestEndsPastLastPoint = FALSE;
    // F13 posts Retest while measuring even when the button is disabled.
    BOOL m_bRetestKeyWhileMeasuring = FALSE;
    // The captions drawn into the three areas of the background.
    const TCHAR* m_pszAreaCaptions[3] = {u"波形区", u"结果统计值区", u"示意图区"};

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
    LRESULT OnReadFrame(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    // 1 low, 0 exhausted; any other level starts nothing.
    LRESULT OnBatteryLevel(WPARAM wParam, LPARAM lParam);
    LRESULT OnPowerOffRequest(WPARAM wParam, LPARAM lParam);
    void OnLowBatteryTimer();
    void OnEmptyBatteryTimer();
    void OnRetestBlinkTimer();

    DECLARE_MESSAGE_MAP()
};
