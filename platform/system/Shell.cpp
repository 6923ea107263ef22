/*
 * Starts programs of the device image as host processes. ShellExecuteEx checks the request and
 * resolves its path to an executable host file, then Launch builds the argument list and an
 * environment that carries the device root and CE path. SpawnClean then starts the child, through
 * the emulator named by kEmulatorVariable when the program is built for this process's processor.
 * After a successful start, the program is recorded and logged and the started listener is called.
 * A detached thread then reaps the child, runs its cleanup, removes the record, marks the shared
 * ProcessState done and calls the ended listener. Process handles wait on that same state.
 */
#include "platform/system/Shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/base/VirtualClock.h"
#include "platform/devices/EventLog.h"
#include "platform/system/ImagePath.h"
#include "platform/system/StartedPrograms.h"
#include "platform/text/Codepage.h"

extern char** environ;

namespace
{

// Shared by the reaping thread and every handle to the process, so a handle stays valid after
// Launch returns; done is set once, under the lock.
struct ProcessState {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

class ProcessObject : public platform::KernelObject
{
public:
    explicit ProcessObject(std::shared_ptr<ProcessState> state) : m_state(std::move(state)) {}
    // The predicate covers spurious wakeups and returns at once when the process has already
    // ended.
    DWORD Wait(DWORD timeoutMs) override
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        auto isDone = [this] { return m_state->done; };
        if (timeoutMs == INFINITE) {
            m_state->ended.wait(guard, isDone);
            return WAIT_OBJECT_0;
        }
        return m_state->ended.wait_until(guard, platform::clock::RealDeadline(timeoutMs), isDone) ? WAIT_OBJECT_0
                                                                                                  : WAIT_TIMEOUT;
    }

private:
    std::shared_ptr<ProcessState> m_state;
};

BOOL Fail(LPSHELLEXECUTEINFO info, DWORD error)
{
    // Errors up to 32 also go to hInstApp: ERROR_FILE_NOT_FOUND (2) stays 2, while
    // ERROR_NOT_SUPPORTED (50) becomes 0.
    if (info) info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(error <= 32 ? error : 0));
    SetLastError(error);
    return FALSE;
}

// This process's environment with the image and the program's CE path set anew.
std::vector<std::string> ChildEnvironment(const std::string& cePath)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        // Inherited copies are dropped so the child sees exactly one of each; 15 and 11 are the
        // prefix lengths including "=".
        if (std::strncmp(*e, "R8_DEVICE_ROOT=", 15) == 0 || std::strncmp(*e, "R8_CE_PATH=", 11) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("R8_DEVICE_ROOT=" + platform::DeviceRoot());
    env.push_back("R8_CE_PATH=" + cePath);
    return env;
}

// Atomic so a listener can be set from any thread while reaping threads read it.
std::atomic<void (*)(long)> g_programEnded{nullptr};
std::atomic<void (*)(long)> g_programStarted{nullptr};

} // namespace

void platform::shell::SetProgramEndedListener(void (*listener)(long pid))
{
    g_programEnded.store(listener);
}

void platform::shell::SetProgramStartedListener(void (*listener)(long pid))
{
    g_programStarted.store(listener);
}

std::string platform::shell::Emulator()
{
    const char* emulator = std::getenv(kEmulatorVariable);
    // An empty result means no emulation.
    return emulator ? std::string(emulator) : std::string();
}

namespace
{

// The processor an ELF file is built for (e_machine, little-endian on every
// target of ours), -1 for a file that is no ELF program (a script).
int MachineOf(const char* path)
{
    unsigned char head[20] = {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // A file shorter than 20 bytes or without the ELF magic counts as no program.
    if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head,
                                                              "\x7f"
                                                              "ELF",
                                                              4) != 0)
        return -1;
    // For example, bytes 0x28 and 0x00 give 40.
    return head[18] | head[19] << 8;
}

} // namespace

std::vector<char*> platform::shell::EmulatedArguments(const std::string& hostPath, char* const* argv,
                                                      std::vector<std::string>& storage)
{
    const std::string emulator = Emulator();
    if (emulator.empty()) return {};
    // This process's own file: the emulator answers "/proc/self/exe" with the
    // emulated program, which a new emulator must be given by its path.
    std::string program = hostPath;
    if (program == "/proc/self/exe") {
        char self[PATH_MAX];
        // readlink does not add a terminator; a failed read means no emulation.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return {};
        program.assign(self, static_cast<std::size_t>(n));
    }
    // Only programs of this build's processor need it: a script or a host
    // program starts as it is.
    static const int own = MachineOf("/proc/self/exe");
    if (own < 0 || MachineOf(program.c_str()) != own) return {};
    // The emulator gets "-0" followed by the argv[0] the child should see, then the program path
    // and the remaining arguments.
    storage = {emulator, "-0", argv && argv[0] ? std::string(argv[0]) : program, program};
    for (std::size_t i = 1; argv && argv[0] && argv[i]; ++i)
        storage.emplace_back(argv[i]);
    // The pointers refer into the caller's storage, which must outlive their use.
    std::vector<char*> through;
    for (std::string& s : storage)
        through.push_back(s.data());
    through.push_back(nullptr);
    return through;
}

