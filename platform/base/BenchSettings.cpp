#include "platform/base/BenchSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/VirtualClock.h"
#include "platform/base/WrittenAside.h"

namespace platform::bench
{
namespace
{

using Sections = std::map<std::string, std::map<std::string, std::string>>;

std::string Lower(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

struct FileStamp {
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t size = 0;
    bool exists = false;
    bool operator==(const FileStamp&) const = default;
};

// The file is watched through a change notification: a thread of the process
// waits for a change in the file's folder and looks at the file then; between
// changes nobody looks, so an idle program does not wake to ask. A reader does
// not wait for that thread: a notification still queued tells it to look itself.
// Where no notification can be had (no inotify instance left, no folder and no
// image root to watch), the file is looked at again at most every few milliseconds.
struct Watch {
    int fd = -1;
    int folder = -1;    // ".platform" of the image
    int root = -1;      // the image's root while ".platform" is missing
    std::string path;   // the bench.ini the watches are for
    bool armed = false; // `path` holds (no image is a path too)
};

struct Store {
    std::mutex lock;
    std::string path;
    Sections values;
    FileStamp stamp{};
    std::chrono::steady_clock::time_point lastLook{};
    std::uint64_t generation = 0;
    bool looked = false;
    Watch watch;
    // Set by the watching thread: the folder changed since the last look.
    bool changed = false;
    // A notification arrives for every change of the file now watched.
    std::atomic<bool> watched{false};
    // Notified at every new generation (WaitForChange).
    std::condition_variable generationChanged;
    // Generation() is asked on every tick of the clock: between two looks at the
    // file it answers from these without the lock.
    std::atomic<std::int64_t> fastUntilNs{0};
    std::atomic<unsigned long> fastRoot{~0ul};
    std::atomic<std::uint64_t> fastGeneration{0};
};

Store& TheStore()
{
    static Store* s = new Store;
    return *s;
}

std::string FilePath()
{
    const std::string& root = DeviceRoot();
    return root.empty() ? std::string() : root + "/.platform/bench.ini";
}

void WatchChanges(Store& s, int fd);

std::string Parent(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// Caller holds the lock. Points the watches at `path`'s folder (or, while it is
// missing, at the image root, for the folder's creation). A watch made before the
// look at the file that follows it: no change falls between the two.
void Arm(Store& s, const std::string& path)
{
    Watch& w = s.watch;
    if (w.folder >= 0) ::inotify_rm_watch(w.fd, w.folder);
    if (w.root >= 0) ::inotify_rm_watch(w.fd, w.root);
    w.folder = w.root = -1;
    w.path = path;
    w.armed = true;
    s.changed = true;
    if (w.fd < 0 && !path.empty()) {
        // Taken in only under the lock (the thread waits for it unlocked), so a
        // notification is either still queued or already marked as a change.
        w.fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (w.fd >= 0) {
            std::thread([&s, fd = w.fd] { WatchChanges(s, fd); }).detach();
            // A child of fork has no watching thread: it looks at the file as before.
            static const bool forkHandled = [] {
                return ::pthread_atfork(nullptr, nullptr, [] {
                           Store& child = TheStore();
                           if (child.watch.fd >= 0) ::close(child.watch.fd);
                           child.watch = Watch{-1, -1, -1, child.watch.path, true};
                           child.watched.store(false);
                           child.fastUntilNs.store(0);
                       }) == 0;
            }();
            (void)forkHandled;
        }
    }
    if (w.fd >= 0 && !path.empty()) {
        const std::string folder = Parent(path);
        w.folder = ::inotify_add_watch(w.fd, folder.c_str(),
                                       IN_ONLYDIR | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                           IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
        if (w.folder < 0)
            w.root = ::inotify_add_watch(w.fd, Parent(folder).c_str(),
                                         IN_ONLYDIR | IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
    }
    // Without an image there is no file, and nothing changes before another image.
    s.watched.store(path.empty() || w.folder >= 0 || w.root >= 0, std::memory_order_release);
}

void Refresh(Store& s, bool force);

// The watching thread: marks the file changed and looks at it whenever its folder
// reports a change of the file (or loses the folder, or sees it made).
void WatchChanges(Store& s, int fd)
{
    alignas(inotify_event) char buffer[4096];
    // The last generation the clock's timed waits were told of.
    std::uint64_t told = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        told = s.generation;
    }
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0 && errno == EINTR) continue;
        // Every change of the file comes here, also one a reader of this process
        // took in first: the timed waits look at the clock's rate again.
        bool tell = false;
        std::unique_lock<std::mutex> guard(s.lock);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // No more notifications: look at the file every few milliseconds (a
            // later change of image tries a new descriptor).
            ::close(fd);
            s.watch = Watch{-1, -1, -1, s.watch.path, true};
            s.watched.store(false);
            s.fastUntilNs.store(0);
            // The timed waits no longer hear of a new rate: they look again
            // every so often from now on.
            guard.unlock();
            clock::WakeTimedWaits();
            return;
        }
        bool look = false, rearm = false;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
            if (event->mask & IN_Q_OVERFLOW) look = true;
            if (event->wd == s.watch.folder && event->wd >= 0) {
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                    rearm = true;
                else
                    look = look || name == "bench.ini";
            } else if (event->wd == s.watch.root && event->wd >= 0) {
                rearm = rearm || name == ".platform" || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED));
            }
        }
        if (!look && !rearm) continue;
        // The process moved to another image: the first look there is a reader's
        // (it watches the new file before it reads it), not one made here at some
        // moment while the new image is being filled.
        if (FilePath() != s.watch.path) continue;
        if (rearm) Arm(s, s.watch.path);
        s.changed = true;
        Refresh(s, false);
        s.fastGeneration.store(s.generation);
        tell = s.generation != told;
        told = s.generation;
        guard.unlock();
        if (tell) clock::WakeTimedWaits();
    }
}

