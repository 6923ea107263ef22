// What the flaw program's main screen shows of a component: every cell of the
// grid with its background, and the grid map's picture.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <cstddef>
#include <string>
#include <vector>

#include "flaw/ui/FlawDlg.h"
#include "flaw/ui/QfFlawGraphDlg.h"
#include "platform/gdi/GdiQt.h"
#include "platform/grid/GridCtrl.h"

// One picture of the screen: texts and backs hold one entry per cell, row after row, five cells a
// row, with the header row left out.
struct Looks {
    std::vector<CString> texts;
    std::vector<COLORREF> backs;
    QImage map;
};

inline Looks LooksOf(CFlawDlg& dlg)
{
    Looks looks;
    // Row 0 is skipped as the header. Only columns 0 to 4 are read, which is what the five-per-row
    // indexing in ExpectSameLooks relies on.
    for (int r = 1; r < dlg.m_pGrid->GetRowCount(); ++r) {
        for (int c = 0; c < 5; ++c) {
            looks.texts.push_back(dlg.m_pGrid->GetItemText(r, c));
            looks.backs.push_back(dlg.m_pGrid->GetItemBkColour(r, c));
        }
    }
    // Redrawing first makes the bitmap show the current state.
    dlg.m_pGridMap->Redraw();
    // copy() gives an independent image, so a later redraw cannot change the stored picture.
    looks.map = platform::gdi::ImageOf(static_cast<HBITMAP>(dlg.m_pGridMap->m_bmpPlan.GetSafeHandle())).copy();
    return looks;
}

inline void ExpectSameLooks(const Looks& shown, const Looks& expected)
{
    // The size check is fatal, so the loop never reads past the end of expected.
    ASSERT_EQ(shown.texts.size(), expected.texts.size()) << "the grid's rows";
    for (std::size_t i = 0; i < shown.texts.size(); ++i) {
        // Turns the flat index back into grid coordinates: i = 7 gives row 2, column 2.
        SCOPED_TRACE(testing::Message() << "row " << i / 5 + 1 << ", column " << i % 5);
        EXPECT_EQ(std::string(CStringA(shown.texts[i]).GetString()),
                  std::string(CStringA(expected.texts[i]).GetString()));
        EXPECT_EQ(shown.backs[i], expected.backs[i]);
    }
    EXPECT_TRUE(shown.map == expected.map) << "the grid map";
}
