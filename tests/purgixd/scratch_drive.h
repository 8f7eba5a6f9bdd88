// A small size-limited tmpfs, mounted for one test so that -disk can fill
// it; only root may mount, others skip.
#ifndef PURGIXD_TESTS_SCRATCH_DRIVE_H
#define PURGIXD_TESTS_SCRATCH_DRIVE_H

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "test_folder.h"

namespace test {

class ScratchDrive {
public:
    explicit ScratchDrive(const std::string &sizeOption)
    {
        m_folder.mkdir("mnt");
        m_mounted = geteuid() == 0
            && mount("purgixd-test", m_folder.path("mnt").c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     ("size=" + sizeOption + ",mode=0755").c_str()) == 0;
    }
    ~ScratchDrive()
    {
        if (m_mounted)
            umount2(m_folder.path("mnt").c_str(), MNT_DETACH);
    }
    ScratchDrive(const ScratchDrive &) = delete;
    ScratchDrive &operator=(const ScratchDrive &) = delete;

    bool mounted() const { return m_mounted; }
    std::string root() const { return m_folder.path("mnt"); }
    std::string path(const std::string &name) const { return root() + "/" + name; }

    unsigned long long freeBytes() const
    {
        struct statvfs sv;
        return statvfs(root().c_str(), &sv) == 0 ? static_cast<unsigned long long>(sv.f_bfree) * sv.f_frsize : 0;
    }

private:
    Folder m_folder;
    bool m_mounted = false;
};

} // namespace test

#endif
