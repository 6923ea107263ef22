#include "platform/files/ShareLock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <linux/futex.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/DeviceImage.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/files/FileApi.h"

namespace platform::files
{
namespace
{

// What a holder does and denies.
enum Bits : std::uint16_t { kReads = 1, kWrites = 2, kDeniesRead = 4, kDeniesWrite = 8, kGuard = 16 };

constexpr std::uint32_t kMagic = 0x52385348; // "R8SH"
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kEntries = 8192;
// An entry lives within this many places of its file's own place, so a look at a
// file reads a few cache lines.
constexpr std::size_t kWindow = 32;

struct Entry {
    std::uint64_t key; // 0: free
    std::uint64_t start;
    std::int32_t pid;
    std::uint32_t check;
    std::uint16_t bits;
    std::uint16_t count;
    std::uint32_t unused;
};
static_assert(sizeof(Entry) == 32);

struct Shared {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t wake; // futex word, bumped when a guard goes
    std::uint32_t unused;
    char boot[40]; // the boot the table was made in: a mutex held across a reboot is nobody's
    pthread_mutex_t mutex;
    alignas(64) Entry entries[kEntries];
};

std::string BootId()
{
    static const std::string id = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string line;
        std::getline(in, line);
        return line.substr(0, sizeof(Shared::boot) - 1);
    }();
    return id;
}

// This process as entries name it. A forked child is another process.
struct Self {
    pid_t pid;
    std::uint64_t start;
};

std::atomic<pid_t> g_selfPid{0};
std::atomic<std::uint64_t> g_selfStart{0};

Self Me()
{
    static std::once_flag forkHook;
    std::call_once(forkHook, [] { pthread_atfork(nullptr, nullptr, [] { g_selfPid.store(0); }); });
    pid_t pid = g_selfPid.load(std::memory_order_acquire);
    if (pid == 0) {
        pid = ::getpid();
        g_selfStart.store(std::strtoull(devices::ProcessStartTime(pid).c_str(), nullptr, 10));
        g_selfPid.store(pid, std::memory_order_release);
    }
    return Self{pid, g_selfStart.load()};
}

bool Live(const Entry& e)
{
    const Self me = Me();
    if (e.pid == me.pid && e.start == me.start) return true;
    return devices::ProcessRunning(e.pid, std::to_string(e.start));
}

bool Conflicts(std::uint16_t a, std::uint16_t b)
{
    return ((a & kReads) && (b & kDeniesRead)) || ((a & kWrites) && (b & kDeniesWrite)) ||
           ((a & kDeniesRead) && (b & kReads)) || ((a & kDeniesWrite) && (b & kWrites));
}

struct Name {
    std::uint64_t key;
    std::uint32_t check;
};

// Two FNV-1a hashes of the path (different offset bases) in one pass; never 0,
// which marks a free entry.
Name NameOf(std::string_view key)
{
    std::uint64_t a = 14695981039346656037ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : key) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ c) * 1099511628211ull;
    }
    return Name{a | 1, static_cast<std::uint32_t>(b >> 17)};
}

// Builds a table under a private name and links it in place, so nobody ever
// maps a half-made one. `replace` puts it over a table that cannot be used.
bool MakeTable(const std::string& path, bool replace)
{
    // Named as every file written aside, so one left by a process killed here is swept.
    static std::atomic<unsigned long> made{0};
    std::string temp = AsideName(path, made.fetch_add(1));
    RemoveRegular(temp); // ours: left by a process that had this pid
    int fd = OpenRegular(temp, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, sizeof(Shared)) == 0;
    void* map = ok ? ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map != MAP_FAILED) {
        auto* shared = static_cast<Shared*>(map);
        std::string boot = BootId();
        std::memcpy(shared->boot, boot.data(), boot.size());
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        ok = pthread_mutex_init(&shared->mutex, &attributes) == 0;
        pthread_mutexattr_destroy(&attributes);
        shared->version = kVersion;
        shared->magic = kMagic;
        ::munmap(map, sizeof(Shared));
    } else {
        ok = false;
    }
    if (ok)
        ok = replace ? ::rename(temp.c_str(), path.c_str()) == 0
                     : (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    if (!ok || !replace) RemoveRegular(temp);
    return ok;
}

} // namespace

struct ShareLock::Table {
    Shared* shared = nullptr;
    ~Table()
    {
        if (shared) ::munmap(shared, sizeof(Shared));
    }
};

