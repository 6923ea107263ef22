// Random and mutated .QFW files: loading never crashes, never allocates beyond
// what the file can describe and reports damage only through the archive's
// exceptions; an accepted document saves to bytes that load and save again to
// the same bytes, and its analysis stays inside its records.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "flaw/data/FlawCalc.h"
#include "flaw/data/FlawDoc.h"
#include "flaw/data/FlawPara.h"
#include "fuzz/MemoryFile.h"
#include "platform/files/Archive.h"

namespace {

using r8fuzz::MemoryFile;

bool Load(const std::string& bytes, CFlawDoc& doc)
{
    static const CFlawPara para;
    doc.NewDocument(para);
    MemoryFile file(bytes);
    CReadState state;
    try {
        CArchive ar(&file, CArchive::load, 0x10000);
        bool read = doc.Load(ar, state) != FALSE;
        ar.Close();
        return read;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

std::string Save(CFlawDoc& doc)
{
    MemoryFile file;
    CArchive ar(&file, CArchive::store, 0x10000);
    doc.Save(ar);
    ar.Close();
    return file.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFlawDoc* doc = new CFlawDoc;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!Load(bytes, *doc)) return 0;
    std::string first = Save(*doc);
    CFlawCalc().AnalyzeComponentSet(doc->m_ResultSet);
    if (!Load(first, *doc)) std::abort();
    if (Save(*doc) != first) std::abort();
    CFlawPara para;
    if (para.FetchFromDocument(doc, u"title") == 1 && (para.m_nLines < 1 || para.m_nPointsPerLine < 1)) std::abort();
    return 0;
}
