// A .QSW file opened in the strength program's own main dialog and what the
// program does after the load: the File command (the component in hand
// completed into its file, the chosen file read, its settings taken and saved,
// its component made current, the grid filled and the first point's waveform
// shown), the strength computed with the regional curve the settings name,
// read from the curve files of the image (tables included), the grid rebuilt,
// the waveforms of the first points drawn from their stored samples and the
// result page refreshed. Nothing crashes or hangs, every message box the
// program shows is answered OK, and what the program holds afterwards, and
// every component it saved into a file, loads again.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "fuzz/FuzzImage.h"
#include "fuzz/GuiHost.h"
#include "fuzz/MemoryFile.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/threads/CriticalSection.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthStartup.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace {

constexpr UINT_PTR kAnswerTimer = 0x7A11;
constexpr const char16_t* kProjectFolder = u"\\Flash Disk\\R8Data\\R8Strength\\FUZZ\\";

// The main dialog with its own children, without the acquisition thread, the
// upload manager or the file browser: File opens the file it is given.
class Host : public CStrengthDlg {
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        InitMainScreen();
        SelectCurrentComponent();
        CreateViews();
        UpdateButtons();
        return FALSE;
    }
    void FillFolderPaneParam() override {}
    void ChooseDataFile() override { g_UiState.m_strSelectedFile = m_next; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && wParam == kAnswerTimer) {
            // A message box is up: OK, as a user who reads it would press.
            HWND active = ::GetActiveWindow();
            if (active && active != GetSafeHwnd())
                if (auto* box = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(active))) box->EndDialog(IDOK);
            return 0;
        }
        return CStrengthDlg::WindowProc(message, wParam, lParam);
    }
    CString m_next;
};

Host& TheHost()
{
    static Host* host = [] {
        // The program syncs every file it writes: in memory that costs nothing.
        if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 0);
        static r8fuzz::FuzzImage image({"Flash Disk/V8Uzoz/R8X00Strength", "Flash Disk/R8Data/R8Strength/FUZZ",
                                        "Windows", ".platform"});
        const std::string curves = "python3 '" R8_SOURCE_DIR "/tools/make-curves.py' '" + image.root + "' >/dev/null";
        if (std::system(curves.c_str()) != 0) std::abort();
        r8fuzz::StartGuiOnce();
        InitializeCriticalSection(&theApp.m_csFrame);
        WriteLanguageFiles(kStrengthProgramFolder, TRUE);
        g_UiState.SetLanguage(0);
        g_UiState.m_nScreenWidth = 640;
        g_UiState.m_nScreenHeight = 480;
        PrepareStrengthParameters();
        auto* h = new Host;
        if (!h->Create(CStrengthDlg::IDD)) std::abort();
        theApp.m_pMainWnd = h;
        h->ShowWindow(SW_SHOW);
        r8fuzz::PumpPending();
        return h;
    }();
    return *host;
}

std::string FileBytes(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return {};
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

bool Loads(const std::string& bytes)
{
    static CProjectDoc* scratch = new CProjectDoc;
    static const CTestPara para;
    return r8fuzz::LoadDocument(bytes, *scratch, [](CProjectDoc& d) { d.NewDocument(para); });
}

// The file opens in the program: the document reads it and the settings take it.
bool Opens(const std::string& bytes)
{
    static CProjectDoc* scratch = new CProjectDoc;
    CTestPara para(g_TestPara);
    return r8fuzz::LoadDocument(bytes, *scratch, [&para](CProjectDoc& d) { d.NewDocument(para); }) &&
           para.FetchFromDocument(scratch, u"F") == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Host& host = TheHost();
    // A file the program refuses stops at the message box: the reader's own
    // targets take those. This one goes on with what opens.
    if (!Opens(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    // Each input in a file of its own: File completes the component in hand
    // into the file it came from before it opens the next.
    static unsigned run = 0;
    static CString previous;
    static std::string previousBytes;
    CString name;
    name.Format(u"F%u.QSW", ++run);
    const CString path = CString(kProjectFolder) + name;
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(data, static_cast<UINT>(size));
        file.Close();
    }
    host.m_next = path;
    host.SetTimer(kAnswerTimer, 1, nullptr);
    host.FileCommand();
    // What the program wrote into the file it completed opens again.
    if (!previous.IsEmpty()) {
        const std::string saved = FileBytes(previous);
        if (saved != previousBytes && !Loads(saved)) std::abort();
        DeleteFile(previous);
    }
    host.ComputeStrength();
    host.RefreshDisplay(0);
    const int points = host.m_pComponent ? host.m_pComponent->m_nPointCount : 0;
    for (int k = 1; k <= points && k <= 3; ++k) {
        host.SelectShownPoint(k);
        r8fuzz::PumpPending();
    }
    host.RefreshDisplay(1);
    r8fuzz::PumpPending();
    host.KillTimer(kAnswerTimer);
    // What the program holds saves to a file that opens again.
    {
        CFrameLockHold lock;
        if (!Loads(r8fuzz::SaveDocument(g_ProjectDoc))) std::abort();
    }
    previous = path;
    previousBytes = FileBytes(path);
    return 0;
}
