// Random and mutated curve files: loading never crashes, never allocates beyond what
// the file holds and reports damage only through the archive's exceptions; a curve
// that loads stores exactly the bytes it consumed, and every lookup answers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/Archive.h"
#include "fuzz/MemoryFile.h"
#include "strength/data/RebCurve.h"

namespace {

using r8fuzz::MemoryFile;

void Probe(const CRebTable& table, float x)
{
    for (int c = 0; c < table.GetColumnCount(); ++c)
        (void)table.LookupCorrection(x, table.GetKey(c));
    (void)table.LookupCorrection(x, 12345.0f);
}

}  // namespace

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
    if (out.Bytes().size() > input.size() || input.compare(0, out.Bytes().size(), out.Bytes()) != 0)
        std::abort();

    const CRebTable* tables[] = {&curve.m_tblConversion, &curve.m_tblAngle, &curve.m_tblSurface, &curve.m_tblPumping};
    for (const CRebTable* t : tables) {
        if (t->GetColumnCount() > CRebTable::kMaxColumns || t->GetRowCount() > CRebTable::kMaxRows)
            std::abort();
        for (float x : {t->GetMin(), t->GetMax(), 0.0f, 35.5f, -1.0e30f, NAN})
            Probe(*t, x);
        // The first, the last and a few rows between: each probe costs a pass
        // over the rows per column, so probing every row would cost rows^2.
        const int rows = t->GetRowCount();
        const int stride = rows > 8 ? rows / 8 : 1;
        for (int r = 0; r < rows; r += stride)
            Probe(*t, t->GetValue(r, 0));
        if (rows > 0) Probe(*t, t->GetValue(rows - 1, 0));
    }
    return 0;
}
