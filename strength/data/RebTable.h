// CRebTable: a two-dimensional float table of a regional curve file, with the
// clamped linear-interpolation lookup that the rebound corrections use.
//
// Layout in a curve file: column count c, row count r (signed 32-bit), min, max
// (f32), c column keys, then r rows of c floats, each led by its row key; 16 +
// 4c(r + 1) bytes. The step (max - min)/(r - 1) is derived, never stored.
//
// A table belongs to the curve that loaded it (on the stack of one calculation);
// UI thread only.
#pragma once

#include <vector>

#include "platform/base/Object.h"
#include "platform/base/Win32Types.h"

class CArchive;
class CStdioFile;

class CRebTable : public CObject
{
    DECLARE_DYNCREATE(CRebTable)
public:
    // Limits of a table taken from a file: anything larger is a damaged file.
    static constexpr int kMaxColumns = 64;
    static constexpr int kMaxRows = 1024;

    CRebTable();
    ~CRebTable() override;
    CRebTable(const CRebTable&) = default;
    CRebTable& operator=(const CRebTable&) = default;
    // A loaded table is swapped into its curve: its entries change hands, uncopied.
    CRebTable(CRebTable&&) noexcept = default;
    CRebTable& operator=(CRebTable&&) noexcept = default;

    static int StoredSize(int nColumns, int nRows) { return 16 + 4 * nColumns * (nRows + 1); }

    // Loading checks the counts (0 <= c <= 64 with c >= 2 when there are rows,
    // 0 <= r <= 1024) and that the whole table lies in the file before anything
    // is allocated; a failed check throws CArchiveException (badIndex) and a short
    // file endOfFile, leaving the table as it was.
    void Serialize(CArchive& ar);

    // The entry of the column keyed `key` at x; see the .cpp for the rules.
    float LookupCorrection(float x, float key) const;

    // The table as text: "c r min max", then each row's values (its key first),
    // each "%.1f" and a tab, a row a line. The column keys are not written.
    void Dump(CStdioFile& file) const;

    void Clear();
    void SetHeader(int nColumns, int nRows, float fMin, float fMax);
    void SetKeys(const float* keys);
    void SetRows(const float* values);
    void InitRows();
    void ClearRows();
    void InsertRowBefore(int nRow);
    void InsertRowAfter(int nRow);
    void DeleteRow(int nRow);

    int GetColumnCount() const { return m_nColumns; }
    int GetRowCount() const { return m_nRows; }
    float GetStep() const { return m_fStep; }
    float GetMin() const { return m_fMin; }
    float GetMax() const { return m_fMax; }
    float GetKey(int nColumn) const { return m_arrKeys[static_cast<size_t>(nColumn)]; }
    float GetValue(int nRow, int nColumn) const
    {
        return m_arrValues[static_cast<size_t>(nRow) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(nColumn)];
    }

private:
    void DeriveStep();
    void Renumber(int nFromRow);

    int m_nColumns;
    int m_nRows;
    float m_fStep;
    float m_fMin;
    float m_fMax;
    std::vector<float> m_arrKeys;
    // The rows one after the other, each of m_nColumns floats led by its row key:
    // one block, read and written as the file lays it out.
    std::vector<float> m_arrValues;
};
