// CPromptReSample: the question of the Retest command (dialog 139). Before a
// re-test it asks whether to re-measure from point g_UiState.m_nPointCounter
// and tells where to couple the transducers; during one (g_UiState.m_bRetesting
// 1) it asks whether to end it and tells where normal measuring goes on.
//
//   CPromptReSample dlg;            // no parent
//   if (dlg.DoModal() == IDOK) ...  // the caller changes the re-test state
//
// Reads, when it opens: g_UiState (m_bRetesting, m_nPointCounter,
// m_bFileLoaded, m_strLangFile) and the counts the caller hands it: groups
// (test areas, test lines) and points per group of the parameter block, and
// the current component's point count. The dialog changes nothing. Lives on
// the caller's stack; UI thread only.
#pragma once

#include "platform/ui/Dialog.h"

class CDC;

// What the question counts in: nGroups groups of nPerGroup points; nPointCount
// is the current component's point count, negative when there is none.
// nFixedGroup above 0: the points are those of that one group (the crack
// program's current record), numbered from the point counter as they stand.
struct RetestCounts {
    int nGroups;
    int nPerGroup;
    int nPointCount;
    int nFixedGroup = 0;
};

class CPromptReSample : public CDialog
{
    DECLARE_DYNAMIC(CPromptReSample)
public:
    enum { IDD = 139 };
    enum { IDC_QUESTION = 1081, IDC_POINT = 1083, IDC_LABEL = 1097, IDC_INSTRUCTION = 1118 };

    explicit CPromptReSample(const RetestCounts& counts, CWnd* pParent = nullptr);

    // FALSE, with the instruction left as the template has it, when a re-test is
    // to be ended and no component is current.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    RetestCounts m_counts;
};
