// The file browser and the keyboard laid into a test's device image as the image
// tool installs them (copies nobody else may write, with the keyboard's pinyin
// table), and the application's binding to them undone after a test so the next
// one binds the copies of its own image. The including test target defines
// R8_FOLDERPANE_LIBRARY, R8_KEYBOARD_LIBRARY and R8_HANZI_TABLE.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/TestApp.h"

namespace r8test
{

inline void InstallHelperLibraries(const std::string& root)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root) / "Flash Disk" / "V8Uzoz" / "V8Uzidar";
    fs::create_directories(folder);
    for (fs::path p = folder; p != fs::path(root); p = p.parent_path())
        chmod(p.c_str(), 0755);
    fs::copy_file(R8_FOLDERPANE_LIBRARY, folder / "FolderPane.dll", fs::copy_options::overwrite_existing);
    fs::copy_file(R8_KEYBOARD_LIBRARY, folder / "KeyBoard.dll", fs::copy_options::overwrite_existing);
    chmod((folder / "FolderPane.dll").c_str(), 0755);
    chmod((folder / "KeyBoard.dll").c_str(), 0755);
    fs::create_directories(fs::path(root) / "Windows");
    fs::copy_file(R8_HANZI_TABLE, fs::path(root) / "Windows" / "hanzi.txt", fs::copy_options::overwrite_existing);
}

inline void UnbindHelperLibraries(CTestApp& app)
{
    if (app.m_hFolderPaneDll) FreeLibrary(app.m_hFolderPaneDll);
    if (app.m_hKeyboardDll) FreeLibrary(app.m_hKeyboardDll);
    app.m_hFolderPaneDll = app.m_hKeyboardDll = nullptr;
    app.m_pfnShowManager = nullptr;
    app.m_pfnSetFolderCtrl = nullptr;
    app.m_pfnKeyboardInitialize = nullptr;
    app.m_pfnShowKeyboard = nullptr;
    app.m_pfnHideKeyboard = nullptr;
    app.m_pfnIsKeyboardVisible = nullptr;
    app.m_pfnCloseKeyboard = nullptr;
}

// Undoes the application's binding when the test leaves, however it leaves.
struct UnbindOnLeave {
    CTestApp& app;
    ~UnbindOnLeave() { UnbindHelperLibraries(app); }
};

} // namespace r8test
