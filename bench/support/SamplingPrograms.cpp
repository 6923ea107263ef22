/*
 * Finds a sampling program by name, points the environment and device root at an image, and drives
 * a started program through its control client. TapSample connects to the process, waits for the
 * main dialog, reads the Sample caption, taps it and compares captions to decide whether sampling
 * began; StillSampling rechecks that caption and the board's owner file; EndStart kills and reaps
 * the process.
 */
#include "bench/support/SamplingPrograms.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/base/DeviceImage.h"

namespace bench
{

namespace pt = platform::testing;

namespace
{
// Control ids used in the "wait", "text" and "tap" commands below.
constexpr int kMainDialog = 102;
constexpr int kSampleButton = 1000;
} // namespace

const SamplingProgram* FindSamplingProgram(const std::string& name)
{
    for (const SamplingProgram& p : kSamplingPrograms)
        if (name == p.name) return &p;
    return nullptr;
}

void MakeCurrent(const std::string& imageRoot)
{
    setenv("R8_DEVICE_ROOT", imageRoot.c_str(), 1);
    platform::SetDeviceRoot(imageRoot);
}

std::string SourceOf(const std::string& buildDir)
{
    std::ifstream in(buildDir + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    // The key must start the line (rfind at 0); a missing cache file yields no lines and so "".
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return {};
}

std::unique_ptr<pt::TestImage> MakeImage(const std::string& sourceDir, const std::string& buildDir)
{
    setenv("R8_SOURCE_DIR", sourceDir.c_str(), 1);
    setenv("R8_BUILD_DIR", buildDir.c_str(), 1);
    return std::make_unique<pt::TestImage>(pt::TestImage::Options{.card = true, .installed = true});
}

long BoardOwner(const std::string& imageRoot)
{
    std::ifstream in(imageRoot + "/.platform/fpga.owner");
    long pid = 0;
    // A missing or unparsable owner file reads as 0.
    return in >> pid ? pid : 0;
}

std::string SampleCaption(pt::ControlClient& control)
{
    return control.Value("text " + std::to_string(kMainDialog) + " " + std::to_string(kSampleButton));
}

void TapSample(const SamplingProgram& program, SamplingStart& start, int waitMs)
{
    // Cleared first so every early return below leaves the start marked as not sampling.
    start.sampling = false;
    if (start.pid <= 0) return;
    start.control = std::make_unique<pt::ControlClient>();
    if (!start.control->Connect(pt::ControlSocketPath(program.fileName, start.pid), waitMs)) return;
    if (start.control->Command("wait " + std::to_string(kMainDialog) + " " + std::to_string(waitMs)) != "ok") return;
    start.idleCaption = SampleCaption(*start.control);
    if (!start.control->Ok("tap " + std::to_string(kMainDialog) + " " + std::to_string(kSampleButton))) return;
    const std::string caption = SampleCaption(*start.control);
    // A program that does not answer gives "" on either read, which counts as not sampling.
    start.sampling = !start.idleCaption.empty() && !caption.empty() && caption != start.idleCaption;
}

bool StillSampling(SamplingStart& start, const std::string& imageRoot)
{
    // Short-circuits, so no caption is asked for without a live start and a control client.
    return start.pid > 0 && start.sampling && start.control && SampleCaption(*start.control) != start.idleCaption &&
           BoardOwner(imageRoot) == static_cast<long>(start.pid);
}

void EndStart(SamplingStart& start)
{
    if (start.pid <= 0) return;
    ::kill(start.pid, SIGKILL);
    // Retries only when a signal interrupted the wait; pid -1 afterwards makes a second call do
    // nothing.
    while (::waitpid(start.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    start.pid = -1;
}

} // namespace bench
