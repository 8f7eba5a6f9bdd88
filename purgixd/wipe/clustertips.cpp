// Cluster tips: the bytes between the end of each file and the end of the
// space the drive gave it, in every folder of a tree, each file given its
// length and time stamp back (the first step of -disk).
#include <stdio.h>
#include <string.h>

#include "wipe.h"
#include "wipe/console.h"
#include "wipe/paths.h"
#include "wipe/reach.h"
#include "wipe/record.h"
#include "wipe/sections.h"

namespace {

const char szClusterTipProgress[] = "\r|%s| %c: (Cluster tips)";
const char MSG_TIP_FAILED[] = "PurgixD: failed to erase cluster tip area of file %s\n";
const char MSG_TIPS_WIPED[] = "PurgixD: wiped cluster tips on drive %c: (%d passes)\n";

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

// Counts the files of the pass, so that the marker moves with them.
uint32_t uCounter;

// Overwrites what lies past the end of szFile in its last cluster, then
// gives the file its length and time stamp back; *pbInUse tells that it was
// left alone for another process.
bool wipeClusterTipOf(PurgixContext *context, const char *szFile, bool *pbInUse)
{
    // A file another process has open may grow while its tip is written and
    // cut back: what that process appends would be lost. It is left alone.
    bool bInUse = false;
    startTally(context, 0);
    context->m_iFile = dosOpenUnshared(szFile, &bInUse);
    *pbInUse = bInUse;
    if (context->m_iFile < 0) {
        noteFailure(context, FailureOpen);
        context->m_iFile = -1;
        return bInUse;
    }
    bool bCompleted = false;
    DosFileStamp stamp;
    const bool bStamp = dosGetFileStamp(context->m_iFile, &stamp);
    ufsize uLength = 0;
    if (dosSeekEnd(context->m_iFile, &uLength)) {
        context->m_tally.uSize = uLength;
        const ufsize uTip = dosTipLength(context->m_iFile);
        context->m_uStart = uLength;
        context->m_uSize = uTip > WIPE_GRANULE ? uTip : WIPE_GRANULE;
        context->m_bShowProgress = false;
        bCompleted = wipeFileWithPseudoRandom(context);
        // The file must get its own length back whatever happened above.
        if (!dosSetLength(context->m_iFile, uLength)) {
            noteFailure(context, FailureTruncate);
            bCompleted = false;
        }
        if (bStamp)
            dosSetFileStamp(context->m_iFile, &stamp);
    } else {
        noteFailure(context, FailureOpen);
    }
    if (!closeTarget(context)) {
        noteFailure(context, FailureClose);
        return false;
    }
    return bCompleted;
}

// The report entry of one file's tip; its failure line is said with it.
void settleClusterTip(const PurgixContext *context, const char *szFile, bool bWiped, bool bInUse)
{
    ReportTarget target;
    reportStartTarget(&target, REPORT_CLUSTER_TIPS, szFile, context->m_uPasses, &context->m_tally);
    if (bWiped && bInUse) {
        target.uOutcome = OUTCOME_SKIPPED;
        target.tally.uFailure = FailureNone;
    }
    if (bWiped) {
        recordTarget(context, &target);
        return;
    }
    if (!context->m_bSilent)
        clearProgress();
    char szShown[SHOWN_SIZE];
    char szLine[RESULT_LINE_SIZE];
    snprintf(szLine, sizeof szLine, MSG_TIP_FAILED, shownName(szFile, szShown));
    if (target.tally.uFailure == FailureNone)
        target.tally.uFailure = FailureWrite;
    sayAndRecord(context, &target, szLine);
}

// wipeMatchingClusterTips for szPattern, telling the caller whether the
// folder was listed.
bool wipeListedClusterTips(PurgixContext *context, const char *szPattern, bool *pbListed)
{
    *pbListed = false;
    bool bCompleted = true;
    const bool bShow = !context->m_bSilent;
    char szBar[BAR_LENGTH + 1];
    const bool bOriginalShowProgress = context->m_bShowProgress;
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
            dosGetAttributes(szCurrentFile, &uAttrib);
            dosSetAttributes(szCurrentFile, DOS_ATTR_NORMAL);
        }
        bool bInUse = false;
        if (!bFits) {
            char szJoined[2 * DOS_MAX_PATH];
            snprintf(szJoined, sizeof szJoined, "%s%s", szPath, find.szName);
            if (bShow)
                clearProgress();
            sayFailure(context, REPORT_CLUSTER_TIPS, szJoined, FailurePathTooLong, MSG_TIP_FAILED, szJoined);
            bCompleted = false;
        } else if (!wipeClusterTipOf(context, szCurrentFile, &bInUse)) {
            settleClusterTip(context, szCurrentFile, false, bInUse);
            bCompleted = false;
        } else {
            settleClusterTip(context, szCurrentFile, true, bInUse);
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
        bool bListed = false;
        if (!folderPattern(context, szPattern, listData(plNode)) || !wipeListedClusterTips(context, szPattern, &bListed))
            bCompleted = false;
        // Then what the folder's free entries keep of deleted names.
        if (bListed && !eraseFreeNames(context, listData(plNode), true))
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
    return bCompleted && bNamesErased;
}

bool wipeMatchingClusterTips(PurgixContext *context)
{
    bool bListed = false;
    return context != nullptr && wipeListedClusterTips(context, context->m_szFileName, &bListed);
}

bool wipeClusterTip(PurgixContext *context)
{
    bool bInUse = false;
    return context != nullptr && context->m_szFileName != nullptr && wipeClusterTipOf(context, context->m_szFileName, &bInUse);
}
