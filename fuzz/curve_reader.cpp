// Random and mutated curve files: loading never crashes, never allocates beyond what
// the file holds and reports damage only through the archive's exceptions; a curve
// that loads stores exactly the bytes it consumed, and every lookup answers: each
// table is looked up at its bounds, outside them, at NaN and at sampled row keys,
// with the keys of the first, second and last columns, one column picked from the
// input and a key no column holds; and each column's own key once.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/MemoryFile.h"
#include "platform/files/Archive.h"
#include "strength/data/RebCurve.h"

namespace
{

using r8fuzz::MemoryFile;

// A lookup costs a pass over the columns and one over the rows: a bounded set of
// keys per x keeps a table of many columns as cheap as one of few.
void Probe(const CRebTable& table, float x, int picked)
{
    const int columns = table.GetColumnCount();
    if (columns > 0)
        for (int c : {0, 1, columns - 1, picked % columns})
            if (c < columns) (void)table.LookupCorrection(x, table.GetKey(c));
    (void)table.LookupCorrection(x, 12345.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CRebCurve curve;
    MemoryFile file(input);
    try {
        CArchive ar(&file, CArchive::load, 4096);
        curve.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }

    MemoryFile out;
    {
        CArchive ar(&out, CArchive::store, 4096);
        curve.Serialize(ar);
        ar.Close();
    }
    if (out.Bytes().size() > input.size() || input.compare(0, out.Bytes().size(), out.Bytes()) != 0) std::abort();

    const CRebTable* tables[] = {&curve.m_tblConversion, &curve.m_tblAngle, &curve.m_tblSurface, &curve.m_tblPumping};
    for (const CRebTable* t : tables) {
        if (t->GetColumnCount() > CRebTable::kMaxColumns || t->GetRowCount() > CRebTable::kMaxRows) std::abort();
        const int picked = static_cast<int>(size % 61);
        for (float x : {t->GetMin(), t->GetMax(), 0.0f, 35.5f, -1.0e30f, NAN})
            Probe(*t, x, picked);
        // The first, the last and a few rows between: each lookup costs a pass
        // over the rows, so probing every row would cost rows^2.
        const int rows = t->GetRowCount();
        const int stride = rows > 8 ? rows / 8 : 1;
        for (int r = 0; r < rows; r += stride)
            Probe(*t, t->GetValue(r, 0), picked);
        if (rows > 0) Probe(*t, t->GetValue(rows - 1, 0), picked);
        // Every column once, each at another of the sampled row keys.
        for (int c = 0; c < t->GetColumnCount(); ++c)
            (void)t->LookupCorrection(rows > 0 ? t->GetValue((c * stride) % rows, 0) : t->GetMin(), t->GetKey(c));
    }
    return 0;
}
