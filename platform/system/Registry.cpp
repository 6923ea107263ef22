#include "platform/system/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/system/ImagePath.h"
#include "platform/system/RegistryStore.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/Codepage.h"

namespace
{

using platform::RegistryStore;
using Root = RegistryStore::Root;

// Values the bench settings serve; the store never holds them.
struct BenchValue {
    Root root;
    const char16_t* path;
    const char16_t* name;
    DWORD type;
    const char* section;
    const char* key;
    const char* fallback;
};
constexpr BenchValue kBenchValues[] = {
    {RegistryStore::LocalMachine, u"init", u"OSVersion", REG_SZ, "system", "os_version", "Ver6.00-1"},
};
constexpr const char* kAbsentWord = "missing";

const BenchValue* FindBenchValue(Root root, std::u16string_view path, std::u16string_view name)
{
    using platform::imagepath::Fold;
    for (const auto& b : kBenchValues)
        if (b.root == root && Fold(b.path) == Fold(path) && Fold(b.name) == Fold(name)) return &b;
    return nullptr;
}

bool IsBenchKey(Root root, std::u16string_view path)
{
    using platform::imagepath::Fold;
    for (const auto& b : kBenchValues) {
        std::u16string key = Fold(b.path);
        std::u16string want = Fold(path);
        if (b.root == root && (key == want || key.starts_with(want + u'\\'))) return true;
    }
    return false;
}

// Bytes of the bench value as the store would hold them; nullopt when absent.
std::optional<std::vector<BYTE>> BenchBytes(const BenchValue& b)
{
    std::string text = platform::bench::Get(b.section, b.key, b.fallback);
    if (text == kAbsentWord) return std::nullopt;
    std::u16string wide = platform::text::Utf8ToWide(text);
    std::vector<BYTE> bytes;
    for (char16_t c : wide) {
        bytes.push_back(static_cast<BYTE>(c & 0xff));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

class KeyObject : public platform::KernelObject
{
public:
    KeyObject(Root root, std::u16string path) : root(root), path(std::move(path)) {}
    const Root root;
    const std::u16string path;
};

struct Where {
    Root root;
    std::u16string path;
};

// The root and path named by an open key or a predefined root.
std::optional<Where> KeyOf(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE) return Where{RegistryStore::LocalMachine, u""};
    if (key == HKEY_CURRENT_USER) return Where{RegistryStore::CurrentUser, u""};
    if (auto obj = platform::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key)))
        return Where{obj->root, obj->path};
    return std::nullopt;
}

// base + subKey, or nullopt for a malformed name. One trailing "\" is tolerated.
std::optional<std::u16string> JoinPath(const std::u16string& base, LPCTSTR subKey)
{
    std::u16string sub = subKey ? std::u16string(subKey) : std::u16string();
    if (!sub.empty() && sub.back() == u'\\') sub.pop_back();
    std::u16string path = sub.empty() ? base : base.empty() ? sub : base + u'\\' + sub;
    if (!RegistryStore::ValidPath(path)) return std::nullopt;
    return path;
}

// The process's copy of the store and the file it came from.
struct Shared {
    std::mutex lock;
    std::string file;
    bool haveSig = false;
    struct stat sig {
    };
    RegistryStore store;
    bool damaged = false;
    // Something other than a file holds the store's name (a pipe, a device, a
    // folder, a link): it reads as empty, stays as it is and nothing is written.
    bool notFile = false;
};

Shared& TheShared()
{
    static Shared* s = new Shared; // used until _exit
    return *s;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string ReadAll(int fd)
{
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > RegistryStore::kMaxFileBytes) break;
    }
    return bytes;
}

// Caller holds s.lock and the file lock.
void Refresh(Shared& s, const std::string& file)
{
    struct stat st {
    };
    platform::EntryKind kind = platform::EntryKind::Unknown;
    int fd = platform::OpenRegular(file, O_RDONLY, 0, &kind);
    s.notFile = kind == platform::EntryKind::Other;
    if (s.notFile) platform::NoteLeftAlone(file);
    bool present = fd >= 0 && fstat(fd, &st) == 0;
    if (file == s.file && present == s.haveSig && (!present || SameFile(st, s.sig))) {
        if (fd >= 0) close(fd);
        return;
    }
    s.file = file;
    s.haveSig = present;
    s.sig = st;
    s.damaged = false;
    s.store = RegistryStore();
    if (!present) {
        if (fd >= 0) close(fd);
        return;
    }
    std::string bytes = ReadAll(fd);
    close(fd);
    if (auto parsed = RegistryStore::Parse(bytes)) {
        s.store = std::move(*parsed);
    } else {
        s.damaged = true;
        platform::AppendDebugLog("registry: the store file is damaged; reading it as empty\n");
    }
}

