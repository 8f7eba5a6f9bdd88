// The DOS services on POSIX hosts. A drive letter X: is a host folder named
// by the environment variable PURGIXD_DRIVE_X, the way a DOS emulator mounts
// one; paths without a drive are host paths.
//
// Every path is walked one folder at a time from an anchor (the drive's
// folder, the host root or the working folder) with openat and O_NOFOLLOW,
// and the last part is then used relative to its folder: a link anywhere in
// the path is refused, so a folder listed in a walk and swapped for a link
// before it is entered is never followed out of the tree.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE   // renameat2, F_SETLEASE
#endif
#include "dosio.h"
#include "find_results.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upperLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const char *driveFolder(char cDrive)
{
    char szVariable[] = "PURGIXD_DRIVE_X";
    szVariable[sizeof szVariable - 2] = upperLetter(cDrive);
    const char *szFolder = getenv(szVariable);
    return (szFolder != nullptr && *szFolder != '\0') ? szFolder : nullptr;
}

bool isDrivePath(const char *szPath)
{
    return isDriveLetter(szPath[0]) && szPath[1] == ':';
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int iDescriptor = -1) : m_iDescriptor(iDescriptor) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_iDescriptor; }
    bool valid() const { return m_iDescriptor >= 0; }
    void reset(int iDescriptor)
    {
        if (m_iDescriptor >= 0)
            close(m_iDescriptor);
        m_iDescriptor = iDescriptor;
    }
    int release()
    {
        const int iDescriptor = m_iDescriptor;
        m_iDescriptor = -1;
        return iDescriptor;
    }

private:
    int m_iDescriptor;
};

