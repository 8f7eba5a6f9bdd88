// Folder trees: the list of a tree's folders, every file of each erased,
// then the folders removed, each under a scrambled name (-folder,
// -allfiles).
#include <stdio.h>
#include <string.h>

#include "wipe.h"
#include "wipe/console.h"
#include "wipe/paths.h"
#include "wipe/reach.h"
#include "wipe/record.h"
#include "wipe/sections.h"

namespace {

const char MSG_FAILED_TO_REMOVE[] = "PurgixD: failed to remove %s\n";
const char MSG_ROOT_REFUSED[] = "PurgixD: refused to erase root folder %s\n";
const char MSG_NO_MEMORY_FOR_FOLDER[] = "PurgixD: not enough memory to list folder %s\n";

// Set when a folder's node found no memory: the walk stops there, so that
// one line reports it and nothing listed after it is erased instead.
bool bWalkOutOfMemory;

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

// The tree's own folder, left in place as -keepfolder (and -allfiles) asks.
void recordKeptFolder(const PurgixContext *context, char *szPath)
{
    stripSeparator(szPath);
    PurgixTally tally;
    memset(&tally, 0, sizeof tally);
    ReportTarget target;
    reportStartTarget(&target, REPORT_FOLDER, szPath, 0, &tally);
    target.uOutcome = OUTCOME_KEPT;
    recordTarget(context, &target);
}

// The folder operation itself, for -folder and -allfiles.
bool wipeFolderTree(PurgixContext *context)
{
    bool bCompleted = false;
    char szPath[DOS_MAX_PATH];
    List *plDirectories = nullptr;
    if (context->m_szFileName == nullptr || !folderPath(szPath, context->m_szFileName)
        || !listAdd(&plDirectories, szPath)) {
        if (context->m_szFileName != nullptr)
            sayFailure(context, REPORT_FOLDER, context->m_szFileName, FailureRemove, MSG_FAILED_TO_REMOVE,
                       context->m_szFileName);
        return false;
    }
    const bool bWholeTree = !context->m_bSubFolders || parseDirectories(szPath, &plDirectories, !context->m_bSilent);
    context->m_bNoMatchError = true;
    for (List *plNode = plDirectories; plNode != nullptr; plNode = listNext(plNode)) {
        char szPattern[DOS_MAX_PATH];
        bCompleted = folderPattern(context, szPattern, listData(plNode));
        if (bCompleted)
            bCompleted = wipeFilesMatching(context, szPattern);
        if (!bCompleted)
            break;
    }
    if (bCompleted && !bWholeTree) {
        // Part of the tree could not be listed: its files are still there,
        // so nothing may be removed.
        stripSeparator(szPath);
        sayFailure(context, REPORT_FOLDER, szPath, FailureListing, MSG_FAILED_TO_REMOVE, szPath);
        bCompleted = false;
    }
    if (bCompleted) {
        if (context->m_bKeepFolder)
            listRemoveLast(&plDirectories);
        if (plDirectories != nullptr)
            namesWithinReach(context, szPath);
        bCompleted = removeFolders(context, &plDirectories);
        if (context->m_bKeepFolder)
            recordKeptFolder(context, szPath);
    }
    if (plDirectories != nullptr)
        listDestroy(&plDirectories);
    return bCompleted;
}

} // namespace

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

bool removeFolders(const PurgixContext *context, List **root)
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
            sayFailure(context, REPORT_FOLDER, szFolder, FailureRemove, MSG_FAILED_TO_REMOVE, szFolder);
            bResult = false;
            continue;
        }
        PurgixTally tally;
        memset(&tally, 0, sizeof tally);
        ReportTarget target;
        reportStartTarget(&target, REPORT_FOLDER, szFolder, 0, &tally);
        target.bNameScrambled = true;
        target.bRemoved = true;
        recordTarget(context, &target);
        // The folder's old names are in its parent's free entries now.
        char szParent[DOS_MAX_PATH];
        splitFolderPart(szFolder, szParent);
        if (!eraseFreeNames(context, szParent, false))
            bResult = false;
    }
    return bResult;
}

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

bool wipeFolder(PurgixContext *context)
{
    if (context == nullptr || context->m_szFileName == nullptr)
        return false;
    // A whole drive or the host's root is -allfiles' job, with its question.
    if (dosIsRootFolder(context->m_szFileName)) {
        sayFailure(context, REPORT_FOLDER, context->m_szFileName, FailureRootRefused, MSG_ROOT_REFUSED,
                   context->m_szFileName);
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
