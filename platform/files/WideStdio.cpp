/*
 * Makes real C library FILE* streams with fopencookie over the layer's file objects. A registry
 * maps each FILE* and each private number to its Stream, so fgetws, fputws, StreamLastError and
 * _chsize can reach the state behind a stream. The cookie callbacks keep their own byte position
 * and translate CR LF in text mode; GBK conversion happens above them, in fgetws and fputws. The C
 * library's buffer is switched off, so the Stream's read-ahead is the only buffering. StreamClose
 * unregisters the stream and closes the handle, which commits it.
 */
#include "platform/files/WideStdio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/files/ErrnoMap.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileObject.h"
#include "platform/text/Codepage.h"

using namespace platform::files;

namespace
{

// Cookie state handed to every callback; position is the file offset of the next read or write,
// kept here rather than in the file object. lastError holds the code of the last failure for
// StreamLastError.
struct Stream {
    HANDLE handle = nullptr;
    std::shared_ptr<FileObject> file;
    bool text = false;
    bool append = false;
    std::uint64_t position = 0;
    int number = -1;
    DWORD lastError = 0;
    // Read-ahead: the C library does not buffer these streams, so a getc would
    // otherwise be a system call. Dropped on every write and size change.
    std::string cache;
    std::uint64_t cacheStart = 0;
};

constexpr std::size_t kReadAhead = 16384;

// Serves what the cache covers and refills it with a 16 KiB read at the first missing offset; a
// remainder of 16 KiB or more is read straight into buffer. Example: with bytes 0..16383 cached,
// 100 bytes at 16380 copy 4, refill at 16384, then copy 96. A failed refill leaves the cache
// empty.
bool CachedRead(Stream* s, std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    while (got < size) {
        std::uint64_t at = offset + got;
        if (at >= s->cacheStart && at < s->cacheStart + s->cache.size()) {
            std::size_t from = static_cast<std::size_t>(at - s->cacheStart);
            std::size_t n = std::min(size - got, s->cache.size() - from);
            std::memcpy(buffer + got, s->cache.data() + from, n);
            got += n;
            continue;
        }
        if (size - got >= kReadAhead) {
            std::size_t n = 0;
            if (!s->file->ReadAt(at, buffer + got, size - got, n)) return false;
            got += n;
            break;
        }
        s->cache.resize(kReadAhead);
        std::size_t n = 0;
        bool ok = s->file->ReadAt(at, s->cache.data(), kReadAhead, n);
        s->cache.resize(ok ? n : 0);
        s->cacheStart = at;
        if (!ok) return false;
        if (n == 0) break;
    }
    return true;
}

struct Registry {
    std::mutex lock;
    std::unordered_map<FILE*, Stream*> byFile;
    std::unordered_map<int, Stream*> byNumber;
    // Numbers of our own, far from host descriptors, never reused.
    int next = 0x40000;
};

Registry& TheRegistry()
{
    // Never freed, so streams closed while the program ends still find the registry.
    static Registry* r = new Registry;
    return *r;
}

Stream* Find(FILE* f)
{
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byFile.find(f);
    return it == r.byFile.end() ? nullptr : it->second;
}

int FailErrno(Stream* s)
{
    s->lastError = GetLastError();
    errno = Win32ToErrno(s->lastError);
    return -1;
}

ssize_t StreamRead(void* cookie, char* buffer, size_t size)
{
    auto* s = static_cast<Stream*>(cookie);
    if (!s->text) {
        std::size_t got = 0;
        if (!CachedRead(s, s->position, buffer, size, got)) return FailErrno(s);
        s->position += got;
        return static_cast<ssize_t>(got);
    }
    // Text: CR LF becomes LF. One byte more is read so that a CR at the end of
    // the chunk can be judged; a CR left undecided stays unread.
    std::size_t want = size < 4096 ? size : 4096;
    char raw[4097];
    std::size_t got = 0;
    if (!CachedRead(s, s->position, raw, want + 1, got)) return FailErrno(s);
    // Fewer bytes than asked for means the file ended, so a final lone CR is returned as data
    // instead of being held back.
    bool atEnd = got < want + 1;
    std::size_t in = 0, out = 0;
    // in counts file bytes used and out bytes handed back; position moves by in, so held-back
    // bytes are read again next time. Example with want 3: raw "ab\r\n" returns "ab\n" and
    // position moves 4; raw "ab\rx" returns "ab\r", position moves 3, and 'x' comes with the next
    // read.
    while (out < size && in < got) {
        if (raw[in] == '\r') {
            if (in + 1 < got) {
                if (raw[in + 1] == '\n') {
                    buffer[out++] = '\n';
                    in += 2;
                    continue;
                }
            } else if (!atEnd) {
                break;
            }
        } else if (in == want) {
            break; // the look-ahead byte itself is returned by the next read
        }
        buffer[out++] = raw[in++];
    }
    s->position += in;
    return static_cast<ssize_t>(out);
}

// Returns how many of the caller's bytes went out, not file bytes. After a partial text write only
// caller bytes whose whole translation was written count. Example: "a\nb" becomes "a\r\nb"; with 2
// bytes written, 'a' fits but '\n' needs 3, so 1 is returned.
ssize_t StreamWrite(void* cookie, const char* buffer, size_t size)
{
    auto* s = static_cast<Stream*>(cookie);
    s->cache.clear();
    std::string translated;
    const char* data = buffer;
    std::size_t length = size;
    if (s->text) {
        translated.reserve(size + size / 8);
        for (std::size_t i = 0; i < size; ++i) {
            if (buffer[i] == '\n') translated += '\r';
            translated += buffer[i];
        }
        data = translated.data();
        length = translated.size();
    }
    // In append mode every write lands at the file's current end, even after a seek.
    if (s->append) {
        std::uint64_t end = 0;
        if (!s->file->Size(end)) return FailErrno(s);
        s->position = end;
    }
    std::size_t written = 0;
    bool ok = s->file->WriteAt(s->position, data, length, written);
    s->position += written;
    if (!ok) s->lastError = GetLastError();
    // Report how much of the caller's text went out.
    std::size_t consumed = written == length ? size : written;
    if (s->text && written < length) {
        consumed = 0;
        for (std::size_t i = 0, o = 0; i < size; ++i) {
            o += buffer[i] == '\n' ? 2 : 1;
            if (o > written) break;
            consumed = i + 1;
        }
    }
    // A non-empty request that wrote nothing fails; a partial write returns its count and keeps
    // the code in lastError.
    if (consumed == 0 && size > 0) return FailErrno(s);
    return static_cast<ssize_t>(consumed);
}

// Only moves the stream's own position, asking the file for its size on SEEK_END. A target below 0
// fails with EINVAL; a target past the end is accepted.
int StreamSeek(void* cookie, off64_t* offset, int whence)
{
    auto* s = static_cast<Stream*>(cookie);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<std::int64_t>(s->position);
    } else if (whence == SEEK_END) {
        std::uint64_t size = 0;
        if (!s->file->Size(size)) return FailErrno(s);
        base = static_cast<std::int64_t>(size);
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    std::int64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    s->position = static_cast<std::uint64_t>(target);
    *offset = target;
    return 0;
}

// Runs from fclose. It takes the stream out of both maps under the lock, finding the FILE* entry
// by its value, then closes the handle and deletes the Stream whether or not the close succeeded.
int StreamClose(void* cookie)
{
    auto* s = static_cast<Stream*>(cookie);
    {
        auto& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.byNumber.erase(s->number);
        for (auto it = r.byFile.begin(); it != r.byFile.end(); ++it)
            if (it->second == s) {
                r.byFile.erase(it);
                break;
            }
    }
    BOOL ok = CloseFileHandle(s->handle);
    DWORD error = GetLastError();
    delete s;
    if (!ok) {
        errno = Win32ToErrno(error);
        return -1;
    }
    return 0;
}

struct Mode {
    DWORD access = 0;
    DWORD disposition = 0;
    bool append = false;
    bool text = true;
};

// The first letter fixes the disposition: 'r' needs an existing file, 'w' creates or replaces, 'a'
// opens or creates and appends. Any mix of '+', 'b' and 't' may follow, and the last of 'b' and
// 't' wins. Example: "rb+" is read/write, binary, OPEN_EXISTING; "rw" is refused.
bool ParseMode(const char16_t* mode, Mode& out)
{
    if (!mode) return false;
    bool plus = false;
    switch (mode[0]) {
    case u'r':
        out.disposition = OPEN_EXISTING;
        break;
    case u'w':
        out.disposition = CREATE_ALWAYS;
        break;
    case u'a':
        out.disposition = OPEN_ALWAYS;
        out.append = true;
        break;
    default:
        return false;
    }
    for (const char16_t* p = mode + 1; *p; ++p) {
        switch (*p) {
        case u'+':
            plus = true;
            break;
        case u'b':
            out.text = false;
            break;
        case u't':
            out.text = true;
            break;
        default:
            return false;
        }
    }
    out.access = plus ? (GENERIC_READ | GENERIC_WRITE) : mode[0] == u'r' ? GENERIC_READ : GENERIC_WRITE;
    return true;
}

} // namespace

