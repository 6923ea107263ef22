#include "platform/files/CePath.h"

#include <QChar>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/openat2.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/text/Codepage.h"

// A 32-bit build must ask for 64-bit file offsets and inode numbers (the top
// CMakeLists.txt does): with 32-bit ones readdir fails with EOVERFLOW on a
// folder whose entries carry 64-bit positions, and every file there is missing.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace platform::files
{
namespace
{

struct RootInfo {
    std::u16string_view ce;
    const char* host;
    DWORD attributes;
};

// The flash disk, the card and the USB disk are mounted volumes on the device
// (directory | temporary); "\Windows" is a folder of the object store.
constexpr RootInfo kRoots[kRootCount] = {
    {u"Flash Disk", "Flash Disk", 0x110},
    {u"Windows", "Windows", 0x10},
    {u"Storage Card", "Storage Card", 0x110},
    {u"硬盘", "\xE7\xA1\xAC\xE7\x9B\x98", 0x110},
};

// On a board the card and the USB disk are mounted on their roots' folders,
// which exist with or without a medium. An image that says so (bench.ini
// [storage] card_mount_point = 1, usb_disk_mount_point = 1) has such a root only
// while a file system is mounted there; otherwise a root is there while its
// folder exists (the simulator's card, the desktop).
bool IsMountPointRoot(int root)
{
    switch (root) {
    case kStorageCard:
        return bench::GetBool("storage", "card_mount_point", false);
    case kUsbDisk:
        return bench::GetBool("storage", "usb_disk_mount_point", false);
    default:
        return false;
    }
}

// A mount table's field with its escapes ("\040" for a space) undone.
std::string Unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// True when the process's mount table has a mount on `host` (a mount of a
// folder of the same file system, which keeps the device number).
bool InMountTable(const std::string& host)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // "36 35 98:0 /root /mount/point options ...": the fifth field.
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) continue;
        const std::size_t end = line.find(' ', at);
        if (Unescaped(std::string_view(line).substr(at, end == std::string::npos ? std::string::npos : end - at)) ==
            host)
            return true;
    }
    return false;
}

// Whether the root folder `host` (lstat in `st`, a folder) counts as the root:
// for a mount point root, a file system is mounted on it (its device differs
// from the image folder's, or the mount table lists it).
bool RootFolderCounts(int root, const std::string& image, const std::string& host, const struct stat& st)
{
    if (!IsMountPointRoot(root)) return true;
    struct stat parent {
    };
    if (::stat(image.c_str(), &parent) != 0) return false;
    return parent.st_dev != st.st_dev || InMountTable(host);
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool SplitCePath(std::u16string_view path, std::vector<std::u16string_view>& parts)
{
    parts.clear();
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i]))
            ++i;
        std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i]))
            ++i;
        if (i > start) parts.push_back(path.substr(start, i - start));
    }
    return true;
}

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Stamp& o) const
    {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp StampOf(const struct stat& st)
{
    return Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

// Folded name -> host name, per host folder. The folder's stamp catches most
// changes; because folder times are coarse, a miss is always re-read and a hit
// is checked with lstat before it is trusted.
struct Listed {
    std::string hostName; // "" when nothing is listed under the name
    std::u16string name;
    unsigned char type = DT_UNKNOWN;
};

struct FolderCache {
    Stamp stamp;
    std::unordered_map<std::u16string, Listed> byFold;
};

// A folder reached by an earlier walk, under its folded CE path ("flash disk\r8data").
// It still holds when its host path names the same folder (device and inode): a
// folder renamed, removed or replaced on the way fails that look. Walks through
// links are not kept, since a link can change its target in place.
struct Chain {
    std::string host;
    std::u16string ce;
    int root = kImageRoot;
    int depth = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

// A path as a caller wrote it, resolved with CeLeaf::Listed to a regular file
// through no link. The open that follows (OpenListed) confirms it: the host path
// still names a regular file, through no link.
struct Resolved {
    CeLocation loc;
};

struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
};

struct PathEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
};

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, FolderCache> folders;
    std::unordered_map<std::u16string, Chain> chains;
    std::unordered_map<std::u16string, Resolved, PathHash, PathEqual> resolved;
    unsigned long resolvedFor = ~0ul; // the image generation `resolved` belongs to
};

