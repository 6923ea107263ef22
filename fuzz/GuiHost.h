// The window system for a fuzz target: a QApplication on the calling thread,
// started once and kept for the process, on Qt's "minimal" platform (nothing
// shown, no screenshots of shown windows), with a runtime folder of its own in
// the temporary folder that goes when the run ends; and a pump that dispatches
// what is queued, as a program's loop would.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/threads/ThreadQueue.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/WindowApi.h"

namespace r8fuzz
{

inline void StartGuiOnce()
{
    struct RuntimeFolder {
        std::string path;
        RuntimeFolder()
        {
            if (std::getenv("XDG_RUNTIME_DIR")) return;
            std::string pattern = (std::filesystem::temp_directory_path() / "r8fuzz-run-XXXXXX").string();
            if (!mkdtemp(pattern.data())) std::abort();
            chmod(pattern.c_str(), 0700);
            path = pattern;
            setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        }
        ~RuntimeFolder()
        {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    };
    static RuntimeFolder runtime;
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "r8-fuzz";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "minimal", 1);
        return new QApplication(argc, argv);
    }();
    (void)app;
    platform::ui::StartGui();
}

// Dispatches what is queued now and what that queues in turn, at most `limit`
// messages (a timer of zero period cannot hold the target).
inline void PumpPending(int limit = 10000)
{
    MSG msg{};
    for (int i = 0; i < limit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) continue;
        if (!AfxPreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

} // namespace r8fuzz
