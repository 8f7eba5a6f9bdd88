// Files: the overwrite of one file, the steps by name that dispose of it
// (its long name erased, seven random names, deleted, each folder committed),
// and every file that matches a pattern.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "random.h"
#include "wipe.h"
#include "wipe/console.h"
#include "wipe/paths.h"
#include "wipe/reach.h"
#include "wipe/record.h"
#include "wipe/sections.h"

namespace {

const int RENAME_STEPS = 7;
const char PURGIX_SAFEARRAY[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const int SAFEARRAY_LENGTH = sizeof PURGIX_SAFEARRAY - 1;

const char MSG_NO_SUCH_FILE[] = "PurgixD: no such file (%s)\n";
const char MSG_FAILED_TO_ERASE[] = "PurgixD: failed to erase file %s\n";
const char MSG_ERASED[] = "PurgixD: erased file %s (%d passes)\n";
const char MSG_NOT_DELETED[] = "PurgixD: managed to wipe (%d passes) but not delete file %s\n";
const char MSG_NAMES_LEFT[] = "PurgixD: failed to erase the names of deleted files in folder %s\n";

// Opens szFile for overwriting into m_iFile, which holds -1 when that
// fails.
bool openTarget(PurgixContext *context, const char *szFile)
{
    context->m_iFile = dosOpen(szFile);
    if (context->m_iFile >= 0)
        return true;
    context->m_iFile = -1;
    return false;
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

// wipeFile for szFile, telling the caller the identity of the file it opened (*pbOpened
// true once it is known), for the steps by name that follow. Unless -nodel,
// what the file keeps beside its contents is erased, it is cut to nothing
// and its times are set to zero, all through the open handle. A file that
// another process opened or changed meanwhile is not reported wiped: what
// that process wrote may not have been overwritten.
bool wipeIdentifiedFile(PurgixContext *context, const char *szFile, DosFileId *pId, bool *pbOpened)
{
    *pbOpened = false;
    startTally(context, 0);
    if (!openTarget(context, szFile)) {
        noteFailure(context, FailureOpen);
        return false;
    }
    *pbOpened = dosGetFileId(context->m_iFile, pId);
    ufsize uLength = 0;
    if (!*pbOpened || !dosSeekEnd(context->m_iFile, &uLength)) {
        noteFailure(context, FailureOpen);
        closeTarget(context);
        return false;
    }
    context->m_tally.uSize = uLength;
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
    if (bCompleted) {
        bCompleted = dosSeekEnd(context->m_iFile, &uAfter) && uAfter <= (uLength > context->m_uSize ? uLength : context->m_uSize)
            && dosHeldExclusively(context->m_iFile);
        if (!bCompleted)
            noteFailure(context, FailureTakenOver);
    }
    if (bCompleted && !context->m_bNoDelete) {
        bCompleted = dosEraseExtraData(context->m_iFile) && dosSetLength(context->m_iFile, 0)
            && resetFileTime(context->m_iFile);
        if (!bCompleted)
            noteFailure(context, FailureTruncate);
    }
    if (!closeTarget(context)) {
        noteFailure(context, FailureClose);
        return false;
    }
    return bCompleted;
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
// its last random name, what was opened under them and what was done to
// it.
struct PendingFile {
    char szPath[DOS_MAX_PATH];
    char szScrambled[DOS_MAX_PATH];
    DosFileId id;
    uint8_t uDisposal;
    PurgixTally tally;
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
    memset(&pFile->tally, 0, sizeof pFile->tally);
    return pFile;
}

// What became of a file, as its result line and its report entry say.
enum FileResult {
    FileErased,
    FileNotDeleted,   // overwritten, but it stays
    FileNotErased
};

// The one place a file's result is put into words: its line (unless
// -silent) and its report entry, from the same facts. szScrambled is the
// last random name it was given, empty for none.
void settleFile(const PurgixContext *context, const char *szPath, const char *szScrambled, const PurgixTally *pTally,
                uint8_t uResult)
{
    char szShown[SHOWN_SIZE];
    char szLine[RESULT_LINE_SIZE];
    shownName(szPath, szShown);
    ReportTarget target;
    reportStartTarget(&target, REPORT_FILE, szPath, context->m_uPasses, pTally);
    target.bNameScrambled = szScrambled[0] != '\0' && strcmp(szScrambled, szPath) != 0;
    if (uResult == FileErased) {
        snprintf(szLine, sizeof szLine, MSG_ERASED, szShown, context->m_uPasses);
        target.tally.uFailure = FailureNone;
        target.uOutcome = OUTCOME_ERASED;
        target.bRemoved = !context->m_bNoDelete;
    } else if (uResult == FileNotDeleted) {
        snprintf(szLine, sizeof szLine, MSG_NOT_DELETED, context->m_uPasses, szShown);
        if (target.tally.uFailure == FailureNone)
            target.tally.uFailure = FailureNotDeleted;
        target.uOutcome = OUTCOME_KEPT;
    } else {
        snprintf(szLine, sizeof szLine, MSG_FAILED_TO_ERASE, szShown);
        if (target.tally.uFailure == FailureNone)
            target.tally.uFailure = FailureCommit;
        target.uOutcome = target.tally.uFailure == FailureStopped ? OUTCOME_STOPPED : OUTCOME_FAILED;
    }
    sayAndRecord(context, &target, szLine);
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
        if (bErased)
            *pbDeleted = true;
        else
            bAllErased = false;
        settleFile(context, pFile->szPath, pFile->szScrambled, &pFile->tally,
                   bErased ? FileErased : pFile->uDisposal == NotDeleted ? FileNotDeleted : FileNotErased);
    }
    pBatch->uCount = 0;
    return bAllErased;
}

// Puts back attributes by name, unless the name no longer stands for the
// file that was opened under it.
void restoreAttributes(const char *szPath, uint8_t uAttrib, const DosFileId *pId)
{
    if (pId == nullptr || dosIsSameFile(szPath, pId))
        dosSetAttributes(szPath, uAttrib);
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

    DosFileId id;
    bool bOpened = false;
    if (!wipeIdentifiedFile(context, szCurrentFile, &id, &bOpened)) {
        // A file left in place keeps its attributes: one refused for its
        // hard links shares them with names outside the target.
        restoreAttributes(szCurrentFile, uAttrib, bOpened ? &id : nullptr);
        if (context->m_bNoDelete)
            settleFile(context, szCurrentFile, "", &context->m_tally, FileNotErased);
        else
            addToBatch(pBatch, szCurrentFile)->tally = context->m_tally;
        return false;
    }
    copiesWithinReach(context, szCurrentFile);
    if (context->m_bNoDelete) {
        restoreAttributes(szCurrentFile, uAttrib, &id);
        settleFile(context, szCurrentFile, "", &context->m_tally, FileErased);
        return true;
    }
    namesWithinReach(context, szCurrentFile);
    PendingFile *pFile = addToBatch(pBatch, szCurrentFile);
    pFile->id = id;
    pFile->tally = context->m_tally;
    renameWipedFile(pFile);
    return true;
}

} // namespace

bool closeTarget(PurgixContext *context)
{
    const bool bClosed = dosClose(context->m_iFile);
    context->m_iFile = -1;
    return bClosed;
}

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

bool eraseFreeNames(const PurgixContext *context, const char *szFolder, bool bClearProgress)
{
    if (dosEraseFreeNames(szFolder))
        return true;
    if (!context->m_bSilent && bClearProgress)
        clearProgress();
    char szShown[DOS_MAX_PATH];
    if (folderShown(szFolder, szShown))
        sayFailure(context, REPORT_FOLDER, szShown, FailureNamesLeft, MSG_NAMES_LEFT, szShown);
    return false;
}

bool wipeFile(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    DosFileId id;
    bool bOpened;
    return wipeIdentifiedFile(context, context->m_szFileName, &id, &bOpened);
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
    return context != nullptr && wipeFilesMatching(context, context->m_szFileName);
}

bool wipeFilesMatching(PurgixContext *context, const char *szPattern)
{
    bool bCompleted = true;
    if (szPattern == nullptr || strlen(szPattern) >= DOS_MAX_PATH) {
        if (szPattern != nullptr)
            sayFailure(context, REPORT_FILE, szPattern, FailurePathTooLong, MSG_FAILED_TO_ERASE, szPattern);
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
        char szShown[DOS_MAX_PATH];
        if (context->m_bNoMatchError && folderShown(szPath, szShown))
            sayFailure(context, REPORT_FOLDER, szShown, FailureListing, MSG_FAILED_TO_LIST, szShown);
        else if (!context->m_bNoMatchError)
            sayFailure(context, REPORT_FILE, szPattern, FailureNoSuchFile, MSG_NO_SUCH_FILE, szPattern);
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
            char szJoined[2 * DOS_MAX_PATH];
            snprintf(szJoined, sizeof szJoined, "%s%s", szPath, find.szName);
            sayFailure(context, REPORT_FILE, szJoined, FailurePathTooLong, MSG_FAILED_TO_ERASE, szJoined);
            bCompleted = false;
            continue;
        }
        char szShownName[SHOWN_SIZE];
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
    if (bDeleted && !eraseFreeNames(context, szPath, false))
        bCompleted = false;
    return bCompleted;
}