const int FOLDER_WALK_FLAGS = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool sameObject(const struct stat &left, const struct stat &right)
{
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

// A path taken apart: the folder that holds its last part, and that part.
// The last part is empty when the path ends in a separator or is a bare
// drive. A drive path cannot climb above its anchor, the drive's root.
struct ResolvedPath {
    Descriptor folder;
    char szLast[DOS_MAX_PATH];
    bool bDrive;
    struct stat stAnchor;
};

// True when szPart is ".." at a drive's root, which has no parent on DOS.
bool climbsAboveDrive(const ResolvedPath &resolved, const char *szPart)
{
    struct stat stFolder;
    return strcmp(szPart, "..") == 0 && resolved.bDrive
        && (fstat(resolved.folder.get(), &stFolder) != 0 || sameObject(stFolder, resolved.stAnchor));
}

// Walks szPath to the folder of its last part. Fails (with errno set) for
// an unmapped drive, a path that does not fit, a part that is a link or no
// folder, and a ".." above a drive's root.
bool resolvePath(const char *szPath, ResolvedPath *pResolved)
{
    if (szPath == nullptr || strlen(szPath) >= DOS_MAX_PATH) {
        errno = ENAMETOOLONG;
        return false;
    }
    const char *szRest = szPath;
    pResolved->bDrive = isDrivePath(szPath);
    if (pResolved->bDrive) {
        const char *szFolder = driveFolder(szPath[0]);
        if (szFolder == nullptr) {
            errno = ENODEV;
            return false;
        }
        // The drive's own folder may be reached through links: whoever
        // mapped it chose it.
        pResolved->folder.reset(open(szFolder, O_PATH | O_DIRECTORY | O_CLOEXEC));
        szRest = szPath + 2;
        // X:\ is how DOS and Windows users write a drive's root.
        if (szRest[0] == '\\' && (szRest[1] == '\0' || szRest[1] == '/'))
            ++szRest;
    } else {
        pResolved->folder.reset(open(szPath[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!pResolved->folder.valid() || fstat(pResolved->folder.get(), &pResolved->stAnchor) != 0)
        return false;

    for (;;) {
        while (*szRest == '/')
            ++szRest;
        const char *szEnd = strchr(szRest, '/');
        const size_t uLength = szEnd != nullptr ? static_cast<size_t>(szEnd - szRest) : strlen(szRest);
        memcpy(pResolved->szLast, szRest, uLength);
        pResolved->szLast[uLength] = '\0';
        if (szEnd == nullptr)
            return true;
        szRest = szEnd;
        if (strcmp(pResolved->szLast, ".") == 0)
            continue;
        if (climbsAboveDrive(*pResolved, pResolved->szLast)) {
            errno = ENOENT;
            return false;
        }
        Descriptor next(openat(pResolved->folder.get(), pResolved->szLast, FOLDER_WALK_FLAGS));
        if (!next.valid())
            return false;
        pResolved->folder.reset(next.release());
    }
}

// As resolvePath, for operations on a named entry: the last part must be a
// real name.
bool resolveEntry(const char *szPath, ResolvedPath *pResolved)
{
    if (!resolvePath(szPath, pResolved))
        return false;
    const char *szLast = pResolved->szLast;
    if (szLast[0] == '\0' || strcmp(szLast, ".") == 0 || strcmp(szLast, "..") == 0) {
        errno = EINVAL;
        return false;
    }
    return true;
}

// Opens the folder a path names, the last part included, for reading.
int openFolder(const char *szPath)
{
    ResolvedPath resolved;
    if (!resolvePath(szPath, &resolved))
        return -1;
    const char *szLast = resolved.szLast[0] != '\0' ? resolved.szLast : ".";
    if (climbsAboveDrive(resolved, szLast))
        return -1;
    return openat(resolved.folder.get(), szLast, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// True when the entry is the root of a mount: a bind mount of a folder or a
// file of the same file system shows only here, not in st_dev.
bool isMountRoot(int iFolder, const char *szName)
{
    struct statx stx;
    if (statx(iFolder, szName, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH, STATX_BASIC_STATS, &stx) != 0)
        return true;   // what cannot be examined is not entered
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// A handle is the descriptor itself, refused when it does not fit.
int16_t toHandle(int iDescriptor)
{
    if (iDescriptor < 0)
        return -1;
    if (iDescriptor > INT16_MAX) {
        close(iDescriptor);
        return -1;
    }
    return static_cast<int16_t>(iDescriptor);
}

enum LinkRule { SingleLinkOnly, AnyLinks };

// Opens a regular file without following a link and without blocking on a
// FIFO that took its place; anything else, a mount point, and under
// SingleLinkOnly a file with further hard links, is closed again and refused.
int openRegular(const ResolvedPath &resolved, int iFlags, LinkRule eLinks)
{
    Descriptor file(openat(resolved.folder.get(), resolved.szLast,
                           iFlags | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.valid())
        return -1;
    struct stat st;
    const bool bAdmitted = fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode)
        && (eLinks == AnyLinks || st.st_nlink == 1) && !isMountRoot(file.get(), "");
    if (!bAdmitted || fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return -1;
    return file.release();
}

uint8_t attributesOf(const char *szName, const struct stat *pStat)
{
    uint8_t uAttrib = DOS_ATTR_NORMAL;
    if (S_ISDIR(pStat->st_mode))
        uAttrib |= DOS_ATTR_DIRECTORY;
    if ((pStat->st_mode & S_IWUSR) == 0)
        uAttrib |= DOS_ATTR_READONLY;
    if (szName[0] == '.')
        uAttrib |= DOS_ATTR_HIDDEN;
    return uAttrib;
}

// Lists the folder once: regular files and real folders on the folder's own
// file system, no mount points, whose names match and whose attributes the
// mask admits. False when the folder cannot be read to its end.
bool takeSnapshot(int iFolder, const char *szWildcard, uint8_t uMask, DosFind *pFind)
{
    struct stat stFolder;
    DIR *pDir = fstat(iFolder, &stFolder) == 0 ? fdopendir(iFolder) : nullptr;
    if (pDir == nullptr) {
        close(iFolder);
        return false;
    }
    const uint8_t uNeedsMask = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    bool bOk = true;
    for (;;) {
        errno = 0;
        struct dirent *pEntry = readdir(pDir);
        if (pEntry == nullptr) {
            bOk = bOk && errno == 0;
            break;
        }
        const char *szName = pEntry->d_name;
        struct stat st;
        if (!dosMatchWildcard(szWildcard, szName) || fstatat(dirfd(pDir), szName, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool bDotEntry = strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0;
        const bool bKind = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
        if (!bKind || (!bDotEntry && (st.st_dev != stFolder.st_dev || isMountRoot(dirfd(pDir), szName))))
            continue;
        uint8_t uAttrib = attributesOf(szName, &st);
        if ((uAttrib & uNeedsMask & ~uMask) == 0 && !findResultsAdd(pFind, szName, uAttrib)) {
            bOk = false;
            break;
        }
    }
    closedir(pDir);
    return bOk;
}

timespec timespecOf(int64_t iSeconds, int64_t iNanoseconds)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(iSeconds);
    ts.tv_nsec = static_cast<long>(iNanoseconds);
    return ts;
}

// The DOS stamp of a time, clamped to the years DOS can hold (1980-2107).
void dosStampOf(const struct tm &tmLocal, DosFileStamp *pStamp)
{
    if (tmLocal.tm_year < 80) {
        pStamp->uDate = (1 << 5) | 1;
        pStamp->uTime = 0;
    } else if (tmLocal.tm_year > 207) {
        pStamp->uDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        pStamp->uTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    } else {
        pStamp->uDate = static_cast<uint16_t>(((tmLocal.tm_year - 80) << 9) | ((tmLocal.tm_mon + 1) << 5) | tmLocal.tm_mday);
        pStamp->uTime = static_cast<uint16_t>((tmLocal.tm_hour << 11) | (tmLocal.tm_min << 5) | (tmLocal.tm_sec / 2));
    }
}

} // namespace

int16_t dosOpen(const char *szPath)
{
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return -1;
    return toHandle(openRegular(resolved, 0, SingleLinkOnly));
}

int16_t dosOpenUnshared(const char *szPath, bool *pbInUse)
{
    *pbInUse = false;
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return -1;
    Descriptor file(openRegular(resolved, 0, AnyLinks));
    if (!file.valid())
        return -1;
    // A write lease is granted only while no other process has the file
    // open, and makes later openers wait until it is closed. A lease break
    // would be signalled with SIGIO, whose default ends the program.
    signal(SIGIO, SIG_IGN);
    if (fcntl(file.get(), F_SETLEASE, F_WRLCK) != 0) {
        *pbInUse = errno == EAGAIN || errno == EBUSY;
        return -1;
    }
    return toHandle(file.release());
}

int16_t dosCreateNew(const char *szPath, bool *pbExists)
{
    *pbExists = false;
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return -1;
    const int iFile = openRegular(resolved, O_CREAT | O_EXCL, SingleLinkOnly);
    if (iFile < 0)
        *pbExists = errno == EEXIST;
    return toHandle(iFile);
}

bool dosClose(int16_t iFile)
{
    return close(iFile) == 0;
}

bool dosWrite(int16_t iFile, const void *pData, uint16_t uLength, uint16_t *puWritten)
{
    const char *pBytes = static_cast<const char *>(pData);
    uint16_t uDone = 0;
    bool bOk = true;
    while (uDone < uLength) {
        ssize_t iWritten = write(iFile, pBytes + uDone, uLength - uDone);
        if (iWritten > 0) {
            uDone = static_cast<uint16_t>(uDone + iWritten);
        } else if (iWritten < 0 && errno == EINTR) {
            continue;
        } else {
            // A full disk or a file at its size limit ends the write as DOS
            // ends it: successfully, with what fitted.
            bOk = iWritten == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT;
            break;
        }
    }
    if (puWritten != nullptr)
        *puWritten = uDone;
    return bOk;
}

bool dosCommit(int16_t iFile)
{
    return fdatasync(iFile) == 0;
}

bool dosSeekSet(int16_t iFile, ufsize uOffset)
{
    return lseek(iFile, static_cast<off_t>(uOffset), SEEK_SET) >= 0;
}

bool dosSeekEnd(int16_t iFile, ufsize *puLength)
{
    off_t iEnd = lseek(iFile, 0, SEEK_END);
    if (iEnd < 0)
        return false;
    *puLength = static_cast<ufsize>(iEnd);
    return true;
}

bool dosSetLength(int16_t iFile, ufsize uLength)
{
    return ftruncate(iFile, static_cast<off_t>(uLength)) == 0;
}

bool dosGetFileStamp(int16_t iFile, DosFileStamp *pStamp)
{
    struct stat st;
    struct tm tmLocal;
    if (fstat(iFile, &st) != 0 || localtime_r(&st.st_mtim.tv_sec, &tmLocal) == nullptr)
        return false;
    dosStampOf(tmLocal, pStamp);
    memset(pStamp->iHost, 0, sizeof pStamp->iHost);
    pStamp->iHost[0] = st.st_atim.tv_sec;
    pStamp->iHost[1] = st.st_atim.tv_nsec;
    pStamp->iHost[2] = st.st_mtim.tv_sec;
    pStamp->iHost[3] = st.st_mtim.tv_nsec;
    return true;
}

bool dosSetFileStamp(int16_t iFile, const DosFileStamp *pStamp)
{
    timespec ts[2] = { timespecOf(pStamp->iHost[0], pStamp->iHost[1]), timespecOf(pStamp->iHost[2], pStamp->iHost[3]) };
    return futimens(iFile, ts) == 0;
}

bool dosGetAttributes(const char *szPath, uint8_t *puAttrib)
{
    ResolvedPath resolved;
    struct stat st;
    if (!resolveEntry(szPath, &resolved) || fstatat(resolved.folder.get(), resolved.szLast, &st, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    *puAttrib = attributesOf(resolved.szLast, &st);
    return true;
}

// Only read-only can be changed: it is the write permission. Hidden is the
// name, the other bits are not kept.
bool dosSetAttributes(const char *szPath, uint8_t uAttrib)
{
    ResolvedPath resolved;
    struct stat st;
    if (!resolveEntry(szPath, &resolved) || fstatat(resolved.folder.get(), resolved.szLast, &st, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    mode_t uMode = st.st_mode & 07777;
    bool bReadOnly = (uMode & S_IWUSR) == 0;
    if ((uAttrib & DOS_ATTR_READONLY) != 0 && !bReadOnly)
        uMode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else if ((uAttrib & DOS_ATTR_READONLY) == 0 && bReadOnly)
        uMode |= S_IWUSR;
    else
        return true;
    return fchmodat(resolved.folder.get(), resolved.szLast, uMode, AT_SYMLINK_NOFOLLOW) == 0;
}

bool dosSetTimes(const char *szPath, uint32_t uTime)
{
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return false;
    timespec ts[2] = { timespecOf(uTime, 0), timespecOf(uTime, 0) };
    return utimensat(resolved.folder.get(), resolved.szLast, ts, AT_SYMLINK_NOFOLLOW) == 0;
}

bool dosRename(const char *szOldPath, const char *szNewPath)
{
    ResolvedPath from;
    ResolvedPath to;
    if (!resolveEntry(szOldPath, &from) || !resolveEntry(szNewPath, &to))
        return false;
    if (renameat2(from.folder.get(), from.szLast, to.folder.get(), to.szLast, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: look first.
    struct stat st;
    if (fstatat(to.folder.get(), to.szLast, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    return renameat(from.folder.get(), from.szLast, to.folder.get(), to.szLast) == 0;
}

bool dosDelete(const char *szPath)
{
    ResolvedPath resolved;
    return resolveEntry(szPath, &resolved) && unlinkat(resolved.folder.get(), resolved.szLast, 0) == 0;
}

bool dosRemoveFolder(const char *szPath)
{
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return false;
    // The folder's entries were renamed and deleted in the cache only; once
    // the folder is gone its blocks are never written again, so the disk
    // would keep the entries as they were. Write them out first.
    Descriptor folder(openat(resolved.folder.get(), resolved.szLast, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid() || isMountRoot(folder.get(), ""))
        return false;
    fsync(folder.get());
    return unlinkat(resolved.folder.get(), resolved.szLast, AT_REMOVEDIR) == 0;
}

bool dosRemoveLinks(const char *szFolder)
{
    const int iFolder = openFolder(szFolder);
    DIR *pDir = iFolder >= 0 ? fdopendir(iFolder) : nullptr;
    if (pDir == nullptr) {
        if (iFolder >= 0)
            close(iFolder);
        return false;
    }
    bool bOk = true;
    for (struct dirent *pEntry = readdir(pDir); pEntry != nullptr; pEntry = readdir(pDir)) {
        struct stat st;
        if (fstatat(dirfd(pDir), pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
            && unlinkat(dirfd(pDir), pEntry->d_name, 0) != 0)
            bOk = false;
    }
    closedir(pDir);
    return bOk;
}

bool dosFindFirst(const char *szPattern, uint8_t uMask, DosFind *pFind)
{
    pFind->pHost = nullptr;
    pFind->bFailed = true;
    ResolvedPath resolved;
    if (!resolvePath(szPattern, &resolved) || resolved.szLast[0] == '\0')
        return false;
    const int iFolder = openat(resolved.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return false;
    if (!findResultsStart(pFind)) {
        close(iFolder);
        return false;
    }
    const bool bListed = takeSnapshot(iFolder, resolved.szLast, uMask, pFind);
    pFind->bFailed = !bListed;
    return findResultsFirst(pFind, bListed);
}

bool dosIsRootFolder(const char *szPath)
{
    const int iFolder = szPath != nullptr ? openFolder(szPath) : -1;
    if (iFolder < 0)
        return false;
    struct stat stFolder;
    const bool bKnown = fstat(iFolder, &stFolder) == 0;
    close(iFolder);
    if (!bKnown)
        return false;
    struct stat stRoot;
    if (stat("/", &stRoot) == 0 && sameObject(stFolder, stRoot))
        return true;
    const char *szDriveFolder = isDrivePath(szPath) ? driveFolder(szPath[0]) : nullptr;
    return szDriveFolder != nullptr && stat(szDriveFolder, &stRoot) == 0 && sameObject(stFolder, stRoot);
}

bool dosGetDiskFree(uint8_t uDrive, DosDiskFree *pFree)
{
    if (uDrive < 1 || uDrive > 26)
        return false;
    const char *szFolder = driveFolder(static_cast<char>('A' + uDrive - 1));
    struct statvfs sv;
    if (szFolder == nullptr || statvfs(szFolder, &sv) != 0)
        return false;
    // The blocks kept for root are free space to root, who may fill them.
    pFree->uTotalClusters = sv.f_blocks;
    pFree->uAvailClusters = geteuid() == 0 ? sv.f_bfree : sv.f_bavail;
    pFree->uSectorsPerCluster = 1;
    pFree->uBytesPerSector = sv.f_frsize;
    return true;
}

uint16_t dosGetProcessId()
{
    return static_cast<uint16_t>(getpid());
}
