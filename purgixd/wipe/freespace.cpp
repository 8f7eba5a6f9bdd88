// Free space: the drive filled with temporary files of the generator's
// data until a write finds no room, the files then disposed of like erased
// files, and what stayed out of reach named (the second step of -disk).
#include <stdio.h>
#include <string.h>

#include "wipe.h"
#include "wipe/console.h"
#include "wipe/paths.h"
#include "wipe/reach.h"
#include "wipe/record.h"
#include "wipe/sections.h"

namespace {

enum { SHOW_NAME_SIZE = 13 };
// The names of the temporary files are numbered in four hex digits.
const uint32_t MAX_TEMPORARY_FILES = 0x10000;

const char MSG_NO_FREE_SPACE_INFO[] = "PurgixD: failed to get the amount of free space on drive %c:\n";
const char MSG_NO_TEMP_FILE[] = "PurgixD: failed to create a temporary file\n";
const char MSG_FREE_SPACE_WIPED[] = "PurgixD: wiped free space on drive %c: (%d passes)\n";
const char MSG_TEMP_NOT_REMOVED[] = "PurgixD: failed to remove a temporary file\n";
const char MSG_LEFT_OVER[] = "PurgixD: found %s, a temporary file left by an earlier run; erase it with -file\n";
const char MSG_FREE_SPACE_LEFT[] = "PurgixD: could not wipe %s KiB of free space on drive %c: (%s)\n";
const char MSG_ROOT_FULL[] = "PurgixD: free space not wiped: the root folder of drive %c: is full and no other folder took a temporary file\n";
const char LEFT_OVER_PATTERN[] = "prxd\?\?\?\?.tmp";

// Why free space stayed out of the fill's reach, by DosReserveOwner.
const char *const RESERVE_REASONS[] = {
    "the drive took no more data",
    "reserved for root; run as root to wipe it",
    "kept back by the file system",
    "beyond this user's disk quota",
};

void formatShowName(char *szShowName, char cDrive)
{
    snprintf(szShowName, SHOW_NAME_SIZE, "%c: (Drive)", cDrive);
}

// "prxd%04X.tmp" in szFolder (a path with its separator), numbered from
// the process identifier on; false when the path does not fit.
bool formatTemporaryName(char *szTempFile, const char *szFolder, uint32_t uOffset)
{
    const unsigned uNumber = static_cast<uint16_t>(dosGetProcessId() + uOffset);
    const int iLength = snprintf(szTempFile, DOS_MAX_PATH, "%sprxd%04X.tmp", szFolder, uNumber);
    return iLength > 0 && iLength < DOS_MAX_PATH;
}

// The root of drive cDrive, with its separator.
void formatRoot(char *szRoot, char cDrive)
{
    snprintf(szRoot, DOS_MAX_PATH, "%c:" DOS_SEPARATOR_STRING, cDrive);
}

// Creates the next temporary file under a name nothing has yet: an existing
// file of that name (someone's data, or a planted link) is never touched.
// Each name created goes into plCreated so that exactly these are disposed
// of. *puOffset moves past the names tried.
int16_t createTemporaryFile(const char *szFolder, uint32_t *puOffset, List **plCreated, char *szTempFile)
{
    while (*puOffset < MAX_TEMPORARY_FILES) {
        if (!formatTemporaryName(szTempFile, szFolder, (*puOffset)++))
            return -1;
        bool bExists = false;
        const int16_t iFile = dosCreateNew(szTempFile, &bExists);
        if (iFile >= 0) {
            if (listAdd(plCreated, szTempFile))
                return iFile;
            dosClose(iFile);
            dosDelete(szTempFile);
            return -1;
        }
        if (!bExists)
            return -1;
    }
    return -1;
}

// Calls pVisit with each folder of the drive's root, with its separator,
// and pData, until it returns true; false when it never did.
typedef bool (*FolderVisit)(const char *szFolder, void *pData);

bool forEachRootFolder(char cDrive, FolderVisit pVisit, void *pData)
{
    char szRoot[DOS_MAX_PATH];
    char szPattern[DOS_MAX_PATH];
    formatRoot(szRoot, cDrive);
    DosFind find;
    if (!joinPath(szPattern, szRoot, ALL_NAMES) || !dosFindFirst(szPattern, FOLDER_SEARCH_MASK, &find))
        return false;
    bool bDone = false;
    do {
        char szFolder[DOS_MAX_PATH];
        if ((find.uAttrib & DOS_ATTR_DIRECTORY) != 0 && strcmp(find.szName, ".") != 0 && strcmp(find.szName, "..") != 0
            && joinPath(szFolder, szRoot, find.szName) && appendPath(szFolder, DOS_SEPARATOR_STRING))
            bDone = pVisit(szFolder, pData);
    } while (!bDone && dosFindNext(&find));
    dosFindClose(&find);
    return bDone;
}

// A temporary file being made in one folder after another.
struct TemporaryFile {
    uint32_t *puOffset;
    List **plCreated;
    char *szFolder;
    char *szTempFile;
    int16_t iFile;
};

bool createTemporaryFileIn(const char *szFolder, void *pData)
{
    TemporaryFile *pFile = static_cast<TemporaryFile *>(pData);
    pFile->iFile = createTemporaryFile(szFolder, pFile->puOffset, pFile->plCreated, pFile->szTempFile);
    if (pFile->iFile < 0)
        return false;
    memcpy(pFile->szFolder, szFolder, strlen(szFolder) + 1);
    return true;
}

// The first temporary file of a fill, in the drive's root; where the root
// has no free entry left (a FAT12 or FAT16 root holds a fixed number), in
// the first folder of the root that takes it. szFolder receives the folder
// for the files that follow; a failure is said.
int16_t createFirstTemporaryFile(bool bShow, char cDrive, uint8_t uDrive, uint32_t *puOffset, List **plCreated,
                                 char *szFolder, char *szTempFile)
{
    TemporaryFile file = { puOffset, plCreated, szFolder, szTempFile, -1 };
    char szRoot[DOS_MAX_PATH];
    formatRoot(szRoot, cDrive);
    const bool bRootFull = !createTemporaryFileIn(szRoot, &file) && dosRootFolderFull(uDrive);
    if (bRootFull)
        forEachRootFolder(cDrive, createTemporaryFileIn, &file);
    const int16_t iFile = file.iFile;
    if (iFile < 0 && bShow) {
        printf(MSG_NO_TEMP_FILE);
        if (bRootFull)
            printf(MSG_ROOT_FULL, cDrive);
    }
    return iFile;
}

ufsize measureFreeSpace(uint8_t uDrive)
{
    DosDiskFree dtFree;
    if (!dosGetDiskFree(uDrive, &dtFree))
        return 0;
    return dtFree.uAvailClusters * dtFree.uSectorsPerCluster * dtFree.uBytesPerSector;
}

// Overwrites [uStart, uStart + uSize) of the open temporary file; *pbFull
// tells that a write came back short, as it does on a full drive or at the
// file system's largest file.
bool fillTemporaryRange(PurgixContext *context, ufsize uStart, ufsize uSize, ufsize *puLength, bool *pbFull)
{
    context->m_uStart = uStart;
    context->m_uSize = uSize;
    const bool bCompleted = wipeFileWithPseudoRandom(context);
    *puLength = 0;
    dosSeekEnd(context->m_iFile, puLength);
    *pbFull = *puLength < uStart + uSize;
    return bCompleted;
}

// Closes a fill file; *puOverhead grows by what the drive holds for it
// beyond its data (the extent blocks of a fragmented file among it).
bool closeFillFile(PurgixContext *context, ufsize *puOverhead)
{
    *puOverhead += dosTipLength(context->m_iFile);
    return closeTarget(context);
}

// Fills the drive through temporary files until a write itself finds no
// room: the free space measured at the start is only where to begin, since
// blocks released meanwhile (by the cluster-tip pass, for one) are counted
// free only later. A file that ends short while the drive still reports
// space is at its size limit (FAT32 ends a file at 4 GiB - 1 byte), and a
// further file takes the rest; one that takes nothing, or that cannot be
// made, ends the fill.
bool fillDrive(PurgixContext *context, char cDrive, uint8_t uDrive, ufsize uSize, List **plCreated, ufsize *puOverhead,
               ufsize *puFilled)
{
    const bool bShow = !context->m_bSilent;
    uint32_t uOffset = 0;
    char szTempFile[DOS_MAX_PATH];
    char szFolder[DOS_MAX_PATH];
    context->m_iFile = createFirstTemporaryFile(bShow, cDrive, uDrive, &uOffset, plCreated, szFolder, szTempFile);
    if (context->m_iFile < 0) {
        noteFailure(context, FailureNoTemporaryFile);
        return false;
    }
    ufsize uLength = 0;
    ufsize &uFilled = *puFilled;
    bool bCompleted = true;
    for (bool bFirst = true; bCompleted && !context->m_bStop; bFirst = false) {
        const ufsize uStart = uLength;
        bool bFull = false;
        // Where the drive counts no space but the last write still fitted,
        // one silent block finds out whether it is really full.
        context->m_bShowProgress = bShow && (bFirst || uSize != 0);
        bCompleted = fillTemporaryRange(context, uStart, bFirst || uSize != 0 ? uSize : WIPE_GRANULE, &uLength, &bFull);
        if (!bCompleted)
            break;
        uFilled += uLength - uStart;
        uSize = measureFreeSpace(uDrive);
        if (!bFull)
            continue;
        if (uLength == 0 || uSize == 0)
            break;
        // A drive that found no room for more data may find none for one
        // more file either (XFS needs blocks for its inode): that ends the
        // fill like a file that takes nothing, and what the drive still
        // counts free is named after it.
        const int16_t iNext = createTemporaryFile(szFolder, &uOffset, plCreated, szTempFile);
        if (iNext < 0)
            break;
        if (!closeFillFile(context, puOverhead))
            bCompleted = false;
        context->m_iFile = iNext;
        uLength = 0;
    }
    // A drive without a byte of free space had nothing wiped.
    if (!closeFillFile(context, puOverhead)) {
        noteFailure(context, FailureClose);
        return false;
    }
    if (bCompleted && uFilled == 0)
        noteFailure(context, FailureDiskFull);
    return bCompleted && uFilled != 0;
}

// Empties a temporary file and disposes of it like an erased file; false
// when it had to stay (under its first name).
bool disposeTemporaryFile(const char *szTempFile)
{
    const int16_t iFile = dosOpen(szTempFile);
    DosFileId id;
    if (iFile < 0)
        return false;
    const bool bEmptied = dosGetFileId(iFile, &id) && dosSetLength(iFile, 0) && resetFileTime(iFile);
    if (!dosClose(iFile) || !bEmptied)
        return false;
    return deleteWipedFile(szTempFile, &id);
}

// Disposes of every temporary file of a fill; false, each said, for those
// that had to stay. *puFiles grows by the number of files.
bool disposeTemporaryFiles(List **plCreated, bool bShow, uint32_t *puFiles)
{
    bool bDisposed = true;
    for (List *plNode = *plCreated; plNode != nullptr; plNode = listNext(plNode)) {
        ++*puFiles;
        if (!disposeTemporaryFile(listData(plNode))) {
            bDisposed = false;
            if (bShow)
                printf(MSG_TEMP_NOT_REMOVED);
        }
    }
    if (*plCreated != nullptr)
        listDestroy(plCreated);
    *plCreated = nullptr;
    return bDisposed;
}

// The files of the earlier runs found so far, and whether to name them.
struct LeftOvers {
    uint32_t uFound;
    bool bShow;
};

bool reportLeftOverIn(const char *szFolder, void *pData)
{
    LeftOvers *pLeftOvers = static_cast<LeftOvers *>(pData);
    char szPattern[DOS_MAX_PATH];
    DosFind find;
    if (!joinPath(szPattern, szFolder, LEFT_OVER_PATTERN) || !dosFindFirst(szPattern, FILE_SEARCH_MASK, &find))
        return false;
    do {
        ++pLeftOvers->uFound;
        if (pLeftOvers->bShow)
            reportPath(MSG_LEFT_OVER, szFolder, find.szName);
    } while (dosFindNext(&find));
    dosFindClose(&find);
    return false;
}

// Names each file in the drive's root that looks like a temporary file of
// an earlier run, cut off by a power failure or a kill: the space it holds
// is not free space to this run. It is only named, never deleted, as it may
// be anybody's. With a full root a run put them into a folder of the root,
// so those are looked in too. A silent run looks only for its report.
// The number found.
uint32_t reportLeftOverFiles(const PurgixContext *context, char cDrive)
{
    LeftOvers leftOvers = { 0, !context->m_bSilent };
    if (context->m_bSilent && context->m_pReport == nullptr)
        return 0;
    char szRoot[DOS_MAX_PATH];
    formatRoot(szRoot, cDrive);
    reportLeftOverIn(szRoot, &leftOvers);
    if (dosRootFolderFull(dosDriveNumber(cDrive)))
        forEachRootFolder(cDrive, reportLeftOverIn, &leftOvers);
    return leftOvers.uFound;
}

// A byte count in KiB, rounded up, as decimal text: the DOS runtime's
// printf has no 64-bit conversions.
void formatKibibytes(ufsize uBytes, char *szText, size_t uSize)
{
    char szDigits[24];
    char *p = szDigits + sizeof szDigits;
    *--p = '\0';
    ufsize uKib = (uBytes + 1023) / 1024;
    do {
        *--p = static_cast<char>('0' + uKib % 10);
        uKib /= 10;
    } while (uKib != 0);
    snprintf(szText, uSize, "%s", p);
}

// After the fill: the free space it did not take, in bytes, and why.
ufsize freeSpaceLeft(uint8_t uDrive, uint8_t *puOwner)
{
    DosDiskFree dtFree;
    memset(&dtFree, 0, sizeof dtFree);
    *puOwner = DOS_RESERVE_NONE;
    if (!dosGetDiskFree(uDrive, &dtFree))
        return 0;
    *puOwner = dtFree.uReservedClusters != 0 && dtFree.uReserveOwner < sizeof RESERVE_REASONS / sizeof RESERVE_REASONS[0]
        ? dtFree.uReserveOwner
        : static_cast<uint8_t>(DOS_RESERVE_NONE);
    return (dtFree.uAvailClusters + dtFree.uReservedClusters) * dtFree.uSectorsPerCluster * dtFree.uBytesPerSector;
}

// The free-space fill of wipeFreeSpace, its facts in *pTarget (kind, path
// and outcome are the caller's) and its lines said.
bool fillFreeSpace(PurgixContext *context, ReportTarget *pTarget, char *szLine)
{
    const bool bShow = !context->m_bSilent;
    const char cDrive = dosUpperCase(context->m_szFileName[0]);
    const uint8_t uDrive = dosDriveNumber(cDrive);
    startTally(context, 0);
    DosDiskFree dtFree;
    memset(&dtFree, 0, sizeof dtFree);
    if (!dosGetDiskFree(uDrive, &dtFree)) {
        noteFailure(context, FailureNoFreeSpaceInfo);
        snprintf(szLine, RESULT_LINE_SIZE, MSG_NO_FREE_SPACE_INFO, cDrive);
        return false;
    }
    const ufsize uSize = dtFree.uAvailClusters * dtFree.uSectorsPerCluster * dtFree.uBytesPerSector;
    context->m_tally.uSize = uSize;

    List *plCreated = nullptr;
    // The reserve lowered for the fill is put back on every way out; the
    // stop handler puts it back too, should a second signal end the run.
    dosReleaseReserve(uDrive);
    ufsize uOverhead = 0;
    bool bCompleted = fillDrive(context, cDrive, uDrive, uSize, &plCreated, &uOverhead, &pTarget->uFillBytes);
    // What is still free once the fill found the drive full was not wiped.
    uint8_t uOwner = DOS_RESERVE_NONE;
    const ufsize uLeft = bCompleted ? freeSpaceLeft(uDrive, &uOwner) : 0;
    // Blocks a fill file took for its own bookkeeping (ext4's extent blocks,
    // when the free space lay in many pieces) hold the old data until the
    // bookkeeping is written there; the file system is asked to do that
    // before the files go. Where it cannot be asked, the blocks are free
    // again once the files are gone, and one more fill in one silent pass
    // covers them.
    const ufsize uCluster = dtFree.uSectorsPerCluster * dtFree.uBytesPerSector;
    const bool bOverhead = bCompleted && uLeft == 0 && uCluster != 0 && uOverhead >= uCluster;
    const bool bRefill = bOverhead && !dosSettleBookkeeping(uDrive);
    disposeTemporaryFiles(&plCreated, bShow, &pTarget->uFillFiles);
    const uint32_t uPassesCompleted = context->m_tally.uPassesCompleted;
    if (bRefill) {
        const uint16_t uPasses = context->m_uPasses;
        context->m_uPasses = 1;
        context->m_bSilent = true;
        ufsize uRefillOverhead = 0;
        ufsize uRefilled = 0;
        bCompleted = fillDrive(context, cDrive, uDrive, measureFreeSpace(uDrive), &plCreated, &uRefillOverhead, &uRefilled);
        context->m_bSilent = !bShow;
        context->m_uPasses = uPasses;
        disposeTemporaryFiles(&plCreated, bShow, &pTarget->uFillFiles);
    }
    context->m_tally.uPassesCompleted = uPassesCompleted;
    dosRestoreReserve();
    if (uLeft != 0) {
        bCompleted = false;
        noteFailure(context, FailureSpaceLeft);
        pTarget->uUnreachedBytes = uLeft;
        pTarget->szUnreachedReason = RESERVE_REASONS[uOwner];
        char szAmount[24];
        formatKibibytes(uLeft, szAmount, sizeof szAmount);
        snprintf(szLine, RESULT_LINE_SIZE, MSG_FREE_SPACE_LEFT, szAmount, cDrive, RESERVE_REASONS[uOwner]);
    }
    if (bCompleted)
        snprintf(szLine, RESULT_LINE_SIZE, MSG_FREE_SPACE_WIPED, cDrive, context->m_uPasses);
    return bCompleted;
}

// The free space of the run's drive filled and its entry written, with
// the names of deleted files cleared or not (bNamesCleared).
bool wipeAndRecordFreeSpace(PurgixContext *context, bool bNamesCleared, uint32_t uLeftOvers)
{
    char szLine[RESULT_LINE_SIZE] = "";
    ReportTarget target;
    memset(&target, 0, sizeof target);
    const bool bCompleted = fillFreeSpace(context, &target, szLine);
    const ReportTarget facts = target;
    char szDrive[] = { dosUpperCase(context->m_szFileName[0]), ':', '\0' };
    reportStartTarget(&target, REPORT_FREE_SPACE, szDrive, context->m_uPasses, &context->m_tally);
    target.uFillBytes = facts.uFillBytes;
    target.uFillFiles = facts.uFillFiles;
    target.uUnreachedBytes = facts.uUnreachedBytes;
    target.szUnreachedReason = facts.szUnreachedReason;
    target.uLeftoversFound = uLeftOvers;
    target.bDeletedNamesCleared = bNamesCleared && bCompleted;
    if (bCompleted)
        target.uOutcome = OUTCOME_ERASED;
    else if (target.uOutcome == OUTCOME_ERASED)
        target.uOutcome = OUTCOME_FAILED;
    // createFirstTemporaryFile said its line already.
    char szSaid[sizeof MSG_NO_TEMP_FILE];
    snprintf(szSaid, sizeof szSaid, "%s", MSG_NO_TEMP_FILE);
    szSaid[sizeof szSaid - 2] = '\0';
    if (target.tally.uFailure == FailureNoTemporaryFile)
        target.szMessage = szSaid;
    if (szLine[0] != '\0')
        sayAndRecord(context, &target, szLine);
    else
        recordTarget(context, &target);
    return bCompleted;
}

} // namespace

bool wipeUnusedSpace(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    char szShowName[SHOW_NAME_SIZE];
    formatShowName(szShowName, context->m_szFileName[0]);
    context->m_szShowName = szShowName;
    const uint32_t uLeftOvers = reportLeftOverFiles(context, dosUpperCase(context->m_szFileName[0]));
    copiesWithinReach(context, context->m_szFileName);
    // A tip left as it was is data left: it fails the run as the free space
    // does.
    const bool bTips = context->m_bNoClusterTips || wipeClusterTipsOnDrive(context);
    const bool bNamesCleared = !context->m_bNoClusterTips && bTips && context->m_uNames != NamesOutOfReach;
    const bool bFreeSpace = wipeAndRecordFreeSpace(context, bNamesCleared, uLeftOvers);
    return bTips && bFreeSpace;
}

bool wipeFreeSpace(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    return wipeAndRecordFreeSpace(context, false, 0);
}
