// Files written aside and renamed (or linked) into place, so a reader finds the
// old file or the whole new one. A process killed between the two leaves its
// file behind; the name says whose it is, so what a dead writer left can be
// removed and what a live one is still writing kept: two programs of one image
// write at once. Every such file of the layer is named here, in one of two forms:
//
// - the layer's own state (".platform/" and the folders in kAsideFolders):
//   "<target>.<pid>.tmp", swept by a process joining the image
//   (devices/ImageProcesses.h);
// - the user's folders (the card, the program folders), where the user lists
//   files: ".~r8.<pid>.<n>", never listed, swept by the next replacement in that
//   folder (files/AtomicFile.h), as the layer cannot walk every folder at start.
#pragma once

#include <string>
#include <string_view>

namespace platform
{

// "<target>.<pid>.tmp": where this process writes `target` before renaming it.
std::string AsideName(const std::string& target);
// "<target>.<n>.<pid>.tmp", for a writer whose threads may write one target at
// once (`n` from a counter of the process). The pid stays last either way.
std::string AsideName(const std::string& target, unsigned long n);
// The writer's pid in the name (no folder) of a file of the state form; 0 when
// the name is not one.
long AsideWriter(std::string_view name);

// A folder of ".platform/" that holds files written aside ("" is ".platform/"
// itself), and the one target written aside there when the folder holds files
// of other names that could look like aside files (nullptr: any).
struct AsideFolder {
    const char* folder;
    const char* onlyTarget;
};
// Not the card, nor the private copies ("verified/", made and swept there).
// "locks/" holds the named mutexes' files too, whose names are the programs'.
inline constexpr AsideFolder kAsideFolders[] = {
    {"", nullptr},       {"procs", nullptr},    {"programs", nullptr},    {"fontmetrics", nullptr},
    {"glyphs", nullptr}, {"pictures", nullptr}, {"locks", "share.table"},
};

// Files of the user's folders written aside start with this and are never listed.
inline constexpr std::string_view kHiddenAsidePrefix = ".~r8.";
// "<folder>/.~r8.<pid>.<n>": where this process writes a file of `folder`
// before renaming it over the file (`n` from a counter of the process).
std::string HiddenAsideName(const std::string& folder, unsigned long n);
// The writer's pid in the name of a file of the hidden form; 0 when not one.
long HiddenAsideWriter(std::string_view name);

} // namespace platform
