#include "platform/imaging/Imaging.h"

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/files/CePath.h"
#include "platform/gdi/DeviceContext.h"

namespace
{

// Per thread, as the original keeps its apartment state.
thread_local int t_initCount = 0;

class Image final : public IImage
{
public:
    explicit Image(QImage picture) : m_picture(std::move(picture)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The picture interface has no identifier of ours the system asks for.
        if (!(riid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Draw(HDC hdc, const RECT* dst, const RECT* src) override
    {
        if (!dst) return E_POINTER;
        if (src) return E_NOTIMPL;
        platform::gdi::DeviceContext* dc = platform::gdi::LookupDC(hdc);
        if (!dc) return E_INVALIDARG;
        dc->DrawScaled(m_picture, *dst);
        return S_OK;
    }

private:
    ~Image() = default;
    const QImage m_picture;
    std::atomic<ULONG> m_refs{1};
};

// Decoded pictures are kept in the image's layer state ("pictures/" beside the
// registry): the launcher decodes seven button strips of 1600 x 50 at every start,
// a few milliseconds a strip, and they change only when the software is updated.
// An entry holds the pixels as Draw uses them under the size and two hashes of
// the file's bytes they were decoded from (the file is read at every load anyway,
// and its times can stay the same through a quick second write): a file whose
// bytes changed is decoded again, and an entry that does not match in every part
// is not used.
struct PictureKey {
    char magic[8] = {'R', '8', 'P', 'I', 'C', 0, 0, 2};
    std::uint64_t size = 0;
    std::uint64_t hash1 = 0;
    std::uint64_t hash2 = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

constexpr std::uint32_t kLargestKeptSide = 16384;

PictureKey KeyOf(const QByteArray& bytes)
{
    PictureKey key;
    key.size = static_cast<std::uint64_t>(bytes.size());
    std::uint64_t h1 = 14695981039346656037ull;
    std::uint64_t h2 = 0x9E3779B97F4A7C15ull;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 + c + 1) * 0xD6E8FEB86659FD93ull;
        h2 ^= h2 >> 29;
    }
    key.hash1 = h1;
    key.hash2 = h2;
    return key;
}

bool SameSource(const PictureKey& a, const PictureKey& b)
{
    return std::memcmp(a.magic, b.magic, sizeof a.magic) == 0 && a.size == b.size && a.hash1 == b.hash1 &&
           a.hash2 == b.hash2;
}

// The entry's host path for a picture's host path ("" without an image).
std::string KeptPicturePath(const std::string& host)
{
    const std::string state = platform::PlatformStateDir();
    if (state.empty()) return {};
    const std::string dir = state + "/pictures";
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return {};
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : host)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.pic", static_cast<unsigned long long>(hash));
    return dir + name;
}

bool ReadAll(int fd, void* to, std::size_t size, off_t at)
{
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

QImage KeptPicture(const std::string& entry, const PictureKey& source)
{
    if (entry.empty()) return {};
    const int fd = platform::OpenRegular(entry, O_RDONLY);
    if (fd < 0) return {};
    QImage picture;
    PictureKey kept;
    struct stat st {
    };
    if (ReadAll(fd, &kept, sizeof kept, 0) && SameSource(kept, source) && kept.width > 0 && kept.height > 0 &&
        kept.width <= kLargestKeptSide && kept.height <= kLargestKeptSide && ::fstat(fd, &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) == sizeof kept + std::uint64_t{kept.width} * kept.height * 4) {
        QImage read(static_cast<int>(kept.width), static_cast<int>(kept.height), QImage::Format_ARGB32_Premultiplied);
        if (!read.isNull() && read.bytesPerLine() == static_cast<qsizetype>(kept.width) * 4 &&
            ReadAll(fd, read.bits(), static_cast<std::size_t>(read.sizeInBytes()), sizeof kept))
            picture = std::move(read);
    }
    ::close(fd);
    return picture;
}

void KeepPicture(const std::string& entry, PictureKey key, const QImage& picture)
{
    if (entry.empty() || picture.format() != QImage::Format_ARGB32_Premultiplied || picture.width() <= 0 ||
        picture.height() <= 0 || static_cast<std::uint32_t>(picture.width()) > kLargestKeptSide ||
        static_cast<std::uint32_t>(picture.height()) > kLargestKeptSide ||
        picture.bytesPerLine() != static_cast<qsizetype>(picture.width()) * 4)
        return;
    key.width = static_cast<std::uint32_t>(picture.width());
    key.height = static_cast<std::uint32_t>(picture.height());
    // Written aside and renamed into place: a reader finds the old entry or the whole new one.
    static std::atomic<unsigned> s_written{0};
    platform::EntryKind kind = platform::EntryKind::Unknown;
    const bool kept = platform::ReplaceRegular(
        entry, platform::AsideName(entry, ++s_written), 0644, false,
        [&](int fd) {
            return platform::WriteWhole(fd, &key, sizeof key) &&
                   platform::WriteWhole(fd, picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
        },
        &kind);
    if (!kept && kind == platform::EntryKind::Other) platform::NoteLeftAlone(entry);
}

// The picture in a host file as Draw uses it: from the kept entry when it was
// decoded from these very bytes, else decoded (and kept for the next time).
HRESULT LoadPicture(const std::string& host, QImage* picture)
{
    platform::EntryKind kind = platform::EntryKind::Unknown;
    const int fd = platform::OpenRegular(host, O_RDONLY, 0, &kind);
    if (fd < 0) {
        // A pipe or a device where a picture belongs: no picture, nothing waited on.
        if (kind == platform::EntryKind::Other) {
            platform::NoteLeftAlone(host);
            return E_FAIL;
        }
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    struct stat st {
    };
    QByteArray bytes;
    bool read = ::fstat(fd, &st) == 0 && st.st_size >= 0;
    if (read) {
        bytes = QByteArray(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        read = bytes.isEmpty() || ReadAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
    }
    ::close(fd);
    if (!read) return E_FAIL;
    const PictureKey key = KeyOf(bytes);
    const std::string entry = KeptPicturePath(host);
    *picture = KeptPicture(entry, key);
    if (!picture->isNull()) return S_OK;
    QImage decoded;
    if (!decoded.loadFromData(bytes) || decoded.isNull()) return E_FAIL;
    // Premultiplied once here, so every Draw blends without converting again.
    *picture = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    KeepPicture(entry, key, *picture);
    return S_OK;
}

class ImagingFactory final : public IImagingFactory
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == IID_IImagingFactory)) return E_NOINTERFACE;
        *object = static_cast<IImagingFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateImageFromFile(const WCHAR* filename, IImage** image) override
    {
        if (!image) return E_POINTER;
        *image = nullptr;
        if (!filename) return E_POINTER;
        platform::files::CeLocation where;
        if (!platform::files::ResolveCePath(std::u16string_view(filename), where))
            return HRESULT_FROM_WIN32(GetLastError());
        if (!where.exists || where.isDirectory) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
        QImage picture;
        const HRESULT hr = LoadPicture(where.host, &picture);
        if (FAILED(hr)) return hr;
        *image = new Image(std::move(picture));
        return S_OK;
    }

private:
    ~ImagingFactory() = default;
    std::atomic<ULONG> m_refs{1};
};

} // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit)
{
    if (reserved || coInit != COINIT_MULTITHREADED) return E_INVALIDARG;
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    if (!(clsid == CLSID_ImagingFactory) || !(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* factory = new ImagingFactory;
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}
