// A file system mounted on a host folder for the life of the object: a board's
// card or USB disk in its mount point. A tmpfs of 64 MiB (room for the programs'
// 50 MiB free-space check; it takes memory only for what is written), or a bind
// mount of another folder (which keeps the device number, so only the mount
// table tells). Mounting needs the right to mount (root, or CAP_SYS_ADMIN):
// without it Mounted() is false and Why() says so, for the test to skip with.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace r8test
{

class MountedFolder
{
public:
    enum class Kind { Tmpfs, Bind };

    MountedFolder(const std::string& folder, Kind kind, const std::string& source = {}) : m_folder(folder)
    {
        const int rc = kind == Kind::Tmpfs ? ::mount("r8card", folder.c_str(), "tmpfs", 0, "size=64m,mode=0755")
                                           : ::mount(source.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr);
        if (rc == 0) {
            m_mounted = true;
        } else {
            m_why = "cannot mount a file system on " + folder + " (" + std::strerror(errno) +
                    "): mounting needs root or CAP_SYS_ADMIN";
        }
    }
    ~MountedFolder() { Unmount(); }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // The medium taken out: what was written on it goes with it.
    void Unmount()
    {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
        m_mounted = false;
    }

private:
    std::string m_folder;
    std::string m_why;
    bool m_mounted = false;
};

} // namespace r8test
