// The grid's in-place editor and its notifications to the parent.
#include "platform/grid/GridCtrl.h"

#include <memory>

#include "platform/grid/GridInPlaceEdit.h"
#include "platform/grid/GridInternals.h"
#include "platform/ui/WindowApi.h"

using platform::grid::Gone;

LRESULT CGridCtrl::SendMessageToParent(int nRow, int nCol, UINT nMessage) const
{
    // With no window of its own, or no owner window that has a handle, nothing is sent and the
    // result is 0. OnEditCell reads 0 as no refusal, and OnEditEnded reads it as no rejection.
    if (!m_hWnd) return 0;
    CWnd* owner = GetOwner();
    if (!owner || !owner->GetSafeHwnd()) return 0;
    // The notification block lives on this stack frame. SendMessage returns only after the owner
    // has handled it, so the pointer passed in lParam stays valid for the whole call.
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = nMessage;
    nm.iRow = nRow;
    nm.iColumn = nCol;
    return owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// ---- In-place editing ---------------------------------------------------------------------------------------

BOOL CGridCtrl::IsEditing() const
{
    // An editor object can outlive its edit. It stays in m_pEditor, marked ended, until
    // OnEditEnded or CloseEditor releases it, so holding an editor is not the same as editing.
    return m_pEditor && !m_pEditor->IsEnded();
}

void CGridCtrl::EndEditing(BOOL bKeepText)
{
    // OnEditEnded is reached even when nothing is being edited. It does nothing unless an ended
    // editor is still held.
    if (IsEditing()) m_pEditor->EndEdit(bKeepText);
    // Outside the editor's handlers the end is taken at once, so the parent hears
    // of it before whatever ended it.
    OnEditEnded(0, 0);
}

void CGridCtrl::OnEditCell(int nRow, int nCol)
{
    // Editability is checked again after the parent answers GVN_BEGINLABELEDIT, because its
    // handler may change the grid. A nonzero answer refuses the edit.
    if (!IsCellEditable(nRow, nCol)) return;
    EnsureVisible(nRow, nCol);
    // m_life and the handle are copied before the parent runs so that Gone can be asked
    // afterwards. When it reports true, the method returns without touching any member.
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    LRESULT refused = SendMessageToParent(nRow, nCol, GVN_BEGINLABELEDIT);
    if (Gone(life, self) || refused) return;
    CRect rect;
    if (!IsWindowEnabled() || !IsCellEditable(nRow, nCol) || !GetCellRect(nRow, nCol, rect)) return;
    // Any earlier editor is dropped without its text before the new one is made. If Create fails,
    // the pointer is cleared so IsEditing stays false.
    CloseEditor();
    CGridCellBase* cell = GetCell(nRow, nCol);
    m_pEditor = std::make_unique<CGridInPlaceEdit>(this, nRow, nCol);
    if (!m_pEditor->Create(rect, cell->GetFontObject(), cell->GetText())) m_pEditor.reset();
}

void CGridCtrl::CloseEditor()
{
    if (!m_pEditor) return;
    m_pEditor->Abandon();
    // Focus returns to the grid only when the editor held it. The editor window is gone once the
    // pointer is reset, so focus must not be left on it.
    if (m_hWnd && ::GetFocus() == m_pEditor->GetSafeHwnd()) SetFocus();
    m_pEditor.reset();
}

LRESULT CGridCtrl::OnEditEnded(WPARAM, LPARAM)
{
    if (!m_pEditor || !m_pEditor->IsEnded()) return 0;
    // Row, column, text and keep flag are copied out, and the editor is released, before the
    // parent is notified. A handler that starts a new edit therefore finds no stale editor.
    const int row = m_pEditor->GetRow(), col = m_pEditor->GetColumn();
    const CString text = m_pEditor->GetResult();
    const BOOL keep = m_pEditor->KeepsText();
    m_pEditor.reset();

    const CString old = GetItemText(row, col);
    if (keep) SetItemText(row, col, text);
    std::weak_ptr<int> life = m_life;
    HWND self = m_hWnd;
    LRESULT result = SendMessageToParent(row, col, GVN_ENDLABELEDIT);
    if (Gone(life, self)) return 0;
    // A negative reply to GVN_ENDLABELEDIT puts back the text saved before the edit's result was
    // stored. Any other reply keeps the new text.
    if (keep && result < 0) SetItemText(row, col, old);
    return 0;
}
