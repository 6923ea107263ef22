#include "platform/resources/Resources.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/LastError.h"

namespace
{

struct ResourceRecord {
    const std::string_view* data;
};

// Handles stay valid for the life of the process, like the tables they point into.
std::map<const std::string_view*, std::unique_ptr<ResourceRecord>>& Records(std::mutex** lock)
{
    static std::mutex m;
    static auto* records = new std::map<const std::string_view*, std::unique_ptr<ResourceRecord>>;
    *lock = &m;
    return *records;
}

std::u16string TypeName(LPCTSTR type)
{
    if (!type) return {};
    if (!IS_INTRESOURCE(type)) return type;
    switch (reinterpret_cast<ULONG_PTR>(type)) {
    case 2:
        return u"BITMAP";
    case 3:
    case 14:
        return u"ICON";
    case 10:
        return u"RCDATA";
    default:
        return {};
    }
}

HMODULE Resolve(HMODULE module)
{
    return module ? module : platform::res::ProgramModule();
}

} // namespace

HRSRC FindResource(HMODULE module, LPCTSTR name, LPCTSTR type)
{
    std::u16string typeName = TypeName(type);
    if (typeName.empty() || !name || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    const std::string_view* data = platform::res::FindData(Resolve(module), typeName, id);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::mutex* lock = nullptr;
    auto& records = Records(&lock);
    std::lock_guard<std::mutex> guard(*lock);
    auto& slot = records[data];
    if (!slot) slot = std::make_unique<ResourceRecord>(ResourceRecord{data});
    return reinterpret_cast<HRSRC>(slot.get());
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* record = reinterpret_cast<ResourceRecord*>(resource);
    return const_cast<char*>(record->data->data());
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource) return 0;
    return static_cast<DWORD>(reinterpret_cast<ResourceRecord*>(resource)->data->size());
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

int LoadString(HINSTANCE module, UINT id, LPTSTR buffer, int bufferMax)
{
    const CString* s = platform::res::FindStringResource(Resolve(module), id);
    if (!s || !buffer || bufferMax <= 0) {
        if (buffer && bufferMax > 0) buffer[0] = 0;
        return 0;
    }
    int n = s->GetLength() < bufferMax - 1 ? s->GetLength() : bufferMax - 1;
    std::memcpy(buffer, s->GetString(), static_cast<std::size_t>(n) * sizeof(TCHAR));
    buffer[n] = 0;
    return n;
}
