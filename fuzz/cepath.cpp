// Random UTF-16 paths through the CE path mapper: resolution (also as opens keep
// it) never crashes and never names or opens anything outside the roots of the
// image, even with links inside the image that point out of it; the join helper
// never yields a path that climbs out of its folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzImage.h"
#include "platform/files/CePath.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"

namespace fs = std::filesystem;

namespace
{

struct Image {
    r8fuzz::FuzzImage image{"Flash Disk/Data/Sub", "Windows", "Storage Card/R8Data", ".platform", "outside"};
    std::string root = image.root;
    std::string real;
    Image()
    {
        std::ofstream(root + "/Flash Disk/Data/China.cve") << "x";
        std::ofstream(root + "/outside/secret") << "s";
        fs::create_directory_symlink(root + "/outside", root + "/Flash Disk/out");
        fs::create_directory_symlink(root + "/.platform", root + "/Flash Disk/state");
        fs::create_directory_symlink(root + "/Storage Card/R8Data", root + "/Flash Disk/Data/card");
        fs::create_directory_symlink("/", root + "/Windows/slash");
        real = fs::canonical(root).string();
    }
};

bool Inside(const std::string& host, const std::string& real)
{
    if (host.empty() || host == real) return true;
    for (const char* r : {"/Flash Disk", "/Windows", "/Storage Card", "/\xE7\xA1\xAC\xE7\x9B\x98"}) {
        std::string base = real + r;
        if (host == base || host.compare(0, base.size() + 1, base + "/") == 0) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Image image;
    std::u16string path;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        path += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    platform::files::CeLocation loc;
    if (platform::files::ResolveCePath(path, loc)) {
        if (!Inside(loc.host, image.real) || !Inside(loc.entry, image.real)) std::abort();
        if (loc.host.find("/../") != std::string::npos || loc.key.compare(0, 9, ".platform") == 0) std::abort();
    }
    std::u16string pattern;
    if (platform::files::ResolveCeFolderAndPattern(path, loc, pattern) && !Inside(loc.host, image.real)) std::abort();
    GetFileAttributes(path.c_str());
    // Opens keep what they resolved: the kept answer stays inside, and so does the
    // open that trusts it (only the file outside holds "s").
    for (int again = 0; again < 2; ++again)
        if (platform::files::ResolveCePath(path, loc, platform::files::CeLeaf::Listed) &&
            (!Inside(loc.host, image.real) || !Inside(loc.entry, image.real)))
            std::abort();
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char first = 0;
        DWORD got = 0;
        if (ReadFile(file, &first, 1, &got, nullptr) && got == 1 && first == 's') std::abort();
        CloseHandle(file);
    }
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(path.c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);

    // The second half as a name joined under the first.
    std::size_t half = path.size() / 2;
    CString joined;
    if (JoinCePath(CString(path.substr(0, half)), CString(path.substr(half)), joined)) {
        const std::u16string& s = joined.Str();
        std::size_t begin = 0;
        while (begin < s.size()) {
            std::size_t stop = s.find_first_of(u"\\/", begin);
            if (stop == std::u16string::npos) stop = s.size();
            std::u16string_view part(s.data() + begin, stop - begin);
            if (part == u"." || part == u"..") std::abort();
            begin = stop + 1;
        }
        if (platform::files::ResolveCePath(s, loc) && !Inside(loc.host, image.real)) std::abort();
    }
    return 0;
}
