// A .QCW file opened in the crack program's main dialog (see AfterLoad.h),
// then the depths computed over the records read, the grid, the chart and the
// result page refreshed.
//
// Input: the file's bytes.
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/data/CrackPaths.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackStartup.h"
#include "fuzz/AfterLoad.h"

extern CCrackDoc g_CrackDoc;
extern CCrackPara g_CrackPara;

namespace
{

struct Crack {
    using Dlg = CCrackDlg;
    using Doc = CCrackDoc;
    using Para = CCrackPara;
    static constexpr const char16_t* kProgramFolder = kCrackProgramFolder;
    static constexpr const char16_t* kExtension = u".QCW";
    static Doc& Document() { return g_CrackDoc; }
    static Para& Settings() { return g_CrackPara; }
    static void NewDocument(Doc& doc, const Para& para) { doc.NewDocument(para, 0); }
    static void Prepare() { PrepareCrackParameters(); }
    static void InitDialog(Dlg& dlg)
    {
        dlg.InitMainScreen();
        g_UiState.m_rcGrid.right += 2;
        dlg.LayoutCrackButtons();
        dlg.CreateChildWindows();
        g_CrackDoc.m_nCurrentCrack = 0;
        dlg.ResetDisplay();
        dlg.UpdateButtons();
    }
    static void Recompute(Dlg& dlg)
    {
        dlg.ComputeDepths();
        dlg.RefreshDisplay(0);
    }
    static void Refresh(Dlg& dlg) { dlg.RefreshDisplay(1); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    r8fuzz::AfterLoad<Crack>::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return r8fuzz::AfterLoad<Crack>::Run(data, size);
}
