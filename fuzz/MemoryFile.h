// A file in memory for the fuzz targets: every input is read through the real
// archive without touching the disk, and what a target stores can be read back.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/File.h"

namespace r8fuzz {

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

}  // namespace r8fuzz