Cache& TheCache()
{
    static Cache* c = new Cache; // used until _exit
    return *c;
}

constexpr std::size_t kCacheLimit = 512;
// Paths kept as written: a program's data folder of a few thousand files fits.
constexpr std::size_t kResolvedLimit = 4096;

void Load(const std::string& dir, const Stamp& stamp, FolderCache& c)
{
    c.stamp = stamp;
    c.byFold.clear();
    std::vector<FolderEntry> entries;
    ListHostFolder(dir, entries);
    for (auto& e : entries) {
        std::u16string fold = FoldCase(e.name);
        c.byFold.emplace(std::move(fold), Listed{std::move(e.hostName), std::move(e.name), e.type});
    }
}

// The stored entry matching `name` (hostName "" when none exists). `dirStat` is the
// folder's own stat, which the walk already has. `reload` forces a fresh read
// (the caller found a cached name gone).
Listed Lookup(const std::string& dir, const struct stat& dirStat, std::u16string_view name, bool reload, bool& fresh)
{
    std::u16string fold = FoldCase(name);
    auto& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.folders.size() > kCacheLimit) cache.folders.clear();
    auto [it, added] = cache.folders.try_emplace(dir);
    FolderCache& c = it->second;
    fresh = false;
    if (added || reload || !(c.stamp == StampOf(dirStat))) {
        Load(dir, StampOf(dirStat), c);
        fresh = true;
    }
    auto hit = c.byFold.find(fold);
    if (hit == c.byFold.end() && !fresh) {
        Load(dir, StampOf(dirStat), c);
        fresh = true;
        hit = c.byFold.find(fold);
    }
    return hit == c.byFold.end() ? Listed{} : hit->second;
}

bool FindChain(const std::u16string& folded, Chain& out)
{
    auto& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto it = cache.chains.find(folded);
    if (it == cache.chains.end()) return false;
    out = it->second;
    return true;
}

void KeepChain(const std::u16string& folded, const CeLocation& at, const struct stat& st)
{
    auto& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.chains.size() > kCacheLimit) cache.chains.clear();
    cache.chains[folded] = Chain{at.host, at.ce, at.root, at.depth, st.st_dev, st.st_ino};
}

int OpenWithKernel(const char* path, int flags)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
}

int FailWith(int error, int fd)
{
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
}

// The same open one component at a time from the root, each component opened
// below the last without following a link: a link anywhere fails with ELOOP
// (the last one too, unless O_PATH | O_NOFOLLOW asks for the link itself).
int OpenComponentWise(const char* path, int flags)
{
    std::string_view rest(path);
    if (rest.empty() || rest.front() != '/') return FailWith(EINVAL, -1);
    int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return -1;
    for (;;) {
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        const std::size_t end = rest.find('/');
        std::string name(rest.substr(0, end));
        const bool last = end == std::string_view::npos || rest.find_first_not_of('/', end) == std::string_view::npos;
        if (name.empty()) { // the root itself
            const int fd = ::openat(at, ".", flags);
            const int error = errno;
            ::close(at);
            errno = error;
            return fd;
        }
        if (last) {
            const int fd = ::openat(at, name.c_str(), flags | O_NOFOLLOW);
            const int error = errno;
            ::close(at);
            struct stat st {
            };
            if (fd >= 0 && (flags & O_PATH) && !(flags & O_NOFOLLOW) && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode))
                return FailWith(ELOOP, fd);
            errno = error;
            return fd;
        }
        const int next = ::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        if (next < 0) return FailWith(error, -1);
        struct stat st {
        };
        if (::fstat(next, &st) != 0) return FailWith(errno, next);
        if (S_ISLNK(st.st_mode)) return FailWith(ELOOP, next);
        if (!S_ISDIR(st.st_mode)) return FailWith(ENOTDIR, next);
        at = next;
        rest.remove_prefix(end);
    }
}

