// CCrackDlg, records: a new component, a new crack with its number, the set-up
// of the current record for testing, the choice of a record in the chart pane,
// the phase-reversal point, manual reject/retain markers and the recomputation
// of all depths after each change.
#include <cstring>

#include "acquisition/WaveView.h"
#include "crack/data/CrackCalc.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "crack/ui/CrackDlg.h"
#include "crack/ui/CrackGlobals.h"
#include "crack/ui/CrackInputDlg.h"
#include "crack/ui/QcCrackGraphDlg.h"
#include "framework/DataNames.h"
#include "framework/LangText.h"
#include "framework/PromptDlg.h"
#include "framework/ResultDataDlg.h"
#include "framework/TestApp.h"
#include "framework/UiState.h"
#include "platform/grid/GridCtrl.h"

namespace
{

CString LangMessage(int n)
{
    return LoadLangMessage(n, g_UiState.m_strLangFile);
}

// The reject/retain question: RejectM, RetainM and Cancel.
class CRejectRetainPrompt : public CPromptDlg
{
public:
    BOOL OnInitDialog() override
    {
        CPromptDlg::OnInitDialog();
        m_btnFirst.SetWindowText(LangMessage(163));
        m_btnSecond.SetWindowText(LangMessage(164));
        if (CWnd* third = GetDlgItem(IDC_THIRD_BUTTON)) {
            third->SetWindowText(LangMessage(165));
            third->ShowWindow(SW_SHOW);
        }
        m_btnFirst.ShowWindow(SW_SHOW);
        m_btnSecond.ShowWindow(SW_SHOW);
        PlaceInOneRow();
        return TRUE;
    }

private:
    // The template puts the third button over the second: the three go side by
    // side, each at its own size, left, centre and right.
    void PlaceInOneRow()
    {
        CWnd* third = GetDlgItem(IDC_THIRD_BUTTON);
        if (!third) return;
        CRect client, button;
        GetClientRect(&client);
        m_btnFirst.GetClientRect(&button);
        const int w = button.Width();
        const int h = button.Height();
        const int y = client.Height() * 2 / 3 - 5;
        m_btnFirst.MoveWindow(10, y, w, h);
        m_btnSecond.MoveWindow((client.Width() - w) / 2, y, w, h);
        third->MoveWindow(client.Width() - w - 10, y, w, h);
    }
};

void SetCaption(CWaveView* view, int record)
{
    if (!view) return;
    view->m_strCaption.Format(u"%03d-01", record);
}

} // namespace

void CCrackDlg::EmptyGrid()
{
    if (!m_pGrid || !m_pGrid->GetSafeHwnd()) return;
    m_pGrid->SetRowCount(0);
    m_pGrid->SetColumnCount(0);
    m_pGrid->ShowWindow(SW_SHOW);
    m_pGrid->Invalidate();
    InvalidateRect(&g_UiState.m_rcGrid);
}

void CCrackDlg::StartRecordAfresh()
{
    g_UiState.m_bModified = 0;
    g_UiState.m_nPointCounter = 0;
    g_UiState.m_bRetesting = 0;
    g_UiState.m_nSampleState = 0;
    g_UiState.m_bZeroRequested = 0;
    m_bRetestStopped = 0;
    g_UiState.m_nShownPoint = 1;
    g_UiState.m_nGridColumn = 1;
}

void CCrackDlg::ResetDisplay()
{
    {
        CFrameLockHold lock;
        g_CrackDoc.NewDocument(g_CrackPara, g_UiState.m_nLanguage);
    }
    g_UiState.m_bDataTaken = 0;
    g_UiState.m_bFileLoaded = 0;
    EmptyGrid();
    StartRecordAfresh();
    m_bNewCrackEmpty = 0;
    m_nStatPage = 1;
    SetCaption(m_pWaveView, 1);
    HandOverRecord();
    if (m_pWaveView) m_pWaveView->ResetView();
    if (m_pResultData && m_pResultData->GetSafeHwnd()) {
        m_pResultData->ClearValues();
        const TCHAR* values[3] = {u"0.0", u"0.000", u"0.000"};
        for (int i = 0; i < 3; ++i)
            m_pResultData->m_strValue[i] = values[i];
        m_pResultData->Refresh();
    }
    if (m_pChart) m_pChart->Redraw();
    FillGrid(0);
}

CString CCrackDlg::MakeDefaultCrackName()
{
    return ProposeCrackName(g_CrackDoc.m_resultSet);
}

