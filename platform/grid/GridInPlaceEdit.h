// CGridInPlaceEdit: the editor the grid opens over a cell when its parent lets
// GVN_BEGINLABELEDIT pass. Enter keeps the text, Esc drops it, losing the focus
// keeps it; either way the edit ends once.
//
// Lifecycle: made and owned by the grid. When the edit ends it hides itself,
// gives the focus back to the grid and posts the grid a message; the grid then
// takes the text, destroys the editor and tells its parent. So no grid code, and
// no deletion, runs inside the editor's own handlers.
#pragma once

#include "platform/ui/Edit.h"

class CGridCtrl;

class CGridInPlaceEdit : public CEdit
{
    DECLARE_DYNAMIC(CGridInPlaceEdit)
public:
    CGridInPlaceEdit(CGridCtrl* pGrid, int nRow, int nCol);

    BOOL Create(const RECT& rect, CFont* pFont, LPCTSTR szText);
    // Ends the edit once; later calls do nothing.
    void EndEdit(BOOL bKeepText);
    // Ends it without telling the grid (the grid closes it itself).
    void Abandon() { m_bEnded = true; }
    BOOL IsEnded() const { return m_bEnded; }
    // What the edit ended with (valid once ended).
    const CString& GetResult() const { return m_strResult; }
    BOOL KeepsText() const { return m_bKeep; }
    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nCol; }

    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(CWnd* pNewWnd);
    UINT OnGetDlgCode();

protected:
    DECLARE_MESSAGE_MAP()

private:
    CGridCtrl* m_pGrid;
    int m_nRow;
    int m_nCol;
    bool m_bEnded = false;
    BOOL m_bKeep = FALSE;
    CString m_strResult;
};
