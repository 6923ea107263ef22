/*
 * Keeps one AFX_MODULE_STATE per canonical module handle, made on first request and kept for the
 * life of the process, plus a per-thread pointer to the current one. ModuleStateOf maps alias
 * handles through CanonicalModule first, so both handles of one module share a state. A thread
 * that has set no state reads the program's. The handle accessors read and write whichever state
 * is current.
 */
#include "platform/resources/ModuleState.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform::res
{
namespace
{

struct States {
    std::mutex lock;
    std::map<HINSTANCE, std::unique_ptr<AFX_MODULE_STATE>> byModule;
};

States& AllStates()
{
    // Never deleted, so the map is still usable by calls made while other static objects are
    // destroyed.
    static States* s = new States;
    return *s;
}

thread_local AFX_MODULE_STATE* t_current = nullptr;

} // namespace

AFX_MODULE_STATE* ModuleStateOf(HINSTANCE module)
{
    module = CanonicalModule(module);
    auto& s = AllStates();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& slot = s.byModule[module];
    if (!slot) {
        slot = std::make_unique<AFX_MODULE_STATE>();
        slot->m_hCurrentInstanceHandle = module;
        slot->m_hCurrentResourceHandle = module;
        // Every module other than the program counts as a library.
        slot->m_bDLL = module != ProgramModule();
    }
    return slot.get();
}

AFX_MODULE_STATE* ModuleStateFor(const void* address)
{
    return ModuleStateOf(ModuleOf(address));
}

} // namespace platform::res

AFX_MODULE_STATE* AfxGetAppModuleState()
{
    static AFX_MODULE_STATE* program = platform::res::ModuleStateOf(platform::res::ProgramModule());
    return program;
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    return platform::res::t_current ? platform::res::t_current : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state)
{
    // Never null: with no state set, this is the program's state, so restoring it stores that
    // pointer rather than null, which reads the same.
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    platform::res::t_current = state;
    return previous;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resources)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = resources;
}

HINSTANCE AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}
