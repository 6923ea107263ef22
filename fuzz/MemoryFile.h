// A file in memory for the fuzz targets: every input is read through the real
// archive without touching the disk, and what a target stores can be read back.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "records/ReadState.h"

namespace r8fuzz
{

class MemoryFile : public CFile
{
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
        LONGLONG base = from == begin     ? 0
                        : from == current ? static_cast<LONGLONG>(m_pos)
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

// Loads a data-file document from bytes after `start` made it new: the
// document's own answer, or false when the archive threw.
template <class Doc, class Start> bool LoadDocument(const std::string& bytes, Doc& doc, Start start)
{
    start(doc);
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

template <class Doc> std::string SaveDocument(Doc& doc)
{
    MemoryFile file;
    CArchive ar(&file, CArchive::store, 0x10000);
    doc.Save(ar);
    ar.Close();
    return file.Bytes();
}

// The same for an object that reads and writes itself through Serialize.
template <class Obj> bool LoadSerialized(const std::string& bytes, Obj& obj)
{
    MemoryFile file(bytes);
    try {
        CArchive ar(&file, CArchive::load, 0x10000);
        obj.Serialize(ar);
        ar.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

template <class Obj> std::string StoreSerialized(Obj& obj)
{
    MemoryFile file;
    CArchive ar(&file, CArchive::store, 0x10000);
    obj.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

} // namespace r8fuzz
