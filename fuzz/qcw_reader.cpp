// Random and mutated .QCW files: loading never crashes, never allocates beyond
// what the file can describe and reports damage only through the archive's
// exceptions; a loaded document has halves whose counts agree, and it saves to
// bytes that load and save again to the same bytes. The depth computation runs
// on whatever loaded and leaves a document that still saves to bytes that load,
// and the settings taken from it stay in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crack/data/CrackCalc.h"
#include "crack/data/CrackDoc.h"
#include "crack/data/CrackPara.h"
#include "fuzz/MemoryFile.h"

namespace
{

bool Load(const std::string& bytes, CCrackDoc& doc)
{
    static const CCrackPara para;
    return r8fuzz::LoadDocument(bytes, doc, [](CCrackDoc& d) { d.NewDocument(para, 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CCrackDoc* doc = new CCrackDoc;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!Load(bytes, *doc)) return 0;
    int count = doc->m_resultSet.m_header.m_nCount;
    if (count < 1 || count != doc->m_sonicFile.m_Header.m_nComponentCount) std::abort();
    if (doc->m_resultSet.m_arrRecords.GetSize() < count || doc->m_sonicFile.m_arrComponents.GetSize() < count)
        std::abort();
    for (int i = 0; i < count; ++i)
        if (doc->m_resultSet.m_arrRecords[i].m_arrPoints.GetSize() < doc->m_resultSet.m_arrRecords[i].m_nPointCount)
            std::abort();
    std::string first = r8fuzz::SaveDocument(*doc);
    if (!Load(first, *doc)) std::abort();
    if (r8fuzz::SaveDocument(*doc) != first) std::abort();
    CCrackCalc calc;
    calc.RecomputeCrackDepths(doc->m_resultSet);
    // What the computation stored is saved with the component: it must read back.
    if (!Load(r8fuzz::SaveDocument(*doc), *doc)) std::abort();
    // The settings taken from a file size the acquisition's buffers.
    CCrackPara para;
    if (para.FetchFromDocument(doc, u"title") == 1 &&
        (para.m_nSampleLength < 512 || para.m_nSampleLength > 4096 || !(para.m_fInterval >= 0.02f)))
        std::abort();
    return 0;
}
