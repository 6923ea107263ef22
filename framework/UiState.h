// CUiState: the run-time state of a testing program's user interface, one
// global g_UiState per program. Dialogs read and write its fields directly:
// the language and its file, the screen size, the ten fonts, the colour scheme
// with its two brushes, the layout rectangles of the main screen, the sampling
// state, and the fields through which callers hand values to the message box,
// the choice dialog and the input dialog and take results back.
//
// Lifecycle: built during static initialisation, third of the program's globals
// (after the document and g_SysPara), before any window system exists: the fonts
// and brushes are descriptions until something draws with them. Start-up then
// applies the system parameters (scheme, line width, language); the main dialog
// computes the layout when it opens. UI thread only, no locking.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Win32Types.h"
#include "platform/folderpane/FolderPaneParam.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"

// What a program's UI state starts with besides its folder: the file browser's
// initial root, file and filter (8-bit text), and where the result grid's top
// lies on a 480-line screen.
struct UiStateProgram {
    const char* pszBrowserRoot;
    const char* pszBrowserFile;
    const char* pszBrowserFilter;
    int nGridTop480;
};
inline constexpr UiStateProgram kStrengthUiState = {"\\Storage Card\\R8Data\\R8Strength\\", "Strength\\SITE\\GJ-1.QSW",
                                                    "*.QSW", 211};

class CUiState
{
public:
    static constexpr int kFontCount = 10;

    // `programFolder` is the program's own folder, ending in "\", where its two
    // language files live.
    explicit CUiState(LPCTSTR programFolder, const UiStateProgram& program = kStrengthUiState);
    ~CUiState();
    CUiState(const CUiState&) = delete;
    CUiState& operator=(const CUiState&) = delete;

    // 0 selects "lang_Ch.ini", 1 "lang_Eng.ini" in the program folder; any other
    // value keeps the file. m_nLanguage takes the value in every case.
    void SetLanguage(int nLanguage);
    // The two brushes made anew and the four colours, by m_nGridScheme.
    void ApplyColorScheme();
    void CreateFonts();
    // The main screen's rectangles from the screen size.
    void ComputeLayout();

    CString m_strProgramFolder;
    int m_nGridTop480 = 211; // the result grid's top on a 480-line screen

    SHORT m_nLanguage = 0;    // 0 Chinese, 1 English
    SHORT m_nStorageSel = 0;  // storage the parameter reader puts in place of the stored one
    SHORT m_nColorScheme = 0; // copy of the system parameter m_nSysColor
    SHORT m_nLineWidth = 1;   // copy of m_nWaveLineWidth
    SHORT m_nGridScheme = 0;  // second copy of m_nSysColor; selects the scheme
    CBrush m_brBack;
    CBrush m_brBack2;
    COLORREF m_crText = 0;
    COLORREF m_crBack = 0;
    COLORREF m_crGridBack = 0;
    COLORREF m_crGridText = 0;
    CString m_strLangFile;
    CString m_strDeviceType;
    int m_nLoadError = 0; // last data-file header read: 0 read, 5 refused
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    SHORT m_nWaveFlags[4] = {1, 1, 1, 0}; // time, velocity, amplitude, frequency
    float m_fWaveZoom = 1.0f;             // samples per pixel
    CFont m_fonts[kFontCount];

    CRect m_rcScreen;
    CRect m_rcWaveView;
    CRect m_rcGrid;
    CRect m_rcResultPane;
    CRect m_rcGraphPane;
    CRect m_rcSettingsPage;
    CRect m_rcButtonPanel;
    CRect m_rcKeyboard;

    SHORT m_nSampleState = 0; // 0 idle, 1 sampling, 3 re-test, 4 zero calibration
    int m_bRetesting = 0;
    int m_bZeroRequested = 0;
    int m_bResetRequested = 0;
    int m_nPointCounter = 0;
    float m_fZeroRodTime = 0.0f;
    SHORT m_nShownPoint = 1;
    SHORT m_nLastGridRow = 0;
    SHORT m_nGridColumn = 1;
    SHORT m_bDataTaken = 0;
    CString m_strSelectedFile;
    CString m_strSelectedFolder;
    CString m_strComponentName;
    SHORT m_bModified = 0;
    SHORT m_bFileLoaded = 0;
    // The points the current component held when its file was opened (-1
    // none): while m_bFileLoaded is set and it holds no other count, no point
    // was taken into it since.
    int m_nOpenedPointCount = -1;
    // The file the current component came from: opened from, last written,
    // or agreed at its first point to replace; empty for a new component. A
    // save to any other existing file asks first.
    CString m_strSourceFile;
    // Yes to the first point's overwrite question: the component's first
    // save may replace the file the block names.
    BOOL m_bReplaceAgreed = FALSE;

    // The input dialog's fields.
    CString m_strInputCaption;
    float m_fInputDistance = 0.0f;
    float m_fInputDistance2 = 0.0f;
    float m_fInputTime = 0.0f;
    float m_fInputRebound = 0.0f;
    SHORT m_nInputChanged = 0;
    CString m_strInputExtra;
    SHORT m_nInputMode = 0;
    float m_fInputCarbonation = 0.0f;
    // The flaw program's point values.
    float m_fInputAmplitude = 0.0f;
    float m_fInputFrequency = 0.0f;

    // The message box's fields.
    CString m_strPromptText;
    SHORT m_nPromptMode = 0;

    // The choice dialog's fields.
    SHORT m_nChooseCount = 0;
    SHORT m_nChooseColumns = 0;
    SHORT m_nChoosePlace = 0;
    SHORT m_nChooseIndex = 0;
    const CString* m_pChooseItems = nullptr;
    CRect m_rcChoose;

    SHORT m_nMaxAreaPoints = 16; // point slots per test area (5 after an old file)

    // The file browser's block, made by the constructor and kept for the life of
    // the program; the main dialog refills it before each use. Its initial texts
    // are the strength program's.
    FolderPaneParam* m_pFolderPaneParam = nullptr;
};

extern CUiState g_UiState;
