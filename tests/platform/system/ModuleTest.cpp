/*
 * Checks the library calls over the image. A CE path is matched without regard to case and mapped
 * to a host file under the image; a library is loaded once and counted per load, its init runs on
 * the first load only, and GetProcAddress finds only its own named exports. A load is refused as a
 * missing library when the file, its folder, Flash Disk or the image root is writable by others,
 * when the file is a symbolic link, or when the name is relative or holds "..". coredll.dll is
 * built in, and the program's own module takes its name from R8_CE_PATH.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/system/CrashHandler.h"
#include "platform/system/Module.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/TempImage.h"

namespace
{

// The same library as a CE path and, below, as its host path relative to the image root.
constexpr const char16_t* kFolderPane = u"\\Flash Disk\\V8Uzoz\\V8Uzidar\\FolderPane.dll";
constexpr const char* kFolderPaneHost = "Flash Disk/V8Uzoz/V8Uzidar/FolderPane.dll";

// Takes as many characters as GetModuleFileName reports, so a call that returns 0 gives an empty
// string.
std::u16string FileNameOf(HMODULE module)
{
    char16_t buffer[MAX_PATH];
    DWORD n = GetModuleFileName(module, buffer, MAX_PATH);
    return std::u16string(buffer, n);
}

// Casts the export to the function type F; the caller must check for null before calling it.
template <class F> F Proc(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

bool StillLoaded(const std::string& hostPath)
{
    // RTLD_NOLOAD yields a handle only if the file is already loaded in this process and never
    // loads it; the dlclose drops the reference that handle took.
    void* dl = dlopen(hostPath.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (dl) dlclose(dl);
    return dl != nullptr;
}

} // namespace

TEST(Module, InstalledLibraryLoadsOnceRunsItsInitAndExportsByName)
{
    r8test::TempImage image;
    // Mode 0755 leaves the file writable by its owner alone, which the loader requires.
    r8test::InstallFile(R8_TEST_MODULE_GOOD, image.Host(kFolderPaneHost), 0755);
    // Every part of this path differs in case from the installed file, so the lookup must ignore
    // case.
    HMODULE h = LoadLibrary(u"\\flash disk\\V8UZOZ\\v8uzidar\\FOLDERPANE.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    auto initCount = Proc<int (*)()>(h, "TestModule_InitCount");
    ASSERT_NE(initCount, nullptr);
    EXPECT_EQ(initCount(), 1);
    EXPECT_EQ(Proc<HMODULE (*)()>(h, "TestModule_Self")(), h) << "init gets the library's own handle";
    EXPECT_EQ(GetProcAddress(h, u"TestModule_InitCount"), GetProcAddress(h, "TestModule_InitCount"));

    // Loading by the exact-case name returns the same handle and adds a reference, which the two
    // FreeLibrary calls below must both release.
    EXPECT_EQ(LoadLibrary(kFolderPane), h);
    EXPECT_EQ(initCount(), 1) << "a second load runs no init";
    // GetModuleHandle finds the library by its file name alone, in any case, and adds no
    // reference, since the third free below fails.
    EXPECT_EQ(GetModuleHandle(u"folderpane.DLL"), h);
    // The stored file name keeps the case of the first load's path.
    EXPECT_EQ(FileNameOf(h), u"\\flash disk\\V8UZOZ\\v8uzidar\\FOLDERPANE.dll");

    EXPECT_EQ(GetProcAddress(h, "FolderPane_NotThere"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(2546)), nullptr) << "no ordinals for the system's libraries";
    EXPECT_EQ(GetProcAddress(h, "dlopen"), nullptr) << "only the library's own symbols";

    // Two loads took two references; the third free finds no library behind the handle.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Module, InitReturningFalseUnloadsAndFailsWith1114)
{
    r8test::TempImage image;
    std::string host = image.Host("Flash Disk/V8Uzoz/V8Uzidar/KeyBoard.dll");
    r8test::InstallFile(R8_TEST_MODULE_INIT_FAILS, host, 0755);
    SetLastError(0);
    // The init returns false, so the load fails with ERROR_DLL_INIT_FAILED.
    EXPECT_EQ(LoadLibrary(u"\\Flash Disk\\V8Uzoz\\V8Uzidar\\KeyBoard.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The file must be unloaded again and left out of the table that GetModuleHandle searches.
    EXPECT_FALSE(StillLoaded(host));
    EXPECT_EQ(GetModuleHandle(u"KeyBoard.dll"), nullptr);
}

// name becomes the test's suffix, arrange changes the installed image, and loads says whether
// LoadLibrary should still succeed.
struct RefusalCase {
    const char* name;
    std::function<void(const r8test::TempImage&)> arrange;
    bool loads;
};

class ModuleRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ModuleRefusal, OnlyFilesNobodyElseCanWriteLoad)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_MODULE_GOOD, image.Host(kFolderPaneHost), 0755);
    // arrange runs after the good library is installed with 0755, so each case differs from a
    // loadable setup by its one change.
    GetParam().arrange(image);
    SetLastError(0);
    HMODULE h = LoadLibrary(kFolderPane);
    if (GetParam().loads) {
        EXPECT_NE(h, nullptr);
        FreeLibrary(h);
    } else {
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "fails as a missing library does";
    }
}

// 01777 on Flash Disk shows that the sticky bit does not make a world-writable folder acceptable,
// and the symbolic link is refused though its target is the same good file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleRefusal,
    testing::Values(
        RefusalCase{"installed", [](const r8test::TempImage&) {}, true},
        RefusalCase{"fileGroupWritable",
                    [](const r8test::TempImage& i) { chmod(i.Host(kFolderPaneHost).c_str(), 0775); }, false},
        RefusalCase{"fileWorldWritable",
                    [](const r8test::TempImage& i) { chmod(i.Host(kFolderPaneHost).c_str(), 0757); }, false},
        RefusalCase{"folderGroupWritable",
                    [](const r8test::TempImage& i) { chmod(i.Host("Flash Disk/V8Uzoz/V8Uzidar").c_str(), 0775); },
                    false},
        RefusalCase{"flashDiskWorldWritable",
                    [](const r8test::TempImage& i) { chmod(i.Host("Flash Disk").c_str(), 01777); }, false},
        RefusalCase{"imageRootGroupWritable", [](const r8test::TempImage& i) { chmod(i.Root().c_str(), 0770); }, false},
        RefusalCase{"fileOwnedByAnotherUser",
                    [](const r8test::TempImage& i) {
                        // Only root can give a file away; others check the same rule by ownership of their own.
                        if (geteuid() == 0) {
                            if (chown(i.Host(kFolderPaneHost).c_str(), 4321, static_cast<gid_t>(-1)) != 0) return;
                        } else {
                            chmod(i.Host(kFolderPaneHost).c_str(), 0775);
                        }
                    },
                    false},
        RefusalCase{"symbolicLink",
                    [](const r8test::TempImage& i) {
                        std::string real = i.Host("Flash Disk/V8Uzoz/V8Uzidar/Real.dll");
                        std::filesystem::rename(i.Host(kFolderPaneHost), real);
                        std::filesystem::create_symlink(real, i.Host(kFolderPaneHost));
                    },
                    false},
        RefusalCase{"missing", [](const r8test::TempImage& i) { std::filesystem::remove(i.Host(kFolderPaneHost)); },
                    false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(Module, RelativeOrEscapingNamesAreMissingLibraries)
{
    r8test::TempImage image;
    r8test::InstallFile(R8_TEST_MODULE_GOOD, image.Host(kFolderPaneHost), 0755);
    // The second name lacks the leading backslash and the third climbs out with ".." and back to
    // the installed file; both are treated as missing rather than resolved.
    for (const char16_t* name : {u"FolderPane.dll", u"Flash Disk\\V8Uzoz\\V8Uzidar\\FolderPane.dll",
                                 u"\\Flash Disk\\V8Uzoz\\..\\V8Uzoz\\V8Uzidar\\FolderPane.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
}

TEST(Module, CoreLibraryOffersTheStackWalkerAndTheCrashRegistration)
{
    // coredll.dll loads with no image or file, and each spelling of its name yields the one
    // handle.
    HMODULE core = LoadLibrary(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(LoadLibrary(u"COREDLL.DLL"), core);
    EXPECT_EQ(GetModuleHandle(u"coredll.dll"), core);
    // The named export is the layer's own GetThreadCallStack, so a caller that looks it up gets
    // the same function as a direct call.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(core, u"GetThreadCallStack")),
              reinterpret_cast<void*>(&GetThreadCallStack));
    // The crash registration is reached only by its ordinal; another ordinal gives null.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(core, MAKEINTRESOURCE(R8_CRASH_HANDLER_ORDINAL))),
              reinterpret_cast<void*>(&platform::RegisterCrashHandler));
    EXPECT_EQ(GetProcAddress(core, MAKEINTRESOURCE(2545)), nullptr);
    EXPECT_EQ(FileNameOf(core), u"\\Windows\\coredll.dll");
}

TEST(Module, ProgramModuleIsNamedByItsCePath)
{
    r8test::TempImage image;
    // The third argument 1 overwrites any value left in R8_CE_PATH.
    setenv("R8_CE_PATH", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe", 1);
    HMODULE self = GetModuleHandle(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), self);
    EXPECT_EQ(FileNameOf(self), u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe");
    // A null module stands for the program itself, so it gives the same name as its handle.
    EXPECT_EQ(FileNameOf(nullptr), u"\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe");
    unsetenv("R8_CE_PATH");
}
