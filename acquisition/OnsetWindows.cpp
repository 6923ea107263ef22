/*
 * Looks up the quiet-window and fit-width row for an interval index, so that every int index
 * yields a row inside the table or the single long-interval row.
 */
#include "acquisition/OnsetWindows.h"

const OnsetWindow g_OnsetWindows[8] = {
    {0.05f, 0, 21}, {0.1f, 128, 18}, {0.2f, 64, 15}, {0.4f, 32, 12},
    {0.8f, 16, 9},  {1.6f, 8, 6},    {3.2f, 4, 3},   {6.4f, 2, 3},
};

namespace
{
constexpr OnsetWindow kLongIntervalWindow = {12.8f, 1, 3};
constexpr int kRows = static_cast<int>(sizeof g_OnsetWindows / sizeof g_OnsetWindows[0]);
constexpr int kLastDoublingIndex = 31;
} // namespace

const OnsetWindow& OnsetWindowForIndex(int nIndex)
{
    if (nIndex >= 0 && nIndex < kRows) return g_OnsetWindows[nIndex];
    // Indices 8 through 31 all share one row, and anything else falls back to row 0.
    if (nIndex >= kRows && nIndex <= kLastDoublingIndex) return kLongIntervalWindow;
    return g_OnsetWindows[0];
}