namespace
{

using Table = ShareLock::Table;

std::shared_ptr<Table> MapTable()
{
    std::string state = PlatformStateDir();
    if (state.empty()) return nullptr;
    std::string dir = state + "/locks";
    ::mkdir(dir.c_str(), 0700);
    std::string path = dir + "/share.table";
    for (int attempt = 0; attempt < 3; ++attempt) {
        EntryKind kind = EntryKind::Unknown;
        int fd = OpenRegular(path, O_RDWR, 0, &kind);
        if (fd < 0) {
            // Anything but a file under the table's name stays, and no file
            // can be opened until it is gone.
            if (kind == EntryKind::Other) NoteInTheWay(path);
            if (kind != EntryKind::Missing || !MakeTable(path, false)) return nullptr;
            continue;
        }
        struct stat st {
        };
        void* map = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && st.st_size == static_cast<off_t>(sizeof(Shared)))
            map = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        auto table = std::make_shared<Table>();
        if (map != MAP_FAILED) table->shared = static_cast<Shared*>(map);
        Shared* s = table->shared;
        if (s && s->magic == kMagic && s->version == kVersion && BootId() == s->boot) {
            ::close(fd);
            return table;
        }
        // Another layout, or left from before the machine started: nothing in
        // it can still hold a file. Processes starting together all find it so;
        // only the first replaces it (the others, holding the same file, wait
        // for it and then find the name moved on), or they would each map a
        // table of their own and stop nobody.
        struct stat named {
        };
        const bool same = ::flock(fd, LOCK_EX) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                          named.st_dev == st.st_dev && named.st_ino == st.st_ino;
        const bool ok = !same || MakeTable(path, true);
        ::close(fd);
        if (!ok) return nullptr;
    }
    return nullptr;
}

std::shared_ptr<Table> CurrentTable()
{
    static std::mutex lock;
    static auto* current = new std::shared_ptr<Table>;
    static unsigned long madeFor = ~0ul;
    std::lock_guard<std::mutex> guard(lock);
    const unsigned long image = DeviceRootGeneration();
    if (image != madeFor || !*current) {
        *current = MapTable();
        madeFor = image;
    }
    return *current;
}

// The table's mutex. The kernel hands it on when its holder dies; what that
// holder left is consistent, because an entry is named (its key set) last and
// dropped by clearing its key first.
class Locked
{
public:
    explicit Locked(Shared* s) : m_shared(s) { Lock(); }
    ~Locked()
    {
        if (m_ok) pthread_mutex_unlock(&m_shared->mutex);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool Ok() const { return m_ok; }

    // Until a guard on some file goes (or a moment passes, so a guard whose
    // holder died is looked at again).
    void WaitForGuards()
    {
        std::uint32_t seen = __atomic_load_n(&m_shared->wake, __ATOMIC_ACQUIRE);
        pthread_mutex_unlock(&m_shared->mutex);
        timespec pause{0, 20 * 1000 * 1000};
        ::syscall(SYS_futex, &m_shared->wake, FUTEX_WAIT, seen, &pause, nullptr, 0);
        Lock();
    }

private:
    void Lock()
    {
        int r = 0;
        for (;;) {
            timespec until{};
            ::clock_gettime(CLOCK_MONOTONIC, &until);
            until.tv_nsec += 50 * 1000 * 1000;
            if (until.tv_nsec >= 1000000000) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000;
            }
            r = pthread_mutex_clocklock(&m_shared->mutex, CLOCK_MONOTONIC, &until);
            if (r != ETIMEDOUT) break;
            MarkOwnerDeadIfGone();
        }
        if (r == EOWNERDEAD) {
            pthread_mutex_consistent(&m_shared->mutex);
            r = 0;
        }
        m_ok = r == 0;
    }

