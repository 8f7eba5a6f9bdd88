// The DOS services over INT 21h, for the real-mode build (the runtime in
// dosrt/). DOS sizes are 32-bit: offsets beyond that are refused. FAT has no
// links, so the only entries refused besides folders are character devices
// (CON, NUL, ...), which DOS opens under any folder.
#include "dosio.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "dosfat.h"
#include "oem_codepages.h"
#include "dosrt/dosrt.h"

namespace {

enum {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_NO_MORE_FILES = 18,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_FILE_EXISTS = 80
};

// Open modes of AH=3Dh: read and write, with no sharing rule or with other
// processes denied writing.
const uint8_t OPEN_READ_WRITE = 0x02;
const uint8_t OPEN_READ_WRITE_DENY_WRITE = 0x22;

// A listing is refused when less stack than this is left, so that a deep
// tree fails its walk instead of overrunning the heap.
const uint16_t FIND_STACK_RESERVE = 1536;

// The first stamp DOS can hold is 1980-01-01 00:00:00 (315532800 seconds
// after 1970); earlier times become the all-zero stamp.
const uint32_t DOS_EPOCH = 315532800u;

bool call(uint16_t uAx, uint16_t uBx, uint16_t uCx, uint16_t uDx, DosRegs *pRegs)
{
    *pRegs = DosRegs { uAx, uBx, uCx, uDx, 0, 0 };
    return dosrtCall(pRegs);
}

bool call(uint16_t uAx, uint16_t uBx, uint16_t uCx, uint16_t uDx)
{
    DosRegs regs;
    return call(uAx, uBx, uCx, uDx, &regs);
}

// DOS cuts every part of a path to 8.3 without a word, so a longer part
// would name another file or folder. A part fits when it is "." or "..", or
// at most 8 characters, then at most one dot and 3 more.
bool partFits(const char *pStart, const char *pEnd)
{
    const size_t uLength = static_cast<size_t>(pEnd - pStart);
    if ((uLength == 1 && pStart[0] == '.') || (uLength == 2 && pStart[0] == '.' && pStart[1] == '.'))
        return true;
    const char *pDot = pStart;
    while (pDot < pEnd && *pDot != '.')
        ++pDot;
    if (pDot - pStart > 8)
        return false;
    if (pDot == pEnd)
        return true;
    for (const char *p = pDot + 1; p < pEnd; ++p) {
        if (*p == '.')
            return false;
    }
    return pEnd - pDot - 1 <= 3;
}

// Whether every part of szPath fits 8.3; the last part is left out when it
// is a search pattern, whose matches are checked by name instead.
bool pathFits(const char *szPath, bool bCheckLast)
{
    if (szPath == nullptr || strlen(szPath) >= DOS_MAX_PATH)
        return false;
    const char *p = szPath[0] != '\0' && szPath[1] == ':' ? szPath + 2 : szPath;
    for (;;) {
        const char *pEnd = p;
        while (*pEnd != '\0' && !dosIsSeparator(*pEnd))
            ++pEnd;
        const bool bLast = *pEnd == '\0';
        if ((!bLast || bCheckLast) && !partFits(p, pEnd))
            return false;
        if (bLast)
            return true;
        p = pEnd + 1;
    }
}

// Whether the drive of an open file has no free cluster left; AH=44h
// AL=00h gives the drive (0 for A) in the low bits of DX.
bool driveFull(int16_t iFile)
{
    DosRegs regs;
    if (!call(0x4400, static_cast<uint16_t>(iFile), 0, 0, &regs))
        return false;
    call(0x3600, 0, 0, static_cast<uint16_t>((regs.dx & 0x3F) + 1), &regs);
    return regs.ax != 0xFFFF && regs.bx == 0;
}

bool isDevice(int16_t iFile)
{
    DosRegs regs;
    return !call(0x4400, static_cast<uint16_t>(iFile), 0, 0, &regs) || (regs.dx & 0x80) != 0;
}

// Opens a regular file with an AH=3Dh mode; -1 with the DOS error in
// *puError on failure. A character device that answers to the name is
// closed again and refused.
int16_t openRegular(const char *szPath, uint8_t uMode, uint16_t *puError)
{
    *puError = 0;
    DosRegs regs;
    if (!pathFits(szPath, true)) {
        *puError = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    if (!call(0x4300, 0, 0, nearOffset(szPath), &regs)) {
        *puError = regs.ax;
        return -1;
    }
    if ((regs.cx & (DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME)) != 0) {
        *puError = ERROR_ACCESS_DENIED;
        return -1;
    }
    if (!call(static_cast<uint16_t>(0x3D00 | uMode), 0, 0, nearOffset(szPath), &regs)) {
        *puError = regs.ax;
        return -1;
    }
    const int16_t iFile = static_cast<int16_t>(regs.ax);
    if (isDevice(iFile)) {
        dosClose(iFile);
        *puError = ERROR_ACCESS_DENIED;
        return -1;
    }
    return iFile;
}

// A search snapshot lives in a far block: paragraph 0 holds the count of
// entries and the index of the next one to hand out, each further paragraph
// one entry. pHost holds the block's segment, not a near pointer.
struct SnapshotHeader {
    uint16_t uCount;
    uint16_t uNext;
};

struct SnapshotEntry {
    char szName[13];   // 8.3 and the zero
    uint8_t uAttrib;
    uint8_t uPadding[2];
};
static_assert(sizeof(SnapshotEntry) == 16, "one entry per paragraph");

uint16_t snapshotOf(const DosFind *pFind)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pFind->pHost));
}


