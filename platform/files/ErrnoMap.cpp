/*
 * Translates host errno values into the Win32 error codes the layer reports, and back again for
 * calls that report through errno. ErrnoToWin32 is a plain table in which several errno values
 * share one code. ErrnoToWin32ForPath supplies the one fact the table cannot know, whether a
 * path's parent folder exists, and asks the host only when the error is ENOENT. Win32ToErrno is a
 * narrower reverse table that folds every code it does not list into EINVAL.
 */
#include "platform/files/ErrnoMap.h"

#include <cerrno>
#include <sys/stat.h>

namespace platform::files
{

DWORD ErrnoToWin32(int err, bool parentExists, ExistsMeaning exists)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    // ENOTDIR means a component on the way is a file, so it is reported as a missing path rather
    // than a missing file.
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: // only reached through O_NOFOLLOW: a link the layer will not follow
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return exists == ExistsMeaning::Folder ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
        return 17; // ERROR_NOT_SAME_DEVICE
    default:
        // Any errno not listed above ends up as ERROR_GEN_FAILURE.
        return ERROR_GEN_FAILURE;
    }
}

DWORD ErrnoToWin32ForPath(int err, const std::string& hostPath, ExistsMeaning exists)
{
    bool parentExists = true;
    // Only ENOENT needs the parent, so the extra stat is skipped for every other error.
    if (err == ENOENT) {
        auto slash = hostPath.find_last_of('/');
        // The parent is the text before the last slash; a path with no slash, or with only the
        // leading one, has "/" as parent, e.g. "/a" gives "/" and "/a/b" gives "/a".
        std::string parent = slash == std::string::npos || slash == 0 ? std::string("/") : hostPath.substr(0, slash);
        struct stat st {
        };
        // A parent that exists but is not a folder counts as missing, which yields
        // ERROR_PATH_NOT_FOUND.
        parentExists = ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return ErrnoToWin32(err, parentExists, exists);
}

int Win32ToErrno(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    // Codes the table does not list become EINVAL, so the CRT caller sees a generic argument error
    // instead of success.
    default:
        return EINVAL;
    }
}

} // namespace platform::files
