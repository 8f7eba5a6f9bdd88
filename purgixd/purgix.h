// The run context every wiping operation works on, and the requested action.
#ifndef PURGIXD_PURGIX_H
#define PURGIXD_PURGIX_H

#include "dosio/dosio.h"

// The tool's bool is one byte holding 0 or 1.
static_assert(sizeof(bool) == 1, "bool must be one byte");

enum PurgixAction {
    NoAction = 0,
    File = 1,
    AllFiles = 2,
    Folder = 3,
    Disk = 4
};

// What the run knows of the names its drive keeps of erased files.
enum PurgixNames {
    NamesNotAsked = 0,
    NamesWithinReach,
    NamesOutOfReach   // said once; the run fails
};

// Why the work on one target failed, for its report entry.
enum PurgixFailure {
    FailureNone = 0,
    FailureOpen,           // not opened: in use, refused (links, not a regular file) or no access
    FailureWrite,          // a write, seek or commit of the overwrite failed
    FailureDiskFull,       // a write came back short within the data it had to cover
    FailureTakenOver,      // another process opened or grew the file meanwhile
    FailureVerify,         // the read-back differed from what the last pass wrote
    FailureStopped,        // a stop request ended the work
    FailureTruncate,       // cutting it to nothing or clearing its times or streams failed
    FailureClose,
    FailureNotDeleted,     // overwritten, but its name or entry stays
    FailureCommit,         // the folder's names could not be committed after the renames or the deletion
    FailurePathTooLong,
    FailureNoSuchFile,
    FailureListing,        // a folder that could not be listed
    FailureRemove,         // a folder that could not be removed
    FailureRootRefused,
    FailureNamesLeft,      // the names of deleted files in a folder stay
    FailureNoFreeSpaceInfo,
    FailureNoTemporaryFile,
    FailureSpaceLeft       // free space the fill could not take
};

// What the read-back of -verify found.
enum PurgixVerify {
    VerifyNotRun = 0,
    VerifyPassed,
    VerifyFailed
};

// What was done to the target being worked on, for the report: the
// engine adds what it wrote, the sections what they decided.
struct PurgixTally {
    ufsize uSize;               // the target's size when its work began
    ufsize uOverwritten;        // bytes written, every pass and range
    uint32_t uPassesCompleted;  // of the engine's last range
    uint32_t uStartedAt;        // dosMilliseconds() when its work began
    uint32_t uEndedAt;          // and when the engine last ended
    ufsize uFirstBadOffset;     // with VerifyFailed
    uint32_t uError;            // the host's error number at the failure, 0 for none
    uint8_t uFailure;           // a PurgixFailure, the first one met
    uint8_t uVerify;            // a PurgixVerify
};

struct Report;

// m_uStart and m_uSize are 64-bit on the hosts (ufsize), so that files and
// free space beyond 4 GiB are covered whole.
struct PurgixContext {
    const char *m_szFileName;   // the target the command line named
    int16_t m_iFile;
    uint16_t m_uPasses;
    ufsize m_uStart;
    ufsize m_uSize;
    uint32_t *m_puBuffer;
    uint16_t m_uBufferSize;
    const char *m_szShowName;
    bool m_bShowProgress;
    bool m_bNoMatchError;
    bool m_bSilent;
    bool m_bNoDelete;
    bool m_bKeepFolder;
    bool m_bSubFolders;
    bool m_bNoClusterTips;
    bool m_bVerify;          // read back what the last pass wrote
    uint8_t m_uNames;        // a PurgixNames
    uint8_t m_uCopies;       // a PurgixNames, for the old copies of overwritten data
    volatile bool m_bStop;   // set by the interrupt handler
    PurgixTally m_tally;
    Report *m_pReport;       // -report; nullptr without it
};

enum { PURGIX_BUFFER_SIZE = 32768 };

#endif
