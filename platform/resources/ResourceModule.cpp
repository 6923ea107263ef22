#include "platform/resources/ResourceModule.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/resources/ResourceScript.h"

namespace platform::res
{

namespace
{

// Resource type names compare without case, as the platform's do ("user_data"
// finds "USER_DATA").
std::u16string UpperTypeName(std::u16string_view type)
{
    std::u16string upper(type);
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

} // namespace
namespace
{

struct ModuleResources {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, CString> strings;
    // Each resource's bytes: in the program's own image where they were embedded
    // there (never unloaded: they are not copied at every start), else in `owned`.
    std::map<std::pair<std::u16string, UINT>, std::string_view> data;
    // Copies, never freed or moved while the process runs: a handle to a resource
    // stays good after a later registration overrides it.
    std::list<std::string> owned;
};

struct Registry {
    std::mutex lock;
    std::map<HINSTANCE, std::unique_ptr<ModuleResources>> modules;
    std::map<HINSTANCE, HINSTANCE> aliases;
};

Registry& State()
{
    static Registry* r = new Registry; // outlives every static object that looks resources up
    return *r;
}

const unsigned char g_layerModuleTag = 0;

// `permanent`: the files' bytes stay where they are for the life of the process.
bool Merge(HINSTANCE module, std::string_view script, const std::map<std::string, std::string_view>& files,
           bool permanent, std::string* error)
{
    ScriptError err;
    auto parsed = ParseResourceScript(script, &err);
    if (!parsed) {
        *error = "line " + std::to_string(err.line) + ": " + err.message;
        return false;
    }
    auto fresh = std::make_unique<ModuleResources>();
    for (auto& [id, d] : parsed->dialogs)
        fresh->dialogs[id] = std::move(d);
    for (auto& [id, s] : parsed->strings)
        fresh->strings[id] = std::move(s);
    bool ok = true;
    for (const auto& ref : parsed->files) {
        auto it = files.find(ref.file);
        if (it == files.end()) {
            *error = "file " + ref.file + " was not embedded";
            ok = false;
            continue;
        }
        std::string_view bytes = it->second;
        if (!permanent) bytes = fresh->owned.emplace_back(bytes);
        fresh->data[{UpperTypeName(ref.type.Str()), ref.id}] = bytes;
    }
    auto& r = State();
    std::lock_guard<std::mutex> guard(r.lock);
    auto& slot = r.modules[module];
    if (!slot) {
        slot = std::move(fresh);
    } else {
        // A module may register in parts (a library and its shared framework
        // texts); a later part adds to and overrides the earlier ones.
        for (auto& [k, v] : fresh->dialogs)
            slot->dialogs[k] = std::move(v);
        for (auto& [k, v] : fresh->strings)
            slot->strings[k] = std::move(v);
        for (auto& [k, v] : fresh->data)
            slot->data[k] = v;
        slot->owned.splice(slot->owned.end(), fresh->owned);
    }
    return ok;
}

// The address ranges the program's own image is loaded at: the loader lists the
// program first. (dladdr would answer as well, but it also looks for the nearest
// symbol, a walk over all of the thousands the program exports to the libraries
// it loads, at every embedded file of every start.)
struct ImageRange {
    std::uintptr_t begin;
    std::uintptr_t end;
};

const std::vector<ImageRange>& ProgramSegments()
{
    static const std::vector<ImageRange> segments = [] {
        std::vector<ImageRange> found;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto& out = *static_cast<std::vector<ImageRange>*>(data);
                for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                    if (segment.p_type != PT_LOAD) continue;
                    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                    out.push_back({begin, begin + segment.p_memsz});
                }
                return 1; // the program only
            },
            &found);
        return found;
    }();
    return segments;
}

} // namespace

bool InProgramImage(const void* begin)
{
    if (!begin) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(begin);
    for (const ImageRange& range : ProgramSegments())
        if (address >= range.begin && address < range.end) return true;
    return false;
}