namespace platform::files
{

// The FILE* mode only tells the C library which directions to allow, taken from the handle's own
// access; text and append are handled by the callbacks. The stream starts at the handle's current
// position, and its number comes from a counter that only grows.
FILE* StreamOverHandle(HANDLE file, bool text, bool append)
{
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* s = new Stream;
    s->handle = file;
    s->file = object;
    s->text = text;
    s->append = append;
    s->position = object->Position();
    cookie_io_functions_t io{StreamRead, StreamWrite, StreamSeek, StreamClose};
    const char* mode = object->CanRead() && object->CanWrite() ? "r+" : object->CanWrite() ? "w" : "r";
    FILE* f = ::fopencookie(s, mode, io);
    if (!f) {
        delete s;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    ::setvbuf(f, nullptr, _IONBF, 0);
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    s->number = r.next++;
    r.byFile[f] = s;
    r.byNumber[s->number] = s;
    return f;
}

DWORD StreamLastError(FILE* stream)
{
    Stream* s = Find(stream);
    return s ? s->lastError : ERROR_INVALID_HANDLE;
}

} // namespace platform::files

FILE* _wfopen(const char16_t* path, const char16_t* mode)
{
    Mode m;
    if (!path || !ParseMode(mode, m)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
    HANDLE h = CreateFile(path, m.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, m.disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = Win32ToErrno(GetLastError());
        return nullptr;
    }
    FILE* f = StreamOverHandle(h, m.text, m.append);
    if (!f) {
        DWORD error = GetLastError();
        // The handle is aborted, not closed, so nothing is committed, and the wrap's error is put
        // back after the abort.
        AbortFileHandle(h);
        SetLastError(error);
        errno = Win32ToErrno(error);
    }
    return f;
}

// Text streams decode GBK: a byte in 0x81..0xFE starts a pair, other bytes of 0x80 and above are
// decoded alone, ASCII passes through, and anything not giving exactly one unit becomes '?'. Other
// streams read little-endian byte pairs. The result is NUL-terminated whenever count is positive.
char16_t* fgetws(char16_t* buffer, int count, FILE* stream)
{
    if (!buffer || count <= 0 || !stream) return nullptr;
    Stream* s = Find(stream);
    bool text = s && s->text;
    int n = 0;
    while (n < count - 1) {
        char16_t unit = 0;
        if (!text) {
            unsigned char b[2];
            if (std::fread(b, 1, 2, stream) != 2) break;
            unit = static_cast<char16_t>(b[0] | (b[1] << 8));
        } else {
            int c = std::getc(stream);
            if (c == EOF) break;
            if (c >= 0x81 && c <= 0xFE) {
                int t = std::getc(stream);
                char pair[2] = {static_cast<char>(c), static_cast<char>(t)};
                std::u16string w = t == EOF ? std::u16string() : platform::text::GbkToWide(std::string_view(pair, 2));
                if (w.size() == 1) {
                    unit = w[0];
                } else {
                    // Not a character: the lead byte alone becomes '?', the
                    // other byte is read again as the next character.
                    unit = u'?';
                    if (t != EOF) std::ungetc(t, stream);
                }
            } else if (c >= 0x80) {
                char one = static_cast<char>(c);
                std::u16string w = platform::text::GbkToWide(std::string_view(&one, 1));
                unit = w.size() == 1 ? w[0] : u'?';
            } else {
                unit = static_cast<char16_t>(c);
            }
        }
        buffer[n++] = unit;
        if (unit == u'\n') break;
    }
    buffer[n] = 0;
    return n == 0 ? nullptr : buffer;
}

// The whole string is converted first and sent in one fwrite, so on a text stream StreamWrite adds
// the CR before each LF afterwards. Binary streams get each unit low byte first. An empty result
// writes nothing and returns 0.
int fputws(const char16_t* text, FILE* stream)
{
    if (!text || !stream) return -1;
    Stream* s = Find(stream);
    std::u16string_view t(text);
    std::string bytes;
    if (s && s->text) {
        bytes = platform::text::WideToGbk(t);
    } else {
        bytes.reserve(t.size() * 2);
        for (char16_t c : t) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    if (bytes.empty()) return 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? 0 : -1;
}

int _fileno(FILE* stream)
{
    if (!stream) {
        errno = EBADF;
        return -1;
    }
    if (Stream* s = Find(stream)) return s->number;
    return ::fileno(stream);
}

// Under the registry lock it finds the stream by its private number, takes a shared reference to
// the file object and drops the read-ahead; the resize then runs outside the lock. An unknown
// number gives EBADF and a negative size EINVAL.
int _chsize(int fd, long size)
{
    std::shared_ptr<FileObject> file;
    {
        auto& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.byNumber.find(fd);
        if (it != r.byNumber.end()) {
            file = it->second->file;
            it->second->cache.clear();
        }
    }
    if (!file || size < 0) {
        errno = !file ? EBADF : EINVAL;
        return -1;
    }
    if (!file->Resize(static_cast<std::uint64_t>(size))) {
        errno = Win32ToErrno(GetLastError());
        return -1;
    }
    return 0;
}
