#include "framework/PromptReSample.h"

#include "framework/DialogHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/UiState.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

// The program's document and parameter block.
extern CProjectDoc g_ProjectDoc;
extern CTestPara g_TestPara;

IMPLEMENT_DYNAMIC(CPromptReSample, CDialog)

BEGIN_MESSAGE_MAP(CPromptReSample, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPromptReSample::CPromptReSample(CWnd* pParent) : CDialog(IDD, pParent) {}

void CPromptReSample::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CPromptReSample::OnInitDialog()
{
    CDialog::OnInitDialog();
    const LPCTSTR langFile = g_UiState.m_strLangFile;
    // The load clamp keeps points per area at 1 or more; a block set up in
    // memory is not clamped, and a division by zero would end the program.
    const int perArea = std::max<int>(static_cast<SHORT>(g_TestPara.m_nPointsPerArea), 1);
    const int areas = static_cast<SHORT>(g_TestPara.m_nAreaCount);
    const int n = g_UiState.m_nPointCounter;
    const int area = n / perArea + 1;
    const int point = n % perArea + 1;

    ApplyLangToDialog(this, IDD, langFile);
    if (g_UiState.m_bRetesting == 0) {
        SetDlgItemText(IDC_QUESTION, LoadLangMessage(48, langFile));
        SetDlgItemText(IDC_POINT, FormatLangMessage(49, langFile, u"%03d%02d", area, point));
        SetDlgItemText(IDC_INSTRUCTION, FormatLangMessage(50, langFile, u"%d%d", area, point));
        return TRUE;
    }
    SetDlgItemText(IDC_QUESTION, LoadLangMessage(51, langFile));
    SetDlgItemText(IDC_POINT, FormatLangMessage(52, langFile, u"%03d%02d", area, point));
    const int current = g_ProjectDoc.m_nCurComponent;
    if (current < 0 || current >= g_ProjectDoc.m_SonicFile.m_arrComponents.GetSize()) return FALSE;
    const int count = g_ProjectDoc.m_SonicFile.m_arrComponents[current].m_nPointCount;
    if (count < areas * perArea && g_UiState.m_bFileLoaded == 0) {
        SetDlgItemText(IDC_INSTRUCTION,
                       FormatLangMessage(53, langFile, u"%d%d", count / perArea + 1, count % perArea + 1));
    } else {
        SetDlgItemText(IDC_INSTRUCTION, LoadLangMessage(54, langFile));
    }
    return TRUE;
}

HBRUSH CPromptReSample::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return CommonCtlColor(pDC, pWnd, nCtlColor, g_UiState.m_crText, g_UiState.m_brBack, g_UiState.m_brBack2,
                          g_UiState.m_crBack);
}
