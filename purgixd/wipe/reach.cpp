// Whether a drive keeps names or old copies beyond the tool, asked and said
// once a run.
#include "wipe/reach.h"

#include <stdio.h>

#include "wipe/console.h"
#include "wipe/paths.h"

namespace {

const char MSG_NAMES_OUT_OF_REACH[] = "PurgixD: could not erase the names of deleted files on drive %c: (%s)\n";
const char MSG_NAMES_OUT_OF_REACH_IN[] = "PurgixD: could not erase the names of deleted files in %s (%s)\n";
const char MSG_COPIES_KEPT[] = "PurgixD: could not erase the old copies of overwritten data on drive %c: (%s)\n";
const char MSG_COPIES_KEPT_IN[] = "PurgixD: could not erase the old copies of overwritten data in %s (%s)\n";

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

} // namespace

bool namesWithinReach(PurgixContext *context, const char *szPath)
{
    return withinReach(NAMES_OUT_OF_REACH, &context->m_uNames, context->m_bSilent, szPath);
}

bool copiesWithinReach(PurgixContext *context, const char *szPath)
{
    return withinReach(COPIES_KEPT, &context->m_uCopies, context->m_bSilent, szPath);
}
