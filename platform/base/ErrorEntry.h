// Addition to the last error: what stood in the way of the call that set it,
// when it failed because something that is not a file (a folder, a link, a
// named pipe, a device) lies where a file is read or written.
#pragma once

#include <string>

// "" when the last error had another cause. Named as the user finds it:
// "\Flash Disk\R8Data\..." under the roots, else its place in the device image
// (".platform/locks/share.table"). A message about the failure can name it, so
// the user knows what to remove.
std::u16string GetLastErrorEntry();

namespace platform
{

// The layer's side: `hostPath` is in the way of the call under way; the
// failure it reports next (SetLastError with an error) names it, and no later
// one does.
void NoteErrorEntry(const std::string& hostPath);
// NoteLeftAlone (base/RegularFile.h) for an entry that fails the call under
// way, and NoteErrorEntry for it.
void NoteInTheWay(const std::string& path);
// The host path the last error names, "" when none: a call that fails because
// a call it made failed notes it again before its own error, so that its
// failure names what stood in the way.
std::string LastErrorHostEntry();

} // namespace platform
