// CCellID: a cell's place in the grid, row and column from 0; (-1, -1) is no cell.
#pragma once

class CCellID
{
public:
    explicit CCellID(int nRow = -1, int nCol = -1) : row(nRow), col(nCol) {}

    int IsValid() const { return row >= 0 && col >= 0; }
    friend bool operator==(const CCellID& a, const CCellID& b) { return a.row == b.row && a.col == b.col; }
    friend bool operator!=(const CCellID& a, const CCellID& b) { return !(a == b); }

    int row;
    int col;
};