// Inserts an entry into the first uCount entries of the block, keeping
// them sorted.
void insertSorted(uint16_t uSegment, uint16_t uCount, const SnapshotEntry *pEntry)
{
    uint16_t uAt = uCount;
    SnapshotEntry before;
    while (uAt > 0) {
        dosrtFarRead(static_cast<uint16_t>(uSegment + uAt), 0, &before, sizeof before);
        if (dosCompareNames(before.szName, pEntry->szName) <= 0)
            break;
        dosrtFarWrite(static_cast<uint16_t>(uSegment + uAt + 1), 0, &before, sizeof before);
        --uAt;
    }
    dosrtFarWrite(static_cast<uint16_t>(uSegment + uAt + 1), 0, pEntry, sizeof *pEntry);
}

// The DTA that AH=4Eh/4Fh fill; every search runs to its end inside
// dosFindFirst, so one is enough.
struct DiskTransferArea {
    uint8_t uReserved[21];
    uint8_t uAttrib;
    uint8_t uStampAndSize[8];
    char szName[13];
};
static_assert(sizeof(DiskTransferArea) == 43, "the DOS layout");
DiskTransferArea dta;

// One pass over the folder's entries: AH=4Eh, then AH=4Fh until DOS has no
// more. Hidden, system and folder entries are asked for; the caller's mask
// is applied by the caller. *puError receives the error that ended it.
bool searchFirst(const char *szPattern, uint16_t *puError)
{
    DosRegs regs;
    call(0x1A00, 0, 0, nearOffset(&dta));
    const uint16_t uAll = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    const bool bFound = call(0x4E00, 0, uAll, nearOffset(szPattern), &regs);
    *puError = bFound ? 0 : regs.ax;
    return bFound;
}

bool searchNext()
{
    return call(0x4F00, 0, 0, 0);
}

// Whether the entry in the DTA is one the search hands out: no volume label
// or device, no hidden, system or folder bit outside the mask, and a name
// that the pattern matches by the tool's rules (DOS cut the pattern to 8.3).
bool admitted(const char *szWildcard, uint8_t uMask)
{
    const uint8_t uAttrib = dta.uAttrib;
    const uint8_t uNeedsMask = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    if ((uAttrib & (DOS_ATTR_VOLUME | 0x40)) != 0 || (uAttrib & uNeedsMask & ~uMask) != 0)
        return false;
    return dosMatchWildcard(szWildcard, dta.szName);
}

