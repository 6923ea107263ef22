#include "crack/ui/CrackInputDlg.h"

#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/ui/CrackGlobals.h"

namespace
{

CPointInputDlg::Facts CrackFacts()
{
    CPointInputDlg::Facts facts;
    facts.nMaxTextLength = CCrackInputDlg::kMaxNameLength;
    facts.bDistanceInRange = FALSE;
    return facts;
}

} // namespace

CCrackInputDlg::CCrackInputDlg(CWnd* pParent) : CPointInputDlg(CrackFacts(), pParent) {}

BOOL CCrackInputDlg::IsAcceptableName(const CString& text)
{
    return text.GetLength() >= 1 && text.GetLength() <= kMaxNameLength ? TRUE : FALSE;
}

int CCrackInputDlg::PointsState() const
{
    const int current = g_CrackDoc.m_nCurrentCrack;
    if (current < 0 || current >= g_CrackDoc.m_sonicFile.m_arrComponents.GetSize()) return -1;
    const int needed = static_cast<int>(g_CrackPara.m_nPointCount2) * static_cast<int>(g_CrackPara.m_nPointCount);
    return g_CrackDoc.m_sonicFile.m_arrComponents[current].m_nPointCount >= needed ? 1 : 0;
}
