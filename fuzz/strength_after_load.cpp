// A .QSW file opened in the strength program's main dialog (see AfterLoad.h),
// then the strength computed with the regional curve the settings name, read
// from the curve files of the image (its correction tables included), and the
// grid and result page refreshed.
//
// Input: the file's bytes.
#include "fuzz/AfterLoad.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"
#include "strength/ui/StrengthDlg.h"
#include "strength/ui/StrengthStartup.h"

extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

namespace
{

struct Strength {
    using Dlg = CStrengthDlg;
    using Doc = CProjectDoc;
    using Para = CTestPara;
    static constexpr const char16_t* kProgramFolder = kStrengthProgramFolder;
    static constexpr const char16_t* kExtension = u".QSW";
    static Doc& Document() { return g_ProjectDoc; }
    static Para& Settings() { return g_TestPara; }
    static void NewDocument(Doc& doc, const Para& para) { doc.NewDocument(para); }
    static void Prepare() { PrepareStrengthParameters(); }
    static void InitDialog(Dlg& dlg)
    {
        dlg.InitMainScreen();
        dlg.SelectCurrentComponent();
        dlg.CreateViews();
        dlg.UpdateButtons();
    }
    static void Recompute(Dlg& dlg)
    {
        dlg.ComputeStrength();
        dlg.RefreshDisplay(0);
    }
    static void Refresh(Dlg& dlg) { dlg.RefreshDisplay(1); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    r8fuzz::AfterLoad<Strength>::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return r8fuzz::AfterLoad<Strength>::Run(data, size);
}
