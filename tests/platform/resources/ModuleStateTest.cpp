/*
 * Tests the module-state layer: a fake library registered from an inline script gets its own
 * AFX_MODULE_STATE, and AFX_MANAGE_STATE switches the current state and resource handle for one
 * scope, then restores them on exit. The current state is kept per thread. Code linked into the
 * program resolves to the program's own state and module.
 */
#include "platform/resources/ModuleState.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Any stable address serves as the fake library's handle. A function-local static has the same
// address on every call, so registration and later lookups agree.
HINSTANCE FakeLibrary()
{
    static int anchor;
    return reinterpret_cast<HINSTANCE>(&anchor);
}

bool RegisterFake()
{
    return platform::res::RegisterScript(FakeLibrary(), "STRING 1 \"library\"\nDIALOG 110 0 0 10 10\nEND\n", {},
                                         nullptr);
}

// What a library export does: switch to the library's state for the call.
CString LibraryExport(AFX_MODULE_STATE* library, bool callBack)
{
    AFX_MANAGE_STATE(library);
    // Under the library's state the resource handle is the library, so string 1 comes from the
    // registered script rather than the program.
    const CString* s = platform::res::FindStringResource(AfxGetResourceHandle(), 1);
    CString text = s ? *s : CString(u"?");
    if (callBack) {
        // A nested switch back to the program's state. String 57 exists in the program's resources
        // but not in the fake script, so finding it proves the inner switch took effect.
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        const CString* own = platform::res::FindStringResource(AfxGetResourceHandle(), 57);
        text += own ? u"+program" : u"+none";
    }
    return text;
}

} // namespace

TEST(ModuleState, ExportSwitchesAndRestores)
{
    ASSERT_TRUE(RegisterFake());
    AFX_MODULE_STATE* library = platform::res::ModuleStateOf(FakeLibrary());
    ASSERT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    EXPECT_EQ(LibraryExport(library, false), u"library");
    EXPECT_EQ(LibraryExport(library, true), u"library+program");
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    EXPECT_EQ(AfxGetResourceHandle(), platform::res::ProgramModule());
    EXPECT_TRUE(library->m_bDLL);
    EXPECT_FALSE(AfxGetAppModuleState()->m_bDLL);
}

TEST(ModuleState, CurrentStateIsPerThread)
{
    AFX_MODULE_STATE* library = platform::res::ModuleStateOf(FakeLibrary());
    AFX_MANAGE_STATE(library);
    AFX_MODULE_STATE* seen = nullptr;
    // A new thread starts from the program's state even while this thread holds the library's
    // state.
    std::thread([&] { seen = AfxGetModuleState(); }).join();
    EXPECT_EQ(seen, AfxGetAppModuleState());
    EXPECT_EQ(AfxGetModuleState(), library);
}

TEST(ModuleState, StaticStateOfCodeLinkedIntoTheProgramIsTheProgramsOwn)
{
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetAppModuleState());
    EXPECT_EQ(platform::res::ModuleOf(reinterpret_cast<const void*>(&RegisterFake)), platform::res::ProgramModule());
}