// An open of a host path through no link: openat2 with RESOLVE_NO_SYMLINKS where
// the kernel has it (Linux 5.6 on), otherwise (an older kernel, a user-mode
// emulator that does not pass it on) the component walk above.
int OpenNoLinks(const char* path, int flags)
{
    static const bool kernel = [] {
        const int fd = OpenWithKernel("/", O_PATH | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }();
    return kernel ? OpenWithKernel(path, flags) : OpenComponentWise(path, flags);
}

// The stat of a kept folder's host path, which was walked through no link. A
// folder on the way swapped for a link (even to where that folder went, outside
// the image) must fail the look, so lstat, which follows every component but the
// last, cannot tell.
bool LookWithoutLinks(const std::string& host, struct stat& st)
{
    int fd = OpenNoLinks(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok;
}

bool FindResolved(std::u16string_view cePath, Resolved& out)
{
    auto& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.resolvedFor != DeviceRootGeneration()) return false;
    auto it = cache.resolved.find(cePath);
    if (it == cache.resolved.end()) return false;
    out = it->second;
    return true;
}

void KeepResolved(std::u16string_view cePath, const CeLocation& loc)
{
    auto& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    const unsigned long image = DeviceRootGeneration();
    if (cache.resolvedFor != image || cache.resolved.size() > kResolvedLimit) {
        cache.resolved.clear();
        cache.resolvedFor = image;
    }
    cache.resolved.insert_or_assign(std::u16string(cePath), Resolved{loc});
}

// The folded CE path of the first `count` components, as chains are kept.
std::u16string ChainName(const std::vector<std::u16string_view>& parts, std::size_t count)
{
    std::u16string folded;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) folded += u'\\';
        folded += FoldCase(parts[i]);
    }
    return folded;
}

bool ValidUtf8Name(const std::string& host, std::u16string& wide)
{
    wide = text::Utf8ToWide(host);
    return text::WideToUtf8(wide) == host;
}

bool FailPath(DWORD code)
{
    SetLastError(code);
    return false;
}

std::string Utf8(std::u16string_view s)
{
    return text::WideToUtf8(s);
}

bool IsInsideRoots(const std::string& real, const std::string& image)
{
    if (real.size() <= image.size() + 1 || real.compare(0, image.size(), image) != 0 || real[image.size()] != '/')
        return false;
    std::string_view rest(real);
    rest.remove_prefix(image.size() + 1);
    std::string_view first = rest.substr(0, rest.find('/'));
    for (const auto& r : kRoots)
        if (first == r.host) return true;
    return false;
}

struct ImageRootCache {
    std::mutex lock;
    std::string given;
    std::string real;
};

// Resolves the first `count` components of `parts`.
struct WalkFacts {
    bool linked = false; // a link was followed on the way
};

