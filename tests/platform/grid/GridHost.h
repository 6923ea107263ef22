// A parent window for grids under test: it records every grid notification
// (code, row, column) and lets a test react inside the handler.
#pragma once

#include <functional>
#include <vector>

#include "platform/grid/GridCtrl.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/ui/WindowClasses.h"

namespace gridtest
{

struct Note {
    UINT code;
    int row;
    int col;
    friend bool operator==(const Note& a, const Note& b)
    {
        return a.code == b.code && a.row == b.row && a.col == b.col;
    }
};

inline const char* CodeName(UINT code)
{
    switch (code) {
    case GVN_SELCHANGING:
        return "SELCHANGING";
    case GVN_SELCHANGED:
        return "SELCHANGED";
    case GVN_BEGINLABELEDIT:
        return "BEGINLABELEDIT";
    case GVN_ENDLABELEDIT:
        return "ENDLABELEDIT";
    case NM_CLICK:
        return "CLICK";
    case NM_DBLCLK:
        return "DBLCLK";
    default:
        return "?";
    }
}

inline std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << CodeName(n.code) << "(" << n.row << "," << n.col << ")";
}

class Host : public CWnd
{
public:
    std::vector<Note> notes;
    // Runs inside the notification handler; may set *pResult.
    std::function<void(const Note&, LRESULT*)> react;
    int taps = 0;

    BOOL Make(const CRect& rect = CRect(20, 20, 420, 320))
    {
        return CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, rect, nullptr, 0);
    }

    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
        Note n{nm->hdr.code, nm->iRow, nm->iColumn};
        notes.push_back(n);
        *pResult = 0;
        if (react) react(n, pResult);
        return TRUE;
    }
    void OnLButtonDown(UINT, CPoint) { ++taps; }
    DECLARE_MESSAGE_MAP()
};

// A grid of `rows` x `cols` (one fixed row and column) in `host`, texts "r,c".
inline void Fill(CGridCtrl& grid, int rows, int cols)
{
    grid.SetRowCount(rows);
    grid.SetColumnCount(cols);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            CString text;
            text.Format(u"%d,%d", r, c);
            grid.SetItemText(r, c, text);
        }
}

// The screen point `dx` pixels right of the centre of a cell.
inline CPoint CellPoint(CGridCtrl& grid, int row, int col, int dx = 0)
{
    CRect rect;
    grid.GetCellRect(row, col, rect);
    CPoint p = rect.CenterPoint();
    p.x += dx;
    grid.ClientToScreen(&p);
    return p;
}

inline void TapCell(platform::testing::UiSession& ui, CGridCtrl& grid, int row, int col, int dx = 0)
{
    CPoint p = CellPoint(grid, row, col, dx);
    ui.Driver().TapAt(p.x, p.y);
    ui.PumpUntilIdle();
}

} // namespace gridtest
