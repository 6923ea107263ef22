// The grid control's constants and its notification record: cell states, grid
// lines, the WM_NOTIFY codes the grid sends its parent, and NM_GRIDVIEW.
#pragma once

#include "platform/ui/UiTypes.h"

// ---- Cell states (GetItemState / SetItemState) ----------------------------------------------
// The focus and selection bits follow SetFocusCell and the selection; the fixed
// bits follow the fixed row and column counts. The others are the program's.
#define GVIS_FOCUSED 0x0001
#define GVIS_SELECTED 0x0002
#define GVIS_DROPHILITED 0x0004
#define GVIS_READONLY 0x0008
#define GVIS_FIXED 0x0010
#define GVIS_FIXEDROW 0x0020
#define GVIS_FIXEDCOL 0x0040
#define GVIS_MODIFIED 0x0080

// ---- Grid lines (SetGridLines / GetGridLines) ----------------------------------------------
#define GVL_NONE 0
#define GVL_HORZ 1
#define GVL_VERT 2
#define GVL_BOTH 3

// ---- Notifications to the parent (WM_NOTIFY with an NM_GRIDVIEW) ----------------------------
#define GVN_SELCHANGING (0u - 100u)
#define GVN_SELCHANGED (0u - 101u)
#define GVN_BEGINLABELEDIT (0u - 175u)
#define GVN_ENDLABELEDIT (0u - 176u)

struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow;
    int iColumn;
};
using LPNM_GRIDVIEW = NM_GRIDVIEW*;