uint16_t dosDateOf(const struct tm *pTime)
{
    return static_cast<uint16_t>(((pTime->tm_year - 80) << 9) | ((pTime->tm_mon + 1) << 5) | pTime->tm_mday);
}

uint16_t dosTimeOf(const struct tm *pTime)
{
    return static_cast<uint16_t>((pTime->tm_hour << 11) | (pTime->tm_min << 5) | (pTime->tm_sec / 2));
}

// Whether the path names a root by its spelling alone: a drive, then only
// separators, "." and ".." that never leave the root.
bool spelledAsRoot(const char *szPath)
{
    const char *p = szPath[0] != '\0' && szPath[1] == ':' ? szPath + 2 : szPath;
    if (!dosIsSeparator(*p))
        return false;
    int iDepth = 0;
    while (*p != '\0') {
        while (dosIsSeparator(*p))
            ++p;
        const char *pEnd = p;
        while (*pEnd != '\0' && !dosIsSeparator(*pEnd))
            ++pEnd;
        const size_t uLength = static_cast<size_t>(pEnd - p);
        if (uLength == 2 && p[0] == '.' && p[1] == '.')
            iDepth = iDepth > 0 ? iDepth - 1 : 0;
        else if (uLength != 0 && !(uLength == 1 && p[0] == '.'))
            ++iDepth;
        p = pEnd;
    }
    return iDepth == 0;
}

} // namespace

// DOS gives a program its standard handles; COMMAND.COM has no way to
// start one with them closed.
void dosOpenStandardStreams()
{
}

// Nothing runs beside the tool that could open the file meanwhile.
int16_t dosOpen(const char *szPath)
{
    uint16_t uError;
    return openRegular(szPath, OPEN_READ_WRITE, &uError);
}

int16_t dosOpenUnshared(const char *szPath, bool *pbInUse)
{
    uint16_t uError;
    const int16_t iFile = openRegular(szPath, OPEN_READ_WRITE_DENY_WRITE, &uError);
    *pbInUse = iFile < 0 && uError == ERROR_SHARING_VIOLATION;
    return iFile;
}

bool dosHeldExclusively(int16_t)
{
    return true;
}

// AH=5Bh creates only a new file and fails with error 80 when the name is
// taken; a device answering to the name counts as taken.
int16_t dosCreateNew(const char *szPath, bool *pbExists)
{
    *pbExists = false;
    DosRegs regs;
    if (!pathFits(szPath, true))
        return -1;
    if (!call(0x5B00, 0, DOS_ATTR_NORMAL, nearOffset(szPath), &regs)) {
        *pbExists = regs.ax == ERROR_FILE_EXISTS;
        return -1;
    }
    const int16_t iFile = static_cast<int16_t>(regs.ax);
    if (isDevice(iFile)) {
        dosClose(iFile);
        *pbExists = true;
        return -1;
    }
    return iFile;
}

bool dosClose(int16_t iFile)
{
    return call(0x3E00, static_cast<uint16_t>(iFile), 0, 0);
}

// The last block written, which dosCommit reads back in part.
struct LastWrite {
    int16_t iFile;
    const void *pData;
    uint32_t uPosition;
    uint16_t uWritten;
};
LastWrite lastWrite = { -1, nullptr, 0, 0 };
uint8_t aReadBack[512];

// DOS itself reports a full disk as a short count, but also a write it
// could not make at all (0 bytes on a write-protected disk whose critical
// error was answered Fail): a short count is a success only when the drive
// really has no room left. DOS looks for Ctrl-C in console output, which a
// silent run makes none of during a wipe, so the keyboard is looked at once
// per block too.
bool dosWrite(int16_t iFile, const void *pData, uint16_t uLength, uint16_t *puWritten)
{
    dosrtPollBreak();
    DosRegs regs;
    lastWrite.iFile = -1;
    bool bOk = call(0x4201, static_cast<uint16_t>(iFile), 0, 0, &regs);
    const uint32_t uPosition = static_cast<uint32_t>(regs.dx) << 16 | regs.ax;
    bOk = bOk && call(0x4000, static_cast<uint16_t>(iFile), uLength, nearOffset(pData), &regs);
    const uint16_t uWritten = bOk ? regs.ax : 0;
    if (bOk && uWritten < uLength && !driveFull(iFile))
        bOk = false;
    if (bOk)
        lastWrite = LastWrite { iFile, pData, uPosition, uWritten };
    if (puWritten != nullptr)
        *puWritten = uWritten;
    return bOk;
}

