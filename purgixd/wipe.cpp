#include "wipe.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "random.h"

namespace {

// Every overwrite range is counted in 32 KiB granules, the buffer's size.
const ufsize WIPE_GRANULE = 32768;
const int RENAME_STEPS = 7;
const char PURGIX_SAFEARRAY[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const int SAFEARRAY_LENGTH = sizeof PURGIX_SAFEARRAY - 1;

const uint8_t FILE_SEARCH_MASK = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;
const uint8_t FOLDER_SEARCH_MASK = FILE_SEARCH_MASK | DOS_ATTR_DIRECTORY;
const char ALL_NAMES[] = "*.*";

enum { BAR_LENGTH = 54, SHOW_NAME_SIZE = 13 };
// The names of the temporary files are numbered in four hex digits.
const uint32_t MAX_TEMPORARY_FILES = 0x10000;

const char szProgress[] = "\r|%s| %s | %.02f%%";
const char szClearProgress[] = "\r"
                               "                                        "
                               "                                       "
                               "\r";
const char szClusterTipProgress[] = "\r|%s| %c: (Cluster tips)";

const char MSG_NO_SUCH_FILE[] = "PurgixD: no such file (%s)\n";
const char MSG_FAILED_TO_ERASE[] = "PurgixD: failed to erase file %s\n";
const char MSG_ERASED[] = "PurgixD: erased file %s (%d passes)\n";
const char MSG_NOT_DELETED[] = "PurgixD: managed to wipe (%d passes) but not delete file %s\n";
const char MSG_FAILED_TO_REMOVE[] = "PurgixD: failed to remove %s\n";
const char MSG_TIP_FAILED[] = "PurgixD: failed to erase cluster tip area of file %s\n";
const char MSG_TIPS_WIPED[] = "PurgixD: wiped cluster tips on drive %c: (%d passes)\n";
const char MSG_NO_FREE_SPACE_INFO[] = "PurgixD: failed to get the amount of free space on drive %c:\n";
const char MSG_NO_TEMP_FILE[] = "PurgixD: failed to create a temporary file\n";
const char MSG_FREE_SPACE_WIPED[] = "PurgixD: wiped free space on drive %c: (%d passes)\n";
const char MSG_TEMP_NOT_REMOVED[] = "PurgixD: failed to remove a temporary file\n";
const char MSG_FAILED_TO_LIST[] = "PurgixD: failed to list folder %s\n";
const char MSG_ROOT_REFUSED[] = "PurgixD: refused to erase root folder %s\n";
const char MSG_NO_MEMORY_FOR_FOLDER[] = "PurgixD: not enough memory to list folder %s\n";
const char MSG_LEFT_OVER[] = "PurgixD: found %s, a temporary file left by an earlier run; erase it with -file\n";
const char MSG_FREE_SPACE_LEFT[] = "PurgixD: could not wipe %s KiB of free space on drive %c: (%s)\n";
const char MSG_ROOT_FULL[] = "PurgixD: free space not wiped: the root folder of drive %c: is full and no other folder took a temporary file\n";
const char MSG_NAMES_LEFT[] = "PurgixD: failed to erase the names of deleted files in folder %s\n";
const char MSG_NAMES_OUT_OF_REACH[] = "PurgixD: could not erase the names of deleted files on drive %c: (%s)\n";
const char MSG_NAMES_OUT_OF_REACH_IN[] = "PurgixD: could not erase the names of deleted files in %s (%s)\n";
const char MSG_COPIES_KEPT[] = "PurgixD: could not erase the old copies of overwritten data on drive %c: (%s)\n";
const char MSG_COPIES_KEPT_IN[] = "PurgixD: could not erase the old copies of overwritten data in %s (%s)\n";
const char LEFT_OVER_PATTERN[] = "prxd\?\?\?\?.tmp";

// Why the names a drive keeps lie beyond the tool, by DosNameReach.
const char *const NAME_REACH_REASONS[] = {
    "",
    "a network drive",
    "no access to its sectors",
    "not a FAT drive",
    "the volume lock was refused",
    "the file system keeps them where no program can reach them",
};

// Why old copies of overwritten data stay, by DosCopyReach.
const char *const COPY_REASONS[] = {
    "",
    "a copy-on-write file system keeps them",
    "a log-structured file system keeps them",
};

// Why free space stayed out of the fill's reach, by DosReserveOwner.
const char *const RESERVE_REASONS[] = {
    "the drive took no more data",
    "reserved for root; run as root to wipe it",
    "kept back by the file system",
    "beyond this user's disk quota",
};

// A name as the messages show it: control characters, which could forge
// result lines or drive the terminal, are written as \n, \r, \t or \xHH;
// every other byte stays as it is. The buffer holds the worst case of two
// joined paths.
enum { SHOWN_SIZE = 4 * 2 * DOS_MAX_PATH + 1 };

const char *shownName(const char *szName, char *szShown)
{
    static const char HEX[] = "0123456789abcdef";
    char *p = szShown;
    for (const unsigned char *q = reinterpret_cast<const unsigned char *>(szName); *q != '\0' && p < szShown + SHOWN_SIZE - 5; ++q) {
        if (*q >= 0x20 && *q != 0x7F) {
            *p++ = static_cast<char>(*q);
            continue;
        }
        *p++ = '\\';
        if (*q == '\n') {
            *p++ = 'n';
        } else if (*q == '\r') {
            *p++ = 'r';
        } else if (*q == '\t') {
            *p++ = 't';
        } else {
            *p++ = 'x';
            *p++ = HEX[*q >> 4];
            *p++ = HEX[*q & 0x0F];
        }
    }
    *p = '\0';
    return szShown;
}

// Writes a result message whose one %s is a path.
void reportFile(const char *szFormat, const char *szPath)
{
    char szShown[SHOWN_SIZE];
    printf(szFormat, shownName(szPath, szShown));
}

// Opens m_szFileName for overwriting into m_iFile, which holds -1 when that
// fails.
bool openTarget(PurgixContext *context)
{
    context->m_iFile = dosOpen(context->m_szFileName);
    if (context->m_iFile >= 0)
        return true;
    context->m_iFile = -1;
    return false;
}

// A close that fails may have lost written data, so its result counts.
bool closeTarget(PurgixContext *context)
{
    const bool bClosed = dosClose(context->m_iFile);
    context->m_iFile = -1;
    return bClosed;
}

// Appends szSuffix to the 260-character buffer szPath; false, leaving the
// buffer as it was, when the result would not fit.
bool appendPath(char *szPath, const char *szSuffix)
{
    const size_t uHave = strlen(szPath);
    const size_t uAdd = strlen(szSuffix);
    if (uHave + uAdd >= DOS_MAX_PATH)
        return false;
    memcpy(szPath + uHave, szSuffix, uAdd + 1);
    return true;
}

// szFirst followed by szSecond in a 260-character buffer; false when it
// would not fit.
bool joinPath(char *szOut, const char *szFirst, const char *szSecond)
{
    szOut[0] = '\0';
    return appendPath(szOut, szFirst) && appendPath(szOut, szSecond);
}

bool endsWithSeparator(const char *szPath)
{
    size_t uLength = strlen(szPath);
    return uLength != 0 && dosIsSeparator(szPath[uLength - 1]);
}

// szPath with a separator added when it has none at its end.
bool folderPath(char *szOut, const char *szPath)
{
    return joinPath(szOut, szPath, endsWithSeparator(szPath) ? "" : DOS_SEPARATOR_STRING);
}

// Where the name part of a path starts: after its last separator, or after a
// drive "X:" when it has no separator.
size_t namePartStart(const char *szPath)
{
    size_t uStart = 0;
    for (size_t i = 0; szPath[i] != '\0'; ++i) {
        if (dosIsSeparator(szPath[i]))
            uStart = i + 1;
    }
    if (uStart == 0 && szPath[0] != '\0' && szPath[1] == ':')
        uStart = 2;
    return uStart;
}

// The drive and folder part of a path, with its separator: C:\TEMP\ for
// C:\TEMP\*.TXT, empty for a bare name.
void splitFolderPart(const char *szPath, char *szFolder)
{
    size_t uLength = namePartStart(szPath);
    memcpy(szFolder, szPath, uLength);
    szFolder[uLength] = '\0';
}

bool looksLikeDrive(const char *szName)
{
    return ((szName[0] >= 'A' && szName[0] <= 'Z') || (szName[0] >= 'a' && szName[0] <= 'z')) && szName[1] == ':';
}

// The path of a listed entry. A name is always taken as a name: one in the
// current folder that reads like a drive ("t:x", possible on POSIX) is
// written ./t:x so that it cannot name drive T.
bool joinMatch(char *szOut, const char *szFolder, const char *szName)
{
    if (szFolder[0] == '\0' && looksLikeDrive(szName))
        return joinPath(szOut, "." DOS_SEPARATOR_STRING, szName);
    return joinPath(szOut, szFolder, szName);
}

// szFolder as the messages name a folder: without its separator, "." for
// the current one; false when it does not fit.
bool folderShown(const char *szFolder, char *szShown)
{
    if (!joinPath(szShown, szFolder[0] != '\0' ? szFolder : ".", ""))
        return false;
    const size_t uLength = strlen(szShown);
    if (uLength > 1 && dosIsSeparator(szShown[uLength - 1]) && szShown[uLength - 2] != ':')
        szShown[uLength - 1] = '\0';
    return true;
}

// Writes a result message naming a folder without its separator.
void reportFolder(const char *szFormat, const char *szFolder)
{
    char szShown[DOS_MAX_PATH];
    if (folderShown(szFolder, szShown))
        reportFile(szFormat, szShown);
}

void reportListingFailure(const char *szFolder)
{
    reportFolder(MSG_FAILED_TO_LIST, szFolder);
}

// Writes a result message naming szFolder followed by szName, also when the
// two do not fit a path buffer together.
void reportPath(const char *szFormat, const char *szFolder, const char *szName)
{
    char szFull[2 * DOS_MAX_PATH];
    snprintf(szFull, sizeof szFull, "%s%s", szFolder, szName);
    reportFile(szFormat, szFull);
}

// The result lines that name a file and the pass count.
void reportErased(const char *szPath, uint16_t uPasses)
{
    char szShown[SHOWN_SIZE];
    printf(MSG_ERASED, shownName(szPath, szShown), uPasses);
}

void reportNotDeleted(const char *szPath, uint16_t uPasses)
{
    char szShown[SHOWN_SIZE];
    printf(MSG_NOT_DELETED, uPasses, shownName(szPath, szShown));
}

void drawProgress(const PurgixContext *context, char *szBar, int16_t iProgress, float fProgress)
{
    if (iProgress > 0 && iProgress <= BAR_LENGTH)
        memset(szBar, '=', static_cast<size_t>(iProgress));
    printf(szProgress, szBar, context->m_szShowName, static_cast<double>(fProgress));
    fflush(stdout);
}

// The stretch of file data the engine last asked for, [uStart, uEnd).
struct DataStretch {
    ufsize uStart;
    ufsize uEnd;
};

// Bytes from uOffset on that lie in a hole of the data the file held on
// entry (before uDataEnd) and so need no writing: whole blocks of the
// buffer's size, or all that is left of the range. 0 when the next block is
// to be written. The host is asked once per stretch of data.
ufsize holeAhead(int16_t iFile, ufsize uOffset, ufsize uLength, ufsize uDataEnd, uint16_t uBlock, DataStretch *pStretch)
{
    if (uOffset >= uDataEnd)
        return 0;
    if (uOffset >= pStretch->uEnd && !dosFindData(iFile, uOffset, &pStretch->uStart, &pStretch->uEnd)) {
        pStretch->uStart = uOffset;
        pStretch->uEnd = uDataEnd;
    }
    if (pStretch->uStart <= uOffset)
        return 0;
    const ufsize uHole = (pStretch->uStart < uDataEnd ? pStretch->uStart : uDataEnd) - uOffset;
    return uHole >= uLength ? uLength : uHole / uBlock * uBlock;
}

// The next step of a pass, of the pass and of its read-back alike: the
// bytes at uOffset that a hole lets it pass over (*pbHole), or the next
// block to write, the buffer's size or what is left of the range.
ufsize nextStep(const PurgixContext *context, ufsize uOffset, ufsize uLength, ufsize uDataEnd, DataStretch *pStretch, bool *pbHole)
{
    const ufsize uSkip = holeAhead(context->m_iFile, uOffset, uLength, uDataEnd, context->m_uBufferSize, pStretch);
    *pbHole = uSkip != 0;
    if (*pbHole)
        return uSkip;
    return uLength < context->m_uBufferSize ? uLength : context->m_uBufferSize;
}

// Whether [uOffset, uOffset + uLength) of the file, as the storage holds
// it, equals pExpected.
bool storedAs(int16_t iFile, ufsize uOffset, const uint8_t *pExpected, ufsize uLength)
{
    uint8_t aStored[DOS_READ_BACK_PIECE];
    for (ufsize uDone = 0; uDone < uLength;) {
        const ufsize uLeft = uLength - uDone;
        const uint16_t uPiece = static_cast<uint16_t>(uLeft < ufsize(DOS_READ_BACK_PIECE) ? uLeft : ufsize(DOS_READ_BACK_PIECE));
        uint16_t uRead = 0;
        if (!dosReadStored(iFile, uOffset + uDone, aStored, uPiece, &uRead) || uRead != uPiece
            || memcmp(aStored, pExpected + uDone, uPiece) != 0)
            return false;
        uDone += uPiece;
    }
    return true;
}

// -verify: the last pass made again from the generator state saved at its
// start, block by block in the buffer, and compared with what the storage
// holds, so that no copy of the file is kept. Blocks the pass left out (holes)
// are left out again; past the end of the file's old data only what the file
// now holds is compared, as a full drive may have cut the last writes short.
// The buffer ends with the state the pass ended with.
bool verifyLastPass(PurgixContext *context, const uint32_t *puSaved, ufsize uDataEnd)
{
    ufsize uFileEnd = 0;
    if (!dosSeekEnd(context->m_iFile, &uFileEnd))
        return false;
    memcpy(context->m_puBuffer, puSaved, AC_STATE_WORDS * sizeof(uint32_t));
    ufsize uOffset = context->m_uStart;
    ufsize uLength = context->m_uSize;
    DataStretch stretch = { 0, 0 };
    bool bSame = true;
    while (uLength != 0) {
        if (context->m_bStop)
            return false;
        bool bHole = false;
        const ufsize uBlock = nextStep(context, uOffset, uLength, uDataEnd, &stretch, &bHole);
        if (!bHole) {
            ACFill(context->m_puBuffer, context->m_uBufferSize / 4u);
            const ufsize uHeld = uOffset >= uFileEnd ? 0 : (uFileEnd - uOffset < uBlock ? uFileEnd - uOffset : uBlock);
            if (bSame && !storedAs(context->m_iFile, uOffset, reinterpret_cast<const uint8_t *>(context->m_puBuffer), uHeld))
                bSame = false;
        }
        uLength -= uBlock;
        uOffset += uBlock;
    }
    return bSame;
}

void clearProgress()
{
    fputs(szClearProgress, stdout);
    fflush(stdout);
}

// Bytes the overwrite of a file of uLength bytes covers: the rest of its
// last 32 KiB granule too, or of its last cluster where the drive's clusters
// are larger.
ufsize overwriteRange(ufsize uLength, ufsize uTip)
{
    const ufsize uGranules = uLength / WIPE_GRANULE * WIPE_GRANULE + WIPE_GRANULE;
    return uLength + uTip > uGranules ? uLength + uTip : uGranules;
}

// Data that the open file keeps in its own record (NTFS's resident data,
// inline data) would move out at the first block that reaches past the
// record, leaving the old bytes where they were: it is overwritten where it
// is first, within the file's uLength bytes, every pass committed, without
// a progress line of its own.
bool overwriteInRecord(PurgixContext *context, ufsize uLength)
{
    if (uLength == 0 || !dosDataInRecord(context->m_iFile))
        return true;
    context->m_uSize = uLength;
    context->m_bShowProgress = false;
    return wipeFileWithPseudoRandom(context);
}

// wipeFile, telling the caller the identity of the file it opened (*pbOpened
// true once it is known), for the steps by name that follow. Unless -nodel,
// what the file keeps beside its contents is erased, it is cut to nothing
// and its times are set to zero, all through the open handle. A file that
// another process opened or changed meanwhile is not reported wiped: what
// that process wrote may not have been overwritten.
bool wipeIdentifiedFile(PurgixContext *context, DosFileId *pId, bool *pbOpened)
{
    *pbOpened = false;
    if (!openTarget(context))
        return false;
    *pbOpened = dosGetFileId(context->m_iFile, pId);
    ufsize uLength = 0;
    if (!*pbOpened || !dosSeekEnd(context->m_iFile, &uLength)) {
        closeTarget(context);
        return false;
    }
    const ufsize uRange = overwriteRange(uLength, dosTipLength(context->m_iFile));
    context->m_uStart = 0;
    bool bCompleted = overwriteInRecord(context, uLength);
    context->m_uSize = uRange;
    context->m_bShowProgress = !context->m_bSilent;
    bCompleted = bCompleted && wipeFileWithPseudoRandom(context);
    // The passes leave the file at its old length or at the range's end
    // (less where the drive filled up); anything longer was appended by
    // someone else.
    ufsize uAfter = 0;
    if (bCompleted)
        bCompleted = dosSeekEnd(context->m_iFile, &uAfter) && uAfter <= (uLength > context->m_uSize ? uLength : context->m_uSize)
            && dosHeldExclusively(context->m_iFile);
    if (bCompleted && !context->m_bNoDelete)
        bCompleted = dosEraseExtraData(context->m_iFile) && dosSetLength(context->m_iFile, 0)
            && resetFileTime(context->m_iFile);
    return closeTarget(context) && bCompleted;
}

// Whether the folder of szPath was listed and holds no entry of that name:
// gone for sure, not merely out of reach.
bool isGone(const char *szPath)
{
    DosFind find;
    if (dosFindFirst(szPath, FOLDER_SEARCH_MASK, &find)) {
        dosFindClose(&find);
        return false;
    }
    return !find.bFailed;
}

// Where a file of a folder's batch stands between its overwrite and its
// result line.
enum Disposal {
    Renamed,        // under its last random name, to be deleted
    Vanished,       // gone under every name it had: deleted all the same
    Deleted,        // its deletion waits for the folder's commit
    NotDeleted,     // overwritten, but it stays
    NotErased       // its overwrite failed, or a commit did
};

// One file of a batch: the name it was listed under, for its result line,
// its last random name, and what was opened under them.
struct PendingFile {
    char szPath[DOS_MAX_PATH];
    char szScrambled[DOS_MAX_PATH];
    DosFileId id;
    uint8_t uDisposal;
};

// The files of one folder whose names are committed together: the folder
// is committed once after all their renames and once after all their
// deletions, and only then are their result lines written, in the order
// the files were taken. A folder walk takes batches of
// DOS_NAME_COMMIT_BATCH files, so that the lines keep coming on a large
// folder; -file, whose lines follow each file's progress, and a walk left
// without memory for more take one file at a time.
struct FolderBatch {
    PendingFile *pFiles;
    uint16_t uCapacity;
    uint16_t uCount;
    PendingFile single;
};

void startBatch(FolderBatch *pBatch, uint16_t uWanted)
{
    pBatch->uCount = 0;
    pBatch->pFiles = uWanted > 1 ? static_cast<PendingFile *>(malloc(uWanted * sizeof(PendingFile))) : nullptr;
    pBatch->uCapacity = pBatch->pFiles != nullptr ? uWanted : 1;
    if (pBatch->pFiles == nullptr)
        pBatch->pFiles = &pBatch->single;
}

void endBatch(FolderBatch *pBatch)
{
    if (pBatch->pFiles != &pBatch->single)
        free(pBatch->pFiles);
}

// The next entry of the batch for szPath, its state NotErased until the
// file is overwritten.
PendingFile *addToBatch(FolderBatch *pBatch, const char *szPath)
{
    PendingFile *pFile = &pBatch->pFiles[pBatch->uCount++];
    snprintf(pFile->szPath, sizeof pFile->szPath, "%s", szPath);
    pFile->szScrambled[0] = '\0';
    pFile->uDisposal = NotErased;
    return pFile;
}

// The steps by name before the folder's first commit, for an overwritten
// file already truncated and with its times at zero: its long name erased,
// then seven new names. A long name that cannot be erased keeps the file
// as it is (NotDeleted): renamed, the file would leave it behind. Each step
// by name is taken only while the name still stands for the file that was
// overwritten: one swapped for another file meanwhile is left alone. One
// that has gone under every name it had is taken for deleted: a rename that
// found no free directory slot may have dropped it.
void renameWipedFile(PendingFile *pFile)
{
    if (!dosEraseLongName(pFile->szPath)) {
        pFile->uDisposal = NotDeleted;
    } else if (!overwriteFileName(pFile->szPath, pFile->szScrambled, &pFile->id) || !dosIsSameFile(pFile->szScrambled, &pFile->id)) {
        pFile->uDisposal = isGone(pFile->szScrambled) && isGone(pFile->szPath) ? Vanished : NotDeleted;
    } else {
        pFile->uDisposal = Renamed;
    }
}

// Deletes a renamed file under its last name, while that still stands for
// it. One that cannot be deleted gets its name back where that is still
// its own.
void deleteRenamedFile(PendingFile *pFile)
{
    if ((dosIsSameFile(pFile->szScrambled, &pFile->id) && dosDelete(pFile->szScrambled))
        || (isGone(pFile->szScrambled) && isGone(pFile->szPath))) {
        pFile->uDisposal = Deleted;
        return;
    }
    if (dosIsSameFile(pFile->szScrambled, &pFile->id) && dosRename(pFile->szScrambled, pFile->szPath))
        dosCommitFolder(pFile->szPath);
    pFile->uDisposal = NotDeleted;
}

bool hasDisposal(const FolderBatch *pBatch, uint8_t uDisposal)
{
    for (uint16_t i = 0; i < pBatch->uCount; ++i) {
        if (pBatch->pFiles[i].uDisposal == uDisposal)
            return true;
    }
    return false;
}

// The rest of the batch's disposal: the folder committed after the
// renames, the deletions, the folder committed again, so that a power cut
// brings back neither an old name nor a file; a file whose commit failed
// is not erased, as nothing is known of its name on the disk. Then the
// result lines. False when any file of the batch was not erased; *pbDeleted
// tells whether any was deleted. The batch is empty afterwards.
bool settleBatch(const PurgixContext *context, FolderBatch *pBatch, bool *pbDeleted)
{
    const bool bShow = !context->m_bSilent;
    // Every file of the batch lies in the same folder.
    const char *szInFolder = pBatch->uCount != 0 ? pBatch->pFiles[0].szPath : "";
    const bool bRenamesKept = !hasDisposal(pBatch, Renamed) || dosCommitFolder(szInFolder);
    for (uint16_t i = 0; i < pBatch->uCount; ++i) {
        if (pBatch->pFiles[i].uDisposal == Renamed)
            deleteRenamedFile(&pBatch->pFiles[i]);
    }
    const bool bDeletionsKept = !(hasDisposal(pBatch, Deleted) || hasDisposal(pBatch, Vanished)) || dosCommitFolder(szInFolder);
    bool bAllErased = true;
    for (uint16_t i = 0; i < pBatch->uCount; ++i) {
        const PendingFile *pFile = &pBatch->pFiles[i];
        const bool bErased = bDeletionsKept && (pFile->uDisposal == Vanished || (pFile->uDisposal == Deleted && bRenamesKept));
        if (bErased) {
            *pbDeleted = true;
            if (bShow)
                reportErased(pFile->szPath, context->m_uPasses);
            continue;
        }
        bAllErased = false;
        if (bShow && pFile->uDisposal == NotDeleted)
            reportNotDeleted(pFile->szPath, context->m_uPasses);
        else if (bShow)
            reportFile(MSG_FAILED_TO_ERASE, pFile->szPath);
    }
    pBatch->uCount = 0;
    return bAllErased;
}

// The disposal of one overwritten file on its own, a batch of one; true
// when it was deleted and the deletion committed. Says nothing.
bool deleteWipedFile(const char *szPath, const DosFileId *pId)
{
    PendingFile file;
    snprintf(file.szPath, sizeof file.szPath, "%s", szPath);
    file.szScrambled[0] = '\0';
    file.id = *pId;
    renameWipedFile(&file);
    const bool bRenamesKept = file.uDisposal != Renamed || dosCommitFolder(file.szScrambled);
    if (file.uDisposal == Renamed)
        deleteRenamedFile(&file);
    if (file.uDisposal != Deleted && file.uDisposal != Vanished)
        return false;
    return dosCommitFolder(szPath) && (file.uDisposal == Vanished || bRenamesKept);
}

// Puts back attributes by name, unless the name no longer stands for the
// file that was opened under it.
void restoreAttributes(const char *szPath, uint8_t uAttrib, const DosFileId *pId)
{
    if (pId == nullptr || dosIsSameFile(szPath, pId))
        dosSetAttributes(szPath, uAttrib);
}

// Something the run's drive may keep beyond the tool: the host's question,
// the line that says it on a drive and in the folder of a host path that
// names none, and the reasons by the host's answer, 0 for none.
struct OutOfReach {
    uint8_t (*pAsk)(const char *szPath, char *pcDrive);
    const char *szOnDrive;
    const char *szInFolder;
    const char *const *pszReasons;
    size_t uReasons;
};

const OutOfReach NAMES_OUT_OF_REACH = { dosNamesReach, MSG_NAMES_OUT_OF_REACH, MSG_NAMES_OUT_OF_REACH_IN, NAME_REACH_REASONS,
                                        sizeof NAME_REACH_REASONS / sizeof NAME_REACH_REASONS[0] };
const OutOfReach COPIES_KEPT = { dosCopiesKept, MSG_COPIES_KEPT, MSG_COPIES_KEPT_IN, COPY_REASONS,
                                 sizeof COPY_REASONS / sizeof COPY_REASONS[0] };

// Whether what the drive of szPath keeps of that kind is within reach:
// asked once a run (*puState, a PurgixNames) and, when it is not, said once.
bool withinReach(const OutOfReach &what, uint8_t *puState, bool bSilent, const char *szPath)
{
    if (*puState == NamesNotAsked) {
        char cDrive = '?';
        const uint8_t uReach = what.pAsk(szPath, &cDrive);
        *puState = uReach == 0 ? NamesWithinReach : NamesOutOfReach;
        const char *szReason = what.pszReasons[uReach < what.uReasons ? uReach : 0];
        char szFolder[DOS_MAX_PATH];
        char szFolderShown[DOS_MAX_PATH];
        char szShown[SHOWN_SIZE];
        splitFolderPart(szPath, szFolder);
        if (uReach != 0 && !bSilent && cDrive != '\0')
            printf(what.szOnDrive, cDrive, szReason);
        else if (uReach != 0 && !bSilent && folderShown(szFolder, szFolderShown))
            printf(what.szInFolder, shownName(szFolderShown, szShown), szReason);
    }
    return *puState == NamesWithinReach;
}

// Whether the names on the run's drive, the drive of szPath, are within
// reach. When they are not the run fails (main folds m_uNames into the exit
// code): the files are erased and deleted as well as the host lets them be,
// but what was erased there may still be found by its name.
bool namesWithinReach(PurgixContext *context, const char *szPath)
{
    return withinReach(NAMES_OUT_OF_REACH, &context->m_uNames, context->m_bSilent, szPath);
}

// The same for the old copies that a copy-on-write or log-structured file
// system keeps of what was overwritten: there the data itself stays.
bool copiesWithinReach(PurgixContext *context, const char *szPath)
{
    return withinReach(COPIES_KEPT, &context->m_uCopies, context->m_bSilent, szPath);
}

// Erases one matched file at szCurrentFile. With -nodel it is reported at
// once; otherwise it joins the folder's batch, overwritten and renamed,
// and its line comes when the batch is settled. False when its overwrite
// failed.
bool eraseMatchedFile(PurgixContext *context, const char *szCurrentFile, FolderBatch *pBatch)
{
    uint8_t uAttrib = DOS_ATTR_NORMAL;
    dosGetAttributes(szCurrentFile, &uAttrib);
    dosSetAttributes(szCurrentFile, DOS_ATTR_NORMAL);

    bool bShow = !context->m_bSilent;
    DosFileId id;
    bool bOpened = false;
    if (!wipeIdentifiedFile(context, &id, &bOpened)) {
        // A file left in place keeps its attributes: one refused for its
        // hard links shares them with names outside the target.
        restoreAttributes(szCurrentFile, uAttrib, bOpened ? &id : nullptr);
        if (context->m_bNoDelete) {
            if (bShow)
                reportFile(MSG_FAILED_TO_ERASE, szCurrentFile);
        } else {
            addToBatch(pBatch, szCurrentFile);
        }
        return false;
    }
    copiesWithinReach(context, szCurrentFile);
    if (context->m_bNoDelete) {
        restoreAttributes(szCurrentFile, uAttrib, &id);
        if (bShow)
            reportErased(szCurrentFile, context->m_uPasses);
        return true;
    }
    namesWithinReach(context, szCurrentFile);
    PendingFile *pFile = addToBatch(pBatch, szCurrentFile);
    pFile->id = id;
    renameWipedFile(pFile);
    return true;
}

// Overwrites what the free entries of a folder keep of deleted names (a
// rename that moved an entry left the old name behind); a failure is said,
// after the progress line is cleared where one may be showing.
bool eraseFreeNames(const char *szFolder, bool bShow, bool bClearProgress)
{
    if (dosEraseFreeNames(szFolder))
        return true;
    if (bShow && bClearProgress)
        clearProgress();
    if (bShow)
        reportFolder(MSG_NAMES_LEFT, szFolder);
    return false;
}

// Strips one trailing separator of a node's path in place.
void stripSeparator(char *szPath)
{
    size_t uLength = strlen(szPath);
    if (uLength >= 1 && uLength <= DOS_MAX_PATH && dosIsSeparator(szPath[uLength - 1]))
        szPath[uLength - 1] = '\0';
}

// Removes one emptied folder, its long name erased first, under its seventh
// random name; false, with the name put back, when it cannot be removed.
bool removeFolder(const char *szPath)
{
    char szLastName[DOS_MAX_PATH] = "";
    dosRemoveLinks(szPath);
    if (!dosEraseLongName(szPath))
        return false;
    overwriteFileName(szPath, szLastName);
    if (dosRemoveFolder(szLastName))
        return dosCommitFolder(szLastName);
    dosRename(szLastName, szPath);
    return false;
}

void formatShowName(char *szShowName, char cDrive)
{
    snprintf(szShowName, SHOW_NAME_SIZE, "%c: (Drive)", cDrive);
}

// The moving three-character marker of the cluster-tip pass.
void drawClusterTipMarker(char *szBar, uint32_t uCounter, char cDrive)
{
    memset(szBar, ' ', BAR_LENGTH);
    szBar[BAR_LENGTH] = '\0';
    uint32_t uPosition = uCounter % BAR_LENGTH;
    for (uint32_t i = 0; i < 3; ++i)
        szBar[(uPosition + i) % BAR_LENGTH] = '=';
    printf(szClusterTipProgress, szBar, cDrive);
    fflush(stdout);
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
bool fillDrive(PurgixContext *context, char cDrive, uint8_t uDrive, ufsize uSize, List **plCreated, ufsize *puOverhead)
{
    const bool bShow = !context->m_bSilent;
    uint32_t uOffset = 0;
    char szTempFile[DOS_MAX_PATH];
    char szFolder[DOS_MAX_PATH];
    context->m_iFile = createFirstTemporaryFile(bShow, cDrive, uDrive, &uOffset, plCreated, szFolder, szTempFile);
    if (context->m_iFile < 0)
        return false;
    context->m_szFileName = szTempFile;
    ufsize uLength = 0;
    ufsize uFilled = 0;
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
    return closeFillFile(context, puOverhead) && bCompleted && uFilled != 0;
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
// that had to stay.
bool disposeTemporaryFiles(List **plCreated, bool bShow)
{
    bool bDisposed = true;
    for (List *plNode = *plCreated; plNode != nullptr; plNode = listNext(plNode)) {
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

bool reportLeftOverIn(const char *szFolder, void *)
{
    char szPattern[DOS_MAX_PATH];
    DosFind find;
    if (!joinPath(szPattern, szFolder, LEFT_OVER_PATTERN) || !dosFindFirst(szPattern, FILE_SEARCH_MASK, &find))
        return false;
    do
        reportPath(MSG_LEFT_OVER, szFolder, find.szName);
    while (dosFindNext(&find));
    dosFindClose(&find);
    return false;
}

// Names each file in the drive's root that looks like a temporary file of
// an earlier run, cut off by a power failure or a kill: the space it holds
// is not free space to this run. It is only named, never deleted, as it may
// be anybody's. With a full root a run put them into a folder of the root,
// so those are looked in too.
void reportLeftOverFiles(const PurgixContext *context, char cDrive)
{
    if (context->m_bSilent)
        return;
    char szRoot[DOS_MAX_PATH];
    formatRoot(szRoot, cDrive);
    reportLeftOverIn(szRoot, nullptr);
    if (dosRootFolderFull(static_cast<uint8_t>(cDrive - 64)))
        forEachRootFolder(cDrive, reportLeftOverIn, nullptr);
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

uint32_t uCounter;

// Set when a folder's node found no memory: the walk stops there, so that
// one line reports it and nothing listed after it is erased instead.
bool bWalkOutOfMemory;

// wipeMatchingClusterTips, telling the caller whether the folder was listed.
bool wipeListedClusterTips(PurgixContext *context, bool *pbListed)
{
    *pbListed = false;
    bool bCompleted = true;
    const bool bShow = !context->m_bSilent;
    char szBar[BAR_LENGTH + 1];
    const bool bOriginalShowProgress = context->m_bShowProgress;
    const char *szPattern = context->m_szFileName;
    if (szPattern == nullptr || strlen(szPattern) >= DOS_MAX_PATH)
        return false;
    char szPath[DOS_MAX_PATH];
    splitFolderPart(szPattern, szPath);

    DosFind find;
    if (!dosFindFirst(szPattern, FILE_SEARCH_MASK, &find)) {
        if (find.bFailed && bShow) {
            clearProgress();
            reportListingFailure(szPath);
        }
        *pbListed = !find.bFailed;
        return *pbListed;
    }
    *pbListed = true;
    do {
        if (context->m_bStop) {
            bCompleted = false;
            break;
        }
        if (bShow)
            drawClusterTipMarker(szBar, uCounter, context->m_szShowName[0]);
        char szCurrentFile[DOS_MAX_PATH];
        bool bFits = joinMatch(szCurrentFile, szPath, find.szName);
        uint8_t uAttrib = DOS_ATTR_NORMAL;
        if (bFits) {
            context->m_szFileName = szCurrentFile;
            dosGetAttributes(szCurrentFile, &uAttrib);
            dosSetAttributes(szCurrentFile, DOS_ATTR_NORMAL);
        }
        if (!bFits || !wipeClusterTip(context)) {
            if (bShow) {
                clearProgress();
                reportPath(MSG_TIP_FAILED, szPath, find.szName);
            }
            bCompleted = false;
        }
        if (bFits)
            dosSetAttributes(szCurrentFile, uAttrib);
        ++uCounter;
    } while (dosFindNext(&find));
    dosFindClose(&find);
    context->m_bShowProgress = bOriginalShowProgress;
    return bCompleted;
}

} // namespace

bool wipeFileWithPseudoRandom(PurgixContext *context)
{
    if (context == nullptr)
        return false;
    bool bCompleted = false;
    const ufsize uTotal = context->m_uSize * context->m_uPasses;
    ufsize uWiped = 0;
    float fProgress = 0.0f;
    int16_t iProgress = 0;
    char szBar[BAR_LENGTH + 1];
    if (context->m_bShowProgress) {
        memset(szBar, ' ', BAR_LENGTH);
        szBar[BAR_LENGTH] = '\0';
    }

    // A full disk may cut a write short; that is success only past the data
    // the file held on entry, which must be overwritten whole.
    ufsize uDataEnd = 0;
    dosSeekEnd(context->m_iFile, &uDataEnd);
    // Once another process may have opened the file, every further block
    // is wasted: what it writes is not overwritten. The file is let go at
    // once, so that it waits no longer.
    bool bHeld = true;
    uint32_t auLastPassState[AC_STATE_WORDS];

    ACSeed(context->m_puBuffer);
    // Counted wider than the pass count, which may be 65535: a 16-bit counter
    // would wrap before passing it.
    for (uint32_t uPass = 1; bHeld && uPass <= context->m_uPasses; ++uPass) {
        if (uPass == context->m_uPasses)
            memcpy(auLastPassState, context->m_puBuffer, sizeof auLastPassState);
        if (!dosSeekSet(context->m_iFile, context->m_uStart)) {
            bCompleted = false;
            break;
        }
        ufsize uOffset = context->m_uStart;
        ufsize uLength = context->m_uSize;
        DataStretch stretch = { 0, 0 };
        bool bSeek = false;
        while (uLength != 0) {
            if (context->m_bStop) {
                bCompleted = false;
                break;
            }
            if (context->m_bShowProgress)
                drawProgress(context, szBar, iProgress, fProgress);
            bool bHole = false;
            const ufsize uDataSize = nextStep(context, uOffset, uLength, uDataEnd, &stretch, &bHole);
            if (!bHole) {
                ACFill(context->m_puBuffer, context->m_uBufferSize / 4u);
                uint16_t uWritten = 0;
                bCompleted = (!bSeek || dosSeekSet(context->m_iFile, uOffset))
                    && dosWrite(context->m_iFile, context->m_puBuffer, static_cast<uint16_t>(uDataSize), &uWritten);
                bSeek = false;
                if (!dosCommit(context->m_iFile))
                    bCompleted = false;
                if (bCompleted && uWritten < uDataSize && uOffset + uWritten < uDataEnd)
                    bCompleted = false;
                bHeld = dosHeldExclusively(context->m_iFile);
                if (!bHeld)
                    bCompleted = false;
                if (!bCompleted)
                    break;
            } else {
                bSeek = true;
            }
            uLength -= uDataSize;
            uOffset += uDataSize;
            if (context->m_bShowProgress) {
                uWiped += uDataSize;
                const double dPercentage = static_cast<double>(uWiped) / static_cast<double>(uTotal) * 100.0;
                fProgress = static_cast<float>(dPercentage);
                iProgress = static_cast<int16_t>(dPercentage * static_cast<double>(0.54f) + 0.5);
            }
        }
        if (context->m_bShowProgress)
            drawProgress(context, szBar, iProgress, fProgress);
    }
    if (bCompleted && context->m_bVerify)
        bCompleted = verifyLastPass(context, auLastPassState, uDataEnd);
    ACSave(context->m_puBuffer);
    if (context->m_bShowProgress)
        clearProgress();
    return bCompleted;
}

bool wipeFile(PurgixContext *context)
{
    if (context == nullptr)
        return false;
    DosFileId id;
    bool bOpened;
    return wipeIdentifiedFile(context, &id, &bOpened);
}

bool resetFileTime(int16_t iFile)
{
    return dosSetTimes(iFile, 0);
}

bool overwriteFileName(const char *szFile, char *szLastFileName, const DosFileId *pId)
{
    if (szFile == nullptr || szLastFileName == nullptr)
        return false;
    const size_t uLength = strlen(szFile);
    if (uLength >= DOS_MAX_PATH) {
        szLastFileName[0] = '\0';
        return false;
    }
    memcpy(szLastFileName, szFile, uLength + 1);
    char szNewName[DOS_MAX_PATH];
    memcpy(szNewName, szFile, uLength + 1);
    const size_t uStart = namePartStart(szFile);
    for (int iStep = 0; iStep < RENAME_STEPS; ++iStep) {
        for (size_t j = uStart; j < uLength; ++j) {
            if (szFile[j] != '.')
                szNewName[j] = PURGIX_SAFEARRAY[static_cast<int>(ACRandom() * SAFEARRAY_LENGTH)];
        }
        if (pId != nullptr && !dosIsSameFile(szLastFileName, pId))
            return false;
        if (dosRename(szLastFileName, szNewName))
            memcpy(szLastFileName, szNewName, uLength + 1);
    }
    return true;
}

bool wipeMatchingFiles(PurgixContext *context)
{
    if (context == nullptr)
        return false;
    bool bCompleted = true;
    const bool bShow = !context->m_bSilent;
    const char *szPattern = context->m_szFileName;
    if (szPattern == nullptr || strlen(szPattern) >= DOS_MAX_PATH) {
        if (bShow && szPattern != nullptr)
            reportFile(MSG_FAILED_TO_ERASE, szPattern);
        return false;
    }
    char szPath[DOS_MAX_PATH] = "";
    splitFolderPart(szPattern, szPath);
    bool bDeleted = false;

    DosFind find;
    if (!dosFindFirst(szPattern, FILE_SEARCH_MASK, &find)) {
        // In a folder walk an empty folder is no error, but one that cannot
        // be listed is: its files would stay.
        if (context->m_bNoMatchError && !find.bFailed)
            return true;
        if (bShow && context->m_bNoMatchError)
            reportListingFailure(szPath);
        else if (bShow)
            reportFile(MSG_NO_SUCH_FILE, szPattern);
        return false;
    }
    FolderBatch batch;
    startBatch(&batch, context->m_bNoMatchError ? static_cast<uint16_t>(DOS_NAME_COMMIT_BATCH) : 1);
    do {
        if (context->m_bStop) {
            bCompleted = false;
            break;
        }
        char szCurrentFile[DOS_MAX_PATH];
        if (!joinMatch(szCurrentFile, szPath, find.szName)) {
            // The lines of the files before it come first.
            if (!settleBatch(context, &batch, &bDeleted))
                bCompleted = false;
            if (bShow)
                reportPath(MSG_FAILED_TO_ERASE, szPath, find.szName);
            bCompleted = false;
            continue;
        }
        char szShownName[SHOWN_SIZE];
        context->m_szFileName = szCurrentFile;
        context->m_szShowName = shownName(find.szName, szShownName);
        if (!eraseMatchedFile(context, szCurrentFile, &batch))
            bCompleted = false;
        if (batch.uCount == batch.uCapacity && !settleBatch(context, &batch, &bDeleted))
            bCompleted = false;
    } while (dosFindNext(&find));
    dosFindClose(&find);
    if (!settleBatch(context, &batch, &bDeleted))
        bCompleted = false;
    endBatch(&batch);
    if (bDeleted && !eraseFreeNames(szPath, bShow, false))
        bCompleted = false;
    return bCompleted;
}

// Adds every folder below szBase to the list, each before its subfolders are
// searched. A folder whose path does not fit the buffers is left out with
// its subfolders, and named with bShow; one whose node cannot be allocated
// is named and ends the walk. The result is then false, so that the caller
// does not take the list for the whole tree. szPath ends with the search's
// start, so that its room goes to szFolder: a level of the recursion holds
// one path buffer on the stack, not two.
bool parseMatchingDirectories(const char *szBase, const char *szSearch, List **root, bool bShow)
{
    bool bWhole = true;
    DosFind find;
    bool bFound;
    {
        char szPath[DOS_MAX_PATH];
        if (!folderPath(szPath, szBase) || !appendPath(szPath, szSearch))
            return false;
        bFound = dosFindFirst(szPath, FOLDER_SEARCH_MASK, &find);
    }
    if (bFound) {
        do {
            if (bWalkOutOfMemory) {
                bWhole = false;
                break;
            }
            if ((find.uAttrib & DOS_ATTR_DIRECTORY) == 0 || strcmp(find.szName, ".") == 0 || strcmp(find.szName, "..") == 0)
                continue;
            char szFolder[DOS_MAX_PATH];
            if (!joinPath(szFolder, szBase, find.szName) || !appendPath(szFolder, DOS_SEPARATOR_STRING)) {
                if (bShow)
                    reportPath(MSG_FAILED_TO_LIST, szBase, find.szName);
                bWhole = false;
                continue;
            }
            if (!listAdd(root, szFolder)) {
                stripSeparator(szFolder);
                if (bShow)
                    reportFile(MSG_NO_MEMORY_FOR_FOLDER, szFolder);
                bWalkOutOfMemory = true;
                bWhole = false;
                break;
            }
            if (!parseMatchingDirectories(szFolder, szSearch, root, bShow))
                bWhole = false;
        } while (dosFindNext(&find));
        dosFindClose(&find);
    } else if (find.bFailed) {
        bWhole = false;
    }
    return bWhole && *root != nullptr;
}

bool parseDirectories(const char *szBase, List **root, bool bShow)
{
    if (root == nullptr || *root == nullptr)
        return false;
    bWalkOutOfMemory = false;
    return parseMatchingDirectories(szBase, ALL_NAMES, root, bShow);
}

bool removeFolders(List **root, bool bShowErrors)
{
    if (root == nullptr || *root == nullptr)
        return true;
    bool bResult = true;
    for (List *plNode = *root; plNode != nullptr; plNode = listNext(plNode)) {
        char szFolder[DOS_MAX_PATH];
        snprintf(szFolder, sizeof szFolder, "%s", listData(plNode));
        stripSeparator(szFolder);
        if (strlen(szFolder) <= 3)
            continue;
        if (!removeFolder(szFolder)) {
            if (bShowErrors)
                reportFile(MSG_FAILED_TO_REMOVE, szFolder);
            bResult = false;
            continue;
        }
        // The folder's old names are in its parent's free entries now.
        char szParent[DOS_MAX_PATH];
        splitFolderPart(szFolder, szParent);
        if (!eraseFreeNames(szParent, bShowErrors, false))
            bResult = false;
    }
    return bResult;
}

namespace {

// The pattern of every entry of a listed folder; a folder whose pattern
// does not fit cannot be listed, which is said.
bool folderPattern(const PurgixContext *context, char *szPattern, const char *szFolder)
{
    if (joinPath(szPattern, szFolder, ALL_NAMES))
        return true;
    if (!context->m_bSilent) {
        clearProgress();
        reportListingFailure(szFolder);
    }
    return false;
}

// The folder operation itself, for -folder and -allfiles.
bool wipeFolderTree(PurgixContext *context)
{
    bool bCompleted = false;
    char szPath[DOS_MAX_PATH];
    List *plDirectories = nullptr;
    if (context->m_szFileName == nullptr || !folderPath(szPath, context->m_szFileName)
        || !listAdd(&plDirectories, szPath)) {
        if (!context->m_bSilent && context->m_szFileName != nullptr)
            reportFile(MSG_FAILED_TO_REMOVE, context->m_szFileName);
        return false;
    }
    const bool bWholeTree = !context->m_bSubFolders || parseDirectories(szPath, &plDirectories, !context->m_bSilent);
    context->m_bNoMatchError = true;
    for (List *plNode = plDirectories; plNode != nullptr; plNode = listNext(plNode)) {
        char szPattern[DOS_MAX_PATH];
        bCompleted = folderPattern(context, szPattern, listData(plNode));
        if (bCompleted) {
            context->m_szFileName = szPattern;
            bCompleted = wipeMatchingFiles(context);
        }
        if (!bCompleted)
            break;
    }
    if (bCompleted && !bWholeTree) {
        // Part of the tree could not be listed: its files are still there,
        // so nothing may be removed.
        stripSeparator(szPath);
        if (!context->m_bSilent)
            reportFile(MSG_FAILED_TO_REMOVE, szPath);
        bCompleted = false;
    }
    if (bCompleted) {
        if (context->m_bKeepFolder)
            listRemoveLast(&plDirectories);
        if (plDirectories != nullptr)
            namesWithinReach(context, szPath);
        bCompleted = removeFolders(&plDirectories, !context->m_bSilent);
    }
    if (plDirectories != nullptr)
        listDestroy(&plDirectories);
    return bCompleted;
}

} // namespace

bool wipeFolder(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    // A whole drive or the host's root is -allfiles' job, with its question.
    if (dosIsRootFolder(context->m_szFileName)) {
        if (!context->m_bSilent)
            reportFile(MSG_ROOT_REFUSED, context->m_szFileName);
        return false;
    }
    return wipeFolderTree(context);
}

bool wipeAllFiles(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    context->m_bSubFolders = true;
    context->m_bKeepFolder = true;
    return wipeFolderTree(context);
}

bool wipeUnusedSpace(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    char szShowName[SHOW_NAME_SIZE];
    formatShowName(szShowName, context->m_szFileName[0]);
    context->m_szShowName = szShowName;
    reportLeftOverFiles(context, dosUpperCase(context->m_szFileName[0]));
    copiesWithinReach(context, context->m_szFileName);
    // A tip left as it was is data left: it fails the run as the free space
    // does.
    const bool bTips = context->m_bNoClusterTips || wipeClusterTipsOnDrive(context);
    const bool bFreeSpace = wipeFreeSpace(context);
    return bTips && bFreeSpace;
}

bool wipeClusterTipsOnDrive(PurgixContext *context)
{
    if (context == nullptr)
        return false;
    bool bCompleted = false;
    bool bNamesErased = true;
    const char *szDrive = context->m_szFileName;
    char szPath[DOS_MAX_PATH];
    List *plDirectories = nullptr;
    if (szDrive != nullptr && folderPath(szPath, szDrive) && listAdd(&plDirectories, szPath)) {
        bCompleted = parseDirectories(szPath, &plDirectories, !context->m_bSilent);
        namesWithinReach(context, szPath);
    }
    for (List *plNode = plDirectories; plNode != nullptr; plNode = listNext(plNode)) {
        if (context->m_bStop) {
            bCompleted = false;
            break;
        }
        char szPattern[DOS_MAX_PATH];
        context->m_szFileName = szPattern;
        bool bListed = false;
        if (!folderPattern(context, szPattern, listData(plNode)) || !wipeListedClusterTips(context, &bListed))
            bCompleted = false;
        // Then what the folder's free entries keep of deleted names.
        if (bListed && !eraseFreeNames(listData(plNode), !context->m_bSilent, true))
            bNamesErased = false;
    }
    // The summary only when every tip was reached; each failure has said
    // itself.
    if (!context->m_bSilent) {
        clearProgress();
        if (bCompleted)
            printf(MSG_TIPS_WIPED, context->m_szShowName[0], context->m_uPasses);
    }
    if (plDirectories != nullptr)
        listDestroy(&plDirectories);
    context->m_szFileName = szDrive;
    return bCompleted && bNamesErased;
}

bool wipeMatchingClusterTips(PurgixContext *context)
{
    bool bListed = false;
    return context != nullptr && wipeListedClusterTips(context, &bListed);
}

bool wipeClusterTip(PurgixContext *context)
{
    if (context == nullptr)
        return false;
    // A file another process has open may grow while its tip is written and
    // cut back: what that process appends would be lost. It is left alone.
    bool bInUse = false;
    context->m_iFile = dosOpenUnshared(context->m_szFileName, &bInUse);
    if (context->m_iFile < 0) {
        context->m_iFile = -1;
        return bInUse;
    }
    bool bCompleted = false;
    DosFileStamp stamp;
    const bool bStamp = dosGetFileStamp(context->m_iFile, &stamp);
    ufsize uLength = 0;
    if (dosSeekEnd(context->m_iFile, &uLength)) {
        const ufsize uTip = dosTipLength(context->m_iFile);
        context->m_uStart = uLength;
        context->m_uSize = uTip > WIPE_GRANULE ? uTip : WIPE_GRANULE;
        context->m_bShowProgress = false;
        bCompleted = wipeFileWithPseudoRandom(context);
        // The file must get its own length back whatever happened above.
        if (!dosSetLength(context->m_iFile, uLength))
            bCompleted = false;
        if (bStamp)
            dosSetFileStamp(context->m_iFile, &stamp);
    }
    return closeTarget(context) && bCompleted;
}

bool wipeFreeSpace(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    const bool bShow = !context->m_bSilent;
    const char cDrive = dosUpperCase(context->m_szFileName[0]);
    const uint8_t uDrive = static_cast<uint8_t>(cDrive - 64);
    DosDiskFree dtFree;
    memset(&dtFree, 0, sizeof dtFree);
    if (!dosGetDiskFree(uDrive, &dtFree)) {
        if (bShow)
            printf(MSG_NO_FREE_SPACE_INFO, cDrive);
        return false;
    }
    const ufsize uSize = dtFree.uAvailClusters * dtFree.uSectorsPerCluster * dtFree.uBytesPerSector;

    const char *szFileName = context->m_szFileName;
    List *plCreated = nullptr;
    // The reserve lowered for the fill is put back on every way out; the
    // stop handler puts it back too, should a second signal end the run.
    dosReleaseReserve(uDrive);
    ufsize uOverhead = 0;
    bool bCompleted = fillDrive(context, cDrive, uDrive, uSize, &plCreated, &uOverhead);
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
    disposeTemporaryFiles(&plCreated, bShow);
    if (bRefill) {
        const uint16_t uPasses = context->m_uPasses;
        context->m_uPasses = 1;
        context->m_bSilent = true;
        ufsize uRefillOverhead = 0;
        bCompleted = fillDrive(context, cDrive, uDrive, measureFreeSpace(uDrive), &plCreated, &uRefillOverhead);
        context->m_bSilent = !bShow;
        context->m_uPasses = uPasses;
        disposeTemporaryFiles(&plCreated, bShow);
    }
    dosRestoreReserve();
    if (uLeft != 0) {
        bCompleted = false;
        if (bShow) {
            char szAmount[24];
            formatKibibytes(uLeft, szAmount, sizeof szAmount);
            printf(MSG_FREE_SPACE_LEFT, szAmount, cDrive, RESERVE_REASONS[uOwner]);
        }
    }
    if (bCompleted && bShow)
        printf(MSG_FREE_SPACE_WIPED, cDrive, context->m_uPasses);
    context->m_szFileName = szFileName;
    return bCompleted;
}
