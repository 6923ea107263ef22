/*
 * Sets up the point-value input with a 20-character text limit and a distance range check.
 * PointsState returns -1 with no current component, 1 once the point count reaches lines × points
 * per line, else 0.
 */
#include "flaw/ui/FlawInputDlg.h"

#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"

IMPLEMENT_DYNAMIC(CFlawInputDlg, CPointInputDlg)

namespace
{

CPointInputDlg::Facts FlawFacts()
{
    CPointInputDlg::Facts facts;
    facts.nMaxTextLength = 20;
    facts.bDistanceInRange = TRUE;
    return facts;
}

} // namespace

CFlawInputDlg::CFlawInputDlg(CWnd* pParent) : CPointInputDlg(FlawFacts(), pParent) {}

int CFlawInputDlg::PointsState() const
{
    const CSonicComponent* component = g_FlawDoc.CurrentSonic();
    if (!component) return -1;
    return component->m_nPointCount >= g_FlawPara.m_nLines * g_FlawPara.m_nPointsPerLine ? 1 : 0;
}
