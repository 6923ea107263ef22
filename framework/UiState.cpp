#include "framework/UiState.h"

#include <algorithm>

#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/system/SystemInfo.h"

namespace
{

struct FontSpec {
    int height;
    bool scaled; // by the screen height over 600
    int weight;
    const TCHAR* face;
};

const FontSpec kFonts[CUiState::kFontCount] = {
    {28, true, 400, u"宋体"},  // every control of the main dialog and the choice dialog
    {30, true, 400, u"黑体"},  // result overlay
    {23, true, 400, u"宋体"},  // keyboard, file browser, button panel
    {22, true, 400, u"宋体"},  // values of the result overlay, result graph
    {15, false, 400, u"宋体"}, // result grid
    {15, false, 400, u"宋体"}, {15, false, 400, u"宋体"}, {17, false, 600, u"Arial"},
    {22, true, 400, u"宋体"},  {22, true, 700, u"宋体"},
};

// The two schemes: light (0) and dark (any other value).
struct Scheme {
    COLORREF brush;
    COLORREF text;
    COLORREF back;
    COLORREF gridBack;
    COLORREF gridText;
};
constexpr Scheme kLight{0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFF5F5, 0x000000};
constexpr Scheme kDark{0x000000, 0xFFFFFF, 0x000000, 0x001616, 0xFFFFFF};

} // namespace

CUiState::CUiState(LPCTSTR programFolder, const UiStateProgram& program)
    : m_strProgramFolder(programFolder), m_nGridTop480(program.nGridTop480)
{
    m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The model text the test-parameter constructor turns into the model class;
    // nothing sets it from the system parameters.
    m_strDeviceType = u"Z870";
    SetLanguage(0);
    CreateFonts();
    m_strComponentName = u"GJ-1";
    m_strInputCaption = u"INPUT:";
    m_strPromptText = u"PROMPT";
    ApplyColorScheme();
    m_fWaveZoom = 1.0f;
    m_nMaxAreaPoints = 16;

    m_pFolderPaneParam = new FolderPaneParam{};
    m_pFolderPaneParam->pszRoot = program.pszBrowserRoot;
    m_pFolderPaneParam->pszCurrent = program.pszBrowserFile;
    m_pFolderPaneParam->pszFilter = program.pszBrowserFilter;
    m_pFolderPaneParam->pFont = &m_fonts[2];
    m_pFolderPaneParam->nLanguage = m_nLanguage;
    m_pFolderPaneParam->pfnMessageBox = ShowPromptBox;
    m_pFolderPaneParam->hbrDialog = static_cast<HBRUSH>(m_brBack.GetSafeHandle());
    m_pFolderPaneParam->hbrEdit = static_cast<HBRUSH>(m_brBack2.GetSafeHandle());
    m_pFolderPaneParam->crText = m_crText;
    m_pFolderPaneParam->crEditBack = m_crBack;
}

CUiState::~CUiState()
{
    delete m_pFolderPaneParam;
    m_brBack.DeleteObject();
    m_brBack2.DeleteObject();
    for (CFont& font : m_fonts)
        font.DeleteObject();
}

void CUiState::SetLanguage(int nLanguage)
{
    if (nLanguage == 0)
        m_strLangFile = m_strProgramFolder + kLangFileChinese;
    else if (nLanguage == 1)
        m_strLangFile = m_strProgramFolder + kLangFileEnglish;
    m_nLanguage = static_cast<SHORT>(nLanguage);
}

void CUiState::ApplyColorScheme()
{
    const Scheme& s = m_nGridScheme == 0 ? kLight : kDark;
    // The old brushes go first, so a switch of schemes never leaves a third one.
    m_brBack.DeleteObject();
    m_brBack2.DeleteObject();
    m_brBack.CreateSolidBrush(s.brush);
    m_brBack2.CreateSolidBrush(s.brush);
    m_crText = s.text;
    m_crBack = s.back;
    m_crGridBack = s.gridBack;
    m_crGridText = s.gridText;
}

void CUiState::CreateFonts()
{
    const double scale = std::max(1.0, m_nScreenHeight / 600.0);
    for (int i = 0; i < kFontCount; ++i) {
        const FontSpec& f = kFonts[i];
        const int height = f.scaled ? static_cast<int>(f.height * scale) : f.height;
        m_fonts[i].CreateFont(height, 0, 0, 0, f.weight, FALSE, FALSE, FALSE, 0, 0, 0, 0, 32, f.face);
    }
}

void CUiState::ComputeLayout()
{
    const int w = m_nScreenWidth;
    const int h = m_nScreenHeight;
    m_rcScreen = CRect(-1, -1, w + 1, h + 1);
    // The waveform's width is in samples: a zoom above 1 narrows the view.
    m_rcWaveView = CRect(0, 0, static_cast<int>((427 * w / 640) / m_fWaveZoom), 212 * h / 480);
    m_rcGrid = CRect(0, m_nGridTop480 * h / 480, 427 * w / 640, 434 * h / 480);
    // These two are drawn for a 640 x 480 screen and stay there on any other.
    m_rcResultPane = CRect(0, 211, 427, 234);
    m_rcGraphPane = CRect(426, 30, 640, 433);
    m_rcSettingsPage = CRect(2, 5, w - 2, static_cast<int>(h * 9.0 / 10.0 - 3.0));
    m_rcButtonPanel = CRect(w / 8, m_rcWaveView.bottom - 2, 4 * w / 8, 13 * h / 20 - 2);
    m_rcKeyboard = h > 600 ? CRect(w / 8, h / 8, 7 * w / 8, 7 * h / 8) : m_rcScreen;
}
