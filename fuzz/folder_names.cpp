// The names the file browser lists, as a card or a stick may hold them: any
// bytes a host file name can take (not valid UTF-8, control characters,
// characters the device refuses, names that differ only by case, names of 255
// bytes). The listing never crashes; every project and file it lists is one
// that is there and opens by the name shown, with the size the listing gives,
// and the upload state the list shows for it is the one upload.ini gives that
// name; every name the device can use is listed once (the later of two names
// that differ only by case excepted); and the row the browser builds, the
// preselection and the name match take each listed name whole.
//
// Input: entries separated by '/' (a byte no host name holds); an entry whose
// first byte is odd is a project folder beside the project, else a file in
// it; the rest of the entry is the host name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzImage.h"
#include "platform/files/CePath.h"
#include "platform/files/FileApi.h"
#include "platform/folderpane/FolderListing.h"
#include "platform/text/Codepage.h"

namespace
{

using platform::text::Utf8ToWide;
using platform::text::WideToUtf8;

constexpr const char16_t* kRoot = u"\\Flash Disk\\R8Data\\R8Strength";
constexpr const char* kHostRoot = "Flash Disk/R8Data/R8Strength";
constexpr const char16_t* kUploaded = u"uploaded";

r8fuzz::FuzzImage& Image()
{
    static r8fuzz::FuzzImage image({kHostRoot});
    return image;
}

struct Made {
    std::string host; // the bytes of the host name
    bool folder;
    std::size_t size; // a file's length
};

// A name the device can use: valid UTF-8 that decodes to a valid component,
// not one of the layer's temporaries.
bool Reachable(const std::string& host)
{
    const std::u16string wide = Utf8ToWide(host);
    return WideToUtf8(wide) == host && platform::files::IsValidCeComponent(wide) &&
           host.rfind(platform::files::kTemporaryPrefix, 0) != 0;
}

// The same name for the device: equal after case folding.
bool SameForDevice(const std::string& a, const std::string& b)
{
    return platform::files::FoldCase(Utf8ToWide(a)) == platform::files::FoldCase(Utf8ToWide(b));
}

// upload.ini can name it: a plain key that fits the programs' 259-character lines.
bool IniKey(const CString& name)
{
    return platform::files::IsSafeDataName(name.Str()) && name.GetLength() + 1 + 8 <= 259;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    r8fuzz::FuzzImage& image = Image();
    // A folder of its own for each input: the listing of a folder changed
    // within one tick of the host's clock is not told from the one before.
    static unsigned run = 0;
    const std::string project = "P" + std::to_string(++run);
    const std::string rootHost = image.root + "/" + kHostRoot;
    std::error_code ec;
    for (const auto& old : fs::directory_iterator(rootHost, ec))
        fs::remove_all(old.path(), ec);
    const std::string projectHost = rootHost + "/" + project;
    if (mkdir(projectHost.c_str(), 0755) != 0) std::abort();

    // The entries, made on the host as another system would leave them.
    std::vector<Made> made;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= bytes.size() && made.size() < 40) {
        std::size_t end = bytes.find('/', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string entry = bytes.substr(start, end - start);
        start = end + 1;
        if (entry.size() < 2 || entry.find('\0') != std::string::npos) continue;
        Made m{entry.substr(1), (entry[0] & 1) != 0, made.size() % 7};
        if (m.host == "." || m.host == "..") continue;
        // The project's own upload.ini is written below.
        if (!m.folder && Reachable(m.host) && SameForDevice(m.host, "upload.ini")) continue;
        bool clash = false;
        for (const Made& other : made)
            clash = clash || other.host == m.host;
        if (clash) continue;
        if (m.folder) {
            if (mkdir((rootHost + "/" + m.host).c_str(), 0755) != 0) continue;
        } else {
            const int fd = open((projectHost + "/" + m.host).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) continue;
            const std::string content(m.size, 'x');
            if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
            close(fd);
        }
        made.push_back(m);
    }
    // The upload states of the files the device can name, "uploaded##<n>".
    std::string ini = "[result]\r\n";
    for (std::size_t i = 0; i < made.size(); ++i) {
        const CString name(Utf8ToWide(made[i].host));
        if (made[i].folder || !Reachable(made[i].host) || !IniKey(name)) continue;
        bool lossy = false;
        const std::string key = platform::text::WideToGbk(name.Str(), &lossy);
        if (!lossy) ini += key + "=x##" + std::to_string(i) + "\r\n";
    }
    {
        const int fd = open((projectHost + "/upload.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, ini.data(), ini.size()) != static_cast<ssize_t>(ini.size())) std::abort();
        close(fd);
    }

    // The projects: each one there, the project itself among them.
    const CString root(kRoot);
    const std::vector<CString> projects = folderpane::ListProjects(root);
    std::map<std::string, int> listedFolders;
    for (const CString& p : projects) {
        if (p.IsEmpty() || p[0] == u'.') std::abort();
        struct stat st {
        };
        const std::string host = WideToUtf8(p.Str());
        ++listedFolders[host];
        if (stat((rootHost + "/" + host).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) std::abort();
    }
    if (listedFolders[project] != 1) std::abort();

    // The files, each opening by the name shown, with its size and its state.
    const std::vector<folderpane::FileEntry> files =
        folderpane::ListFiles(root, CString(Utf8ToWide(project)), u"*", kUploaded);
    std::map<std::string, int> listedFiles;
    for (const folderpane::FileEntry& e : files) {
        const std::string host = WideToUtf8(e.name.Str());
        ++listedFiles[host];
        const CString path = root + u"\\" + CString(Utf8ToWide(project)) + u"\\" + e.name;
        HANDLE f = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) std::abort();
        const DWORD length = GetFileSize(f, nullptr);
        CloseHandle(f);
        if (length != e.size) std::abort();
        if (host == "upload.ini") continue;
        const Made* m = nullptr;
        for (const Made& c : made)
            if (!c.folder && c.host == host) m = &c;
        if (!m || m->size != e.size) std::abort();
        // The state comes from this name's own line, or there is none.
        const std::size_t index = static_cast<std::size_t>(m - made.data());
        if (!e.upload.IsEmpty() && e.upload != CString(Utf8ToWide(std::to_string(index)))) std::abort();
        if (IniKey(e.name)) {
            bool lossy = false;
            platform::text::WideToGbk(e.name.Str(), &lossy);
            if (!lossy && e.upload.IsEmpty()) std::abort();
        }
        // What the browser does with a listed name takes it whole.
        if (!folderpane::NamesFile(e.name, e.name)) std::abort();
        const folderpane::Preselection pre =
            folderpane::ResolvePreselection(root, root + u"\\" + CString(Utf8ToWide(project)) + u"\\" + e.name);
        if (pre.file != e.name || pre.project != CString(Utf8ToWide(project))) std::abort();
        CString row;
        row.Format(u"%s  %llu  %s", e.name.GetString(), e.size, e.upload.GetString());
        if (row.Left(e.name.GetLength()) != e.name) std::abort();
    }

    // Every name the device can use is listed once; of two that differ only by
    // case, one.
    for (std::size_t i = 0; i < made.size(); ++i) {
        const Made& m = made[i];
        std::map<std::string, int>& listed = m.folder ? listedFolders : listedFiles;
        const int count = listed.count(m.host) ? listed[m.host] : 0;
        if (count > 1) std::abort();
        // The browser leaves out folders whose names start with a dot.
        if (!Reachable(m.host) || (m.folder && m.host[0] == '.')) {
            if (count != 0) std::abort();
            continue;
        }
        bool twin = false;
        for (std::size_t j = 0; j < made.size(); ++j)
            twin = twin || (j != i && made[j].folder == m.folder && Reachable(made[j].host) &&
                            SameForDevice(made[j].host, m.host));
        if (m.folder) twin = twin || SameForDevice(m.host, project);
        if (!twin && count != 1) std::abort();
    }
    return 0;
}
