// The testing programs as the by-hand benches of their sampling start them:
// each in a device image of its own laid out by a build's image tool, started
// from its CE path, driven through the test-control channel to its main dialog
// and made to sample with a tap on Sample.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

namespace bench
{

struct SamplingProgram {
    const char* name;
    const char* fileName; // names the control socket
    const char* cePath;
};

inline constexpr SamplingProgram kSamplingPrograms[] = {
    {"strength", "R8X00Strength", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe"},
    {"flaw", "R8X00Flaw", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe"},
    {"crack", "R8X00Crack", "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe"},
};

// The program of that name; nullptr for none.
const SamplingProgram* FindSamplingProgram(const std::string& name);

// The image the next start and connection are made in: the programs keep the
// one they were started in.
void MakeCurrent(const std::string& imageRoot);

// The source folder a build folder was configured from (its image tool lays
// out that build's images); "" when it is no build folder.
std::string SourceOf(const std::string& buildDir);

// An installed image laid out with the image tool of `sourceDir` and the
// programs of `buildDir`, with a card; it is current afterwards.
std::unique_ptr<platform::testing::TestImage> MakeImage(const std::string& sourceDir, const std::string& buildDir);

// The process the image's acquisition board delivers frames to (0: none).
long BoardOwner(const std::string& imageRoot);

// One start of a program, sampling.
struct SamplingStart {
    pid_t pid = -1;
    std::unique_ptr<platform::testing::ControlClient> control;
    std::string idleCaption; // Sample's caption before the tap
    bool sampling = false;   // Sample then showed another caption (Stop)
};

// The Sample button's caption ("" when the program does not answer).
std::string SampleCaption(platform::testing::ControlClient& control);

// Connects to the program started as `start.pid` (the current image), waits for
// its main dialog and taps Sample; `start.sampling` says whether it samples.
void TapSample(const SamplingProgram& program, SamplingStart& start, int waitMs);

// Whether the start still samples and its image's board still names it.
bool StillSampling(SamplingStart& start, const std::string& imageRoot);

// Ends the start's process (SIGKILL) and reaps it.
void EndStart(SamplingStart& start);

} // namespace bench