// Caller holds the lock. A notification the watching thread has not taken in yet:
// the write it tells of is done, and a read that follows it must see it.
bool NoticeQueued(const Store& s)
{
    int queued = 0;
    return s.watch.fd >= 0 && (::ioctl(s.watch.fd, FIONREAD, &queued) != 0 || queued > 0);
}

// Caller holds the lock.
void Refresh(Store& s, bool force)
{
    auto now = std::chrono::steady_clock::now();
    std::string path = FilePath();
    if (!s.watch.armed || path != s.watch.path) Arm(s, path);
    const bool watched = s.watched.load(std::memory_order_relaxed);
    if (!force && s.looked && path == s.path &&
        (watched ? !s.changed && !NoticeQueued(s) : now - s.lastLook < std::chrono::milliseconds(5)))
        return;
    // A notice of the file's folder tells of a write the stamp may miss (the same
    // size within one tick of the file system's clock, written in place).
    const bool noticed = watched && s.looked && path == s.path;
    s.changed = false;
    s.lastLook = now;
    s.looked = true;
    // The writers replace the file by renaming a new one over it, so a new inode
    // tells a change even when size and time stamp (coarse ticks) are the same.
    // Only a file holds settings: anything else under the name (a pipe would
    // hold every read up) reads as no settings and stays as it is.
    struct stat st {
    };
    const bool exists = !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const FileStamp stamp =
        exists ? FileStamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                           static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::uint64_t>(st.st_size), true}
               : FileStamp{};
    if (!force && !noticed && path == s.path && stamp == s.stamp) return;
    s.path = path;
    s.stamp = stamp;
    Sections fresh;
    if (exists)
        fresh = Parse(ReadStateFile(path));
    else if (!path.empty())
        NoteLeftAlone(path);
    if (fresh != s.values) {
        s.values = std::move(fresh);
        ++s.generation;
        s.fastGeneration.store(s.generation);
        s.generationChanged.notify_all();
    }
}

} // namespace

Sections Parse(std::string_view text)
{
    Sections out;
    std::string current;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = TrimView(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            auto close = line.find(']');
            if (close == std::string_view::npos) continue;
            current = Lower(TrimView(line.substr(1, close - 1)));
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = Lower(TrimView(line.substr(0, eq)));
        if (key.empty()) continue;
        out[current][key] = std::string(TrimView(line.substr(eq + 1)));
    }
    return out;
}

std::string Get(std::string_view section, std::string_view key, std::string_view fallback)
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    Refresh(s, false);
    auto sec = s.values.find(Lower(section));
    if (sec == s.values.end()) return std::string(fallback);
    auto it = sec->second.find(Lower(key));
    return it == sec->second.end() ? std::string(fallback) : it->second;
}

bool Has(std::string_view section, std::string_view key)
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    Refresh(s, false);
    auto sec = s.values.find(Lower(section));
    return sec != s.values.end() && sec->second.count(Lower(key)) != 0;
}

std::map<std::string, std::string> Section(std::string_view section)
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    Refresh(s, false);
    auto sec = s.values.find(Lower(section));
    return sec == s.values.end() ? std::map<std::string, std::string>{} : sec->second;
}

namespace
{

long long ParseInt(const std::string& v, long long fallback)
{
    if (v.empty()) return fallback;
    char* end = nullptr;
    long long r = std::strtoll(v.c_str(), &end, 0);
    return end == v.c_str() ? fallback : r;
}

} // namespace

long long GetInt(std::string_view section, std::string_view key, long long fallback)
{
    return ParseInt(Get(section, key), fallback);
}

std::string ValueOf(const std::map<std::string, std::string>& section, std::string_view key, std::string_view fallback)
{
    auto it = section.find(Lower(key));
    return it == section.end() ? std::string(fallback) : it->second;
}

