// bench.ini: the simulated instrument's settings in the device image
// (".platform/bench.ini"): specimen, noise, battery reading, card, wireless
// networks, screen size, clock. INI text: "[section]" lines, "key = value" lines,
// ';' or '#' starting a comment line. Keys and sections are case-insensitive.
//
// The file is re-read when it changes, so a running simulator follows what a
// test or a person writes into it. Every read is cheap: a change notification
// tells when the file is to be looked at again, and a read that finds one queued
// looks itself, so it sees every write that ended before it (where no
// notification can be had, the file is looked at again at most every few
// milliseconds).
#pragma once

#include <atomic>
#include <chrono>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::bench
{

std::string Get(std::string_view section, std::string_view key, std::string_view fallback = {});
long long GetInt(std::string_view section, std::string_view key, long long fallback);
double GetDouble(std::string_view section, std::string_view key, double fallback);
bool GetBool(std::string_view section, std::string_view key, bool fallback);
bool Has(std::string_view section, std::string_view key);
// All keys of a section, lower-cased, in file order is not kept (sorted).
std::map<std::string, std::string> Section(std::string_view section);
// A value of a section that Section gave, as Get and GetInt give it: several
// keys from one look at the file (and from one version of it).
std::string ValueOf(const std::map<std::string, std::string>& section, std::string_view key,
                    std::string_view fallback = {});
long long IntOf(const std::map<std::string, std::string>& section, std::string_view key, long long fallback);
bool BoolOf(const std::map<std::string, std::string>& section, std::string_view key, bool fallback);

// Writes one value back into bench.ini (keeping the rest of the file) and makes
// it visible at once to this process; other processes see it on their next look.
void Set(std::string_view section, std::string_view key, std::string_view value);
// Several values in one replacement of the file, so another process sees all or none.
struct Entry {
    std::string section;
    std::string key;
    std::string value;
};
void Set(const std::vector<Entry>& entries);
// Looks at the file now (a change another process made a moment ago is seen at once).
void Reload();

// Incremented each time the settings were (re)loaded with different content.
std::uint64_t Generation();
// The generation as a read now sees it (a look at the file first when a change
// is noticed, as Get looks): values read since under the same generation are
// what a read would give now, so a caller may keep them until it changes.
std::uint64_t CurrentGeneration();
// The same for a caller that has just read the steady clock (the virtual clock asks
// at every tick; reading the clock twice doubles the cost of a tick).
std::uint64_t Generation(std::chrono::steady_clock::time_point now);
// The generation without a look at the file, when a change notice is sure to tell
// of every change now (the file's folder is watched); false otherwise (then ask
// Generation).
bool NotifiedGeneration(std::uint64_t* generation);
// Waits until the settings have another generation than `seen`, `timeout` has
// passed (real time; milliseconds::max() for no limit), or `stop` is set and
// WakeWaiters called after setting it; returns the generation then. A switch of
// the process's image wakes the wait, which then reads the new image's file.
std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout,
                            const std::atomic<bool>* stop = nullptr);
void WakeWaiters();

// Parses INI text into section -> key -> value (lower-cased names). Exposed for
// the fuzz target; never throws.
std::map<std::string, std::map<std::string, std::string>> Parse(std::string_view text);

} // namespace platform::bench
