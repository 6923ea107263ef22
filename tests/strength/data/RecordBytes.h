// Test helpers: records stored into a real file of a fresh device image and
// read back from given bytes, and little-endian field readers for checking the
// bytes by offset.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "tests/support/TempImage.h"

namespace r8test
{

inline const char16_t* kRecordPath = u"\\Flash Disk\\record.bin";
inline const char* kRecordHost = "Flash Disk/record.bin";

// Bytes written by `store` through a storing archive with the program's 8 MiB buffer.
inline std::string StoreBytes(const TempImage& image, const std::function<void(CArchive&)>& store)
{
    {
        CFile file(kRecordPath, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 0x800000);
        store(ar);
        ar.Close();
        file.Close();
    }
    return ReadHostFile(image.Host(kRecordHost));
}

// Runs `load` on a loading archive over `bytes`.
inline void LoadBytes(const TempImage& image, const std::string& bytes, const std::function<void(CArchive&)>& load)
{
    WriteHostFile(image.Host(kRecordHost), bytes);
    CFile file(kRecordPath, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load, 0x800000);
    load(ar);
    ar.Close();
    file.Close();
}

inline unsigned U16(const std::string& b, std::size_t off)
{
    return static_cast<unsigned char>(b.at(off)) | static_cast<unsigned char>(b.at(off + 1)) << 8;
}

inline int S16(const std::string& b, std::size_t off)
{
    return static_cast<std::int16_t>(U16(b, off));
}

inline std::uint32_t U32(const std::string& b, std::size_t off)
{
    return U16(b, off) | static_cast<std::uint32_t>(U16(b, off + 2)) << 16;
}

inline float F32(const std::string& b, std::size_t off)
{
    std::uint32_t bits = U32(b, off);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void PutU16(std::string& b, std::size_t off, unsigned v)
{
    b.at(off) = static_cast<char>(v & 0xFF);
    b.at(off + 1) = static_cast<char>((v >> 8) & 0xFF);
}

inline void PutF32(std::string& b, std::size_t off, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU16(b, off, bits & 0xFFFF);
    PutU16(b, off + 2, bits >> 16);
}

// The text of a fixed field up to its first NUL.
inline std::string Text(const std::string& b, std::size_t off, std::size_t width)
{
    std::string field = b.substr(off, width);
    return field.substr(0, field.find('\0'));
}

inline bool AllZero(const std::string& b, std::size_t off, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (b.at(off + i) != 0) return false;
    return true;
}

} // namespace r8test
