// Random and mutated curve files: loading never crashes, never allocates beyond what
// the file holds and reports damage only through the archive's exceptions; a curve
// that loads stores exactly the bytes it consumed, and every lookup answers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "strength/data/RebCurve.h"

namespace {

// A file in memory, read through the real archive without touching the disk.
class MemoryFile : public CFile {
public:
    explicit MemoryFile(std::string bytes = {}) : m_bytes(std::move(bytes)) {}
    UINT Read(void* buffer, UINT count) override
    {
        std::size_t left = m_pos < m_bytes.size() ? m_bytes.size() - m_pos : 0;
        UINT n = static_cast<UINT>(count < left ? count : left);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    void Write(const void* buffer, UINT count) override
    {
        m_bytes.append(static_cast<const char*>(buffer), count);
        m_pos = m_bytes.size();
    }
    ULONGLONG Seek(LONGLONG offset, UINT from) override
    {
        LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_pos)
                                                            : static_cast<LONGLONG>(m_bytes.size());
        if (base + offset < 0) std::abort();
        m_pos = static_cast<std::size_t>(base + offset);
        return m_pos;
    }
    ULONGLONG GetLength() const override { return m_bytes.size(); }
    ULONGLONG GetPosition() const override { return m_pos; }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
};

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
        for (int r = 0; r < t->GetRowCount(); ++r)
            Probe(*t, t->GetValue(r, 0));
    }
    return 0;
}
