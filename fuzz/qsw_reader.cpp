// Random and mutated .QSW files: loading never crashes, never allocates beyond
// what the file can describe and reports damage only through the archive's
// exceptions; a document that loads saves to bytes that load and save again to
// the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "strength/data/ProjectDoc.h"
#include "strength/data/TestPara.h"

namespace {

// A file in memory, so that every input is read through the real archive
// without touching the disk.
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

}  // namespace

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
