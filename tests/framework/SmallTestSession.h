// A fresh image with the strength program's language files, in one language,
// for the tests of the small framework dialogs; the UI state's fields the
// dialogs read go back to their start values afterwards.
#pragma once

#include <cstdlib>
#include <ostream>
#include <string>

#include "framework/LangText.h"
#include "framework/UiState.h"
#include "platform/files/FileApi.h"
#include "platform/testing/harness/UiSession.h"
#include "platform/text/Codepage.h"
#include "tests/support/PrintCString.h"

namespace smalltest
{

constexpr const TCHAR* kFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\";

struct Session {
    explicit Session(int language)
    {
        CreateDirectory(u"\\Flash Disk\\V8Uzoz", nullptr);
        CreateDirectory(kFolder, nullptr);
        WriteLanguageFiles(kFolder, TRUE);
        g_UiState.SetLanguage(language);
    }
    ~Session()
    {
        g_UiState.SetLanguage(0);
        g_UiState.m_nGridScheme = 0;
        g_UiState.ApplyColorScheme();
        g_UiState.m_bRetesting = 0;
        g_UiState.m_nPointCounter = 0;
        g_UiState.m_bFileLoaded = 0;
        g_UiState.m_fZeroRodTime = 0.0f;
    }
    // Where a screenshot for a look goes: the folder named by R8_SHOTS_DIR when
    // set (kept after the test), else the test image's screenshots.
    std::string ShotPath(const std::string& name)
    {
        const char* dir = std::getenv("R8_SHOTS_DIR");
        return (dir ? std::string(dir) : ui.Image().Screenshots()) + "/" + name;
    }
    platform::testing::UiSession ui;
};

} // namespace smalltest
