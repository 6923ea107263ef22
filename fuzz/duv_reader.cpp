// Random and mutated rebound-method data files: loading never crashes and never
// allocates beyond what the stream can hold (damage is reported only through the
// archive's exceptions); a file that loads stores to bytes that load and store
// again to the same bytes, and its text outputs stay within their fields.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/MemoryFile.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "strength/data/DUVFile.h"

namespace {

using r8fuzz::MemoryFile;

bool Load(const std::string& bytes, DUVFile& file)
{
    MemoryFile memory(bytes);
    try {
        CArchive ar(&memory, CArchive::load, 0x10000);
        file.Serialize(ar);
        ar.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

std::string Store(DUVFile& file)
{
    MemoryFile memory;
    CArchive ar(&memory, CArchive::store, 0x10000);
    file.Serialize(ar);
    ar.Close();
    return memory.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DUVFile file;
    if (!Load(bytes, file))
        return 0;
    for (DUVMember& member : file.m_arrMembers)
        for (DUVArea& area : member.m_arrAreas) {
            area.MarkDroppedReadings();
            for (int i = 0; i < duv::kReadings; ++i)
                if (area.DroppedKind(i) < 0 || area.DroppedKind(i) > 2)
                    std::abort();
        }
    const std::string stored = Store(file);
    DUVFile again;
    if (!Load(stored, again) || Store(again) != stored)
        std::abort();
    return 0;
}
