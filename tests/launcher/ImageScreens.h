// The screens the image's programs are started on by the tests of an installed
// image: Qt's offscreen platform, or its framebuffer platform (linuxfb) over a
// plain file that stands for the device, with a library preloaded into every
// program (tests/support/FramebufferShim.c, R8_FRAMEBUFFER_SHIM) answering the
// device's questions for it; and a program of the image started on one as the
// instrument starts it, from its CE path, serving the control channel.
#pragma once

#include <string>
#include <vector>

#include "platform/system/Shell.h"
#include "platform/testing/harness/ControlChannel.h"

extern char** environ;

namespace r8test
{

// The variables of the first program's start, which every program it starts
// inherits.
struct Screen {
    std::string name;
    std::vector<std::string> environment;
    std::string framebuffer; // the file standing for the device ("" offscreen)
};

inline Screen Offscreen()
{
    return {"offscreen", {"QT_QPA_PLATFORM=offscreen"}, ""};
}

// linuxfb on the file `framebuffer` (of `width` x `height` pixels), with the
// preloaded library answering for it; no console switch to graphics and no
// mouse cursor drawn over the screen. Without `input` Qt opens no input device
// (the test's keys and taps come through the control channel).
inline Screen Framebuffer(const std::string& framebuffer, int width, int height, bool input = false)
{
    const std::string preload = std::string("LD_PRELOAD=") + R8_FRAMEBUFFER_SHIM;
    Screen s{"linuxfb",
             {"QT_QPA_PLATFORM=linuxfb:fb=" + framebuffer + ":nographicsmodeswitch", "QT_QPA_FB_HIDECURSOR=1",
              "R8_TEST_FRAMEBUFFER=" + framebuffer,
              "R8_TEST_FB_SIZE=" + std::to_string(width) + "x" + std::to_string(height)},
             framebuffer};
    if (!input) s.environment.push_back("QT_QPA_FB_DISABLE_INPUT=1");
    // Under the emulator the preload is the emulated program's, handed to it
    // by the emulator (the host's loader of the emulator cannot take it).
    s.environment.push_back(platform::shell::Emulator().empty() ? preload : "QEMU_SET_ENV=" + preload);
    return s;
}

// Starts the program at `hostPath` with `arguments` in the image at `root`,
// as the program at `cePath` there, on `screen`, serving the control channel;
// its standard input is not the test's. The pid, -1 when it did not start.
inline pid_t StartOnScreen(const std::string& root, const std::string& hostPath, const std::string& cePath,
                           const std::vector<std::string>& arguments, const Screen& screen)
{
    const char* replaced[] = {"R8_DEVICE_ROOT=", "R8_CE_PATH=", "R8_TEST_CONTROL=", "QT_QPA_PLATFORM=",
                              "DISPLAY=",        "LD_PRELOAD=", "QEMU_SET_ENV="};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        bool drop = false;
        for (const char* name : replaced)
            drop = drop || entry.rfind(name, 0) == 0;
        if (!drop) env.push_back(entry);
    }
    env.push_back("R8_DEVICE_ROOT=" + root);
    if (!cePath.empty()) env.push_back("R8_CE_PATH=" + cePath);
    env.push_back(std::string(platform::testing::kTestControlVariable) + "=1");
    for (const std::string& e : screen.environment)
        env.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{hostPath};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    long pid = -1;
    if (platform::shell::SpawnClean(hostPath, argv, envp, pid) != 0) return -1;
    return static_cast<pid_t>(pid);
}

// The program of the image at `cePath` ("\Flash Disk\...") started on `screen`.
inline pid_t StartImageProgram(const std::string& root, const std::string& cePath, const Screen& screen)
{
    std::string relative = cePath.substr(1);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return StartOnScreen(root, root + "/" + relative, cePath, {}, screen);
}

} // namespace r8test
