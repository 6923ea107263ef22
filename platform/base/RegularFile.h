// The one way the layer opens, reads, writes aside, appends to and removes a
// file it names by host path: the files of the image, its own state in
// ".platform/", its caches and its logs. A card or a folder prepared on another
// system may hold anything under a name the layer uses: a named pipe (whose open
// waits for the other end for ever), a device node, a folder, a symbolic link.
// None of them is waited on, followed, read, replaced or removed here: only a
// regular file is taken. Anything else stays as it is, and where it stands in
// the way the caller names it (NoteLeftAlone), so the user can remove it.
//
// Not for what is opened as a device on purpose (the serial ports' nodes, the
// pseudo-terminals, the simulated stream drivers) nor for /proc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform
{

// What a name held when the layer went to use it. Unknown: the open failed
// before it could tell (no permission, no descriptor left, no room).
enum class EntryKind { Missing, Regular, Other, Unknown };

// open(2) with O_NONBLOCK, O_NOFOLLOW, O_NOCTTY and O_CLOEXEC added; the
// descriptor is kept only when it is a regular file (O_NONBLOCK stays on it:
// Linux ignores it for regular files). Otherwise -1 with errno set: EACCES when
// the name holds something else, the open's own error when it failed for
// another reason; `kind` (when given) says which. Allocates nothing, so a crash
// handler may call it.
int OpenRegular(const char* path, int flags, mode_t mode = 0, EntryKind* kind = nullptr);
inline int OpenRegular(const std::string& path, int flags, mode_t mode = 0, EntryKind* kind = nullptr)
{
    return OpenRegular(path.c_str(), flags, mode, kind);
}
int OpenRegularAt(int dirFd, const char* name, int flags, mode_t mode = 0, EntryKind* kind = nullptr);
// The same check for an open the caller made by name itself, with O_NONBLOCK
// and O_NOFOLLOW (a resolution that refuses links on the way): `fd` when it is
// a regular file, else -1 as above (`fd` is closed; -1 comes with the open's errno).
int KeepRegular(int fd, EntryKind* kind = nullptr);

inline constexpr std::size_t kAnySize = static_cast<std::size_t>(-1);
// The whole of a regular file, at most `limit` bytes (EFBIG beyond). false with
// errno set (and `out` empty).
bool ReadRegular(const std::string& path, std::string& out, EntryKind* kind = nullptr, std::size_t limit = kAnySize);
// Writes all of `size` bytes (EINTR retried); false with errno set (ENOSPC when
// a write took nothing).
bool WriteWhole(int fd, const void* data, std::size_t size);
// Writes `bytes` as the whole content of a regular file in place (made with
// `mode` when missing, cut to nothing first).
bool OverwriteRegular(const std::string& path, std::string_view bytes, mode_t mode, EntryKind* kind = nullptr);
// Appends `bytes` with one write to a regular file, made with `mode` when missing.
bool AppendRegular(const char* path, std::string_view bytes, mode_t mode, EntryKind* kind = nullptr);

// Writes a file aside under `aside` (made anew with `mode`) and renames it over
// `target`, only while `target` is missing or a regular file: anything else
// stays as it is, the aside file goes, and the result is false with errno EACCES
// and `kind` Other. An aside file of the same name (left by a process that had
// this pid) is removed first when it is a regular file. `fill` writes the
// content; with `sync` it reaches the medium before the rename. false with
// errno set on any failure, the aside file removed.
bool ReplaceRegular(const std::string& target, const std::string& aside, mode_t mode, bool sync,
                    const std::function<bool(int fd)>& fill, EntryKind* kind = nullptr);
bool ReplaceRegular(const std::string& target, const std::string& aside, std::string_view bytes, mode_t mode,
                    bool sync = false, EntryKind* kind = nullptr);

// Removes `path` when it is a regular file; anything else stays (false, EACCES,
// `kind` Other). A missing file: false with ENOENT.
bool RemoveRegular(const std::string& path, EntryKind* kind = nullptr);
bool RemoveRegularAt(int dirFd, const char* name, EntryKind* kind = nullptr);

// The layer's own state files: the content of a regular file ("" when it is
// missing, unreadable or no file, which is then named), and a whole new content
// written aside (AsideName) and renamed into place, unless something other than
// a file holds the name (named; false).
std::string ReadStateFile(const std::string& path);
bool WriteStateFile(const std::string& path, std::string_view bytes, mode_t mode = 0666);

// What holds `path`, without following it.
EntryKind KindAt(const std::string& path);

// Names an entry the layer left as it is because it is no regular file, on
// stderr and in the state folder's debug log, once per process and path: what it
// is and that it must be removed for what needs the file to work.
void NoteLeftAlone(const std::string& path);

} // namespace platform
