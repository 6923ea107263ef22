#include "platform/system/ImagePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/text/Codepage.h"

namespace platform::imagepath
{
namespace
{

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

std::vector<std::u16string_view> Split(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i]))
            ++i;
        std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i]))
            ++i;
        if (i > start) parts.push_back(path.substr(start, i - start));
    }
    return parts;
}

// Owned by this user or root, and nobody else may write it.
bool Trusted(const struct stat& st)
{
    return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0) close(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The host name in folder `dirFd` that CE would take for `component`: the exact
// name when present, else the smallest name equal to it without regard to case.
bool FindEntry(int dirFd, std::u16string_view component, std::string& hostName)
{
    std::string exact = text::WideToUtf8(component);
    struct stat st {
    };
    if (fstatat(dirFd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        hostName = exact;
        return true;
    }
    int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return false;
    }
    std::u16string wanted = Fold(component);
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (Fold(text::Utf8ToWide(name)) != wanted) continue;
        if (!found || name < hostName) hostName = name;
        found = true;
    }
    closedir(dir);
    return found;
}

} // namespace

char16_t FoldChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string Fold(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = FoldChar(c);
    return out;
}

std::u16string NormaliseCePath(std::u16string_view cePath)
{
    std::u16string out;
    for (auto part : Split(cePath)) {
        out += u'\\';
        out += part;
    }
    return out.empty() ? std::u16string(u"\\") : out;
}

Resolved ResolveFile(std::u16string_view cePath, bool trusted)
{
    Resolved r;
    const std::string& root = DeviceRoot();
    auto parts = Split(cePath);
    if (root.empty() || cePath.empty() || !IsSeparator(cePath.front()) || parts.empty()) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    for (auto part : parts) {
        if (part == u"." || part == u".." || part.find(u'\0') != std::u16string_view::npos) {
            r.error = ERROR_INVALID_NAME;
            return r;
        }
    }
    Fd dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {
    };
    if (dir.Get() < 0 || fstat(dir.Get(), &st) != 0) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    if (trusted && !Trusted(st)) {
        r.error = ERROR_ACCESS_DENIED;
        r.untrusted = true;
        return r;
    }
    std::string host = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string name;
        if (!FindEntry(dir.Get(), parts[i], name)) {
            r.error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            return r;
        }
        int flags = last ? (O_PATH | O_NOFOLLOW | O_CLOEXEC) : (O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Fd next(openat(dir.Get(), name.c_str(), flags));
        if (next.Get() < 0 || fstat(next.Get(), &st) != 0) {
            r.error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            return r;
        }
        if (last && !S_ISREG(st.st_mode)) {
            r.error = ERROR_ACCESS_DENIED;
            return r;
        }
        if (trusted && !Trusted(st)) {
            r.error = ERROR_ACCESS_DENIED;
            r.untrusted = true;
            return r;
        }
        host += "/" + name;
        dir = std::move(next);
    }
    r.hostPath = host;
    return r;
}

} // namespace platform::imagepath
