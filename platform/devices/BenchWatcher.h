// A running program follows the bench while nothing of it reads the settings:
// a thread waits for each change of bench.ini and reports in the image's
// event log each new "[bench] generation" value its process has taken
// ("bench-applied N"). A test that changes the bench writes a new generation
// with its values and waits for this report from every running program before
// it goes on, so a program in another process never measures with the old
// placement after the test has moved the transducers.
//
// The watcher announces itself once ("bench-watching"), so a test knows which
// processes of the image will report. It follows the process's image and never
// writes into bench.ini.
#pragma once

namespace platform::devices
{

// Starts the watcher once per process (the layer's program start does). The
// thread ends at a normal exit; programs end with _exit and take it with them.
void StartBenchWatcher();

} // namespace platform::devices
