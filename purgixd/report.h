// The run's report (-report FILE): one JSON document with the tool, the
// host, the method, one entry per target in the order handled and the
// result. It is written to a temporary file beside FILE as the run goes
// and moved over FILE only once complete, so a reader never sees half of
// one. The console lines and the report are two views of the same facts:
// the wipe code fills one ReportTarget per target and prints its line from
// the same values.
#ifndef PURGIXD_REPORT_H
#define PURGIXD_REPORT_H

#include "json.h"
#include "purgix.h"

enum { REPORT_SCHEMA_VERSION = 1 };

enum ReportKind {
    REPORT_FILE = 0,
    REPORT_FOLDER,
    REPORT_CLUSTER_TIPS,
    REPORT_FREE_SPACE
};

enum ReportOutcome {
    OUTCOME_ERASED = 0,   // overwritten with every pass, and removed unless asked to keep it
    OUTCOME_FAILED,
    OUTCOME_KEPT,         // overwritten, but its name stays; or a folder kept as asked (-keepfolder)
    OUTCOME_SKIPPED,      // left untouched, by a rule of the tool
    OUTCOME_STOPPED       // a stop request ended its work
};

// What a careful examiner would want beside "erased", as far as the tool
// can tell: the drive's DosCoverage bits, and these of the run.
enum ReportWarning {
    WARN_SOLID_STATE = DOS_COVERAGE_SOLID_STATE,
    WARN_DATA_JOURNAL = DOS_COVERAGE_DATA_JOURNAL,
    WARN_STREAMS_KEPT = DOS_COVERAGE_STREAMS_KEPT,
    WARN_COPIES_KEPT = 0x40,   // copy-on-write or log-structured: old copies of the data stay
    WARN_NAMES_KEPT = 0x80     // the names of deleted files lie beyond the tool
};

// One target: what was done to it (the tally), what became of it, and
// the console line said for it when it failed.
struct ReportTarget {
    uint8_t uKind;                 // a ReportKind
    const char *szPath;
    uint32_t uPassesRequested;
    PurgixTally tally;
    bool bNameScrambled;
    bool bRemoved;
    uint8_t uOutcome;              // a ReportOutcome
    const char *szMessage;         // without its newline; nullptr for none
    // Free space only.
    ufsize uFillBytes;
    uint32_t uFillFiles;
    ufsize uUnreachedBytes;
    const char *szUnreachedReason; // nullptr when nothing was left
    uint32_t uLeftoversFound;
    bool bDeletedNamesCleared;
};

struct Report;

// A target of the tally's facts, its outcome decided by them: erased
// when nothing failed, stopped when a stop request ended it, failed
// otherwise.
void reportStartTarget(ReportTarget *pTarget, uint8_t uKind, const char *szPath, uint32_t uPassesRequested,
                       const PurgixTally *pTally);

// Whether the report file szReport lies inside what an operation erases:
// the tree of a folder (eAction Folder), a match of a file pattern (File)
// or a drive (AllFiles); szTarget is the operation's argument. A place that
// does not exist is no match (the report cannot be written there anyway).
bool reportInsideTarget(const char *szReport, PurgixAction eAction, const char *szTarget);

// Starts the report of a run of the tool at version szVersion: creates the
// temporary file beside szReport and writes what is known before the run.
// nullptr when that fails (no memory, the folder does not exist or takes
// no file, or szReport names a folder).
Report *reportOpen(const char *szReport, const char *szVersion, int argc, char **argv, uint16_t uPasses, bool bVerify);
void reportTarget(Report *pReport, const ReportTarget *pTarget);
// Adds warnings (ReportWarning bits); each is written once.
void reportWarn(Report *pReport, uint16_t uWarnings);
// Ends the run: the result, then the file is committed and moved over the
// report's name. False when any of it failed; the temporary file is then
// removed. The report is freed either way.
bool reportClose(Report *pReport, int iExitCode, bool bStopped);

#endif
