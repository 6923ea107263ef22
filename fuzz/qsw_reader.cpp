// Random and mutated .QSW files: loading never crashes, never allocates beyond
// what the file can describe and reports damage only through the archive's
// exceptions; a document that loads saves to bytes that load and save again to
// the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/MemoryFile.h"
#include "platform/files/Archive.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

namespace
{

using r8fuzz::MemoryFile;

bool Load(const std::string& bytes, CProjectDoc& doc)
{
    static const CTestPara para;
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

std::string Save(CProjectDoc& doc)
{
    MemoryFile file;
    CArchive ar(&file, CArchive::store, 0x10000);
    doc.Save(ar);
    ar.Close();
    return file.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CProjectDoc* doc = new CProjectDoc;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!Load(bytes, *doc)) return 0;
    std::string first = Save(*doc);
    if (!Load(first, *doc)) std::abort();
    if (Save(*doc) != first) std::abort();
    return 0;
}
