// Builders of the shared files that the programs find in a device image, each
// written at its CE path under a given image root. They produce the bytes the
// programs' own writers produce (and the variants older or hand-edited files
// show), without calling the framework: the harness sits below it.
#pragma once

#include <string>

namespace platform::testing
{

// Layout of the system INI: the strength program's full one (34 lines) or the
// short one of the launcher and the other testing programs (27 lines).
enum class SysIniLayout { Full, Short };

struct SysIniOptions {
    SysIniLayout layout = SysIniLayout::Full;
    bool bomAndCrLf = false;     // an edited file: UTF-16 mark and CR LF line ends
    std::u16string wifiPassword; // stored as given: a non-empty value is a clear-text (old) file
    std::u16string userPassword; // full layout only, stored as given
};

// "Flash Disk/V8Uzoz/Z8Urerir/Z8Urerir.ini" with the default values. Returns the host path.
std::string WriteSystemIni(const std::string& root, const SysIniOptions& options = {});
// The file's bytes alone, for comparing with what the framework writes.
std::string SystemIniBytes(const SysIniOptions& options = {});

// "Flash Disk/V8Uzoz/Z8Urerir/BatteryPartion.ini": the values joined by ",", no line end.
// Six values is what the programs write; five is the short file of older installations.
std::string WriteBatteryPartition(const std::string& root, int valueCount = 6);

// "Flash Disk/V8Uzoz/ver.ini": an English edition carries "EN" after the first character.
std::string WriteVersionIni(const std::string& root, bool english);

// The curve files of every rule in their exact file-name case, written by the
// shipped generator tools/make-curves.py (found through R8_SOURCE_DIR). Returns
// false when the generator could not run.
bool WriteCurveFiles(const std::string& root);

} // namespace platform::testing