bool Walk(const std::vector<std::u16string_view>& parts, std::size_t count, CeLocation& out, CeLeaf leaf,
          WalkFacts& facts)
{
    out = CeLocation{};
    std::string image = RealImageRoot();
    if (image.empty()) return FailPath(ERROR_PATH_NOT_FOUND);
    out.host = image;
    out.entry = image;
    out.ce.assign(1, u'\\');
    out.exists = true;
    out.isDirectory = true;
    if (count == 0) return true;

    static const auto* folded = new std::vector<std::u16string>{FoldCase(kRoots[0].ce), FoldCase(kRoots[1].ce),
                                                                FoldCase(kRoots[2].ce), FoldCase(kRoots[3].ce)};
    std::u16string chain = FoldCase(parts[0]);
    int root = kImageRoot;
    for (int i = 0; i < kRootCount; ++i)
        if ((*folded)[i] == chain) root = i;
    if (root == kImageRoot) {
        if (count > 1) return FailPath(ERROR_PATH_NOT_FOUND);
        // A name above the roots: it never exists and nothing can be made there.
        out.host.clear();
        out.ce += parts[0];
        out.depth = 1;
        out.exists = false;
        out.isDirectory = false;
        return true;
    }

    struct stat st {
    };
    struct stat dirStat {
    };
    std::size_t next = 1;
    Chain kept;
    if (count >= 2 && FindChain(ChainName(parts, count - 1), kept) && kept.host.size() > image.size() &&
        kept.host.compare(0, image.size(), image) == 0 && kept.host[image.size()] == '/' &&
        LookWithoutLinks(kept.host, st) && S_ISDIR(st.st_mode) && st.st_dev == kept.dev && st.st_ino == kept.ino &&
        (!IsMountPointRoot(kept.root) || RootPresent(kept.root))) {
        // The folder of the last component, as an earlier walk found it.
        out.root = kept.root;
        out.host = std::move(kept.host);
        out.entry = out.host;
        out.ce = std::move(kept.ce);
        out.depth = kept.depth;
        dirStat = st;
        next = count - 1;
    } else {
        out.root = root;
        out.host = image + "/" + kRoots[root].host;
        out.entry = out.host;
        out.ce += kRoots[root].ce;
        out.exists =
            ::lstat(out.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && RootFolderCounts(root, image, out.host, st);
        out.isDirectory = out.exists;
        if (!out.exists && count > 1) return FailPath(ERROR_PATH_NOT_FOUND);
        if (out.exists) KeepChain(chain, out, st);
        dirStat = st;
    }

    bool linked = false;
    for (std::size_t i = next; i < count; ++i) {
        if (!out.isDirectory) return FailPath(ERROR_PATH_NOT_FOUND);
        bool last = i + 1 == count;
        out.depth = static_cast<int>(i);
        bool fresh = false;
        Listed stored = Lookup(out.host, dirStat, parts[i], false, fresh);
        std::string host;
        bool found = false;
        if (last && leaf == CeLeaf::Listed && stored.type == DT_REG) {
            // The caller opens it, which tells whether it is still there.
            out.host += "/" + stored.hostName;
            out.entry = out.host;
            out.ce += u"\\";
            out.ce += stored.name;
            out.exists = true;
            out.isDirectory = false;
            out.listedOnly = true;
            break;
        }
        while (!stored.hostName.empty()) {
            host = out.host + "/" + stored.hostName;
            if (::lstat(host.c_str(), &st) == 0) {
                found = true;
                break;
            }
            // A cached name that is gone: read the folder again, once.
            if (fresh) break;
            stored = Lookup(out.host, dirStat, parts[i], true, fresh);
        }
        if (!found) {
            if (!last) return FailPath(ERROR_PATH_NOT_FOUND);
            out.host += "/" + Utf8(parts[i]);
            out.entry = out.host;
            out.ce += u"\\";
            out.ce += parts[i];
            out.exists = false;
            out.isDirectory = false;
            break;
        }
        out.entry = host;
        if (S_ISLNK(st.st_mode)) {
            std::string real = FollowLinkInside(host);
            if (real.empty() || ::stat(real.c_str(), &st) != 0) {
                // A link out of the image, or to nothing: named, so the user can remove it.
                NoteInTheWay(host);
                return FailPath(ERROR_ACCESS_DENIED);
            }
            host = real;
            linked = true;
            facts.linked = true;
        }
        out.exists = true;
        out.host = host;
        out.ce += u"\\";
        out.ce += stored.name;
        out.isDirectory = S_ISDIR(st.st_mode);
        dirStat = st;
        if (out.isDirectory && !last && !linked) {
            chain += u'\\';
            chain += FoldCase(parts[i]);
            KeepChain(chain, out, st);
        }
    }
    if (out.host.size() > image.size()) out.key = out.host.substr(image.size() + 1);
    return true;
}

} // namespace

