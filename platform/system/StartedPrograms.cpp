#include "platform/system/StartedPrograms.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/DeviceImage.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/devices/ImageProcesses.h"
#include "platform/text/Codepage.h"

namespace platform::programs
{
namespace
{

std::string Dir()
{
    std::string state = PlatformStateDir();
    return state.empty() ? std::string() : state + "/programs";
}

// Fields 3 onwards of /proc/<pid>/stat; the command name (field 2) may hold spaces
// and parentheses, so counting starts after its last closing parenthesis.
std::vector<std::string> StatFields(pid_t pid)
{
    const std::string stat = devices::ProcessStatLine(pid);
    std::vector<std::string> fields;
    auto close = stat.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    while (rest >> field)
        fields.push_back(field);
    return fields;
}

// Field n (1-based, as proc(5) numbers them) from StatFields.
std::string Field(const std::vector<std::string>& fields, std::size_t n)
{
    return n >= 3 && n - 3 < fields.size() ? fields[n - 3] : std::string();
}

} // namespace

std::string StartTime(pid_t pid)
{
    return Field(StatFields(pid), 22);
}

std::string Record(pid_t pid, const std::u16string& cePath)
{
    std::string dir = Dir();
    if (dir.empty()) return {};
    mkdir(dir.c_str(), 0700);
    std::string line = StartTime(pid) + "\n" + text::WideToUtf8(cePath) + "\n";
    std::string entry = dir + "/" + std::to_string(pid);
    // Named by the starter, which writes it: the sweep of a killed writer's file goes by that name.
    EntryKind kind = EntryKind::Unknown;
    if (!ReplaceRegular(entry, AsideName(entry), line, 0600, false, &kind)) {
        if (kind == EntryKind::Other) NoteLeftAlone(entry);
        return {};
    }
    return entry;
}

void Remove(const std::string& entryPath)
{
    if (!entryPath.empty()) RemoveRegular(entryPath);
}

std::vector<Entry> List()
{
    std::vector<Entry> out;
    std::string dir = Dir();
    if (dir.empty()) return out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0 || e->d_name[0] == '0') continue;
        std::string record;
        ReadRegular(dir + "/" + e->d_name, record);
        std::istringstream in(record);
        std::string started, path;
        std::getline(in, started);
        std::getline(in, path);
        auto fields = StatFields(static_cast<pid_t>(pid));
        // A zombie is an ended program whose starter has not reaped it yet.
        if (started.empty() || Field(fields, 22) != started || Field(fields, 3) == "Z") continue;
        Entry entry;
        entry.pid = static_cast<pid_t>(pid);
        entry.parent = static_cast<pid_t>(std::atoi(Field(fields, 4).c_str()));
        entry.threads = std::atoi(Field(fields, 20).c_str());
        entry.cePath = text::Utf8ToWide(path);
        out.push_back(std::move(entry));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.pid < b.pid; });
    return out;
}

} // namespace platform::programs