// Caller holds s.lock and the exclusive file lock.
LONG Save(Shared& s, const std::string& dir, const std::string& file)
{
    if (s.notFile) return ERROR_ACCESS_DENIED;
    if (s.damaged) {
        // The damaged store is kept for a look; only a file of the layer's is
        // put over the name it is kept under.
        const std::string kept = dir + "/registry.damaged";
        if (platform::KindAt(kept) == platform::EntryKind::Other) {
            platform::NoteLeftAlone(kept);
            return ERROR_ACCESS_DENIED;
        }
        std::rename(file.c_str(), kept.c_str());
    }
    platform::EntryKind kind = platform::EntryKind::Unknown;
    if (!platform::ReplaceRegular(file, platform::AsideName(file), s.store.Serialise(), 0600, true, &kind)) {
        if (kind == platform::EntryKind::Other) platform::NoteLeftAlone(file);
        return kind == platform::EntryKind::Other ? ERROR_ACCESS_DENIED : ERROR_DISK_FULL;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    s.damaged = false;
    struct stat st {
    };
    s.haveSig = stat(file.c_str(), &st) == 0;
    s.sig = st;
    return ERROR_SUCCESS;
}

// Runs `use` on the current store under both locks. `use` returns the result and
// sets `changed` when the store must be written.
LONG WithStore(bool write, const std::function<LONG(RegistryStore&, bool& changed)>& use)
{
    auto& s = TheShared();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string dir = platform::PlatformStateDir();
    if (dir.empty()) {
        // No image: nothing stored, nothing can be written.
        RegistryStore empty;
        bool changed = false;
        LONG r = use(empty, changed);
        return changed ? ERROR_ACCESS_DENIED : r;
    }
    std::string file = dir + "/registry";
    const std::string lockFile = dir + "/registry.lock";
    platform::EntryKind lockKind = platform::EntryKind::Unknown;
    int lockFd = platform::OpenRegular(lockFile, O_RDWR | O_CREAT, 0600, &lockKind);
    if (lockKind == platform::EntryKind::Other) platform::NoteLeftAlone(lockFile);
    if (lockFd < 0) return ERROR_ACCESS_DENIED;
    while (flock(lockFd, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
    Refresh(s, file);
    bool changed = false;
    RegistryStore before = write ? s.store : RegistryStore();
    LONG r = use(s.store, changed);
    if (changed && r == ERROR_SUCCESS) {
        r = Save(s, dir, file);
        if (r != ERROR_SUCCESS) s.store = std::move(before);
    }
    close(lockFd);
    return r;
}

} // namespace

LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto where = KeyOf(key);
    if (!where) return ERROR_INVALID_HANDLE;
    auto path = JoinPath(where->path, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    bool exists = IsBenchKey(where->root, *path);
    if (!exists) {
        LONG r = WithStore(false, [&](RegistryStore& store, bool&) {
            return store.KeyExists(where->root, *path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
        if (r != ERROR_SUCCESS) return r;
    }
    *result = reinterpret_cast<HKEY>(platform::RegisterHandle(std::make_shared<KeyObject>(where->root, *path)));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto where = KeyOf(key);
    if (!where) return ERROR_INVALID_HANDLE;
    auto path = JoinPath(where->path, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    bool created = false;
    LONG r = WithStore(true, [&](RegistryStore& store, bool& changed) {
        if (!path->empty() && !store.KeyExists(where->root, *path) && !IsBenchKey(where->root, *path))
            created = changed = store.CreateKey(where->root, *path);
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = reinterpret_cast<HKEY>(platform::RegisterHandle(std::make_shared<KeyObject>(where->root, *path)));
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    auto where = KeyOf(key);
    if (!where) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::u16string name = valueName ? std::u16string(valueName) : std::u16string();
    DWORD foundType = 0;
    std::vector<BYTE> bytes;
    if (const BenchValue* b = FindBenchValue(where->root, where->path, name)) {
        auto served = BenchBytes(*b);
        if (!served) return ERROR_FILE_NOT_FOUND;
        foundType = b->type;
        bytes = std::move(*served);
    } else {
        LONG r = WithStore(false, [&](RegistryStore& store, bool&) {
            const RegistryStore::Value* v = store.FindValue(where->root, where->path, name);
            if (!v) return ERROR_FILE_NOT_FOUND;
            foundType = v->type;
            bytes = v->data;
            return ERROR_SUCCESS;
        });
        if (r != ERROR_SUCCESS) return r;
    }
    if (type) *type = foundType;
    if (!size) return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    auto where = KeyOf(key);
    if (!where) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (size > RegistryStore::kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    RegistryStore::Value value;
    value.name = valueName ? std::u16string(valueName) : std::u16string();
    if (value.name.size() > RegistryStore::kMaxValueName) return ERROR_INVALID_PARAMETER;
    if (FindBenchValue(where->root, where->path, value.name)) return ERROR_ACCESS_DENIED;
    value.type = type;
    if (size) value.data.assign(data, data + size);
    return WithStore(true, [&](RegistryStore& store, bool& changed) {
        if (!store.KeyExists(where->root, where->path)) {
            // A bench-served key exists without a stored entry until it gets a value.
            if (!IsBenchKey(where->root, where->path)) return ERROR_FILE_NOT_FOUND;
            store.CreateKey(where->root, where->path);
        }
        store.SetValue(where->root, where->path, std::move(value));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT || key == HKEY_USERS)
        return ERROR_SUCCESS;
    HANDLE h = reinterpret_cast<HANDLE>(key);
    if (!platform::LookupHandleAs<KeyObject>(h)) return ERROR_INVALID_HANDLE;
    return platform::CloseHandleEntry(h) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace platform
{
namespace
{

// Owned by this user or root, and nobody else may write it.
bool OnlyOwnerWrites(const struct stat& st)
{
    return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool NotPrivate(const std::string& path, const struct stat& st)
{
    char note[160];
    std::snprintf(note, sizeof note, " (mode %04o, owner %u) can be changed by others\n",
                  static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid));
    AppendDebugLog("registry: " + path + note);
    return false;
}

} // namespace

namespace
{

// `inTheWay` gets the registry's path when something that is not a file is there,
// or the state folder's when a link stands in its place (`link`).
bool IsPrivate(std::string& inTheWay, bool& link)
{
    const std::string& root = DeviceRoot();
    if (root.empty()) return false;
    struct stat st {
    };
    const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return false;
    bool ok = fstat(rootFd, &st) == 0 && (OnlyOwnerWrites(st) || NotPrivate(root, st));
    const int dirFd = ok ? openat(rootFd, ".platform", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    const int openError = errno;
    if (ok && dirFd < 0) {
        // A link or a file at its name is nobody's private folder; no folder holds nothing.
        ok = openError == ENOENT;
        if (!ok) {
            AppendDebugLog("registry: " + root + "/.platform is not a folder of its own\n");
            // No change of modes makes a link's target the image's own: it is named.
            struct stat named {
            };
            link = fstatat(rootFd, ".platform", &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode);
            if (link) inTheWay = root + "/.platform";
        }
    }
    close(rootFd);
    if (dirFd < 0) return ok;
    ok = fstat(dirFd, &st) == 0 && (OnlyOwnerWrites(st) || NotPrivate(root + "/.platform", st));
    if (ok) {
        const int fd = openat(dirFd, "registry", O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool seen = fstat(fd, &st) == 0;
            ok = seen && S_ISREG(st.st_mode) && (OnlyOwnerWrites(st) || NotPrivate(root + "/.platform/registry", st));
            if (seen && !S_ISREG(st.st_mode)) inTheWay = root + "/.platform/registry";
            close(fd);
        } else {
            ok = errno == ENOENT;
        }
    }
    close(dirFd);
    return ok;
}

} // namespace

bool RegistryIsPrivate()
{
    std::string inTheWay;
    bool link = false;
    const bool ok = IsPrivate(inTheWay, link);
    if (!inTheWay.empty()) NoteErrorEntry(inTheWay);
    SetLastError(ok ? ERROR_SUCCESS : link ? ERROR_STOPPED_ON_SYMLINK : ERROR_ACCESS_DENIED);
    return ok;
}

} // namespace platform