std::string RealImageRoot()
{
    static ImageRootCache* c = new ImageRootCache;
    const std::string& given = DeviceRoot();
    std::lock_guard<std::mutex> guard(c->lock);
    if (given.empty()) return {};
    if (given != c->given || c->real.empty()) {
        c->given = given;
        char buffer[PATH_MAX];
        c->real = ::realpath(given.c_str(), buffer) ? std::string(buffer) : std::string();
    }
    return c->real;
}

std::u16string FoldCase(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            // ASCII folds A-Z only.
            out += static_cast<char16_t>(cp >= u'A' && cp <= u'Z' ? cp + 32 : cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        char32_t f = QChar::toCaseFolded(cp);
        if (f >= 0x10000) {
            f -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (f >> 10));
            out += static_cast<char16_t>(0xDC00 + (f & 0x3FF));
        } else {
            out += static_cast<char16_t>(f);
        }
    }
    return out;
}

bool IsValidCeComponent(std::u16string_view name, bool allowWildcards)
{
    if (name.empty() || name == u"." || name == u"..") return false;
    std::size_t utf8 = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        switch (c) {
        case u'\\':
        case u'/':
        case u':':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        case u'*':
        case u'?':
            if (!allowWildcards) return false;
            break;
        default:
            break;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
            ++i;
            utf8 += 4;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        } else {
            utf8 += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return utf8 <= 255;
}

bool IsSafeDataName(std::u16string_view name)
{
    if (!IsValidCeComponent(name)) return false;
    auto blankOrDot = [](char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\u00A0' || c == u'.'; };
    if (blankOrDot(name.front()) || blankOrDot(name.back())) return false;
    // A data file's name is also a key of its folder's upload.ini: "=" would end
    // the key early, and a leading "[" or ";" reads as a section or a comment.
    if (name.front() == u'[' || name.front() == u';') return false;
    for (char16_t c : name)
        if (c == u'=' || c == u'\u2028' || c == u'\u2029') return false;
    return true;
}

bool ListHostFolder(const std::string& hostDir, std::vector<FolderEntry>& out)
{
    out.clear();
    DIR* d = ::opendir(hostDir.c_str());
    if (!d) return false;
    std::map<std::string, std::pair<std::u16string, unsigned char>> sorted;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) == 0) continue;
        std::u16string wide;
        if (!ValidUtf8Name(name, wide) || !IsValidCeComponent(wide)) continue;
        sorted.emplace(std::move(name), std::make_pair(std::move(wide), e->d_type));
    }
    ::closedir(d);
    std::unordered_map<std::u16string, bool> seen;
    for (auto& [host, entry] : sorted) {
        if (!seen.emplace(FoldCase(entry.first), true).second) continue; // a later case variant of an earlier name
        out.push_back(FolderEntry{host, entry.first, entry.second});
    }
    return true;
}

std::string FollowLinkInside(const std::string& hostLink)
{
    char buffer[PATH_MAX];
    if (!::realpath(hostLink.c_str(), buffer)) return {};
    std::string real(buffer);
    return IsInsideRoots(real, RealImageRoot()) ? real : std::string();
}

void ForgetFolder(const std::string& hostDir)
{
    // Every change of a folder's entries passes here, so the caches of whole
    // files learn of it too.
    NoteImageFileChange();
    auto& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.folders.erase(hostDir);
}

