// The DOS services on POSIX hosts. A drive letter X: is a host folder named
// by the environment variable PURGIXD_DRIVE_X, the way a DOS emulator mounts
// one; paths without a drive are host paths.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE   // renameat2
#endif
#include "dosio.h"
#include "find_results.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

// Host paths may be longer than the tool's own, since the drive's folder is
// put in front.
enum { HOST_MAX_PATH = PATH_MAX };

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

// Turns the tool's path into a host path. Fails for an unmapped drive and
// for a result that does not fit.
bool toHostPath(const char *szPath, char *szHost)
{
    if (szPath == nullptr)
        return false;
    int iLength;
    if (isDriveLetter(szPath[0]) && szPath[1] == ':') {
        const char *szFolder = driveFolder(szPath[0]);
        if (szFolder == nullptr) {
            errno = ENOENT;
            return false;
        }
        const char *szRest = szPath + 2;
        while (*szRest == '/')
            ++szRest;
        iLength = snprintf(szHost, HOST_MAX_PATH, "%s/%s", szFolder, szRest);
    } else {
        iLength = snprintf(szHost, HOST_MAX_PATH, "%s", szPath);
    }
    if (iLength < 0 || iLength >= HOST_MAX_PATH) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

bool isRegularFile(const char *szHost, struct stat *pStat)
{
    return lstat(szHost, pStat) == 0 && S_ISREG(pStat->st_mode);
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

// Opens a regular file without following a link and without blocking on a
// FIFO that took its place; anything else is closed again and refused.
int16_t openRegular(const char *szHost, int iFlags, const struct stat *pExpected)
{
    int iDescriptor = open(szHost, iFlags | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (iDescriptor < 0)
        return -1;
    struct stat st;
    bool bSame = fstat(iDescriptor, &st) == 0 && S_ISREG(st.st_mode)
        && (pExpected == nullptr || (st.st_dev == pExpected->st_dev && st.st_ino == pExpected->st_ino));
    if (!bSame || fcntl(iDescriptor, F_SETFL, fcntl(iDescriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(iDescriptor);
        return -1;
    }
    return toHandle(iDescriptor);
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

const char *namePart(const char *szPath)
{
    const char *szName = strrchr(szPath, '/');
    return szName != nullptr ? szName + 1 : szPath;
}

// Lists the folder once: regular files and real folders on the folder's own
// file system whose names match and whose attributes the mask admits.
bool takeSnapshot(const char *szFolder, const char *szWildcard, uint8_t uMask, DosFind *pFind)
{
    int iFolder = open(szFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return false;
    struct stat stFolder;
    DIR *pDir = fstat(iFolder, &stFolder) == 0 ? fdopendir(iFolder) : nullptr;
    if (pDir == nullptr) {
        close(iFolder);
        return false;
    }
    const uint8_t uNeedsMask = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    bool bOk = true;
    for (struct dirent *pEntry = readdir(pDir); pEntry != nullptr && bOk; pEntry = readdir(pDir)) {
        const char *szName = pEntry->d_name;
        struct stat st;
        if (!dosMatchWildcard(szWildcard, szName) || fstatat(dirfd(pDir), szName, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        bool bDotEntry = strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0;
        bool bKind = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
        if (!bKind || (!bDotEntry && st.st_dev != stFolder.st_dev))
            continue;
        uint8_t uAttrib = attributesOf(szName, &st);
        if ((uAttrib & uNeedsMask & ~uMask) == 0)
            bOk = findResultsAdd(pFind, szName, uAttrib);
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

} // namespace

int16_t dosOpen(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    struct stat st;
    if (!toHostPath(szPath, szHost) || !isRegularFile(szHost, &st))
        return -1;
    return openRegular(szHost, 0, &st);
}

int16_t dosCreate(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    struct stat st;
    if (!toHostPath(szPath, szHost))
        return -1;
    if (lstat(szHost, &st) == 0 && !S_ISREG(st.st_mode))
        return -1;
    return openRegular(szHost, O_CREAT | O_TRUNC, nullptr);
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
    pStamp->uDate = static_cast<uint16_t>(((tmLocal.tm_year - 80) << 9) | ((tmLocal.tm_mon + 1) << 5) | tmLocal.tm_mday);
    pStamp->uTime = static_cast<uint16_t>((tmLocal.tm_hour << 11) | (tmLocal.tm_min << 5) | (tmLocal.tm_sec / 2));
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
    char szHost[HOST_MAX_PATH];
    struct stat st;
    if (!toHostPath(szPath, szHost) || lstat(szHost, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    *puAttrib = attributesOf(namePart(szHost), &st);
    return true;
}

// Only read-only can be changed: it is the write permission. Hidden is the
// name, the other bits are not kept.
bool dosSetAttributes(const char *szPath, uint8_t uAttrib)
{
    char szHost[HOST_MAX_PATH];
    struct stat st;
    if (!toHostPath(szPath, szHost) || lstat(szHost, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;
    mode_t uMode = st.st_mode & 07777;
    bool bReadOnly = (uMode & S_IWUSR) == 0;
    if ((uAttrib & DOS_ATTR_READONLY) != 0 && !bReadOnly)
        uMode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else if ((uAttrib & DOS_ATTR_READONLY) == 0 && bReadOnly)
        uMode |= S_IWUSR;
    else
        return true;
    return chmod(szHost, uMode) == 0;
}

bool dosSetTimes(const char *szPath, uint32_t uTime)
{
    char szHost[HOST_MAX_PATH];
    if (!toHostPath(szPath, szHost))
        return false;
    timespec ts[2] = { timespecOf(uTime, 0), timespecOf(uTime, 0) };
    return utimensat(AT_FDCWD, szHost, ts, AT_SYMLINK_NOFOLLOW) == 0;
}

bool dosRename(const char *szOldPath, const char *szNewPath)
{
    char szOldHost[HOST_MAX_PATH];
    char szNewHost[HOST_MAX_PATH];
    if (!toHostPath(szOldPath, szOldHost) || !toHostPath(szNewPath, szNewHost))
        return false;
    if (renameat2(AT_FDCWD, szOldHost, AT_FDCWD, szNewHost, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: look first.
    struct stat st;
    if (lstat(szNewHost, &st) == 0 || errno != ENOENT)
        return false;
    return rename(szOldHost, szNewHost) == 0;
}

bool dosDelete(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    return toHostPath(szPath, szHost) && unlink(szHost) == 0;
}

bool dosRemoveFolder(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    if (!toHostPath(szPath, szHost))
        return false;
    // The folder's entries were renamed and deleted in the cache only; once
    // the folder is gone its blocks are never written again, so the disk
    // would keep the entries as they were. Write them out first.
    int iFolder = open(szHost, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (iFolder >= 0) {
        fsync(iFolder);
        close(iFolder);
    }
    return rmdir(szHost) == 0;
}

bool dosRemoveLinks(const char *szFolder)
{
    char szHost[HOST_MAX_PATH];
    if (!toHostPath(szFolder, szHost))
        return false;
    DIR *pDir = opendir(szHost);
    if (pDir == nullptr)
        return false;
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
    char szHost[HOST_MAX_PATH];
    pFind->pHost = nullptr;
    if (!toHostPath(szPattern, szHost))
        return false;
    char *szWildcard = strrchr(szHost, '/');
    const char *szFolder = ".";
    if (szWildcard != nullptr) {
        *szWildcard++ = '\0';
        szFolder = szHost[0] != '\0' ? szHost : "/";
    } else {
        szWildcard = szHost;
    }
    if (!findResultsStart(pFind))
        return false;
    return findResultsFirst(pFind, takeSnapshot(szFolder, szWildcard, uMask, pFind));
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