// After the commit the start of the block written last is read back: a
// drive that takes writes and drops them (a write-protected image in
// DOSBox-X answers every write as done) shows the old data there. The file
// is then positioned where it stood, which also makes DOS reload the sector
// it holds for the handle: after a commit DOSBox-X's FAT driver otherwise
// drops the next write to that sector (measured: one sector of old data
// stayed per 32 KiB block).
bool dosCommit(int16_t iFile)
{
    bool bOk = call(0x6800, static_cast<uint16_t>(iFile), 0, 0);
    if (lastWrite.iFile != iFile || lastWrite.uWritten == 0)
        return call(0x4201, static_cast<uint16_t>(iFile), 0, 0) && bOk;
    const uint16_t uCheck = lastWrite.uWritten < sizeof aReadBack ? lastWrite.uWritten : sizeof aReadBack;
    DosRegs regs;
    bOk = dosSeekSet(iFile, lastWrite.uPosition) && bOk;
    bOk = call(0x3F00, static_cast<uint16_t>(iFile), uCheck, nearOffset(aReadBack), &regs) && bOk;
    bOk = bOk && regs.ax == uCheck && memcmp(aReadBack, lastWrite.pData, uCheck) == 0;
    bOk = dosSeekSet(iFile, lastWrite.uPosition + lastWrite.uWritten) && bOk;
    lastWrite.iFile = -1;
    return bOk;
}

// DOS keeps no cache of its own beyond its sector buffers, which the commit
// wrote out; a disk cache such as SMARTDRV may still answer the read.
bool dosReadStored(int16_t iFile, ufsize uOffset, void *pData, uint16_t uLength, uint16_t *puRead)
{
    *puRead = 0;
    DosRegs regs;
    if (!call(0x4201, static_cast<uint16_t>(iFile), 0, 0, &regs))
        return false;
    const uint32_t uPosition = static_cast<uint32_t>(regs.dx) << 16 | regs.ax;
    bool bOk = dosSeekSet(iFile, uOffset) && call(0x3F00, static_cast<uint16_t>(iFile), uLength, nearOffset(pData), &regs);
    if (bOk)
        *puRead = regs.ax;
    return dosSeekSet(iFile, uPosition) && bOk;
}

bool dosSeekSet(int16_t iFile, ufsize uOffset)
{
    if (uOffset > 0xFFFFFFFFu)
        return false;
    return call(0x4200, static_cast<uint16_t>(iFile), static_cast<uint16_t>(uOffset >> 16), static_cast<uint16_t>(uOffset));
}

bool dosSeekEnd(int16_t iFile, ufsize *puLength)
{
    DosRegs regs;
    if (!call(0x4202, static_cast<uint16_t>(iFile), 0, 0, &regs))
        return false;
    *puLength = static_cast<ufsize>(regs.dx) << 16 | regs.ax;
    return true;
}

// A write of 0 bytes sets the length to the file position.
bool dosSetLength(int16_t iFile, ufsize uLength)
{
    return dosSeekSet(iFile, uLength) && call(0x4000, static_cast<uint16_t>(iFile), 0, 0);
}

bool dosGetFileStamp(int16_t iFile, DosFileStamp *pStamp)
{
    DosRegs regs;
    if (!call(0x5700, static_cast<uint16_t>(iFile), 0, 0, &regs))
        return false;
    memset(pStamp, 0, sizeof *pStamp);
    pStamp->uTime = regs.cx;
    pStamp->uDate = regs.dx;
    return true;
}

bool dosSetFileStamp(int16_t iFile, const DosFileStamp *pStamp)
{
    return call(0x5701, static_cast<uint16_t>(iFile), pStamp->uTime, pStamp->uDate);
}