    // The kernel marks the mutex of a thread that dies holding it, but a table
    // written over from outside can name a holder that never had it (or is long
    // gone): then do what the kernel does at a holder's death, so the next lock
    // gets EOWNERDEAD instead of waiting for ever. A holder that still runs is
    // waited for.
    void MarkOwnerDeadIfGone()
    {
        int* word = &m_shared->mutex.__data.__lock;
        int seen = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        const pid_t owner = seen & FUTEX_TID_MASK;
        if (owner == 0 || (seen & FUTEX_OWNER_DIED)) return;
        if (::kill(owner, 0) == 0 || errno != ESRCH) return;
        const int dead = (seen & FUTEX_WAITERS) | FUTEX_OWNER_DIED;
        if (__atomic_compare_exchange_n(word, &seen, dead, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    }

    Shared* m_shared;
    bool m_ok = false;
};

template <typename F> void ForEachOf(Shared* s, const Name& name, F&& f)
{
    for (std::size_t i = 0; i < kWindow; ++i) {
        Entry& e = s->entries[(name.key + i) % kEntries];
        if (e.key == name.key && e.check == name.check) f(e);
    }
}

void Drop(Entry& e)
{
    __atomic_store_n(&e.key, 0, __ATOMIC_RELEASE);
}

struct Seen {
    bool guarded = false;
    bool conflict = false;
    bool open = false;
};

// Looks at the file's live entries as an opener with `bits` sees them, dropping
// those of ended processes on the way. Only an entry that would stop the caller is
// worth the look at its process; `everyHolder` asks whether anybody holds the file.
Seen Look(Shared* s, const Name& name, std::uint16_t bits, bool everyHolder)
{
    Seen seen;
    ForEachOf(s, name, [&](Entry& e) {
        const bool guard = e.bits & kGuard;
        if (!guard && !everyHolder && !Conflicts(bits, e.bits)) {
            seen.open = true;
            return;
        }
        if (!Live(e)) {
            Drop(e);
            return;
        }
        if (guard) {
            seen.guarded = true;
        } else {
            seen.open = true;
            if (Conflicts(bits, e.bits)) seen.conflict = true;
        }
    });
    return seen;
}

// Counts one more handle of this process with `bits`. FALSE when the file's
// neighbourhood is full even after dropping the entries of ended processes.
bool Add(Shared* s, const Name& name, std::uint16_t bits)
{
    const Self me = Me();
    Entry* free = nullptr;
    for (std::size_t i = 0; i < kWindow; ++i) {
        Entry& e = s->entries[(name.key + i) % kEntries];
        if (e.key == name.key && e.check == name.check && e.pid == me.pid && e.start == me.start && e.bits == bits &&
            e.count < 0xFFFF) {
            ++e.count;
            return true;
        }
        if (e.key == 0 && !free) free = &e;
    }
    for (std::size_t i = 0; i < kWindow && !free; ++i) {
        Entry& e = s->entries[(name.key + i) % kEntries];
        if (!Live(e)) {
            Drop(e);
            free = &e;
        }
    }
    if (!free) return false;
    free->start = me.start;
    free->pid = me.pid;
    free->check = name.check;
    free->bits = bits;
    free->count = 1;
    __atomic_store_n(&free->key, name.key, __ATOMIC_RELEASE);
    return true;
}

void Remove(Shared* s, const Name& name, std::uint16_t bits)
{
    const Self me = Me();
    for (std::size_t i = 0; i < kWindow; ++i) {
        Entry& e = s->entries[(name.key + i) % kEntries];
        if (e.key == name.key && e.check == name.check && e.pid == me.pid && e.start == me.start && e.bits == bits &&
            e.count > 0) {
            if (--e.count == 0) Drop(e);
            return;
        }
    }
}

} // namespace

ShareLock::~ShareLock()
{
    Release();
}

bool ShareLock::Acquire(const std::string& key, DWORD access, DWORD share)
{
    Release();
    std::shared_ptr<Table> table = CurrentTable();
    if (!table) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::uint16_t bits = 0;
    if (access & GENERIC_READ) bits |= kReads;
    if (access & GENERIC_WRITE) bits |= kWrites;
    if (!(share & FILE_SHARE_READ)) bits |= kDeniesRead;
    if (!(share & FILE_SHARE_WRITE)) bits |= kDeniesWrite;
    Name name = NameOf(key);
    Shared* s = table->shared;
    Locked locked(s);
    if (!locked.Ok()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    Seen seen = Look(s, name, bits, false);
    while (seen.guarded) {
        locked.WaitForGuards();
        if (!locked.Ok()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        seen = Look(s, name, bits, false);
    }
    if (seen.conflict) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    if (!Add(s, name, bits)) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return false;
    }
    m_table = std::move(table);
    m_key = name.key;
    m_check = name.check;
    m_bits = bits;
    return true;
}

void ShareLock::Release()
{
    if (!m_table) return;
    Shared* s = m_table->shared;
    {
        Locked locked(s);
        if (locked.Ok()) Remove(s, Name{m_key, m_check}, m_bits);
    }
    m_table.reset();
}

ShareGuard::ShareGuard(const std::string& key) : m_table(CurrentTable())
{
    if (!m_table) return;
    Name name = NameOf(key);
    Shared* s = m_table->shared;
    Locked locked(s);
    if (!locked.Ok()) return;
    Seen seen = Look(s, name, 0, true);
    while (seen.guarded) {
        locked.WaitForGuards();
        if (!locked.Ok()) return;
        seen = Look(s, name, 0, true);
    }
    if (!Add(s, name, kGuard)) {
        m_refusal = seen.open ? ERROR_SHARING_VIOLATION : ERROR_TOO_MANY_OPEN_FILES;
        return;
    }
    m_key = name.key;
    m_check = name.check;
    m_held = true;
    m_anyOpen = seen.open;
    m_refusal = seen.open ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

ShareGuard::~ShareGuard()
{
    if (!m_held) return;
    Shared* s = m_table->shared;
    {
        Locked locked(s);
        if (!locked.Ok()) return;
        Remove(s, Name{m_key, m_check}, kGuard);
        __atomic_add_fetch(&s->wake, 1, __ATOMIC_RELEASE);
    }
    ::syscall(SYS_futex, &s->wake, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool IsOpenAnywhere(const std::string& key)
{
    std::shared_ptr<Table> table = CurrentTable();
    if (!table) return false;
    Shared* s = table->shared;
    Locked locked(s);
    return locked.Ok() && Look(s, NameOf(key), 0, true).open;
}

bool ShareTableUsable()
{
    return CurrentTable() != nullptr;
}

} // namespace platform::files