void CCrackDlg::OnNewCrack()
{
    const int count = g_CrackDoc.m_resultSet.m_header.m_nCount;
    if (count >= MAX_CRACK_RECORDS) {
        ShowMessage(LangMessage(113));
        return;
    }
    // The keypad keys keep their own codes while the number is typed.
    CTestApp& app = *static_cast<CTestApp*>(AfxGetApp());
    app.m_bKeypadRemapPaused = 1;
    g_UiState.m_strInputExtra = MakeDefaultCrackName();
    g_UiState.m_nInputMode = 5;
    g_UiState.m_strInputCaption = LangMessage(40);
    INT_PTR answer = IDCANCEL;
    {
        CCrackInputDlg dlg;
        answer = dlg.DoModal();
    }
    app.m_bKeypadRemapPaused = 0;
    if (answer != IDOK) return;
    const CString name = g_UiState.m_strInputExtra;
    if (g_UiState.m_bDataTaken == 1 && g_UiState.m_bModified) SaveComponentFile();
    if (count < 1 || count > g_CrackDoc.m_sonicFile.m_arrComponents.GetSize()) return;
    // A new crack follows only a record that holds a point.
    if (g_CrackDoc.m_sonicFile.m_arrComponents[count - 1].m_nPointCount <= 0) return;
    {
        CFrameLockHold lock;
        g_CrackDoc.m_nCurrentCrack = count;
        g_CrackDoc.GrowRecords(count + 1);
        SelectCurrentRecord();
        CopyToGbkField(m_pRecord->m_szCrackName, sizeof m_pRecord->m_szCrackName, name);
    }
    SetUpCurrentCrack();
    UpdateButtons();
}

void CCrackDlg::SetUpCurrentCrack()
{
    g_UiState.m_bDataTaken = 1;
    {
        CFrameLockHold lock;
        g_CrackPara.ApplyToDocument(&g_CrackDoc);
    }
    EmptyGrid();
    StartRecordAfresh();
    m_bNewCrackEmpty = 1;
    m_nStatPage = g_CrackDoc.m_resultSet.m_header.m_nCount / 9 + 1;
    SetCaption(m_pWaveView, g_CrackDoc.m_resultSet.m_header.m_nCount + 1);
    HandOverRecord();
    if (m_pWaveView) m_pWaveView->ResetView();
    if (m_pChart) m_pChart->Redraw();
    m_btnSpare.EnableWindow(FALSE);
}

void CCrackDlg::SelectCrack()
{
    g_CrackPara.FetchFromDocument(&g_CrackDoc, CString());
    SaveCrackPara();
    g_UiState.m_bDataTaken = 1;
    g_UiState.m_bFileLoaded = 1;
    if (g_CrackDoc.m_nCurrentCrack < 0) return;
    HandOverRecord();
    g_UiState.m_nPointCounter = m_pComponent ? m_pComponent->m_nPointCount : 0;
    g_UiState.m_nShownPoint = 1;
    g_UiState.m_nGridColumn = 1;
    g_UiState.m_bRetesting = 0;
    g_UiState.m_nSampleState = 0;
    g_UiState.m_bZeroRequested = 0;
    m_bRetestStopped = 0;
    if (g_UiState.m_nPointCounter >= 1)
        RefreshDisplay(2, 1);
    else
        SetUpCurrentCrack();
    UpdateButtons();
}

void CCrackDlg::TogglePhaseReversal(int n)
{
    SelectCurrentRecord();
    if (g_CrackDoc.m_nCurrentCrack < 1 || n < 1 || !m_pRecord || n > m_pRecord->m_arrPoints.GetSize()) return;
    CCrackPoint& p = m_pRecord->m_arrPoints[n - 1];
    if (ShowMessage(LangMessage(p.m_nPhaseReversal != 0 ? 87 : 86), 0) != IDOK) return;
    p.m_nPhaseReversal = static_cast<SHORT>(p.m_nPhaseReversal ^ 1);
    g_CrackPara.m_nLastPhaseFlag = static_cast<WORD>(p.m_nPhaseReversal);
    if (p.m_nPhaseReversal == 1) {
        // A crack has at most one phase-reversal point.
        for (int i = 0; i < m_pRecord->m_nPointCount && i < m_pRecord->m_arrPoints.GetSize(); ++i)
            if (i != n - 1) m_pRecord->m_arrPoints[i].m_nPhaseReversal = 0;
    }
    g_UiState.m_bModified = 1;
    ComputeDepths();
}

void CCrackDlg::MarkPointManually(int n)
{
    SelectCurrentRecord();
    if (g_CrackDoc.m_nCurrentCrack < 0 || !m_pRecord) return;
    g_UiState.m_nPromptMode = 5;
    g_UiState.m_strPromptText = LangMessage(162);
    CRejectRetainPrompt prompt;
    prompt.DoModal();
    const int answer = prompt.m_nResult;
    if (answer == 3 || n < 1 || n > m_pRecord->m_arrPoints.GetSize()) return;
    CCrackPoint& p = m_pRecord->m_arrPoints[n - 1];
    p.m_nMarker = answer == 1 ? MARK_REJECT_MANUAL : MARK_RETAIN_MANUAL;
    g_CrackPara.m_nLastMarker = static_cast<WORD>(p.m_nMarker);
    // From now on the record's depth follows the markers set by hand.
    m_pRecord->m_nManual = 1;
    g_UiState.m_bModified = 1;
    ComputeDepths();
}

int CCrackDlg::ComputeDepths()
{
    SelectCurrentRecord();
    if (!m_pComponent || m_pComponent->m_nPointCount == 0) return 0;
    CCrackCalc calc;
    if (!calc.RecomputeCrackDepths(g_CrackDoc.m_resultSet)) ShowMessage(LangMessage(172), 0);
    return 1;
}