bool dosGetAttributes(const char *szPath, uint8_t *puAttrib)
{
    DosRegs regs;
    if (!pathFits(szPath, true) || !call(0x4300, 0, 0, nearOffset(szPath), &regs))
        return false;
    *puAttrib = static_cast<uint8_t>(regs.cx);
    return true;
}

bool dosSetAttributes(const char *szPath, uint8_t uAttrib)
{
    return pathFits(szPath, true) && call(0x4301, 0, uAttrib, nearOffset(szPath));
}

// DOS keeps one stamp, the modification time, which stands for both; a time
// before its epoch, 1980, is the zero stamp.
bool dosSetTimes(int16_t iFile, uint32_t uTime)
{
    DosFileStamp stamp;
    memset(&stamp, 0, sizeof stamp);
    if (uTime >= DOS_EPOCH) {
        const time_t tTime = static_cast<time_t>(uTime);
        const struct tm *pTime = gmtime(&tTime);
        stamp.uDate = dosDateOf(pTime);
        stamp.uTime = dosTimeOf(pTime);
    }
    return dosSetFileStamp(iFile, &stamp);
}

// DOS keeps no file numbers, and nothing runs beside the tool that could
// swap a name for another file.
bool dosGetFileId(int16_t, DosFileId *pId)
{
    pId->uVolume = 0;
    pId->uIndex = 0;
    return true;
}

bool dosIsSameFile(const char *szPath, const DosFileId *)
{
    uint8_t uAttrib;
    return dosGetAttributes(szPath, &uAttrib) && (uAttrib & (DOS_ATTR_DIRECTORY | DOS_ATTR_VOLUME)) == 0;
}

// FAT has no holes.
bool dosFindData(int16_t, ufsize uFrom, ufsize *puStart, ufsize *puEnd)
{
    *puStart = uFrom;
    *puEnd = 0xFFFFFFFFu;
    return true;
}

// FAT clusters hold at most 32 KiB, which the tip's granule covers.
ufsize dosTipLength(int16_t)
{
    return 0;
}

bool dosEraseExtraData(int16_t)
{
    return true;
}

// AH=56h fails when the new name exists. A folder renamed is no longer
// where dosfat.cpp found it last.
bool dosRename(const char *szOldPath, const char *szNewPath)
{
    uint8_t uAttrib = 0;
    if (!pathFits(szOldPath, true) || !pathFits(szNewPath, true))
        return false;
    if (!dosGetAttributes(szOldPath, &uAttrib) || (uAttrib & DOS_ATTR_DIRECTORY) != 0)
        fatForgetFolders();
    DosRegs regs = { 0x5600, 0, 0, nearOffset(szOldPath), 0, nearOffset(szNewPath) };
    return dosrtCall(&regs);
}

bool dosDelete(const char *szPath)
{
    return pathFits(szPath, true) && call(0x4100, 0, 0, nearOffset(szPath));
}

bool dosRemoveFolder(const char *szPath)
{
    fatForgetFolders();
    return pathFits(szPath, true) && call(0x3A00, 0, 0, nearOffset(szPath));
}

uint8_t dosNamesReach(const char *szPath, char *pcDrive)
{
    *pcDrive = '?';
    return pathFits(szPath, true) ? fatNamesReach(szPath, pcDrive) : static_cast<uint8_t>(DOS_NAMES_REACHED);
}

bool dosEraseLongName(const char *szPath)
{
    return pathFits(szPath, true) && fatEraseLongName(szPath);
}

// DOS resolves a folder given with its separator, or as a bare drive, by
// its "." entry: C:\DATA\. and C:. are the folders C:\DATA and C:'s current.
bool dosEraseFreeNames(const char *szFolder)
{
    char szPath[DOS_MAX_PATH];
    const size_t uLength = strlen(szFolder);
    if (!pathFits(szFolder, true) || uLength + 2 > sizeof szPath)
        return false;
    memcpy(szPath, szFolder, uLength + 1);
    if (uLength == 0 || dosIsSeparator(szPath[uLength - 1]) || szPath[uLength - 1] == ':')
        memcpy(szPath + uLength, ".", 2);
    return fatEraseFreeNames(szPath);
}

