#include "platform/system/Toolhelp.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/system/StartedPrograms.h"

namespace
{

class SnapshotObject : public platform::KernelObject
{
public:
    explicit SnapshotObject(std::vector<platform::programs::Entry> entries) : entries(std::move(entries)) {}
    const std::vector<platform::programs::Entry> entries;
    std::size_t next = 0;
};

BOOL Fill(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first)
{
    auto snap = platform::LookupHandleAs<SnapshotObject>(snapshot);
    if (!snap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (first) snap->next = 0;
    if (snap->next >= snap->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const auto& e = snap->entries[snap->next++];
    DWORD size = entry->dwSize;
    *entry = PROCESSENTRY32{};
    entry->dwSize = size;
    entry->cntUsage = 1;
    entry->th32ProcessID = static_cast<DWORD>(e.pid);
    entry->th32ParentProcessID = static_cast<DWORD>(e.parent);
    entry->cntThreads = static_cast<DWORD>(e.threads);
    auto slash = e.cePath.find_last_of(u'\\');
    std::u16string name = slash == std::u16string::npos ? e.cePath : e.cePath.substr(slash + 1);
    std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.begin(), n, entry->szExeFile);
    entry->szExeFile[n] = 0;
    return TRUE;
}

} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD)
{
    if (!(flags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    return platform::RegisterHandle(std::make_shared<SnapshotObject>(platform::programs::List()));
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry)
{
    return Fill(snapshot, entry, true);
}

BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry)
{
    return Fill(snapshot, entry, false);
}

BOOL CloseToolhelp32Snapshot(HANDLE snapshot)
{
    if (!platform::LookupHandleAs<SnapshotObject>(snapshot)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(snapshot);
}
