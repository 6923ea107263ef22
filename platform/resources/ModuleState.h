// Module states: which module's resources and application object the calling
// thread works with. The program's state is current by default on every thread;
// a library export switches to its own with AFX_MANAGE_STATE(AfxGetStaticModuleState())
// for the length of the call (its dialogs come from its own templates, and a
// loop pumped inside the call pre-translates through its own application object).
// Callbacks into the program switch back with AFX_MANAGE_STATE(AfxGetAppModuleState()).
//
// Threading: the current state is per thread; the states themselves are shared
// and live for the life of the process.
#pragma once

#include "platform/resources/ResourceModule.h"

class CWinApp;

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    CWinApp* m_pCurrentWinApp = nullptr;
    BOOL m_bDLL = FALSE;
};

// The calling thread's current state.
AFX_MODULE_STATE* AfxGetModuleState();
// The program's state.
AFX_MODULE_STATE* AfxGetAppModuleState();
// Makes `state` current on the calling thread; returns the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

namespace platform::res
{
// The state of the module that holds `address` (made on first use).
AFX_MODULE_STATE* ModuleStateFor(const void* address);
AFX_MODULE_STATE* ModuleStateOf(HINSTANCE module);
} // namespace platform::res

// Each module answers with its own state: the anchor has internal linkage, so
// the address tells which module the calling code was linked into.
static inline AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    static const char anchor = 0;
    return platform::res::ModuleStateFor(&anchor);
}

struct AFX_MAINTAIN_STATE2 {
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevState(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevState); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

    AFX_MODULE_STATE* m_pPrevState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
HINSTANCE AfxGetInstanceHandle();