bool dosRootFolderFull(uint8_t uDrive)
{
    return fatRootFull(uDrive);
}

// AH=0Dh writes every modified disk buffer, the directory sectors among
// them, out to the disk.
bool dosCommitFolder(const char *)
{
    DosRegs regs = { 0x0D00, 0, 0, 0, 0, 0 };
    dosrtCall(&regs);
    return true;
}

bool dosRemoveLinks(const char *)
{
    return true;
}

// The folder is listed whole at once: a first pass counts the entries, a
// second one stores those admitted, sorted, in a far block of that size.
// DOS runs nothing else in between, so both passes see the same folder.
bool dosFindFirst(const char *szPattern, uint8_t uMask, DosFind *pFind)
{
    pFind->pHost = nullptr;
    pFind->bFailed = true;
    if (!pathFits(szPattern, false) || dosrtStackLeft() < FIND_STACK_RESERVE)
        return false;
    const char *szWildcard = szPattern;
    for (const char *p = szPattern; *p != '\0'; ++p) {
        if (dosIsSeparator(*p) || (p == szPattern + 1 && *p == ':'))
            szWildcard = p + 1;
    }

    uint16_t uError;
    uint32_t uEntries = 0;
    if (searchFirst(szPattern, &uError)) {
        do
            ++uEntries;
        while (searchNext());
    } else if (uError == ERROR_FILE_NOT_FOUND || uError == ERROR_NO_MORE_FILES) {
        pFind->bFailed = false;
        return false;
    } else {
        return false;
    }
    if (uEntries >= 0xFFFF)
        return false;
    const uint16_t uSegment = dosrtFarAlloc(static_cast<uint16_t>(uEntries + 1));
    if (uSegment == 0)
        return false;

    SnapshotHeader header = { 0, 0 };
    bool bMore = searchFirst(szPattern, &uError);
    for (uint32_t uSeen = 0; bMore && uSeen < uEntries; ++uSeen, bMore = searchNext()) {
        if (!admitted(szWildcard, uMask))
            continue;
        SnapshotEntry entry;
        memset(&entry, 0, sizeof entry);
        memcpy(entry.szName, dta.szName, sizeof entry.szName - 1);
        entry.uAttrib = dta.uAttrib;
        insertSorted(uSegment, header.uCount++, &entry);
    }
    pFind->bFailed = false;
    if (header.uCount == 0) {
        dosrtFarFree(uSegment);
        return false;
    }
    dosrtFarWrite(uSegment, 0, &header, sizeof header);
    pFind->pHost = reinterpret_cast<void *>(static_cast<uintptr_t>(uSegment));
    return dosFindNext(pFind);
}

bool dosFindNext(DosFind *pFind)
{
    const uint16_t uSegment = snapshotOf(pFind);
    if (uSegment == 0)
        return false;
    SnapshotHeader header;
    dosrtFarRead(uSegment, 0, &header, sizeof header);
    if (header.uNext >= header.uCount)
        return false;
    SnapshotEntry entry;
    dosrtFarRead(static_cast<uint16_t>(uSegment + 1 + header.uNext), 0, &entry, sizeof entry);
    ++header.uNext;
    dosrtFarWrite(uSegment, 0, &header, sizeof header);
    memcpy(pFind->szName, entry.szName, sizeof entry.szName);
    pFind->uAttrib = entry.uAttrib;
    return true;
}

void dosFindClose(DosFind *pFind)
{
    const uint16_t uSegment = snapshotOf(pFind);
    if (uSegment != 0)
        dosrtFarFree(uSegment);
    pFind->pHost = nullptr;
}

// By its spelling, or as DOS resolves it (AH=60h, which also follows the
// current folder of a drive): "C:\" is a root.
bool dosIsRootFolder(const char *szPath)
{
    if (szPath == nullptr)
        return false;
    if (spelledAsRoot(szPath))
        return true;
    char szResolved[128];
    DosRegs regs = { 0x6000, 0, 0, 0, nearOffset(szPath), nearOffset(szResolved) };
    if (!pathFits(szPath, true) || !dosrtCall(&regs))
        return false;
    return szResolved[1] == ':' && dosIsSeparator(szResolved[2]) && szResolved[3] == '\0';
}

