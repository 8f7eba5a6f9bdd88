/* Preloaded into purgixd by the tests to stand in for a file system whose
 * commit, truncation, close or read fails: PURGIXD_TEST_FAIL names the call
 * (fdatasync, fsync, ftruncate, close or pread) and PURGIXD_TEST_FAIL_NAME a
 * part of the file names it fails for; every other call goes through
 * unchanged.
 * PURGIXD_TEST_FAIL=direct stands in for a file system without direct I/O:
 * O_DIRECT set on such a file is refused with EINVAL.
 * PURGIXD_TEST_FAIL=statvfs instead counts only half the free blocks (but
 * never none of some), as a file system does while blocks released a
 * moment ago are not yet counted free. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

static int failsFor(const char *szCall, int iDescriptor)
{
    const char *szWanted = getenv("PURGIXD_TEST_FAIL");
    const char *szName = getenv("PURGIXD_TEST_FAIL_NAME");
    if (szWanted == NULL || szName == NULL || strcmp(szWanted, szCall) != 0)
        return 0;
    char szLink[64];
    char szTarget[4096];
    snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", iDescriptor);
    const ssize_t iLength = readlink(szLink, szTarget, sizeof szTarget - 1);
    if (iLength <= 0)
        return 0;
    szTarget[iLength] = '\0';
    return strstr(szTarget, szName) != NULL;
}

int fdatasync(int iDescriptor)
{
    if (failsFor("fdatasync", iDescriptor)) {
        errno = EIO;
        return -1;
    }
    int (*pReal)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return pReal(iDescriptor);
}

int ftruncate(int iDescriptor, off_t iLength)
{
    if (failsFor("ftruncate", iDescriptor)) {
        errno = EIO;
        return -1;
    }
    int (*pReal)(int, off_t) = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
    return pReal(iDescriptor, iLength);
}

/* The descriptor is closed all the same, as close does on EIO. */
int close(int iDescriptor)
{
    const int bFail = failsFor("close", iDescriptor);
    int (*pReal)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    const int iResult = pReal(iDescriptor);
    if (bFail) {
        errno = EIO;
        return -1;
    }
    return iResult;
}

int statvfs(const char *szPath, struct statvfs *pInfo)
{
    int (*pReal)(const char *, struct statvfs *) = (int (*)(const char *, struct statvfs *))dlsym(RTLD_NEXT, "statvfs");
    const int iResult = pReal(szPath, pInfo);
    const char *szWanted = getenv("PURGIXD_TEST_FAIL");
    if (iResult == 0 && szWanted != NULL && strcmp(szWanted, "statvfs") == 0) {
        pInfo->f_bfree = (pInfo->f_bfree + 1) / 2;
        pInfo->f_bavail = (pInfo->f_bavail + 1) / 2;
    }
    return iResult;
}

/* PURGIXD_TEST_FAIL=fsync fails the commit of a folder (or file) whose path
 * holds PURGIXD_TEST_FAIL_NAME. */
int fsync(int iDescriptor)
{
    if (failsFor("fsync", iDescriptor)) {
        errno = EIO;
        return -1;
    }
    int (*pReal)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return pReal(iDescriptor);
}

/* PURGIXD_TEST_FAIL=pread changes every byte of every read of a file whose
 * path holds PURGIXD_TEST_FAIL_NAME: a disk that does not keep what it was
 * given, wherever in the read the compared range lies. */
ssize_t pread(int iDescriptor, void *pBuffer, size_t uCount, off_t iOffset)
{
    ssize_t (*pReal)(int, void *, size_t, off_t) = (ssize_t (*)(int, void *, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    const ssize_t iRead = pReal(iDescriptor, pBuffer, uCount, iOffset);
    if (iRead > 0 && failsFor("pread", iDescriptor)) {
        for (ssize_t i = 0; i < iRead; ++i)
            ((unsigned char *)pBuffer)[i] ^= 0x5A;
    }
    return iRead;
}

/* Every command of fcntl the tool uses takes an int or no argument. */
static int directRefused(const char *szReal, int iDescriptor, int iCommand, va_list args)
{
    const long lArgument = va_arg(args, long);
    if (iCommand == F_SETFL && (lArgument & O_DIRECT) != 0 && failsFor("direct", iDescriptor)) {
        errno = EINVAL;
        return -1;
    }
    int (*pReal)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, szReal);
    return pReal(iDescriptor, iCommand, lArgument);
}

int fcntl(int iDescriptor, int iCommand, ...)
{
    va_list args;
    va_start(args, iCommand);
    const int iResult = directRefused("fcntl", iDescriptor, iCommand, args);
    va_end(args);
    return iResult;
}

int fcntl64(int iDescriptor, int iCommand, ...)
{
    va_list args;
    va_start(args, iCommand);
    const int iResult = directRefused("fcntl64", iDescriptor, iCommand, args);
    va_end(args);
    return iResult;
}
