// Random and mutated .QFW files: loading never crashes, never allocates beyond
// what the file can describe and reports damage only through the archive's
// exceptions; an accepted document saves to bytes that load and save again to
// the same bytes, its analysis stays inside its records, and the settings taken
// from it never hold a line count that could divide by zero.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "fuzz/MemoryFile.h"

namespace
{

bool Load(const std::string& bytes, CFlawDoc& doc)
{
    static const CFlawPara para;
    return r8fuzz::LoadDocument(bytes, doc, [](CFlawDoc& d) { d.NewDocument(para); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFlawDoc* doc = new CFlawDoc;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!Load(bytes, *doc)) return 0;
    std::string first = r8fuzz::SaveDocument(*doc);
    CFlawCalc().AnalyzeComponentSet(doc->m_ResultSet);
    CFlawPara para;
    if (para.FetchFromDocument(doc, u"title") == 1 &&
        (para.m_nLines < 1 || para.m_nLines > 50 || para.m_nPointsPerLine < 1 || para.m_nPointsPerLine > 50))
        std::abort();
    if (!Load(first, *doc)) std::abort();
    if (r8fuzz::SaveDocument(*doc) != first) std::abort();
    return 0;
}
