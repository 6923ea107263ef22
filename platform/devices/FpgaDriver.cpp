#include "platform/devices/FpgaDriver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/BenchSettings.h"
#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/FpgaBoard.h"

namespace platform::devices
{
namespace
{

constexpr DWORD kShareRead = 0x1;
constexpr DWORD kShareWrite = 0x2;

// Who has the board open, between the processes of an image: a lock on
// ".platform/fpga.open" held through one open file of each holding process, a
// read lock while all of its handles share the board, a write lock while one of
// them does not. The kernel drops it when the process ends, however it ends.
class BoardHolders
{
public:
    static BoardHolders& Instance()
    {
        static auto* holders = new BoardHolders; // handles may be closed at exit
        return *holders;
    }

    // False with ERROR_SHARING_VIOLATION when another process's handle stands in the way.
    bool Take(const std::string& path, bool alone)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Place& place = m_places[path];
        EntryKind kind = EntryKind::Regular;
        if (place.fd < 0) place.fd = OpenRegular(path, O_RDWR | O_CREAT, 0600, &kind);
        if (place.fd < 0) {
            if (kind == EntryKind::Other) NoteLeftAlone(path);
            Forget(path, place);
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        const int wanted = place.alone + (alone ? 1 : 0) > 0 ? F_WRLCK : F_RDLCK;
        if (wanted != place.locked && !Lock(place, wanted)) {
            Forget(path, place);
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        (alone ? place.alone : place.sharing) += 1;
        return true;
    }

    void Give(const std::string& path, bool alone)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_places.find(path);
        if (it == m_places.end()) return;
        Place& place = it->second;
        int& count = alone ? place.alone : place.sharing;
        if (count > 0) --count;
        if (place.alone == 0 && place.sharing == 0)
            Forget(path, place);
        else if (place.alone == 0 && place.locked == F_WRLCK)
            Lock(place, F_RDLCK); // lowering a lock never conflicts
    }

private:
    struct Place {
        int fd = -1;
        int locked = F_UNLCK;
        int alone = 0;   // handles that share nothing
        int sharing = 0; // handles that share reading and writing
    };

    // Changes the lock in one step: on a conflict the lock held stays as it was.
    static bool Lock(Place& place, int type)
    {
        struct flock lock {
        };
        lock.l_type = static_cast<short>(type);
        lock.l_whence = SEEK_SET;
        if (::fcntl(place.fd, F_OFD_SETLK, &lock) != 0) return false;
        place.locked = type;
        return true;
    }

    void Forget(const std::string& path, Place& place)
    {
        if (place.alone > 0 || place.sharing > 0) return;
        if (place.fd >= 0) ::close(place.fd); // drops the lock
        m_places.erase(path);
    }

    std::mutex m_lock;
    std::map<std::string, Place> m_places;
};

} // namespace

std::shared_ptr<KernelObject> FpgaDriver::Open(DWORD share)
{
    if (!bench::GetBool("acquisition", "present", true)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto driver = std::make_shared<FpgaDriver>();
    const std::string state = PlatformStateDir();
    if (!state.empty()) {
        const bool alone = (share & (kShareRead | kShareWrite)) != (kShareRead | kShareWrite);
        if (!BoardHolders::Instance().Take(state + "/fpga.open", alone)) {
            LogEvent("fpga-busy", std::to_string(share));
            return nullptr;
        }
        driver->m_holdPath = state + "/fpga.open";
        driver->m_alone = alone;
    }
    FpgaBoard::Instance();
    return driver;
}

BOOL FpgaDriver::Write(const void* buffer, DWORD toWrite, DWORD* written)
{
    if (written) *written = 0;
    if (!buffer || toWrite != 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD threadId = 0;
    std::memcpy(&threadId, buffer, 4);
    m_threadId = threadId;
    FpgaBoard::Instance().SetNotifyThread(threadId);
    FpgaBoard::ClaimOwnership();
    LogEvent("fpga-thread", std::to_string(threadId));
    if (written) *written = 4;
    return TRUE;
}

void FpgaDriver::OnClose()
{
    auto& board = FpgaBoard::Instance();
    if (m_threadId != 0 && board.NotifyThread() == m_threadId) board.SetNotifyThread(0);
    if (!m_holdPath.empty()) BoardHolders::Instance().Give(m_holdPath, m_alone);
    m_holdPath.clear();
}

} // namespace platform::devices
