/*
 * Walks and removes host folder trees relative to open folder descriptors. Each entry is stat'ed
 * without following links, and descent uses openat with O_NOFOLLOW. Nothing on another device is
 * entered, and nothing deeper than kMaxDepth. RemoveTree first confines the target's real parent
 * to the real root, then removes children before their folder.
 */
#include "platform/files/FolderTree.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files/CePath.h"
#include "platform/files/ErrnoMap.h"

namespace platform::files
{
namespace
{

// Deeper trees than this are not made by the system; stop instead of exhausting
// the stack or the descriptors.
constexpr int kMaxDepth = 128;

std::vector<std::string> Names(int dirfd)
{
    std::vector<std::string> names;
    // fdopendir takes ownership of the descriptor and closedir closes it, so a duplicate keeps the
    // caller's dirfd open.
    int copy = ::dup(dirfd);
    if (copy < 0) return names;
    DIR* d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
    }
    ::closedir(d);
    return names;
}

void Walk(int dirfd, dev_t dev, const std::string& prefix, int depth, const std::function<void(const TreeItem&)>& visit)
{
    if (depth > kMaxDepth) return;
    for (const auto& name : Names(dirfd)) {
        struct stat st {
        };
        // An entry that vanished since listing is skipped.
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        TreeItem item{prefix + name, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode),
                      S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0};
        // A folder is visited before its contents.
        visit(item);
        if (!item.isDirectory || st.st_dev != dev) continue;
        // O_NOFOLLOW makes the open fail if the folder was replaced by a link after fstatat.
        int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        Walk(sub, dev, item.relative + "/", depth + 1, visit);
        ::close(sub);
    }
}

int RemoveAt(int dirfd, const std::string& name, dev_t dev, int depth)
{
    struct stat st {
    };
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name.c_str(), 0) == 0 ? 0 : errno;
    // A folder on another device or too deep is refused rather than entered.
    if (st.st_dev != dev || depth > kMaxDepth) return EACCES;
    int sub = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) return errno;
    int err = 0;
    // Children are removed first, stopping at the first error, so the folder itself is removed
    // only once empty.
    for (const auto& child : Names(sub)) {
        err = RemoveAt(sub, child, dev, depth + 1);
        if (err) break;
    }
    ::close(sub);
    if (err) return err;
    return ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

std::string Real(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

} // namespace

bool WalkTree(const std::string& hostDir, const std::function<void(const TreeItem&)>& visit)
{
    int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {
    };
    ::fstat(fd, &st);
    Walk(fd, st.st_dev, "", 0, visit);
    ::close(fd);
    return true;
}

DWORD RemoveTree(const std::string& hostRoot, const std::string& hostPath)
{
    // The parent is made real; the last name is taken as it is, so that a link
    // there is removed, not followed.
    std::string root = Real(hostRoot);
    std::string parent = Real(ParentOf(hostPath));
    std::string leaf = hostPath.substr(hostPath.find_last_of('/') + 1);
    if (root.empty() || parent.empty()) return ERROR_PATH_NOT_FOUND;
    // Example: with root "/a/b", parent "/a/bc" is refused because the character after the root
    // prefix is 'c', not '/'. A leaf of "." or ".." is refused too.
    if (leaf.empty() || leaf == "." || leaf == ".." ||
        !(parent == root ||
          (parent.size() > root.size() && parent.compare(0, root.size(), root) == 0 && parent[root.size()] == '/')))
        return ERROR_ACCESS_DENIED;
    int dirfd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return ErrnoToWin32ForPath(errno, parent);
    struct stat st {
    };
    ::fstat(dirfd, &st);
    int err = RemoveAt(dirfd, leaf, st.st_dev, 0);
    ::close(dirfd);
    // ForgetFolder is told about the parent whether or not the removal succeeded.
    ForgetFolder(parent);
    return err ? ErrnoToWin32(err, true) : ERROR_SUCCESS;
}

} // namespace platform::files