std::string ParentOf(const std::string& hostPath)
{
    auto slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

bool ResolveCePath(std::u16string_view cePath, CeLocation& out, CeLeaf leaf)
{
    if (cePath.empty()) return FailPath(ERROR_PATH_NOT_FOUND);
    Resolved kept;
    // A path kept on a mount point root could name a file under the bare folder
    // once the medium is gone: such paths are walked each time.
    if (leaf == CeLeaf::Listed && FindResolved(cePath, kept) && !IsMountPointRoot(kept.loc.root)) {
        out = std::move(kept.loc);
        return true;
    }
    std::vector<std::u16string_view> parts;
    SplitCePath(cePath, parts);
    for (auto p : parts)
        if (!IsValidCeComponent(p)) return FailPath(ERROR_INVALID_NAME);
    WalkFacts facts;
    if (!Walk(parts, parts.size(), out, leaf, facts)) return false;
    // A path through a link is walked again each time: the link may point elsewhere.
    if (out.listedOnly && !facts.linked && !IsMountPointRoot(out.root)) KeepResolved(cePath, out);
    return true;
}

int OpenListed(const CeLocation& loc, int flags)
{
    // The resolved path is real (no link anywhere in it), so a link met now means
    // the namespace changed on the way: the caller walks again.
    return OpenNoLinks(loc.host.c_str(), flags);
}

bool ResolveCeFolderAndPattern(std::u16string_view cePath, CeLocation& folder, std::u16string& pattern)
{
    if (cePath.empty()) return FailPath(ERROR_PATH_NOT_FOUND);
    std::vector<std::u16string_view> parts;
    SplitCePath(cePath, parts);
    bool trailing = IsSeparator(cePath.back());
    std::size_t folderCount = parts.empty() || trailing ? parts.size() : parts.size() - 1;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!IsValidCeComponent(parts[i], i >= folderCount)) return FailPath(ERROR_INVALID_NAME);
    pattern = folderCount < parts.size() ? std::u16string(parts.back()) : std::u16string();
    WalkFacts facts;
    if (!Walk(parts, folderCount, folder, CeLeaf::Checked, facts)) return false;
    if (!folder.exists || !folder.isDirectory) return FailPath(ERROR_PATH_NOT_FOUND);
    return true;
}

std::u16string_view RootName(int root)
{
    return root >= 0 && root < kRootCount ? kRoots[root].ce : std::u16string_view();
}

std::string RootHostPath(int root)
{
    std::string image = RealImageRoot();
    if (image.empty() || root < 0 || root >= kRootCount) return {};
    return image + "/" + kRoots[root].host;
}

DWORD RootAttributes(int root)
{
    return root >= 0 && root < kRootCount ? kRoots[root].attributes : 0x10;
}

bool RootPresent(int root)
{
    const std::string image = RealImageRoot();
    if (image.empty() || root < 0 || root >= kRootCount) return false;
    const std::string host = image + "/" + kRoots[root].host;
    struct stat st {
    };
    return ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && RootFolderCounts(root, image, host, st);
}

} // namespace platform::files

BOOL JoinCePath(const CString& folder, const CString& name, CString& result)
{
    using namespace platform::files;
    if (!IsSafeDataName(name.Str())) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::vector<std::u16string_view> parts;
    SplitCePath(folder.Str(), parts);
    for (auto p : parts)
        if (!IsValidCeComponent(p)) {
            SetLastError(ERROR_INVALID_NAME);
            return FALSE;
        }
    bool underRoot = false;
    if (!parts.empty())
        for (int i = 0; i < kRootCount; ++i)
            if (FoldCase(RootName(i)) == FoldCase(parts[0])) underRoot = true;
    if (!underRoot) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::u16string joined;
    for (auto p : parts) {
        joined += u'\\';
        joined += p;
    }
    joined += u'\\';
    joined += name.Str();
    // The name was checked as one component; check the whole again so that no
    // later change of the rules lets a join climb out of its folder.
    std::vector<std::u16string_view> check;
    SplitCePath(joined, check);
    if (check.size() != parts.size() + 1 || FoldCase(check[0]) != FoldCase(parts[0])) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    result = CString(joined);
    return TRUE;
}