long long IntOf(const std::map<std::string, std::string>& section, std::string_view key, long long fallback)
{
    return ParseInt(ValueOf(section, key), fallback);
}

double GetDouble(std::string_view section, std::string_view key, double fallback)
{
    std::string v = Get(section, key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    double r = std::strtod(v.c_str(), &end);
    return end == v.c_str() ? fallback : r;
}

namespace
{

bool ParseBool(const std::string& text, bool fallback)
{
    std::string v = Lower(text);
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return fallback;
}

} // namespace

bool GetBool(std::string_view section, std::string_view key, bool fallback)
{
    return ParseBool(Get(section, key), fallback);
}

bool BoolOf(const std::map<std::string, std::string>& section, std::string_view key, bool fallback)
{
    return ParseBool(ValueOf(section, key), fallback);
}

namespace
{

// Replaces the key inside its section, else appends it to the section, else
// appends the section; every other line stays as it was.
std::string WithValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    std::string wantSec = Lower(section);
    std::string wantKey = Lower(key);
    std::string out;
    std::string current;
    bool inSection = false, done = false, sawSection = false;
    std::string_view rest(text);
    auto emitNew = [&] { out += std::string(key) + " = " + std::string(value) + "\n"; };
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view raw = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        std::string_view line = TrimView(raw);
        if (!line.empty() && line.front() == '[') {
            if (inSection && !done) {
                emitNew();
                done = true;
            }
            auto close = line.find(']');
            current = close == std::string_view::npos ? std::string() : Lower(TrimView(line.substr(1, close - 1)));
            inSection = current == wantSec;
            sawSection = sawSection || inSection;
        } else if (inSection && !done) {
            auto eq = line.find('=');
            if (eq != std::string_view::npos && Lower(TrimView(line.substr(0, eq))) == wantKey) {
                emitNew();
                done = true;
                continue;
            }
        }
        out.append(raw);
        out.push_back('\n');
    }
    if (!done) {
        if (!sawSection) out += "[" + std::string(section) + "]\n";
        emitNew();
    }
    return out;
}

} // namespace

void Set(std::string_view section, std::string_view key, std::string_view value)
{
    Set(std::vector<Entry>{{std::string(section), std::string(key), std::string(value)}});
}

void Set(const std::vector<Entry>& entries)
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string path = FilePath();
    if (path.empty()) return;
    std::string text = ReadStateFile(path);
    for (const Entry& e : entries)
        text = WithValue(text, e.section, e.key, e.value);
    PlatformStateDir(); // the folder, made as the layer makes it
    // Written aside under a name of this process's own: a program of the image
    // may write the file too.
    WriteStateFile(path, text);
    Refresh(s, true);
}

void Reload()
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    Refresh(s, true);
}

std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout, const std::atomic<bool>* stop)
{
    auto& s = TheStore();
    const auto now0 = std::chrono::steady_clock::now();
    const auto deadline = timeout >= std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::time_point::max() - now0)
                              ? std::chrono::steady_clock::time_point::max()
                              : now0 + timeout;
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        Refresh(s, false);
        if (s.generation != seen || (stop && stop->load())) return s.generation;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return s.generation;
        // Without notifications the file is looked at every few milliseconds.
        const auto until = s.watched.load() ? deadline : std::min(deadline, now + std::chrono::milliseconds(5));
        if (until == std::chrono::steady_clock::time_point::max())
            s.generationChanged.wait(guard);
        else
            s.generationChanged.wait_until(guard, until);
    }
}

void WakeWaiters()
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.generationChanged.notify_all();
}

bool NotifiedGeneration(std::uint64_t* generation)
{
    auto& s = TheStore();
    if (s.fastRoot.load() != DeviceRootGeneration() || !s.watched.load(std::memory_order_acquire)) return false;
    *generation = s.fastGeneration.load();
    return true;
}

std::uint64_t Generation()
{
    return Generation(std::chrono::steady_clock::now());
}

std::uint64_t CurrentGeneration()
{
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    Refresh(s, false);
    return s.generation;
}

std::uint64_t Generation(std::chrono::steady_clock::time_point now)
{
    auto& s = TheStore();
    const std::int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const unsigned long root = DeviceRootGeneration();
    if (s.fastRoot.load() == root &&
        (s.watched.load(std::memory_order_acquire) || nowNs < s.fastUntilNs.load(std::memory_order_acquire)))
        return s.fastGeneration.load();
    std::lock_guard<std::mutex> guard(s.lock);
    Refresh(s, false);
    s.fastGeneration.store(s.generation);
    s.fastRoot.store(root);
    s.fastUntilNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(s.lastLook.time_since_epoch()).count() +
                            5'000'000,
                        std::memory_order_release);
    return s.generation;
}

} // namespace platform::bench
