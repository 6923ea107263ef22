#include "framework/PromptReSample.h"

#include "framework/DialogHelpers.h"
#include "framework/LangFormat.h"
#include "framework/LangText.h"
#include "framework/UiState.h"

IMPLEMENT_DYNAMIC(CPromptReSample, CDialog)

BEGIN_MESSAGE_MAP(CPromptReSample, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPromptReSample::CPromptReSample(const RetestCounts& counts, CWnd* pParent) : CDialog(IDD, pParent), m_counts(counts) {}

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
    const int perArea = std::max<int>(m_counts.nPerGroup, 1);
    const int areas = m_counts.nGroups;
    const int n = g_UiState.m_nPointCounter;
    const bool fixed = m_counts.nFixedGroup > 0;
    const int area = fixed ? m_counts.nFixedGroup : n / perArea + 1;
    const int point = fixed ? n + 1 : n % perArea + 1;

    ApplyLangToDialog(this, IDD, langFile);
    if (g_UiState.m_bRetesting == 0) {
        SetDlgItemText(IDC_QUESTION, LoadLangMessage(48, langFile));
        SetDlgItemText(IDC_POINT, FormatLangMessage(49, langFile, u"%03d%02d", area, point));
        SetDlgItemText(IDC_INSTRUCTION, FormatLangMessage(50, langFile, u"%d%d", area, point));
        return TRUE;
    }
    SetDlgItemText(IDC_QUESTION, LoadLangMessage(51, langFile));
    SetDlgItemText(IDC_POINT, FormatLangMessage(52, langFile, u"%03d%02d", area, point));
    if (m_counts.nPointCount < 0) return FALSE;
    const int count = m_counts.nPointCount;
    if (count < areas * perArea && g_UiState.m_bFileLoaded == 0) {
        const int nextArea = fixed ? m_counts.nFixedGroup : count / perArea + 1;
        const int nextPoint = fixed ? count + 1 : count % perArea + 1;
        SetDlgItemText(IDC_INSTRUCTION, FormatLangMessage(53, langFile, u"%d%d", nextArea, nextPoint));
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
