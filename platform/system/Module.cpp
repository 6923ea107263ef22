#include "platform/system/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/ErrorEntry.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/system/CrashHandler.h"
#include "platform/system/ImagePath.h"
#include "platform/system/SystemInfo.h"
#include "platform/text/Codepage.h"

namespace
{

enum class Kind { Library, Program, Core };

class ModuleObject : public platform::KernelObject
{
public:
    ModuleObject(Kind kind, void* dl, std::u16string cePath) : kind(kind), dl(dl), cePath(std::move(cePath)) {}
    const Kind kind;
    void* const dl;
    const std::u16string cePath;
    std::pair<dev_t, ino_t> file{};
    int loads = 1;
};

struct Modules {
    std::recursive_mutex lock; // an init function may load further libraries
    HMODULE core = nullptr;
    HMODULE program = nullptr;
    std::map<std::pair<dev_t, ino_t>, HMODULE> byFile;
};

Modules& TheModules()
{
    static Modules* m = [] {
        // From the first module on, GetModuleFileName can name it.
        platform::files::SetModuleNameLookup(&platform::ModuleCePath);
        return new Modules; // used until _exit
    }();
    return *m;
}

HMODULE AsModule(HANDLE h)
{
    return reinterpret_cast<HMODULE>(h);
}

std::shared_ptr<ModuleObject> Lookup(HMODULE module)
{
    return platform::LookupHandleAs<ModuleObject>(reinterpret_cast<HANDLE>(module));
}

// Caller holds the lock.
HMODULE CoreModule(Modules& m)
{
    if (!m.core) m.core = AsModule(platform::RegisterHandle(std::make_shared<ModuleObject>(Kind::Core, nullptr, u"")));
    return m.core;
}

HMODULE ProgramModule(Modules& m)
{
    if (!m.program)
        m.program = AsModule(
            platform::RegisterHandle(std::make_shared<ModuleObject>(Kind::Program, dlopen(nullptr, RTLD_NOW), u"")));
    return m.program;
}

std::u16string FileNameOf(std::u16string_view path)
{
    auto at = path.find_last_of(u"\\/");
    return std::u16string(at == std::u16string_view::npos ? path : path.substr(at + 1));
}

bool IsCoreName(std::u16string_view name)
{
    std::u16string folded = platform::imagepath::Fold(FileNameOf(name));
    return folded == u"COREDLL.DLL" || folded == u"COREDLL";
}

// A symbol of the library itself, not of one it depends on.
void* OwnSymbol(void* dl, const char* name)
{
    void* sym = dlsym(dl, name);
    if (!sym) return nullptr;
    Dl_info info{};
    link_map* symbolMap = nullptr;
    link_map* ownMap = nullptr;
    if (!dladdr1(sym, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP)) return nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &ownMap) != 0) return nullptr;
    return symbolMap == ownMap ? sym : nullptr;
}

FARPROC CoreProc(const char* name, WORD ordinal)
{
    if (!name && ordinal == R8_CRASH_HANDLER_ORDINAL) return reinterpret_cast<FARPROC>(&platform::RegisterCrashHandler);
    if (name && std::strcmp(name, "GetThreadCallStack") == 0) return reinterpret_cast<FARPROC>(&GetThreadCallStack);
    return nullptr;
}

FARPROC FindProc(HMODULE module, const char* name, WORD ordinal)
{
    auto obj = Lookup(module);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FARPROC proc = nullptr;
    if (obj->kind == Kind::Core)
        proc = CoreProc(name, ordinal);
    else if (name && obj->kind == Kind::Program)
        proc = reinterpret_cast<FARPROC>(dlsym(obj->dl, name));
    else if (name)
        proc = reinterpret_cast<FARPROC>(OwnSymbol(obj->dl, name));
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
}

} // namespace

HMODULE LoadLibrary(LPCTSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    std::u16string_view name(fileName);
    if (IsCoreName(name) && name.find_first_of(u"\\/") == std::u16string_view::npos) return CoreModule(m);
    auto resolved = platform::imagepath::ResolveFile(name, true);
    if (resolved.error != ERROR_SUCCESS) {
        if (resolved.untrusted)
            platform::AppendDebugLog("LoadLibrary: refused " + platform::text::WideToUtf8(name) +
                                     ": a folder or the file may be written by others\n");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    struct stat st {
    };
    if (stat(resolved.hostPath.c_str(), &st) != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto id = std::make_pair(st.st_dev, st.st_ino);
    if (auto it = m.byFile.find(id); it != m.byFile.end()) {
        if (auto obj = Lookup(it->second)) {
            ++obj->loads;
            return it->second;
        }
    }
    void* dl = dlopen(resolved.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* why = dlerror();
        platform::AppendDebugLog("LoadLibrary: " + platform::text::WideToUtf8(name) + ": " + (why ? why : "?") + "\n");
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto obj = std::make_shared<ModuleObject>(Kind::Library, dl, platform::imagepath::NormaliseCePath(name));
    obj->file = id;
    HMODULE module = AsModule(platform::RegisterHandle(obj));
    m.byFile[id] = module;
    if (auto init = reinterpret_cast<R8MODULEINITPROC>(OwnSymbol(dl, R8_MODULE_INIT_SYMBOL))) {
        if (!init(module)) {
            // A library whose start failed on something that is not a file (its
            // table's name taken by a folder, the layer's share table) names it.
            const std::string inTheWay = platform::LastErrorHostEntry();
            m.byFile.erase(id);
            platform::CloseHandleEntry(reinterpret_cast<HANDLE>(module));
            dlclose(dl);
            if (!inTheWay.empty()) platform::NoteErrorEntry(inTheWay);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return module;
}

BOOL FreeLibrary(HMODULE module)
{
    auto& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    auto obj = Lookup(module);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (obj->kind != Kind::Library || --obj->loads > 0) return TRUE;
    m.byFile.erase(obj->file);
    platform::CloseHandleEntry(reinterpret_cast<HANDLE>(module));
    dlclose(obj->dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (IS_INTRESOURCE(procName))
        return FindProc(module, nullptr, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName)));
    return FindProc(module, procName, 0);
}

FARPROC GetProcAddress(HMODULE module, LPCWSTR procName)
{
    if (IS_INTRESOURCE(procName))
        return FindProc(module, nullptr, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName)));
    std::string name = platform::text::WideToUtf8(procName);
    return FindProc(module, name.c_str(), 0);
}

HMODULE GetModuleHandle(LPCTSTR moduleName)
{
    auto& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (!moduleName) return ProgramModule(m);
    if (IsCoreName(moduleName)) return CoreModule(m);
    std::u16string wanted = platform::imagepath::Fold(FileNameOf(moduleName));
    for (const auto& [id, module] : m.byFile) {
        auto obj = Lookup(module);
        if (obj && platform::imagepath::Fold(FileNameOf(obj->cePath)) == wanted) return module;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

namespace platform
{

bool ModuleCePath(HMODULE module, std::u16string& cePath)
{
    auto obj = Lookup(module);
    if (!obj) return false;
    switch (obj->kind) {
    case Kind::Library:
        cePath = obj->cePath;
        return true;
    case Kind::Core:
        cePath = u"\\Windows\\coredll.dll";
        return true;
    case Kind::Program:
        if (const char* env = std::getenv("R8_CE_PATH"); env && *env) {
            cePath = imagepath::NormaliseCePath(text::Utf8ToWide(env));
            return true;
        }
        return false;
    }
    return false;
}

} // namespace platform