// AH=36h: AX sectors per cluster (FFFFh for an invalid drive), BX free
// clusters, CX bytes per sector, DX clusters.
bool dosGetDiskFree(uint8_t uDrive, DosDiskFree *pFree)
{
    DosRegs regs;
    call(0x3600, 0, 0, uDrive, &regs);
    if (regs.ax == 0xFFFF)
        return false;
    pFree->uTotalClusters = regs.dx;
    pFree->uAvailClusters = regs.bx;
    pFree->uSectorsPerCluster = regs.ax;
    pFree->uBytesPerSector = regs.cx;
    pFree->uReservedClusters = 0;
    pFree->uReserveOwner = DOS_RESERVE_NONE;
    return true;
}

// FAT keeps no clusters back from files.
bool dosReleaseReserve(uint8_t)
{
    return false;
}

void dosRestoreReserve()
{
}

uint16_t dosGetProcessId()
{
    return dosrtPsp();
}

// DOS keeps local time only.
void dosNow(DosClock *pClock)
{
    const time_t tNow = time(nullptr);
    const struct tm *pTime = gmtime(&tNow);
    *pClock = DosClock { static_cast<uint16_t>(pTime->tm_year + 1900), static_cast<uint8_t>(pTime->tm_mon + 1),
                         static_cast<uint8_t>(pTime->tm_mday), static_cast<uint8_t>(pTime->tm_hour),
                         static_cast<uint8_t>(pTime->tm_min), static_cast<uint8_t>(pTime->tm_sec), false };
}

// The BIOS counts timer ticks since midnight at 0040:006Ch, 18.2 a second.
uint32_t dosMilliseconds()
{
    uint32_t uTicks = 0;
    dosrtFarRead(0x0040, 0x006C, &uTicks, sizeof uTicks);
    return uTicks * 55u;
}

bool dosHostName(char *szName, uint16_t)
{
    szName[0] = '\0';
    return false;
}

// AH=30h: AL the major version, AH the minor one.
void dosHostOs(char *szOs, uint16_t uSize)
{
    DosRegs regs;
    call(0x3000, 0, 0, 0, &regs);
    const int iMinor = regs.ax >> 8;
    snprintf(szOs, uSize, "DOS %d.%d%d", regs.ax & 0xFF, iMinor / 10, iMinor % 10);
}

uint32_t dosLastError()
{
    return dosrtLastError();
}

// AX=6601h answers the active code page in BX; a DOS before 3.3 has none.
bool dosNameToUtf8(const char *szName, DosTextSink pSink, void *pTarget)
{
    DosRegs regs;
    const uint16_t uCodePage = call(0x6601, 0, 0, 0, &regs) ? regs.bx : static_cast<uint16_t>(OEM_FALLBACK_CODE_PAGE);
    for (const char *p = szName; *p != '\0'; ++p) {
        char acUtf8[OEM_MAX_UTF8];
        pSink(pTarget, acUtf8, oemToUtf8(uCodePage, static_cast<uint8_t>(*p), acUtf8));
    }
    return true;
}

// AH=60h (TRUENAME) with DS:SI the name and ES:DI a buffer of 128 bytes.
bool dosFullPath(const char *szPath, char *szFull)
{
    char szTrue[128];
    DosRegs regs = { 0x6000, 0, 0, 0, nearOffset(szPath), nearOffset(szTrue) };
    if (!pathFits(szPath, true) || !dosrtCall(&regs))
        return false;
    const size_t uLength = strlen(szTrue);
    if (uLength >= DOS_MAX_PATH)
        return false;
    memcpy(szFull, szTrue, uLength + 1);
    return true;
}

bool dosReplace(const char *szOldPath, const char *szNewPath)
{
    dosDelete(szNewPath);
    return dosRename(szOldPath, szNewPath);
}