namespace
{

void RegisterEmbeddedImpl(HINSTANCE module, const char* scriptBegin, const char* scriptEnd, const EmbeddedFile* files,
                          std::size_t fileCount)
{
    std::map<std::string, std::string_view> map;
    bool permanent = true;
    for (std::size_t i = 0; i < fileCount; ++i) {
        map[files[i].name] = std::string_view(reinterpret_cast<const char*>(files[i].begin),
                                              static_cast<std::size_t>(files[i].end - files[i].begin));
        permanent = permanent && InProgramImage(files[i].begin);
    }
    std::string error;
    if (!Merge(module, std::string_view(scriptBegin, static_cast<std::size_t>(scriptEnd - scriptBegin)), map, permanent,
               &error))
        std::fprintf(stderr, "resources: %s\n", error.c_str());
}

ModuleResources* Find(HINSTANCE module)
{
    auto& r = State();
    std::lock_guard<std::mutex> guard(r.lock);
    if (auto a = r.aliases.find(module); a != r.aliases.end()) module = a->second;
    auto it = r.modules.find(module);
    return it == r.modules.end() ? nullptr : it->second.get();
}

} // namespace

void AliasModule(HINSTANCE alias, HINSTANCE module)
{
    if (!alias || alias == module) return;
    auto& r = State();
    std::lock_guard<std::mutex> guard(r.lock);
    r.aliases[alias] = module;
}

HINSTANCE CanonicalModule(HINSTANCE handle)
{
    auto& r = State();
    std::lock_guard<std::mutex> guard(r.lock);
    auto a = r.aliases.find(handle);
    return a == r.aliases.end() ? handle : a->second;
}

HINSTANCE ModuleOf(const void* address)
{
    // Most asks are from the program's own code (each AfxGetStaticModuleState):
    // answered without dladdr's walk over the program's exported symbols.
    if (InProgramImage(address)) return ProgramModule();
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fbase) return static_cast<HINSTANCE>(info.dli_fbase);
    return ProgramModule();
}

HINSTANCE ProgramModule()
{
    static HINSTANCE program = [] {
        Dl_info info{};
        const void* phdr = reinterpret_cast<const void*>(getauxval(AT_PHDR));
        if (phdr && dladdr(phdr, &info) && info.dli_fbase) return static_cast<HINSTANCE>(info.dli_fbase);
        return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x10000));
    }();
    return program;
}

HINSTANCE LayerModule()
{
    return reinterpret_cast<HINSTANCE>(const_cast<unsigned char*>(&g_layerModuleTag));
}

void RegisterEmbedded(const void* anchorInModule, const char* scriptBegin, const char* scriptEnd,
                      const EmbeddedFile* files, std::size_t fileCount)
{
    RegisterEmbeddedImpl(ModuleOf(anchorInModule), scriptBegin, scriptEnd, files, fileCount);
}

void RegisterEmbeddedAs(HINSTANCE module, const char* scriptBegin, const char* scriptEnd, const EmbeddedFile* files,
                        std::size_t fileCount)
{
    RegisterEmbeddedImpl(module, scriptBegin, scriptEnd, files, fileCount);
}

bool RegisterScript(HINSTANCE module, std::string_view script, const std::map<std::string, std::string>& files,
                    std::string* error)
{
    std::string dummy;
    std::map<std::string, std::string_view> views(files.begin(), files.end());
    return Merge(module, script, views, false, error ? error : &dummy);
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id)
{
    ModuleResources* m = Find(module);
    if (!m) return nullptr;
    auto it = m->dialogs.find(id);
    return it == m->dialogs.end() ? nullptr : &it->second;
}

const CString* FindStringResource(HINSTANCE module, UINT id)
{
    ModuleResources* m = Find(module);
    if (!m) return nullptr;
    auto it = m->strings.find(id);
    return it == m->strings.end() ? nullptr : &it->second;
}

const std::string_view* FindData(HINSTANCE module, std::u16string_view type, UINT id)
{
    ModuleResources* m = Find(module);
    if (!m) return nullptr;
    auto it = m->data.find({UpperTypeName(type), id});
    return it == m->data.end() ? nullptr : &it->second;
}

} // namespace platform::res
