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
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace {

const char *driveFolder(char cDrive)
{
    char szVariable[] = "PURGIXD_DRIVE_X";
    szVariable[sizeof szVariable - 2] = dosUpperCase(cDrive);
    const char *szFolder = getenv(szVariable);
    return (szFolder != nullptr && *szFolder != '\0') ? szFolder : nullptr;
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
    Descriptor owned;   // the folder, unless the cache holds it
    int iFolder;
    char szLast[DOS_MAX_PATH];
    bool bDrive;
    struct stat stAnchor;
};

// True when szPart is ".." at a drive's root, which has no parent on DOS.
bool climbsAboveDrive(const ResolvedPath &resolved, const char *szPart)
{
    struct stat stFolder;
    return strcmp(szPart, "..") == 0 && resolved.bDrive
        && (fstat(resolved.iFolder, &stFolder) != 0 || sameObject(stFolder, resolved.stAnchor));
}

// Where the last part of szPath starts, as resolvePath splits it.
size_t lastPartStart(const char *szPath)
{
    const char *szSlash = strrchr(szPath, '/');
    if (szSlash != nullptr)
        return static_cast<size_t>(szSlash - szPath) + 1;
    if (!dosHasDrive(szPath))
        return 0;
    return szPath[2] == '\\' && szPath[3] == '\0' ? 3 : 2;
}

// The folders resolved last, kept open: the work on a folder's files names
// the same folder again and again (the open, seven renames and their
// checks, the deletion, the commits), and a walk from the anchor costs an
// open and a close per part of the path. A folder was checked when it was
// walked to (no link, a real folder); holding it keeps the work in that
// folder even if a part of its path is swapped for a link meanwhile. It is
// forgotten when a folder on its path is renamed or removed. A resolved
// path borrows its folder from here; two entries, the older replaced, keep
// the two paths of a rename valid together.
struct CachedFolder {
    char szKey[DOS_MAX_PATH];   // the path up to its last part, as spelled
    int iFolder;
    bool bDrive;
    struct stat stAnchor;
    uint32_t uLastUse;
};
CachedFolder aCachedFolders[2] = { { "", -1, false, {}, 0 }, { "", -1, false, {}, 0 } };
uint32_t uCacheClock;

void forget(CachedFolder *pEntry)
{
    if (pEntry->iFolder >= 0)
        close(pEntry->iFolder);
    pEntry->iFolder = -1;
    pEntry->szKey[0] = '\0';
}

// Forgets the cached folders that szPath names or that lie in it.
void forgetFoldersBelow(const char *szPath)
{
    const size_t uLength = strlen(szPath);
    for (CachedFolder &entry : aCachedFolders) {
        if (entry.iFolder >= 0 && strncmp(entry.szKey, szPath, uLength) == 0
            && (entry.szKey[uLength] == '/' || entry.szKey[uLength] == '\0'))
            forget(&entry);
    }
}

bool fromCache(const char *szPath, size_t uLast, ResolvedPath *pResolved)
{
    for (CachedFolder &entry : aCachedFolders) {
        if (entry.iFolder < 0 || strlen(entry.szKey) != uLast || strncmp(entry.szKey, szPath, uLast) != 0)
            continue;
        entry.uLastUse = ++uCacheClock;
        pResolved->iFolder = entry.iFolder;
        pResolved->bDrive = entry.bDrive;
        pResolved->stAnchor = entry.stAnchor;
        memcpy(pResolved->szLast, szPath + uLast, strlen(szPath + uLast) + 1);
        return true;
    }
    return false;
}

// The walked folder goes into the entry used longest ago, which takes it
// over from the resolved path.
void intoCache(const char *szPath, size_t uLast, ResolvedPath *pResolved)
{
    CachedFolder *pEntry = &aCachedFolders[aCachedFolders[0].uLastUse <= aCachedFolders[1].uLastUse ? 0 : 1];
    forget(pEntry);
    memcpy(pEntry->szKey, szPath, uLast);
    pEntry->szKey[uLast] = '\0';
    pEntry->iFolder = pResolved->owned.release();
    pEntry->bDrive = pResolved->bDrive;
    pEntry->stAnchor = pResolved->stAnchor;
    pEntry->uLastUse = ++uCacheClock;
}

// Walks szPath to the folder of its last part. Fails (with errno set) for
// an unmapped drive, a path that does not fit, a part that is a link or no
// folder, and a ".." above a drive's root.
bool walkPath(const char *szPath, ResolvedPath *pResolved)
{
    const char *szRest = szPath;
    pResolved->bDrive = dosHasDrive(szPath);
    if (pResolved->bDrive) {
        const char *szFolder = driveFolder(szPath[0]);
        if (szFolder == nullptr) {
            errno = ENODEV;
            return false;
        }
        // The drive's own folder may be reached through links: whoever
        // mapped it chose it.
        pResolved->owned.reset(open(szFolder, O_PATH | O_DIRECTORY | O_CLOEXEC));
        szRest = szPath + 2;
        // X:\ is how DOS and Windows users write a drive's root.
        if (szRest[0] == '\\' && (szRest[1] == '\0' || szRest[1] == '/'))
            ++szRest;
    } else {
        pResolved->owned.reset(open(szPath[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    pResolved->iFolder = pResolved->owned.get();
    if (!pResolved->owned.valid() || fstat(pResolved->iFolder, &pResolved->stAnchor) != 0)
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
        Descriptor next(openat(pResolved->iFolder, pResolved->szLast, FOLDER_WALK_FLAGS));
        if (!next.valid())
            return false;
        pResolved->owned.reset(next.release());
        pResolved->iFolder = pResolved->owned.get();
    }
}

bool resolvePath(const char *szPath, ResolvedPath *pResolved)
{
    if (szPath == nullptr || strlen(szPath) >= DOS_MAX_PATH) {
        errno = ENAMETOOLONG;
        return false;
    }
    const size_t uLast = lastPartStart(szPath);
    if (fromCache(szPath, uLast, pResolved))
        return true;
    if (!walkPath(szPath, pResolved))
        return false;
    intoCache(szPath, uLast, pResolved);
    return true;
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
    return openat(resolved.iFolder, szLast, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

// The handles that hold a write lease, by descriptor: only for those can a
// broken lease tell that another process opened the file.
const int LEASE_TABLE_SIZE = 1024;
bool abLeased[LEASE_TABLE_SIZE];

enum LeaseResult { LeaseTaken, LeaseRefusedInUse, LeaseUnavailable };

// A write lease is granted only while no other process has the file open,
// and makes later openers wait until it is given up. A lease break would be
// signalled with SIGIO, whose default ends the program.
LeaseResult takeLease(int iFile)
{
    signal(SIGIO, SIG_IGN);
    if (iFile < LEASE_TABLE_SIZE && fcntl(iFile, F_SETLEASE, F_WRLCK) == 0) {
        abLeased[iFile] = true;
        return LeaseTaken;
    }
    return errno == EAGAIN || errno == EBUSY ? LeaseRefusedInUse : LeaseUnavailable;
}

enum LinkRule { SingleLinkOnly, AnyLinks };

// Opens a regular file without following a link and without blocking on a
// FIFO that took its place; anything else, a mount point, and under
// SingleLinkOnly a file with further hard links, is closed again and refused.
int openRegular(const ResolvedPath &resolved, int iFlags, LinkRule eLinks)
{
    Descriptor file(openat(resolved.iFolder, resolved.szLast,
                           iFlags | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.valid())
        return -1;
    struct stat st;
    if (fstat(file.get(), &st) != 0)
        return -1;
    const bool bLinked = eLinks != AnyLinks && st.st_nlink != 1;
    if (!S_ISREG(st.st_mode) || bLinked || isMountRoot(file.get(), "")) {
        // A refusal by the tool's own rules gets the nearest error number,
        // for dosLastError.
        errno = S_ISREG(st.st_mode) && bLinked ? EMLINK : EPERM;
        return -1;
    }
    if (fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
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

// A name without wildcards names exactly the entry listed under that name
// where there is one: on a file system that tells case apart, report.txt
// must not also match REPORT.TXT. Where the folder lists no entry by exactly
// that name, the DOS rules apply: also on a file system that ignores case
// (FAT, exFAT), where report.txt opens the file the folder lists only as
// REPORT.TXT. The folder is read once more for this; false when that read
// fails.
bool findExactName(DIR *pDir, const char *szWildcard, bool *pbExact)
{
    *pbExact = false;
    if (strpbrk(szWildcard, "*?") != nullptr)
        return true;
    for (;;) {
        errno = 0;
        const struct dirent *pEntry = readdir(pDir);
        if (pEntry == nullptr)
            break;
        if (strcmp(pEntry->d_name, szWildcard) == 0) {
            *pbExact = true;
            break;
        }
    }
    const bool bRead = errno == 0;
    rewinddir(pDir);
    return bRead;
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
    bool bExact = false;
    if (!findExactName(pDir, szWildcard, &bExact)) {
        closedir(pDir);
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
        const bool bMatches = bExact ? strcmp(szWildcard, szName) == 0 : dosMatchWildcard(szWildcard, szName);
        if (!bMatches || fstatat(dirfd(pDir), szName, &st, AT_SYMLINK_NOFOLLOW) != 0)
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

void dosOpenStandardStreams()
{
    for (int iStream = 0; iStream <= 2; ++iStream) {
        if (fcntl(iStream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the one that was closed.
        const int iNull = open("/dev/null", iStream == 0 ? O_RDONLY : O_WRONLY);
        if (iNull >= 0 && iNull != iStream) {
            dup2(iNull, iStream);
            close(iNull);
        }
    }
}

// Without a lease (a file of another owner opened by an ordinary user, a
// file system that has none) the file is still wiped; the caller's check of
// its length is what remains.
int16_t dosOpen(const char *szPath)
{
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return -1;
    Descriptor file(openRegular(resolved, 0, SingleLinkOnly));
    if (!file.valid() || takeLease(file.get()) == LeaseRefusedInUse)
        return -1;
    return toHandle(file.release());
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
    const LeaseResult eLease = takeLease(file.get());
    if (eLease != LeaseTaken) {
        *pbInUse = eLease == LeaseRefusedInUse;
        return -1;
    }
    return toHandle(file.release());
}

bool dosHeldExclusively(int16_t iFile)
{
    return iFile < 0 || iFile >= LEASE_TABLE_SIZE || !abLeased[iFile] || fcntl(iFile, F_GETLEASE) == F_WRLCK;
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

namespace {

// The read-back goes in windows of 1 MiB read past the page cache, which the
// pieces the core asks for are then copied from. Where the file system does
// direct I/O the window is read with O_DIRECT, set on the file's own
// descriptor for that read (a second open would break the file's lease):
// the page cache cannot answer it, even for pages a reader left there just
// before. Elsewhere the window's pages are dropped first and then checked to
// be gone; one still cached (another process keeps it mapped) fails the
// read. On a file system in memory the cached pages are the storage.
const size_t READ_BACK_WINDOW = 1048576;
// Direct I/O needs the buffer, the offset and the length aligned to the
// device's logical block; 4 KiB covers both sizes found on disks.
const size_t DIRECT_ALIGNMENT = 4096;

struct ReadBackWindow {
    alignas(DIRECT_ALIGNMENT) char aData[READ_BACK_WINDOW];
    int iFile;          // the descriptor the window was read from, -1 for none
    off_t iStart;
    size_t uLength;     // bytes read, fewer at the file's end
};
ReadBackWindow readBack = { {}, -1, 0, 0 };

// What was written, cut or closed since the window was read is not in it.
void forgetReadBack(int iFile)
{
    if (readBack.iFile == iFile)
        readBack.iFile = -1;
}

bool isInMemory(int iFile)
{
    struct statfs sf;
    return fstatfs(iFile, &sf) == 0 && (sf.f_type == TMPFS_MAGIC || sf.f_type == RAMFS_MAGIC);
}

// Drops [iStart, iStart + READ_BACK_WINDOW) of the file from the page cache;
// true when none of it is left there.
bool droppedFromCache(int iFile, off_t iStart)
{
    if (fdatasync(iFile) != 0 || posix_fadvise(iFile, iStart, READ_BACK_WINDOW, POSIX_FADV_DONTNEED) != 0)
        return false;
    if (isInMemory(iFile))
        return true;
    void *pMapped = mmap(nullptr, READ_BACK_WINDOW, PROT_READ, MAP_SHARED, iFile, iStart);
    if (pMapped == MAP_FAILED)
        return false;
    unsigned char aResident[READ_BACK_WINDOW / DIRECT_ALIGNMENT];
    const long iPage = sysconf(_SC_PAGESIZE);
    bool bGone = iPage > 0 && READ_BACK_WINDOW / static_cast<size_t>(iPage) <= sizeof aResident
        && mincore(pMapped, READ_BACK_WINDOW, aResident) == 0;
    for (size_t i = 0; bGone && i < READ_BACK_WINDOW / static_cast<size_t>(iPage); ++i)
        bGone = (aResident[i] & 1) == 0;
    munmap(pMapped, READ_BACK_WINDOW);
    return bGone;
}

bool readWindow(int iFile, off_t iStart, size_t *puRead)
{
    *puRead = 0;
    while (*puRead < READ_BACK_WINDOW) {
        const ssize_t iRead = pread(iFile, readBack.aData + *puRead, READ_BACK_WINDOW - *puRead, iStart + static_cast<off_t>(*puRead));
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead < 0)
            return false;
        if (iRead == 0)
            break;
        *puRead += static_cast<size_t>(iRead);
        // A direct read ends short only at the file's end.
        if (*puRead % DIRECT_ALIGNMENT != 0)
            break;
    }
    return true;
}

// Reads the window that starts at iStart, an aligned offset, past the cache.
bool readWindowStored(int iFile, off_t iStart)
{
    readBack.iFile = -1;
    size_t uRead = 0;
    bool bRead = false;
    const int iFlags = fcntl(iFile, F_GETFL);
    if (iFlags >= 0 && fcntl(iFile, F_SETFL, iFlags | O_DIRECT) == 0) {
        bRead = readWindow(iFile, iStart, &uRead);
        const int iError = errno;
        // EINVAL: the file system took the flag but refuses direct reads.
        if (fcntl(iFile, F_SETFL, iFlags) != 0 || (!bRead && iError != EINVAL))
            return false;
    }
    if (!bRead && (!droppedFromCache(iFile, iStart) || !readWindow(iFile, iStart, &uRead)))
        return false;
    readBack.iFile = iFile;
    readBack.iStart = iStart;
    readBack.uLength = uRead;
    return true;
}

} // namespace

bool dosClose(int16_t iFile)
{
    forgetReadBack(iFile);
    if (iFile >= 0 && iFile < LEASE_TABLE_SIZE)
        abLeased[iFile] = false;
    return close(iFile) == 0;
}

// A nearly full file system may refuse a whole request that a smaller one
// would still fit into (ext4 stops delaying allocation when space runs low,
// and then fails a write at its first page): the rest is offered in ever
// smaller pieces until not even one byte goes in, so that the last free
// blocks get covered too.
bool dosWrite(int16_t iFile, const void *pData, uint16_t uLength, uint16_t *puWritten)
{
    forgetReadBack(iFile);
    const char *pBytes = static_cast<const char *>(pData);
    uint16_t uDone = 0;
    uint16_t uPiece = uLength;
    bool bOk = true;
    while (uDone < uLength && uPiece > 0) {
        const uint16_t uRequest = uLength - uDone < uPiece ? static_cast<uint16_t>(uLength - uDone) : uPiece;
        ssize_t iWritten = write(iFile, pBytes + uDone, uRequest);
        if (iWritten > 0) {
            uDone = static_cast<uint16_t>(uDone + iWritten);
        } else if (iWritten < 0 && errno == EINTR) {
            continue;
        } else if (iWritten < 0 && (errno == ENOSPC || errno == EDQUOT)) {
            uPiece /= 2;
        } else {
            // A file at its size limit (the file system's, or the process's
            // own, ulimit -f, once SIGXFSZ is ignored) ends the write as DOS
            // ends it: successfully, with what fitted.
            bOk = iWritten == 0 || errno == EFBIG;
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

bool dosReadStored(int16_t iFile, ufsize uOffset, void *pData, uint16_t uLength, uint16_t *puRead)
{
    *puRead = 0;
    char *pBytes = static_cast<char *>(pData);
    while (*puRead < uLength) {
        const off_t iAt = static_cast<off_t>(uOffset + *puRead);
        const bool bHeld = readBack.iFile == iFile && iAt >= readBack.iStart
            && iAt < readBack.iStart + static_cast<off_t>(READ_BACK_WINDOW);
        if (!bHeld && !readWindowStored(iFile, iAt / static_cast<off_t>(DIRECT_ALIGNMENT) * static_cast<off_t>(DIRECT_ALIGNMENT)))
            return false;
        const size_t uInWindow = static_cast<size_t>(iAt - readBack.iStart);
        if (uInWindow >= readBack.uLength)
            break;   // the file's end
        size_t uCopy = readBack.uLength - uInWindow;
        if (uCopy > static_cast<size_t>(uLength - *puRead))
            uCopy = uLength - *puRead;
        memcpy(pBytes + *puRead, readBack.aData + uInWindow, uCopy);
        *puRead = static_cast<uint16_t>(*puRead + uCopy);
    }
    return true;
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
    forgetReadBack(iFile);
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

bool dosSetTimes(int16_t iFile, uint32_t uTime)
{
    timespec ts[2] = { timespecOf(uTime, 0), timespecOf(uTime, 0) };
    return futimens(iFile, ts) == 0;
}

bool dosGetFileId(int16_t iFile, DosFileId *pId)
{
    struct stat st;
    if (fstat(iFile, &st) != 0)
        return false;
    pId->uVolume = st.st_dev;
    pId->uIndex = st.st_ino;
    return true;
}

bool dosIsSameFile(const char *szPath, const DosFileId *pId)
{
    ResolvedPath resolved;
    struct stat st;
    return resolveEntry(szPath, &resolved) && fstatat(resolved.iFolder, resolved.szLast, &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(st.st_mode) && st.st_dev == pId->uVolume && st.st_ino == pId->uIndex;
}

// SEEK_DATA and SEEK_HOLE move the file's position, which is put back.
bool dosFindData(int16_t iFile, ufsize uFrom, ufsize *puStart, ufsize *puEnd)
{
    struct stat st;
    const off_t iPosition = lseek(iFile, 0, SEEK_CUR);
    if (iPosition < 0 || fstat(iFile, &st) != 0)
        return false;
    const off_t iStart = lseek(iFile, static_cast<off_t>(uFrom), SEEK_DATA);
    bool bOk = true;
    if (iStart >= 0) {
        const off_t iEnd = lseek(iFile, iStart, SEEK_HOLE);
        bOk = iEnd >= iStart;
        *puStart = static_cast<ufsize>(iStart);
        *puEnd = static_cast<ufsize>(iEnd);
    } else if (errno == ENXIO) {
        *puStart = *puEnd = static_cast<ufsize>(st.st_size);
    } else if (errno == EINVAL) {
        // No holes on this file system: all of it is data.
        *puStart = uFrom;
        *puEnd = UINT64_MAX;
    } else {
        bOk = false;
    }
    return lseek(iFile, iPosition, SEEK_SET) == iPosition && bOk;
}

// What the file system allocated for the file beyond its length: with
// clusters larger than the block size (ext4's bigalloc) neither st_blksize
// nor statvfs tells the cluster, but the allocation shows it.
ufsize dosTipLength(int16_t iFile)
{
    struct stat st;
    if (fstat(iFile, &st) != 0 || st.st_size < 0)
        return 0;
    const ufsize uAllocated = static_cast<ufsize>(st.st_blocks) * 512u;
    const ufsize uLength = static_cast<ufsize>(st.st_size);
    return uAllocated > uLength ? uAllocated - uLength : 0;
}

// Only a file shorter than one block that the file system counts less than
// a block for can live in its record: ext4 and f2fs count no block for
// inline data, ntfs-3g counts a resident value in bytes, rounded to 512,
// and a whole cluster for data outside the record; a file with a block of
// its own is not asked about further. FIEMAP then tells inline data by a
// flag of the file's first extent (a small sparse file has no extent);
// where the file system gives no extent map (FUSE: ntfs-3g, exfat-fuse),
// the count decides.
bool dosDataInRecord(int16_t iFile)
{
    struct stat st;
    if (fstat(iFile, &st) != 0 || st.st_size <= 0 || st.st_size >= st.st_blksize || st.st_blocks * 512 >= st.st_blksize)
        return false;
    // The map with room for one extent after it.
    uint64_t auRequest[(sizeof(struct fiemap) + sizeof(struct fiemap_extent)) / sizeof(uint64_t)] = {};
    struct fiemap *pMap = reinterpret_cast<struct fiemap *>(auRequest);
    pMap->fm_length = static_cast<uint64_t>(st.st_size);
    pMap->fm_extent_count = 1;
    if (ioctl(iFile, FS_IOC_FIEMAP, pMap) == 0)
        return pMap->fm_mapped_extents != 0 && (pMap->fm_extents[0].fe_flags & FIEMAP_EXTENT_DATA_INLINE) != 0;
    return errno == EOPNOTSUPP || errno == ENOTTY;
}

// The security and system namespaces hold labels and access lists, no user
// data; the user namespace holds what applications keep beside a file
// (Samba's alternate data streams among it), the trusted one the same for
// privileged ones. Each value is overwritten in place and committed before
// it is removed, so that its old bytes are not left in the inode or in the
// attribute block.
bool dosEraseExtraData(int16_t iFile)
{
    const ssize_t iListSize = flistxattr(iFile, nullptr, 0);
    if (iListSize <= 0)
        return iListSize == 0 || errno == ENOTSUP;
    char *pNames = static_cast<char *>(malloc(static_cast<size_t>(iListSize)));
    const size_t uValueMax = XATTR_SIZE_MAX;
    char *pValue = static_cast<char *>(calloc(1, uValueMax));
    const ssize_t iListed = pNames != nullptr && pValue != nullptr ? flistxattr(iFile, pNames, static_cast<size_t>(iListSize)) : -1;
    bool bOk = iListed >= 0;
    for (ssize_t i = 0; bOk && i < iListed; i += static_cast<ssize_t>(strlen(pNames + i)) + 1) {
        const char *szName = pNames + i;
        if (strncmp(szName, "user.", 5) != 0 && strncmp(szName, "trusted.", 8) != 0)
            continue;
        const ssize_t iSize = fgetxattr(iFile, szName, nullptr, 0);
        bOk = iSize >= 0 && static_cast<size_t>(iSize) <= uValueMax;
        if (bOk && iSize > 0)
            bOk = fsetxattr(iFile, szName, pValue, static_cast<size_t>(iSize), XATTR_REPLACE) == 0 && fsync(iFile) == 0;
        if (bOk)
            bOk = fremovexattr(iFile, szName) == 0;
    }
    free(pNames);
    free(pValue);
    return bOk && fsync(iFile) == 0;
}

namespace {

// statfs's numbers of the file systems that <linux/magic.h> does not name.
const long EXFAT_MAGIC = 0x2011BAB0;
const long NTFS_MAGIC = 0x5346544E;   // the old read-only driver
const long NTFS3_MAGIC = 0x7366746E;
const long ZFS_MAGIC = 0x2FC12FC1;
const long BCACHEFS_MAGIC = 0xCA451A4E;
const long NILFS_MAGIC = 0x3434;
const long SMB_MAGIC = 0x517B;
const long CIFS_MAGIC = 0xFF534D42;
const long SMB2_MAGIC = 0xFE534D42;

// The DOS attributes that a file system keeps for its entries itself, as
// Windows and DOS see them: vfat through its attribute ioctls, NTFS (ntfs-3g
// through FUSE, ntfs3) in an extended attribute of the system namespace, the
// 32-bit attribute word with its high byte first. ntfs-3g takes a file of
// length 0 with the system attribute for a FIFO, so the attributes must be
// cleared before a file is cut to nothing, as the other hosts clear them.
// Only on these file systems is an entry opened for its attributes.
enum StoredKind { NoneStored, FatStored, NtfsStored };
const char NTFS_ATTRIBUTES[] = "system.ntfs_attrib_be";
const uint8_t STORED_BITS = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

struct StoredAttributes {
    StoredKind eKind;
    uint32_t uWord;
};

// Where the file system of the folder may keep DOS attributes; its entries
// are on it, as mount points are never worked on.
StoredKind storedKindOf(int iFolder)
{
    struct statfs sf;
    if (fstatfs(iFolder, &sf) != 0)
        return NoneStored;
    if (sf.f_type == MSDOS_SUPER_MAGIC)
        return FatStored;
    return sf.f_type == FUSE_SUPER_MAGIC || sf.f_type == NTFS3_MAGIC ? NtfsStored : NoneStored;
}

// Reads what the file system keeps for the open entry; NoneStored where it
// keeps nothing (a FUSE file system other than ntfs-3g). False when it keeps
// them but they cannot be read.
bool readStored(int iEntry, StoredAttributes *pStored)
{
    pStored->uWord = 0;
    if (pStored->eKind == FatStored)
        return ioctl(iEntry, FAT_IOCTL_GET_ATTRIBUTES, &pStored->uWord) == 0;
    unsigned char abWord[4];
    const ssize_t iRead = fgetxattr(iEntry, NTFS_ATTRIBUTES, abWord, sizeof abWord);
    if (iRead < 0) {
        pStored->eKind = NoneStored;
        return errno == ENODATA || errno == EOPNOTSUPP;
    }
    pStored->uWord = static_cast<uint32_t>(abWord[0]) << 24 | static_cast<uint32_t>(abWord[1]) << 16
        | static_cast<uint32_t>(abWord[2]) << 8 | abWord[3];
    return iRead == sizeof abWord;
}

bool writeStored(int iEntry, const StoredAttributes &stored)
{
    if (stored.eKind == FatStored) {
        uint32_t uWord = stored.uWord;
        return ioctl(iEntry, FAT_IOCTL_SET_ATTRIBUTES, &uWord) == 0;
    }
    const unsigned char abWord[4] = { static_cast<unsigned char>(stored.uWord >> 24), static_cast<unsigned char>(stored.uWord >> 16),
                                      static_cast<unsigned char>(stored.uWord >> 8), static_cast<unsigned char>(stored.uWord) };
    return fsetxattr(iEntry, NTFS_ATTRIBUTES, abWord, sizeof abWord, XATTR_REPLACE) == 0;
}

// An entry whose attributes are asked for or set: a regular file or a real
// folder, *pStat describing it, and what its file system keeps of them,
// read through the entry opened without following a link and without
// waiting on anything (not opened where nothing is kept).
struct AttributeEntry {
    ResolvedPath resolved;
    struct stat st;
    Descriptor entry;
    StoredAttributes stored;
};

bool examineEntry(const char *szPath, AttributeEntry *pEntry)
{
    ResolvedPath &resolved = pEntry->resolved;
    if (!resolveEntry(szPath, &resolved) || fstatat(resolved.iFolder, resolved.szLast, &pEntry->st, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(pEntry->st.st_mode) || S_ISDIR(pEntry->st.st_mode)))
        return false;
    pEntry->stored.eKind = storedKindOf(resolved.iFolder);
    pEntry->stored.uWord = 0;
    if (pEntry->stored.eKind == NoneStored)
        return true;
    pEntry->entry.reset(openat(resolved.iFolder, resolved.szLast, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat stOpened;
    return pEntry->entry.valid() && fstat(pEntry->entry.get(), &stOpened) == 0 && sameObject(stOpened, pEntry->st)
        && readStored(pEntry->entry.get(), &pEntry->stored);
}

} // namespace

// Where the file system keeps DOS attributes, those are the entry's (the
// write permission still counts for read-only); elsewhere read-only is the
// write permission and hidden a name starting with a dot.
bool dosGetAttributes(const char *szPath, uint8_t *puAttrib)
{
    AttributeEntry entry;
    if (!examineEntry(szPath, &entry))
        return false;
    *puAttrib = attributesOf(entry.resolved.szLast, &entry.st);
    if (entry.stored.eKind != NoneStored)
        *puAttrib = static_cast<uint8_t>((*puAttrib & (DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY)) | (entry.stored.uWord & STORED_BITS));
    return true;
}

// Read-only is the write permission; where the file system keeps DOS
// attributes, the read-only, hidden, system and archive bits are set there
// (vfat sets the permission from them), and its other bits stay. Elsewhere
// hidden is the name and the other bits are not kept.
bool dosSetAttributes(const char *szPath, uint8_t uAttrib)
{
    AttributeEntry entry;
    if (!examineEntry(szPath, &entry))
        return false;
    mode_t uMode = entry.st.st_mode & 07777;
    const bool bReadOnly = (uMode & S_IWUSR) == 0;
    if ((uAttrib & DOS_ATTR_READONLY) != 0 && !bReadOnly)
        uMode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else if ((uAttrib & DOS_ATTR_READONLY) == 0 && bReadOnly)
        uMode |= S_IWUSR;
    if (uMode != (entry.st.st_mode & 07777) && entry.stored.eKind != FatStored
        && fchmodat(entry.resolved.iFolder, entry.resolved.szLast, uMode, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const uint32_t uWord = (entry.stored.uWord & ~static_cast<uint32_t>(STORED_BITS)) | (uAttrib & STORED_BITS);
    if (entry.stored.eKind == NoneStored || uWord == entry.stored.uWord)
        return true;
    entry.stored.uWord = uWord;
    return writeStored(entry.entry.get(), entry.stored);
}

bool dosRename(const char *szOldPath, const char *szNewPath)
{
    ResolvedPath from;
    ResolvedPath to;
    if (!resolveEntry(szOldPath, &from) || !resolveEntry(szNewPath, &to))
        return false;
    bool bRenamed = renameat2(from.iFolder, from.szLast, to.iFolder, to.szLast, RENAME_NOREPLACE) == 0;
    if (!bRenamed && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace flag: look first.
        struct stat st;
        bRenamed = fstatat(to.iFolder, to.szLast, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
            && renameat(from.iFolder, from.szLast, to.iFolder, to.szLast) == 0;
    }
    if (bRenamed)
        forgetFoldersBelow(szOldPath);
    return bRenamed;
}

bool dosDelete(const char *szPath)
{
    ResolvedPath resolved;
    return resolveEntry(szPath, &resolved) && unlinkat(resolved.iFolder, resolved.szLast, 0) == 0;
}

bool dosRemoveFolder(const char *szPath)
{
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return false;
    // The folder's entries were renamed and deleted in the cache only; once
    // the folder is gone its blocks are never written again, so the disk
    // would keep the entries as they were. Write them out first.
    Descriptor folder(openat(resolved.iFolder, resolved.szLast, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid() || isMountRoot(folder.get(), ""))
        return false;
    fsync(folder.get());
    if (unlinkat(resolved.iFolder, resolved.szLast, AT_REMOVEDIR) != 0)
        return false;
    forgetFoldersBelow(szPath);
    return true;
}

bool dosCommitFolder(const char *szPath)
{
    ResolvedPath resolved;
    if (!resolveEntry(szPath, &resolved))
        return false;
    Descriptor folder(openat(resolved.iFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.valid() && fsync(folder.get()) == 0;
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

namespace {

// The file system that holds szPath (its folder where the last part does
// not exist yet), and the drive letter of a drive path, 0 for a host path;
// false when the path leads nowhere.
bool fileSystemOf(const char *szPath, struct statfs *pInfo, struct stat *pFolder, char *pcDrive)
{
    ResolvedPath resolved;
    *pcDrive = dosHasDrive(szPath) ? dosUpperCase(szPath[0]) : '\0';
    return resolvePath(szPath, &resolved) && fstatfs(resolved.iFolder, pInfo) == 0 && fstat(resolved.iFolder, pFolder) == 0;
}

} // namespace

// A program that works through files gets no way to the raw blocks of a
// folder. Where deleting or renaming an entry leaves its name in the
// folder's blocks (FAT's and exFAT's deleted entries, NTFS's index and file
// records, XFS's and f2fs's directory blocks) or in old blocks of a
// copy-on-write tree (btrfs), the names are out of reach; so are those on
// another machine's disk (NFS, SMB). A FUSE file system backed by a block
// device (ntfs-3g, exfat-fuse; st_dev a real device) is one of the former;
// one that is not (sshfs and the like) cannot be told. ext4 and tmpfs leave
// no name the renames did not overwrite (the README names ext4's journal).
uint8_t dosNamesReach(const char *szPath, char *pcDrive)
{
    struct statfs info;
    struct stat stFolder;
    if (!fileSystemOf(szPath, &info, &stFolder, pcDrive))
        return DOS_NAMES_REACHED;
    switch (static_cast<long>(info.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case EXFAT_MAGIC:
    case NTFS_MAGIC:
    case NTFS3_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
        return DOS_NAMES_KEPT_BY_FILE_SYSTEM;
    case FUSE_SUPER_MAGIC:
        return major(stFolder.st_dev) != 0 ? DOS_NAMES_KEPT_BY_FILE_SYSTEM : DOS_NAMES_REACHED;
    case NFS_SUPER_MAGIC:
    case SMB_MAGIC:
    case CIFS_MAGIC:
    case SMB2_MAGIC:
        return DOS_NAMES_REMOTE;
    default:
        return DOS_NAMES_REACHED;
    }
}

// Copy-on-write file systems write the new data beside the old, and
// log-structured ones at the end of their log; the old blocks stay until
// the file system reuses them, out of any file's reach.
uint8_t dosCopiesKept(const char *szPath, char *pcDrive)
{
    struct statfs info;
    struct stat stFolder;
    if (!fileSystemOf(szPath, &info, &stFolder, pcDrive))
        return DOS_COPIES_NONE;
    switch (static_cast<long>(info.f_type)) {
    case BTRFS_SUPER_MAGIC:
    case ZFS_MAGIC:
    case BCACHEFS_MAGIC:
        return DOS_COPIES_COPY_ON_WRITE;
    case F2FS_SUPER_MAGIC:
    case NILFS_MAGIC:
        return DOS_COPIES_LOG_STRUCTURED;
    default:
        return DOS_COPIES_NONE;
    }
}

// A directory entry here holds the one name a file has, and a program that
// works through files gets no way to the raw blocks of a folder: what a
// file system keeps of deleted names (vfat's deleted entries) is out of
// reach, as the README says.
bool dosEraseLongName(const char *)
{
    return true;
}

bool dosEraseFreeNames(const char *)
{
    return true;
}

bool dosRootFolderFull(uint8_t)
{
    return false;
}

bool dosFindFirst(const char *szPattern, uint8_t uMask, DosFind *pFind)
{
    pFind->pHost = nullptr;
    pFind->bFailed = true;
    ResolvedPath resolved;
    if (!resolvePath(szPattern, &resolved) || resolved.szLast[0] == '\0')
        return false;
    const int iFolder = openat(resolved.iFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    const char *szDriveFolder = dosHasDrive(szPath) ? driveFolder(szPath[0]) : nullptr;
    return szDriveFolder != nullptr && stat(szDriveFolder, &stRoot) == 0 && sameObject(stFolder, stRoot);
}

namespace {

// The sysfs file szValue of the file system szType (ext4, f2fs) that holds
// szFolder; false when it has none (another file system, no sysfs).
bool fileSystemValueFile(const char *szFolder, const char *szType, const char *szValue, char *szFile, size_t uSize)
{
    struct stat st;
    char szLink[64];
    char szDevice[PATH_MAX];
    if (stat(szFolder, &st) != 0)
        return false;
    snprintf(szLink, sizeof szLink, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    if (realpath(szLink, szDevice) == nullptr)
        return false;
    const char *szName = strrchr(szDevice, '/');
    const int iLength = snprintf(szFile, uSize, "/sys/fs/%s/%s/%s", szType, szName != nullptr ? szName + 1 : szDevice, szValue);
    return iLength > 0 && static_cast<size_t>(iLength) < uSize && access(szFile, F_OK) == 0;
}

// The sysfs file of ext4's reserved clusters.
bool reservePoolFile(const char *szFolder, char *szFile, size_t uSize)
{
    return fileSystemValueFile(szFolder, "ext4", "reserved_clusters", szFile, uSize);
}

// A number the file system szType shows in sysfs as szValue; 0 when it
// shows none.
ufsize fileSystemValue(const char *szFolder, const char *szType, const char *szValueName)
{
    char szFile[PATH_MAX];
    char szValue[32] = "";
    if (!fileSystemValueFile(szFolder, szType, szValueName, szFile, sizeof szFile))
        return 0;
    Descriptor pool(open(szFile, O_RDONLY | O_CLOEXEC));
    const ssize_t iRead = pool.valid() ? read(pool.get(), szValue, sizeof szValue - 1) : -1;
    if (iRead <= 0)
        return 0;
    szValue[iRead] = '\0';
    return strtoull(szValue, nullptr, 10);
}

// XFS's own reserve (the reserved-blocks pool, 5 % of the drive or 8,192
// blocks, and the allocation groups' reservations for their indexes) is
// taken out of what statvfs counts free, though the blocks hold whatever
// they held: a fill cannot reach them. The allocation groups' own counts
// of free blocks show them. The pool is not lowered for root, as ext4's is:
// XFS keeps it so that files can still be deleted, and writes of other
// programs still be placed, on a full drive, which is what a fill makes.
struct XfsGroupGeometry {
    uint32_t uNumber;
    uint32_t uLength;
    uint32_t uFreeBlocks;
    uint32_t auCounts[5];
    uint64_t auReserved[12];
};
const unsigned long XFS_IOC_AG_GEOMETRY = _IOWR('X', 61, XfsGroupGeometry);

// Blocks free in the allocation groups of the XFS drive holding the open
// folder; 0 for another file system or where they cannot be read.
ufsize xfsFreeBlocks(int iFolder)
{
    struct statfs sf;
    if (fstatfs(iFolder, &sf) != 0 || sf.f_type != XFS_SUPER_MAGIC)
        return 0;
    ufsize uFree = 0;
    XfsGroupGeometry group;
    for (uint32_t uGroup = 0;; ++uGroup) {
        memset(&group, 0, sizeof group);
        group.uNumber = uGroup;
        if (ioctl(iFolder, XFS_IOC_AG_GEOMETRY, &group) != 0)
            return errno == EINVAL && uGroup != 0 ? uFree : 0;
        uFree += group.uFreeBlocks;
    }
}

// The pool's value before the fill, and the open sysfs file to put it back
// through; both are used from a signal handler too.
volatile sig_atomic_t iReserveFile = -1;
char szSavedReserve[32];
size_t uSavedReserveLength;

} // namespace

// Root may fill the blocks kept for root, so they count as free space to it;
// ext4's own pool does not. An ordinary user's files get neither. Only the
// ext2, ext3 and ext4 family keeps blocks for root: elsewhere what statvfs
// counts free beyond what is available (btrfs's room for its metadata) is
// the file system's own.
bool dosGetDiskFree(uint8_t uDrive, DosDiskFree *pFree)
{
    if (uDrive < 1 || uDrive > 26)
        return false;
    const char *szFolder = driveFolder(static_cast<char>('A' + uDrive - 1));
    Descriptor folder(szFolder != nullptr ? open(szFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    struct statvfs sv;
    if (!folder.valid() || fstatvfs(folder.get(), &sv) != 0)
        return false;
    pFree->uTotalClusters = sv.f_blocks;
    pFree->uSectorsPerCluster = 1;
    pFree->uBytesPerSector = sv.f_frsize;
    if (geteuid() == 0) {
        const ufsize uPool = fileSystemValue(szFolder, "ext4", "reserved_clusters");
        const ufsize uPoolBlocks = uPool < sv.f_bfree ? uPool : sv.f_bfree;
        pFree->uAvailClusters = sv.f_bfree - uPoolBlocks;
        pFree->uReservedClusters = uPoolBlocks;
        pFree->uReserveOwner = DOS_RESERVE_FILE_SYSTEM;
    } else {
        struct statfs sf;
        pFree->uAvailClusters = sv.f_bavail;
        pFree->uReservedClusters = sv.f_bfree - sv.f_bavail;
        pFree->uReserveOwner = fstatfs(folder.get(), &sf) == 0 && sf.f_type == EXT4_SUPER_MAGIC ? DOS_RESERVE_SUPERUSER
                                                                                                : DOS_RESERVE_FILE_SYSTEM;
    }
    // f2fs writes out of place and keeps over-provisioned segments of its
    // own, 2 MiB each, which no file takes: with the blocks freed by
    // deletions, which it reclaims only when it cleans a segment, they are
    // the free space a fill cannot reach. statvfs counts them in the total
    // only.
    const ufsize uF2fsKept = fileSystemValue(szFolder, "f2fs", "ovp_segments") * (2048 * 1024 / sv.f_frsize);
    const ufsize uXfsFree = xfsFreeBlocks(folder.get());
    if (uF2fsKept != 0) {
        pFree->uReservedClusters = uF2fsKept;
        pFree->uReserveOwner = DOS_RESERVE_FILE_SYSTEM;
    }
    if (uXfsFree > sv.f_bfree) {
        pFree->uReservedClusters = uXfsFree - pFree->uAvailClusters;
        pFree->uReserveOwner = DOS_RESERVE_FILE_SYSTEM;
    }
    if (pFree->uReservedClusters == 0)
        pFree->uReserveOwner = DOS_RESERVE_NONE;
    return true;
}

// Only root may change the pool; with it at 0 a fill takes every free block.
bool dosReleaseReserve(uint8_t uDrive)
{
    char szFile[PATH_MAX];
    const char *szFolder = uDrive >= 1 && uDrive <= 26 ? driveFolder(static_cast<char>('A' + uDrive - 1)) : nullptr;
    if (iReserveFile >= 0 || geteuid() != 0 || szFolder == nullptr || !reservePoolFile(szFolder, szFile, sizeof szFile))
        return false;
    Descriptor pool(open(szFile, O_RDWR | O_CLOEXEC));
    const ssize_t iRead = pool.valid() ? pread(pool.get(), szSavedReserve, sizeof szSavedReserve, 0) : -1;
    if (iRead <= 0 || static_cast<size_t>(iRead) >= sizeof szSavedReserve)
        return false;
    uSavedReserveLength = static_cast<size_t>(iRead);
    if (pwrite(pool.get(), "0\n", 2, 0) != 2)
        return false;
    iReserveFile = pool.release();
    return true;
}

// Async-signal-safe: pwrite and close only.
void dosRestoreReserve()
{
    const int iFile = iReserveFile;
    if (iFile < 0)
        return;
    iReserveFile = -1;
    // A failure cannot be reported from here; the pool is back at the
    // file system's next mount in any case.
    const ssize_t iWritten = pwrite(iFile, szSavedReserve, uSavedReserveLength, 0);
    static_cast<void>(iWritten);
    close(iFile);
}

// Not in the exported headers of every kernel: the journal's checkpoint,
// which writes every block it holds to its place (Linux 5.13 and later).
#ifndef EXT4_IOC_CHECKPOINT
#define EXT4_IOC_CHECKPOINT _IOW('f', 43, uint32_t)
#endif

bool dosSettleBookkeeping(uint8_t uDrive)
{
    const char *szFolder = uDrive >= 1 && uDrive <= 26 ? driveFolder(static_cast<char>('A' + uDrive - 1)) : nullptr;
    Descriptor folder(szFolder != nullptr ? open(szFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    struct statfs sf;
    if (!folder.valid() || fstatfs(folder.get(), &sf) != 0 || sf.f_type != EXT4_SUPER_MAGIC)
        return false;
    uint32_t uFlags = 0;
    if (ioctl(folder.get(), EXT4_IOC_CHECKPOINT, &uFlags) == 0)
        return true;
    return errno == ENODEV;   // no journal: the blocks went to their place when the file was committed
}

uint16_t dosGetProcessId()
{
    return static_cast<uint16_t>(getpid());
}

void dosNow(DosClock *pClock)
{
    const time_t tNow = time(nullptr);
    struct tm tmUtc;
    gmtime_r(&tNow, &tmUtc);
    *pClock = DosClock { static_cast<uint16_t>(tmUtc.tm_year + 1900), static_cast<uint8_t>(tmUtc.tm_mon + 1),
                         static_cast<uint8_t>(tmUtc.tm_mday), static_cast<uint8_t>(tmUtc.tm_hour),
                         static_cast<uint8_t>(tmUtc.tm_min), static_cast<uint8_t>(tmUtc.tm_sec), true };
}

uint32_t dosMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

bool dosHostName(char *szName, uint16_t uSize)
{
    if (gethostname(szName, uSize) == 0 && memchr(szName, '\0', uSize) != nullptr)
        return true;
    szName[0] = '\0';
    return false;
}

void dosHostOs(char *szOs, uint16_t uSize)
{
    struct utsname name;
    if (uname(&name) == 0)
        snprintf(szOs, uSize, "%s %s", name.sysname, name.release);
    else
        szOs[0] = '\0';
}

uint32_t dosLastError()
{
    return static_cast<uint32_t>(errno);
}

// Names are bytes; UTF-8 (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF) is what they are read as. Valid runs go to the
// sink as they are.
bool dosNameToUtf8(const char *szName, DosTextSink pSink, void *pTarget)
{
    static const char REPLACEMENT[] = "\xEF\xBF\xBD";
    const unsigned char *p = reinterpret_cast<const unsigned char *>(szName);
    const unsigned char *pRun = p;
    bool bValid = true;
    while (*p != '\0') {
        size_t uLength = *p < 0x80 ? 1 : (*p >= 0xC2 && *p <= 0xDF) ? 2 : (*p >= 0xE0 && *p <= 0xEF) ? 3
            : (*p >= 0xF0 && *p <= 0xF4) ? 4 : 0;
        for (size_t i = 1; i < uLength; ++i) {
            const unsigned char uLow = (i == 1 && *p == 0xE0) ? 0xA0 : (i == 1 && *p == 0xF0) ? 0x90 : 0x80;
            const unsigned char uHigh = (i == 1 && *p == 0xED) ? 0x9F : (i == 1 && *p == 0xF4) ? 0x8F : 0xBF;
            if (p[i] < uLow || p[i] > uHigh) {
                uLength = 0;
                break;
            }
        }
        if (uLength != 0) {
            p += uLength;
            continue;
        }
        if (p != pRun)
            pSink(pTarget, reinterpret_cast<const char *>(pRun), static_cast<uint16_t>(p - pRun));
        pSink(pTarget, REPLACEMENT, 3);
        bValid = false;
        pRun = ++p;
    }
    if (p != pRun)
        pSink(pTarget, reinterpret_cast<const char *>(pRun), static_cast<uint16_t>(p - pRun));
    return bValid;
}

namespace {

// The first line of a small file of /sys into szLine; false when there is
// none.
bool readSysLine(const char *szFile, char *szLine, size_t uSize)
{
    FILE *pFile = fopen(szFile, "r");
    if (pFile == nullptr)
        return false;
    const bool bRead = fgets(szLine, static_cast<int>(uSize), pFile) != nullptr;
    fclose(pFile);
    return bRead;
}

// A block device's queue flag "rotational" is 0 for solid state; a
// partition's queue is its disk's, one folder up.
bool isSolidState(dev_t device)
{
    char szFile[96];
    char szLine[16];
    static const char *const QUEUES[] = { "queue", "../queue" };
    for (const char *szQueue : QUEUES) {
        snprintf(szFile, sizeof szFile, "/sys/dev/block/%u:%u/%s/rotational", major(device), minor(device), szQueue);
        if (readSysLine(szFile, szLine, sizeof szLine))
            return szLine[0] == '0';
    }
    return false;
}

// The mount of that device journals file data when its options, the
// super block's after the " - " of mountinfo, hold data=journal.
bool journalsData(dev_t device)
{
    FILE *pFile = fopen("/proc/self/mountinfo", "r");
    if (pFile == nullptr)
        return false;
    char szDevice[32];
    snprintf(szDevice, sizeof szDevice, " %u:%u ", major(device), minor(device));
    char szLine[4096];
    bool bJournal = false;
    while (!bJournal && fgets(szLine, sizeof szLine, pFile) != nullptr) {
        const char *szOptions = strstr(szLine, " - ");
        bJournal = strstr(szLine, szDevice) != nullptr && szOptions != nullptr && strstr(szOptions, "data=journal") != nullptr;
    }
    fclose(pFile);
    return bJournal;
}

} // namespace

uint8_t dosCoverage(const char *szPath)
{
    char szFull[DOS_MAX_PATH];
    struct stat st;
    if (!dosFullPath(szPath, szFull))
        return 0;
    if (stat(szFull, &st) != 0) {
        szFull[lastPartStart(szFull)] = '\0';
        if (stat(szFull[0] != '\0' ? szFull : ".", &st) != 0)
            return 0;
    }
    return static_cast<uint8_t>((isSolidState(st.st_dev) ? DOS_COVERAGE_SOLID_STATE : 0)
                                | (journalsData(st.st_dev) ? DOS_COVERAGE_DATA_JOURNAL : 0));
}

// A drive letter is replaced by its mapped folder; the folder part is then
// resolved by realpath and the last part joined to it.
bool dosFullPath(const char *szPath, char *szFull)
{
    char szMapped[PATH_MAX];
    const char *szFolder = dosHasDrive(szPath) ? driveFolder(szPath[0]) : "";
    if (szFolder == nullptr || snprintf(szMapped, sizeof szMapped, "%s%s%s", szFolder, *szFolder != '\0' ? "/" : "",
                                        dosHasDrive(szPath) ? szPath + 2 : szPath) >= static_cast<int>(sizeof szMapped))
        return false;
    const size_t uLast = lastPartStart(szMapped);
    char szLast[DOS_MAX_PATH];
    if (strlen(szMapped + uLast) >= sizeof szLast)
        return false;
    strcpy(szLast, szMapped + uLast);
    const bool bSpecialLast = szLast[0] == '\0' || strcmp(szLast, ".") == 0 || strcmp(szLast, "..") == 0;
    if (bSpecialLast)
        szLast[0] = '\0';
    else
        szMapped[uLast] = '\0';
    char szResolved[PATH_MAX];
    if (realpath(szMapped[0] == '\0' ? "." : szMapped, szResolved) == nullptr)
        return false;
    const bool bRoot = strcmp(szResolved, "/") == 0;
    return snprintf(szFull, DOS_MAX_PATH, "%s%s%s", szResolved, bRoot || szLast[0] == '\0' ? "" : "/", szLast)
        < DOS_MAX_PATH;
}

bool dosReplace(const char *szOldPath, const char *szNewPath)
{
    char szOldFull[DOS_MAX_PATH];
    char szNewFull[DOS_MAX_PATH];
    return dosFullPath(szOldPath, szOldFull) && dosFullPath(szNewPath, szNewFull) && rename(szOldFull, szNewFull) == 0;
}
