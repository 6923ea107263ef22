// A data file opened in a testing program's own main dialog, and what the
// program does after the load: the File command (the component in hand
// completed into its file, the chosen file read, its settings taken and saved,
// its component made current, the grid filled and the first point's waveform
// shown), then the program's computation over what was read, the grid rebuilt,
// the waveforms of the first points drawn from their stored samples and the
// result page refreshed. Nothing crashes or hangs, every message box the
// program shows is answered OK, and what the program holds afterwards, and
// every component it saved into a file, opens again.
//
// The dialog runs with its own children, without the acquisition thread, the
// upload manager or the file browser (File opens the file it is given), in a
// device image with the program's language files and the curve files. A file
// the program refuses stops at the message box: the readers' own targets take
// those, this one goes on only with files that open.
//
// A program is described by a traits type:
//   Dlg, Doc, Para                 its main dialog, document and parameter block
//   kProgramFolder, kExtension     its folder, its data files' extension
//   Document(), Settings()         its global document and block
//   NewDocument(doc, para)         a new document as the program starts one
//   Prepare()                      its part of start-up (the block loaded)
//   InitDialog(dlg)                OnInitDialog without the thread and uploads
//   Recompute(dlg), Refresh(dlg)   its computation after a load; the full refresh
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/LangText.h"
#include "framework/TestApp.h"
#include "framework/TestMainDlg.h"
#include "framework/UiState.h"
#include "fuzz/FuzzImage.h"
#include "fuzz/GuiHost.h"
#include "fuzz/MemoryFile.h"
#include "platform/files/File.h"
#include "platform/files/FileApi.h"
#include "platform/threads/CriticalSection.h"
#include "platform/ui/Dialog.h"

namespace r8fuzz
{

template <class Traits> class AfterLoad
{
public:
    using Dlg = typename Traits::Dlg;
    using Doc = typename Traits::Doc;
    using Para = typename Traits::Para;

    static constexpr UINT_PTR kAnswerTimer = 0x7A11;
    static constexpr const char16_t* kProjectFolder = u"\\Flash Disk\\R8Data\\FUZZ\\";

    class Host : public Dlg
    {
    public:
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            Traits::InitDialog(*this);
            return FALSE;
        }
        void FillFolderPaneParam() override {}
        void ChooseDataFile() override { g_UiState.m_strSelectedFile = m_next; }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_TIMER && wParam == kAnswerTimer) {
                // A message box is up: OK, as a user who reads it would press.
                HWND active = ::GetActiveWindow();
                if (active && active != this->GetSafeHwnd())
                    if (auto* box = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(active))) box->EndDialog(IDOK);
                return 0;
            }
            return Dlg::WindowProc(message, wParam, lParam);
        }
        CString m_next;
    };

    // The image, the window system and the dialog, once (before the first
    // input, so that their making counts against no input's time).
    static void Start() { TheHost(); }

    static int Run(const std::uint8_t* data, std::size_t size)
    {
        Host& host = TheHost();
        if (!Opens(std::string(reinterpret_cast<const char*>(data), size))) return 0;
        // Each input in a file of its own: File completes the component in
        // hand into the file it came from before it opens the next.
        static unsigned run = 0;
        static CString previous;
        static std::string previousBytes;
        CString name;
        name.Format(u"F%u", ++run);
        const CString path = CString(kProjectFolder) + name + Traits::kExtension;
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
        Traits::Recompute(host);
        const int points = host.m_pComponent ? host.m_pComponent->m_nPointCount : 0;
        for (int k = 1; k <= points && k <= 3; ++k) {
            host.SelectShownPoint(k);
            PumpPending();
        }
        Traits::Refresh(host);
        PumpPending();
        host.KillTimer(kAnswerTimer);
        // What the program holds saves to a file that opens again.
        {
            CFrameLockHold lock;
            if (!Loads(SaveDocument(Traits::Document()))) std::abort();
        }
        previous = path;
        previousBytes = FileBytes(path);
        return 0;
    }

private:
    static Host& TheHost()
    {
        static Host* host = [] {
            // The program syncs every file it writes: in memory that costs nothing.
            if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 0);
            static FuzzImage image({"Flash Disk/V8Uzoz", "Flash Disk/R8Data/FUZZ", "Windows", ".platform"});
            const std::string curves =
                "python3 '" R8_SOURCE_DIR "/tools/make-curves.py' '" + image.root + "' >/dev/null";
            if (std::system(curves.c_str()) != 0) std::abort();
            StartGuiOnce();
            InitializeCriticalSection(&theApp.m_csFrame);
            CreateDirectory(Traits::kProgramFolder, nullptr);
            WriteLanguageFiles(Traits::kProgramFolder, TRUE);
            g_UiState.SetLanguage(0);
            g_UiState.m_nScreenWidth = 640;
            g_UiState.m_nScreenHeight = 480;
            Traits::Prepare();
            auto* h = new Host;
            if (!h->Create(Dlg::IDD)) std::abort();
            theApp.m_pMainWnd = h;
            h->ShowWindow(SW_SHOW);
            PumpPending();
            return h;
        }();
        return *host;
    }

    static std::string FileBytes(const CString& path)
    {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return {};
        std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        return bytes;
    }

    static bool Loads(const std::string& bytes)
    {
        static Doc* scratch = new Doc;
        static const Para para;
        return LoadDocument(bytes, *scratch, [](Doc& d) { Traits::NewDocument(d, para); });
    }

    // The file opens in the program: the document reads it and the settings take it.
    static bool Opens(const std::string& bytes)
    {
        static Doc* scratch = new Doc;
        Para para(Traits::Settings());
        return LoadDocument(bytes, *scratch, [&para](Doc& d) { Traits::NewDocument(d, para); }) &&
               para.FetchFromDocument(scratch, u"F") == 1;
    }
};

} // namespace r8fuzz