int platform::shell::SpawnClean(const std::string& hostPath, const std::vector<char*>& argv,
                                const std::vector<char*>& envp, long& pid)
{
    // Under emulation the host's kernel cannot start the build's programs: the
    // emulator starts them, with argv[0] as it was given.
    std::vector<std::string> storage;
    const std::vector<char*> through = EmulatedArguments(hostPath, argv.data(), storage);
    // posix_spawn does no PATH search, so the emulator variable has to hold a path.
    const std::string& file = through.empty() ? hostPath : storage.front();
    const std::vector<char*>& arguments = through.empty() ? argv : through;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no blocked signals and every signal at its default, whatever this
    // process masks or ignores.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int err = posix_spawn(&child, file.c_str(), nullptr, &attr, arguments.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    // The result is an errno value, not a setting of errno; pid is -1 on failure.
    pid = err == 0 ? static_cast<long>(child) : -1;
    return err;
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    if (!info || (info->cbSize != sizeof(SHELLEXECUTEINFO) && info->cbSize != SHELLEXECUTEINFO_DEVICE_SIZE))
        return Fail(info, ERROR_INVALID_PARAMETER);
    // Cleared first so that every failure below leaves it null.
    info->hProcess = nullptr;
    // Only an empty verb or "open" in any case is accepted.
    if (info->lpVerb && *info->lpVerb && platform::imagepath::Fold(info->lpVerb) != u"OPEN")
        return Fail(info, ERROR_NOT_SUPPORTED);
    if (!info->lpFile || !*info->lpFile) return Fail(info, ERROR_FILE_NOT_FOUND);
    auto resolved = platform::imagepath::ResolveFile(info->lpFile, false);
    if (resolved.error != ERROR_SUCCESS)
        return Fail(info, resolved.error == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    // A file that is not executable fails here as access denied, before any spawn.
    if (access(resolved.hostPath.c_str(), X_OK) != 0) return Fail(info, ERROR_ACCESS_DENIED);

    return platform::shell::Launch(info, resolved.hostPath, resolved.hostPath, std::string());
}

BOOL platform::shell::Launch(LPSHELLEXECUTEINFO info, std::string hostPath, const std::string& runPath,
                             const std::string& removeWhenEnded, int closeWhenEnded)
{
    std::u16string cePath = platform::imagepath::NormaliseCePath(info->lpFile);
    std::string parameters = info->lpParameters ? platform::text::WideToUtf8(info->lpParameters) : std::string();
    // The parameters go to the child as one argument, unsplit: "a b" stays a single entry.
    std::vector<char*> argv{hostPath.data()};
    if (!parameters.empty()) argv.push_back(parameters.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ChildEnvironment(platform::text::WideToUtf8(cePath));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    long child = 0;
    const int err = platform::shell::SpawnClean(runPath, argv, envp, child);
    const pid_t pid = static_cast<pid_t>(child);
    // No reaper thread exists on failure, so the cleanup is done here; ENOENT maps to file not
    // found and any other error to access denied.
    if (err != 0) {
        if (!removeWhenEnded.empty()) platform::RemoveRegular(removeWhenEnded);
        if (closeWhenEnded >= 0) ::close(closeWhenEnded);
        return Fail(info, err == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    }

    std::string entry = platform::programs::Record(pid, cePath);
    platform::devices::LogEvent("launch", platform::text::WideToUtf8(cePath));
    // Told before the reaping thread can report the end.
    if (auto started = g_programStarted.load()) started(static_cast<long>(pid));
    auto state = std::make_shared<ProcessState>();
    std::thread([pid, state, entry, removeWhenEnded, closeWhenEnded] {
        int status = 0;
        // Waiting is retried after signals; any other error still runs the cleanup.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!removeWhenEnded.empty()) platform::RemoveRegular(removeWhenEnded);
        if (closeWhenEnded >= 0) ::close(closeWhenEnded);
        platform::programs::Remove(entry);
        {
            // done is set under the lock so a waiter cannot miss the notification.
            std::lock_guard<std::mutex> guard(state->lock);
            state->done = true;
            state->ended.notify_all();
        }
        // The ended listener is called only after the record is removed and the state is marked
        // done.
        if (auto ended = g_programEnded.load()) ended(static_cast<long>(pid));
    }).detach();

    // 33 is above 32, the value ShellExecute reports for success.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(33));
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = platform::RegisterHandle(std::make_shared<ProcessObject>(state));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
