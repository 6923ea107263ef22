// CRebTable: loading, storing, lookup and the editing operations of a curve table.
#include "strength/data/RebTable.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/NumericHelpers.h"
#include "platform/base/CString.h"
#include "platform/files/Archive.h"
#include "platform/files/StdioFile.h"
#include "records/RecordIo.h"

IMPLEMENT_DYNCREATE(CRebTable, CObject)

CRebTable::CRebTable() : m_nColumns(0), m_nRows(0), m_fStep(0.0f), m_fMin(0.0f), m_fMax(0.0f) {}

CRebTable::~CRebTable()
{
    Clear();
}

void CRebTable::DeriveStep()
{
    // A single row has no spacing; only the editing operations read the step.
    m_fStep = m_nRows > 1 ? (m_fMax - m_fMin) / static_cast<float>(m_nRows - 1) : 0.0f;
}

void CRebTable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nColumns << m_nRows << m_fMin << m_fMax;
        // The keys and rows go out as blocks of little-endian floats, the bytes
        // the archive writes for each float: as they lie in memory on a
        // little-endian machine.
        if constexpr (std::endian::native == std::endian::little) {
            if (!m_arrKeys.empty()) ar.Write(m_arrKeys.data(), static_cast<UINT>(4 * m_arrKeys.size()));
            if (!m_arrValues.empty()) ar.Write(m_arrValues.data(), static_cast<UINT>(4 * m_arrValues.size()));
            return;
        }
        std::vector<BYTE> block(4 * (m_arrKeys.size() + m_arrValues.size()));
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
        put(m_arrKeys);
        put(m_arrValues);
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
    if (body > recordio::BytesLeft(ar)) AfxThrowArchiveException(CArchiveException::endOfFile);

    // Keys and rows are read as one block and taken apart here, with the checks
    // reading them one by one would make: a float that is not finite is damage,
    // and a file that ends early (shorter than it said) the end-of-file error.
    const size_t count = static_cast<size_t>(body / 4);
    std::unique_ptr<float[]> block(new float[count]);
    const UINT got = count == 0 ? 0 : ar.Read(block.get(), static_cast<UINT>(body));
    const size_t whole = got / 4;
    // An exponent of all ones (an infinity or NaN) carries into the top bit;
    // the floats are tested together and told apart only when one is bad.
    std::uint32_t notFinite = 0;
    for (size_t i = 0; i < whole; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &block[i], 4);
        if constexpr (std::endian::native != std::endian::little) {
            bits = (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
            std::memcpy(&block[i], &bits, 4);
        }
        notFinite |= (bits & 0x7F800000u) + 0x00800000u;
    }
    if (notFinite & 0x80000000u) recordio::ThrowDamaged(ar);
    if (got < body) {
        float rest;
        in >> rest; // the file has ended: the archive's own error
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    const float* const floats = block.get();
    std::vector<float> keys(floats, floats + columns);
    std::vector<float> values(floats + columns, floats + count);

    m_nColumns = columns;
    m_nRows = rows;
    m_fMin = fMin;
    m_fMax = fMax;
    m_arrKeys.swap(keys);
    m_arrValues.swap(values);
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
    // stay on them. Only rows that are all there are looked at.
    const int nColumns = m_nColumns;
    const float* const keys = m_arrKeys.data();
    const float* const values = m_arrValues.data();
    int nRows = m_nRows;
    if (nColumns > 0 && static_cast<size_t>(nRows) * static_cast<size_t>(nColumns) > m_arrValues.size())
        nRows = static_cast<int>(m_arrValues.size() / static_cast<size_t>(nColumns));
    if (x < m_fMin) x = m_fMin;
    if (x > m_fMax) x = m_fMax;
    if (nRows <= 0 || nColumns < 2 || m_arrKeys.size() < static_cast<size_t>(nColumns)) return 0.0f;

    int column = 1;
    for (int c = 1; c < nColumns; ++c) {
        if (FloatsEqual(keys[c], key)) {
            column = c;
            break;
        }
    }

    // The row keys lie a row apart in the block.
    int row = 0;
    for (const float* rowKey = values; row < nRows && !(*rowKey > x); rowKey += nColumns)
        ++row;
    const auto at = [values, nColumns](int r, int c) {
        return values[static_cast<size_t>(r) * static_cast<size_t>(nColumns) + static_cast<size_t>(c)];
    };
    if (row == nRows) return at(nRows - 1, column);
    if (row == 0) return 0.0f;

    const float x0 = at(row - 1, 0), y0 = at(row - 1, column);
    const float x1 = at(row, 0), y1 = at(row, column);
    const float y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    return RoundHalfEven(y, 1);
}

void CRebTable::Dump(CStdioFile& file) const
{
    CString line;
    line.Format(_T("%d %d %.1f %.1f\n"), m_nColumns, m_nRows, static_cast<double>(m_fMin), static_cast<double>(m_fMax));
    file.WriteString(line);
    // Only rows that are all there are written, as the lookup reads them.
    const size_t nColumns = m_nColumns > 0 ? static_cast<size_t>(m_nColumns) : 0;
    const size_t nRows = nColumns == 0 ? 0 : std::min(static_cast<size_t>(m_nRows), m_arrValues.size() / nColumns);
    CString value;
    for (size_t r = 0; r < nRows; ++r) {
        line.Empty();
        for (size_t c = 0; c < nColumns; ++c) {
            value.Format(_T("%.1f\t"), static_cast<double>(m_arrValues[r * nColumns + c]));
            line += value;
        }
        line += _T("\n");
        file.WriteString(line);
    }
}

void CRebTable::Clear()
{
    m_arrValues.clear();
    m_arrValues.shrink_to_fit();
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
    m_arrValues.assign(values, values + static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns));
}

void CRebTable::Renumber(int nFromRow)
{
    for (int r = nFromRow < 0 ? 0 : nFromRow; r < m_nRows; ++r)
        if (m_nColumns > 0)
            m_arrValues[static_cast<size_t>(r) * static_cast<size_t>(m_nColumns)] =
                m_fMin + static_cast<float>(r) * m_fStep;
}

void CRebTable::InitRows()
{
    m_arrValues.assign(static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns), 0.0f);
    Renumber(0);
}

void CRebTable::ClearRows()
{
    m_arrValues.clear();
    m_nColumns = m_nRows = 0;
    m_fMin = m_fMax = 0.0f;
}

void CRebTable::InsertRowBefore(int nRow)
{
    if (nRow < 0 || nRow > m_nRows) return;
    const size_t width = static_cast<size_t>(m_nColumns);
    m_arrValues.insert(m_arrValues.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(nRow) * width), width,
                       0.0f);
    ++m_nRows;
    m_fMax += m_fStep;
    Renumber(nRow);
}

void CRebTable::InsertRowAfter(int nRow)
{
    InsertRowBefore(nRow + 1);
}

void CRebTable::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows) return;
    const size_t width = static_cast<size_t>(m_nColumns);
    const auto first = m_arrValues.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(nRow) * width);
    m_arrValues.erase(first, first + static_cast<std::ptrdiff_t>(width));
    --m_nRows;
    m_fMax -= m_fStep;
    Renumber(nRow);
}
