// CRebTable: loading, storing, lookup and the editing operations of a curve table.
#include "strength/data/RebTable.h"

#include <cstdint>
#include <cstring>

#include "framework/NumericHelpers.h"
#include "platform/files/Archive.h"
#include "strength/data/RecordIo.h"

IMPLEMENT_DYNCREATE(CRebTable, CObject)

CRebTable::CRebTable() : m_nColumns(0), m_nRows(0), m_fStep(0.0f), m_fMin(0.0f), m_fMax(0.0f) {}

CRebTable::~CRebTable() { Clear(); }

void CRebTable::DeriveStep()
{
    // A single row has no spacing; only the editing operations read the step.
    m_fStep = m_nRows > 1 ? (m_fMax - m_fMin) / static_cast<float>(m_nRows - 1) : 0.0f;
}

void CRebTable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nColumns << m_nRows << m_fMin << m_fMax;
        // The keys and rows go out as one block of little-endian floats, the
        // bytes the archive writes for each float.
        const std::vector<float>& keys = m_arrKeys;
        const std::vector<std::vector<float>>& rows = m_arrRows;
        std::size_t count = keys.size();
        for (const auto& row : rows)
            count += row.size();
        std::vector<BYTE> block(4 * count);
        BYTE* out = block.data();
        auto put = [&out](const std::vector<float>& values) {
            for (float v : values) {
                std::uint32_t bits;
                std::memcpy(&bits, &v, 4);
                out[0] = static_cast<BYTE>(bits);
                out[1] = static_cast<BYTE>(bits >> 8);
                out[2] = static_cast<BYTE>(bits >> 16);
                out[3] = static_cast<BYTE>(bits >> 24);
                out += 4;
            }
        };
        put(keys);
        for (const auto& row : rows)
            put(row);
        if (!block.empty()) ar.Write(block.data(), static_cast<UINT>(block.size()));
        return;
    }

    int columns = 0, rows = 0;
    float fMin = 0.0f, fMax = 0.0f;
    recordio::RecordReader in(ar);
    in >> columns >> rows >> fMin >> fMax;
    // The counts come from a file: a table must have a key column and an entry
    // column when it has rows, stay within what any curve needs, and lie wholly
    // in the file, before a single float is allocated for it.
    if (columns < 0 || rows < 0 || (rows > 0 && columns < 2) || columns > kMaxColumns || rows > kMaxRows)
        AfxThrowArchiveException(CArchiveException::badIndex);
    const ULONGLONG body = 4ULL * static_cast<ULONGLONG>(columns) * static_cast<ULONGLONG>(rows + 1);
    if (body > recordio::BytesLeft(ar))
        AfxThrowArchiveException(CArchiveException::endOfFile);

    std::vector<float> keys(static_cast<size_t>(columns));
    for (float& key : keys)
        in >> key;
    std::vector<std::vector<float>> values(static_cast<size_t>(rows), std::vector<float>(static_cast<size_t>(columns)));
    for (auto& row : values)
        for (float& v : row)
            in >> v;

    m_nColumns = columns;
    m_nRows = rows;
    m_fMin = fMin;
    m_fMax = fMax;
    m_arrKeys.swap(keys);
    m_arrRows.swap(values);
    DeriveStep();
}

// x is clamped to [min, max]. The column is the first entry column whose key is
// within 0.0001 of `key`, else column 1 (column 0 holds the row keys and is never
// an entry). Between two row keys the entry is interpolated and rounded to one
// decimal; at or past the last row key it is the last row's entry as stored; below
// the first row key (possible only when min lies below it) there is no correction.
float CRebTable::LookupCorrection(float x, float key) const
{
    // The table is read through locals: the scans below run once per lookup and
    // stay on them.
    const int nRows = m_nRows, nColumns = m_nColumns;
    const std::vector<float>& keys = m_arrKeys;
    const std::vector<std::vector<float>>& rows = m_arrRows;
    if (x < m_fMin)
        x = m_fMin;
    if (x > m_fMax)
        x = m_fMax;
    if (nRows <= 0 || nColumns < 2)
        return 0.0f;

    int column = 1;
    for (int c = 1; c < nColumns; ++c) {
        if (FloatsEqual(keys[static_cast<size_t>(c)], key)) {
            column = c;
            break;
        }
    }

    int row = 0;
    for (const std::vector<float>& r : rows) {
        if (row == nRows || r[0] > x)
            break;
        ++row;
    }
    if (row == nRows)
        return rows[static_cast<size_t>(nRows - 1)][static_cast<size_t>(column)];
    if (row == 0)
        return 0.0f;

    const auto& lower = rows[static_cast<size_t>(row - 1)];
    const auto& upper = rows[static_cast<size_t>(row)];
    const float x0 = lower[0], y0 = lower[static_cast<size_t>(column)];
    const float x1 = upper[0], y1 = upper[static_cast<size_t>(column)];
    const float y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    return RoundHalfEven(y, 1);
}

void CRebTable::Clear()
{
    m_arrRows.clear();
    m_arrRows.shrink_to_fit();
    m_arrKeys.clear();
    m_arrKeys.shrink_to_fit();
    m_nColumns = m_nRows = 0;
    m_fMin = m_fMax = 0.0f;
}

void CRebTable::SetHeader(int nColumns, int nRows, float fMin, float fMax)
{
    m_nColumns = nColumns < 0 ? 0 : nColumns;
    m_nRows = nRows < 0 ? 0 : nRows;
    m_fMin = fMin;
    m_fMax = fMax;
    DeriveStep();
}

void CRebTable::SetKeys(const float* keys)
{
    m_arrKeys.assign(keys, keys + m_nColumns);
}

void CRebTable::SetRows(const float* values)
{
    m_arrRows.assign(static_cast<size_t>(m_nRows), {});
    for (int r = 0; r < m_nRows; ++r)
        m_arrRows[static_cast<size_t>(r)].assign(values + r * m_nColumns, values + (r + 1) * m_nColumns);
}

void CRebTable::Renumber(int nFromRow)
{
    for (int r = nFromRow < 0 ? 0 : nFromRow; r < m_nRows; ++r)
        if (m_nColumns > 0)
            m_arrRows[static_cast<size_t>(r)][0] = m_fMin + static_cast<float>(r) * m_fStep;
}

void CRebTable::InitRows()
{
    m_arrRows.assign(static_cast<size_t>(m_nRows), std::vector<float>(static_cast<size_t>(m_nColumns), 0.0f));
    Renumber(0);
}

void CRebTable::ClearRows()
{
    m_arrRows.clear();
    m_nColumns = m_nRows = 0;
    m_fMin = m_fMax = 0.0f;
}

void CRebTable::InsertRowBefore(int nRow)
{
    if (nRow < 0 || nRow > m_nRows)
        return;
    m_arrRows.insert(m_arrRows.begin() + nRow, std::vector<float>(static_cast<size_t>(m_nColumns), 0.0f));
    ++m_nRows;
    m_fMax += m_fStep;
    Renumber(nRow);
}

void CRebTable::InsertRowAfter(int nRow) { InsertRowBefore(nRow + 1); }

void CRebTable::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows)
        return;
    m_arrRows.erase(m_arrRows.begin() + nRow);
    --m_nRows;
    m_fMax -= m_fStep;
    Renumber(nRow);
}
