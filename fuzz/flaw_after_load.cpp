// A .QFW file opened in the flaw program's main dialog (see AfterLoad.h), then
// the flaw analysis over the points read, the grid, the map and the result
// page refreshed.
//
// Input: the file's bytes.
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/FlawStartup.h"
#include "fuzz/AfterLoad.h"

extern CFlawDoc g_FlawDoc;
extern CFlawPara g_FlawPara;

namespace
{

struct Flaw {
    using Dlg = CFlawDlg;
    using Doc = CFlawDoc;
    using Para = CFlawPara;
    static constexpr const char16_t* kProgramFolder = kFlawProgramFolder;
    static constexpr const char16_t* kExtension = u".QFW";
    static Doc& Document() { return g_FlawDoc; }
    static Para& Settings() { return g_FlawPara; }
    static void NewDocument(Doc& doc, const Para& para) { doc.NewDocument(para); }
    static void Prepare() { PrepareFlawParameters(); }
    static void InitDialog(Dlg& dlg)
    {
        dlg.InitMainScreen();
        dlg.SelectCurrentComponent();
        dlg.LayoutButtonRow(TRUE);
        dlg.CreateChildWindows();
        dlg.ResetDisplay();
        dlg.UpdateButtons();
    }
    static void Recompute(Dlg& dlg)
    {
        dlg.RunFlawAnalysis();
        dlg.RefreshDisplay(0, 1, 1);
    }
    static void Refresh(Dlg& dlg) { dlg.RefreshDisplay(1, 1, 1); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    r8fuzz::AfterLoad<Flaw>::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return r8fuzz::AfterLoad<Flaw>::Run(data, size);
}
