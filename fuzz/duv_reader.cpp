// Random and mutated rebound-method data files: loading never crashes and never
// allocates beyond what the stream can hold (damage is reported only through the
// archive's exceptions); a file that loads stores to bytes that load and store
// again to the same bytes, and the readings each area drops are marked sanely.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/MemoryFile.h"
#include "strength/data/DUVFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DUVFile file;
    if (!r8fuzz::LoadSerialized(bytes, file)) return 0;
    for (DUVMember& member : file.m_arrMembers)
        for (DUVArea& area : member.m_arrAreas) {
            area.MarkDroppedReadings();
            for (int i = 0; i < duv::kReadings; ++i)
                if (area.DroppedKind(i) < 0 || area.DroppedKind(i) > 2) std::abort();
        }
    const std::string stored = r8fuzz::StoreSerialized(file);
    DUVFile again;
    if (!r8fuzz::LoadSerialized(stored, again) || r8fuzz::StoreSerialized(again) != stored) std::abort();
    return 0;
}
