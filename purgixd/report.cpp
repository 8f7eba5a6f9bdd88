// The run's report: the data model written out as JSON through the
// streaming writer, into a temporary file that replaces FILE at the end.
#include "report.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char TOOL_NAME[] = "purgixd";
#if defined(__MSDOS__)
const char PLATFORM[] = "dos";
#elif defined(_WIN32)
const char PLATFORM[] = "win32";
#else
const char PLATFORM[] = "linux";
#endif

// The words of each enumeration, in its order, one after another: the
// real-mode data segment has no room for tables of pointers.
const char KINDS[] = "file\0folder\0cluster_tips\0free_space";
const char OUTCOMES[] = "erased\0failed\0kept\0skipped\0stopped";
// The words follow PurgixVerify from VerifyNotRun at 0, so a value added to that enumeration needs
// its word at the same place here.
const char VERIFY_RESULTS[] = "not_run\0passed\0failed";
// The stable tokens of the failures, by PurgixFailure from FailureOpen on.
const char FAILURE_REASONS[] = "open_failed\0write_failed\0disk_full\0taken_over\0verify_mismatch\0stopped\0"
                               "truncate_failed\0close_failed\0not_deleted\0commit_failed\0path_too_long\0"
                               "no_such_file\0listing_failed\0remove_failed\0root_refused\0names_left\0"
                               "no_free_space_info\0no_temporary_file\0space_left";

// Steps over uIndex terminators to reach the word: index 2 in VERIFY_RESULTS skips "not_run" (8
// bytes with its zero) and "passed" (7) and returns offset 15, "failed". The list has no end mark,
// so uIndex must be below its number of words.
const char *wordOf(const char *szWords, uint8_t uIndex)
{
    for (; uIndex != 0; --uIndex)
        szWords += strlen(szWords) + 1;
    return szWords;
}

// The order here is the order of the warnings in the report. The elements are bytes, so a warning
// bit must lie in the low eight bits although the mask that collects them has sixteen.
const uint8_t WARNING_BITS[] = { WARN_COPIES_KEPT, WARN_NAMES_KEPT, WARN_SOLID_STATE, WARN_DATA_JOURNAL, WARN_STREAMS_KEPT };

// The code and text of a warning; only those the build can tell are in it,
// which keeps the others' texts out of the real-mode data segment.
bool describeWarning(uint8_t uBit, const char **pszCode, const char **pszMessage)
{
    if (uBit == WARN_NAMES_KEPT) {
        *pszCode = "names_kept";
        *pszMessage = "the names of deleted files lie where the tool cannot reach them";
    } else if (uBit == WARN_COPIES_KEPT && DOS_COPIES_TOLD) {
        *pszCode = "copies_kept";
        *pszMessage = "the file system keeps old copies of overwritten data (copy-on-write or log-structured)";
    } else if (uBit == WARN_SOLID_STATE && (DOS_COVERAGE_TOLD & DOS_COVERAGE_SOLID_STATE) != 0) {
        *pszCode = "solid_state";
        *pszMessage = "the medium is solid state: wear levelling may keep old blocks out of reach";
    } else if (uBit == WARN_DATA_JOURNAL && (DOS_COVERAGE_TOLD & DOS_COVERAGE_DATA_JOURNAL) != 0) {
        *pszCode = "data_journal";
        *pszMessage = "the file system journals file data: copies may remain in its journal";
    } else if (uBit == WARN_STREAMS_KEPT && (DOS_COVERAGE_TOLD & DOS_COVERAGE_STREAMS_KEPT) != 0) {
        *pszCode = "streams_kept";
        *pszMessage = "the file system keeps alternate data streams, which this build does not erase";
    } else {
        // Makes reportClose leave the warning out even though its bit is set; both output pointers
        // stay as they were.
        return false;
    }
    return true;
}

const uint64_t MEBIBYTE = 1048576u;

// The temporary file beside the report, named for the process so that two
// runs writing beside each other do not meet; not prxd*.tmp, the fill's.
const char TEMPORARY_NAME[] = "prxr%04X.tmp";

} // namespace

// Allocated and zeroed by reportOpen, filled through reportTarget and reportWarn, and freed by
// reportClose. It is also the target pointer that the JSON writer hands back to writeToFile.
struct Report {
    JsonWriter writer;
    int16_t iFile;
    // Once set it stays set, so a later write that succeeds cannot hide a gap in the file.
    bool bWriteFailed;
    uint16_t uWarnings;
    uint32_t uStartedAt;
    // Counts entries of every outcome, while the next two count only erased and failed ones; with
    // kept, skipped or stopped targets the total exceeds their sum.
    uint32_t uTargets;
    uint32_t uErased;
    uint32_t uFailed;
    ufsize uOverwritten;
    // Only the pointer is kept, so the caller's string must last until reportClose.
    const char *szFile;   // as given; the temporary file is beside its full path
};

namespace {

bool writeToFile(void *pTarget, const char *pData, uint16_t uLength)
{
    Report *pReport = static_cast<Report *>(pTarget);
    uint16_t uWritten = 0;
    // A write can succeed and still come back short, as on a full disk, so the length is compared
    // too.
    if (!dosWrite(pReport->iFile, pData, uLength, &uWritten) || uWritten != uLength)
        pReport->bWriteFailed = true;
    return !pReport->bWriteFailed;
}

// Adapter between dosNameToUtf8, which delivers text in pieces, and the JSON string being written;
// it may run only between jsonBeginString and jsonEndString.
void toString(void *pTarget, const char *pUtf8, uint16_t uLength)
{
    jsonStringPart(static_cast<JsonWriter *>(pTarget), pUtf8, uLength);
}

// A name or text of the host as UTF-8, and its raw bytes beside it (under
// szRawKey) when the host's encoding does not account for them.
void writeHostText(Report *pReport, const char *szKey, const char *szRawKey, const char *szText)
{
    jsonBeginString(&pReport->writer, szKey);
    const bool bExact = dosNameToUtf8(szText, toString, &pReport->writer);
    jsonEndString(&pReport->writer);
    // The raw bytes are a member of their own, so they can follow only after the string is closed.
    // Callers pass a null szRawKey where no such member is wanted.
    if (!bExact && szRawKey != nullptr)
        jsonBase64(&pReport->writer, szRawKey, reinterpret_cast<const uint8_t *>(szText), strlen(szText));
}

void writeTime(Report *pReport, const char *szKey)
{
    DosClock clock;
    dosNow(&clock);
    char szTime[32];
    // Fields are padded to two digits, so hour 7 and minute 5 give 07:05. A local time carries no
    // offset; the report's "clock" member tells which kind it is.
    snprintf(szTime, sizeof szTime, "%d-%02d-%02dT%02d:%02d:%02d%s", clock.uYear, clock.uMonth, clock.uDay, clock.uHour,
             clock.uMinute, clock.uSecond, clock.bUtc ? "+00:00" : "");
    jsonString(&pReport->writer, szKey, szTime);
}

// MiB/s in thousandths for uBytes over the milliseconds from uStartedAt to
// uEndedAt; null below 1 MiB, where the clock's steps would decide it.
void writeThroughput(JsonWriter *pWriter, const char *szKey, ufsize uBytes, uint32_t uStartedAt, uint32_t uEndedAt)
{
    if (uBytes < MEBIBYTE) {
        jsonNull(pWriter, szKey);
        return;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps once: from 4294967000 to
    // 200 is 496 ms.
    uint32_t uElapsed = uEndedAt - uStartedAt;
    // Work that ends within one clock step counts as 1 ms, which avoids a division by zero.
    if (uElapsed == 0)
        uElapsed = 1;
    // Multiplying before each division keeps the fraction. For 10 MiB in 500 ms, 10485760 * 1000 /
    // 1048576 is 10000, and 10000 * 1000 / 500 is 20000, that is 20.000 MiB/s.
    jsonThousandths(pWriter, szKey, uBytes * 1000u / MEBIBYTE * 1000u / uElapsed);
}

// Replaces the last part of the full path szFull with the temporary name, keeping the separator
// before it. When the result would not fit, it returns false and leaves szTemporary unwritten.
bool fitsBeside(const char *szFull, char *szTemporary)
{
    size_t uFolder = strlen(szFull);
    while (uFolder > 0 && !dosIsSeparator(szFull[uFolder - 1]))
        --uFolder;
    char szName[16];
    snprintf(szName, sizeof szName, TEMPORARY_NAME, dosGetProcessId());
    // Equality is refused as well, because the terminator needs the last byte of a DOS_MAX_PATH
    // buffer.
    if (uFolder + strlen(szName) >= DOS_MAX_PATH)
        return false;
    memcpy(szTemporary, szFull, uFolder);
    memcpy(szTemporary + uFolder, szName, strlen(szName) + 1);
    return true;
}

// The temporary file beside the report szReport, by its full path.
bool temporaryBeside(const char *szReport, char *szTemporary)
{
    // Both reportOpen and reportClose work the path out through this function instead of storing
    // it, so the two calls must resolve szReport to the same file.
    char szFull[DOS_MAX_PATH];
    return dosFullPath(szReport, szFull) && fitsBeside(szFull, szTemporary);
}

// Compares the first uLength characters only; both strings must be at least that long, which the
// callers establish first.
bool samePath(const char *szLeft, const char *szRight, size_t uLength)
{
    for (size_t i = 0; i < uLength; ++i) {
        const char cLeft = DOS_PATHS_IGNORE_CASE ? dosUpperCase(szLeft[i]) : szLeft[i];
        const char cRight = DOS_PATHS_IGNORE_CASE ? dosUpperCase(szRight[i]) : szRight[i];
        // Two separators match even when they are different characters.
        if (cLeft != cRight && !(dosIsSeparator(cLeft) && dosIsSeparator(cRight)))
            return false;
    }
    return true;
}

// Whether the full path szPath lies below the full folder szFolder.
bool isBelow(const char *szPath, const char *szFolder)
{
    size_t uLength = strlen(szFolder);
    // Trailing separators go, so that a root works like any other folder: "/" becomes length 0 and
    // "/a" still has its separator at that index.
    while (uLength > 0 && dosIsSeparator(szFolder[uLength - 1]))
        --uLength;
    // The length test comes first because it makes the later reads valid. The separator test keeps
    // "/data2/x" from counting as below "/data", and the folder itself is not below itself.
    return strlen(szPath) > uLength && samePath(szPath, szFolder, uLength) && dosIsSeparator(szPath[uLength]);
}

// Where the last part of a path starts.
size_t lastPart(const char *szPath)
{
    // A colon ends the folder part too, so "C:name" gives 2.
    size_t uStart = strlen(szPath);
    while (uStart > 0 && !dosIsSeparator(szPath[uStart - 1]) && szPath[uStart - 1] != ':')
        --uStart;
    return uStart;
}

} // namespace

// Call it once the work on the target has ended, because the tally is copied and the outcome
// derived from it at once. Everything not set here starts as zero, false or null for the caller to
// fill in; szPath is kept as a pointer and must last until reportTarget has run.
void reportStartTarget(ReportTarget *pTarget, uint8_t uKind, const char *szPath, uint32_t uPassesRequested,
                       const PurgixTally *pTally)
{
    memset(pTarget, 0, sizeof *pTarget);
    pTarget->uKind = uKind;
    pTarget->szPath = szPath;
    pTarget->uPassesRequested = uPassesRequested;
    pTarget->tally = *pTally;
    // Only erased, stopped or failed can result; a kept or skipped target needs its outcome set by
    // the caller afterwards.
    pTarget->uOutcome = pTally->uFailure == FailureNone ? OUTCOME_ERASED
        : pTally->uFailure == FailureStopped ? OUTCOME_STOPPED : OUTCOME_FAILED;
}

// Tells whether the report would lie among the files the action is to erase, judged on full paths
// so that different spellings of a folder compare alike.
bool reportInsideTarget(const char *szReport, PurgixAction eAction, const char *szTarget)
{
    char szFull[DOS_MAX_PATH];
    char szTargetFull[DOS_MAX_PATH];
    if (!dosFullPath(szReport, szFull))
        return false;   // no such folder: reportOpen fails on it
    if (eAction == Folder)
        return dosFullPath(szTarget, szTargetFull) && isBelow(szFull, szTargetFull);
    if (eAction == AllFiles) {
        // Only the first character of the target is used, as the drive letter: "D:" and "D:\docs"
        // both give the root of D.
        const char szRoot[] = { szTarget[0], ':', DOS_SEPARATOR, '\0' };
        return dosFullPath(szRoot, szTargetFull) && isBelow(szFull, szTargetFull);
    }
    // NoAction and Disk end here, as neither selects files by name.
    if (eAction != File)
        return false;
    // A match of the pattern: the same folder, a name the wildcards take.
    // The temporary file beside the report counts too.
    char szTemporary[DOS_MAX_PATH];
    if (!dosFullPath(szTarget, szTargetFull) || !fitsBeside(szFull, szTemporary))
        return false;   // the pattern's folder does not exist: nothing matches
    const size_t uFolder = lastPart(szTargetFull);
    const char *szPattern = szTargetFull + uFolder;
    const bool bSameFolder = lastPart(szFull) == uFolder && samePath(szFull, szTargetFull, uFolder);
    return bSameFolder && (dosMatchWildcard(szPattern, szFull + uFolder) || dosMatchWildcard(szPattern, szTemporary + uFolder));
}

// Writes everything up to the targets and returns with the root object and the "targets" array
// still open; reportTarget adds to that array and reportClose ends both. Returns null, with
// nothing left allocated, when memory, the path or the temporary file cannot be had.
Report *reportOpen(const char *szReport, const char *szVersion, int argc, char **argv, uint16_t uPasses, bool bVerify)
{
    Report *pReport = static_cast<Report *>(malloc(sizeof(Report)));
    if (pReport == nullptr)
        return nullptr;
    memset(pReport, 0, sizeof *pReport);
    bool bExists = false;
    char szTemporary[DOS_MAX_PATH];
    pReport->szFile = szReport;
    // Zero could be a valid handle, so the zeroed field is set to -1 to mark that no file is open.
    pReport->iFile = -1;
    // A folder of that name would refuse the report only at the end, once
    // the erasure is done.
    uint8_t uAttrib = 0;
    const bool bFolder = dosGetAttributes(szReport, &uAttrib) && (uAttrib & DOS_ATTR_DIRECTORY) != 0;
    if (!bFolder && temporaryBeside(szReport, szTemporary))
        pReport->iFile = dosCreateNew(szTemporary, &bExists);
    if (pReport->iFile < 0) {
        free(pReport);
        return nullptr;
    }
    pReport->uStartedAt = dosMilliseconds();
    JsonWriter *pWriter = &pReport->writer;
    // Comes after the file is created, since writeToFile sends the writer's output to iFile.
    jsonStart(pWriter, writeToFile, pReport);
    jsonBeginObject(pWriter, nullptr);
    jsonUnsigned(pWriter, "schema_version", REPORT_SCHEMA_VERSION);
    jsonBeginObject(pWriter, "tool");
    jsonString(pWriter, "name", TOOL_NAME);
    jsonString(pWriter, "version", szVersion);
    jsonString(pWriter, "platform", PLATFORM);
    jsonEndObject(pWriter);
    char szHost[128];
    jsonBeginObject(pWriter, "host");
    if (dosHostName(szHost, sizeof szHost))
        writeHostText(pReport, "name", nullptr, szHost);
    else
        jsonNull(pWriter, "name");
    // An empty string means the system has no description to give, and is reported as null.
    dosHostOs(szHost, sizeof szHost);
    if (szHost[0] != '\0')
        writeHostText(pReport, "os", nullptr, szHost);
    else
        jsonNull(pWriter, "os");
    jsonEndObject(pWriter);
    jsonBeginArray(pWriter, "command_line");
    for (int i = 0; i < argc; ++i)
        writeHostText(pReport, nullptr, nullptr, argv[i]);
    jsonEndArray(pWriter);
    jsonBeginObject(pWriter, "method");
    jsonUnsigned(pWriter, "passes", uPasses);
    jsonString(pWriter, "generator", "lagged_fibonacci_55_24");
    jsonBool(pWriter, "verify", bVerify);
    jsonEndObject(pWriter);
    DosClock clock;
    dosNow(&clock);
    jsonString(pWriter, "clock", clock.bUtc ? "utc" : "local");
    writeTime(pReport, "started_at");
    // Left open on purpose: each reportTarget call adds one element.
    jsonBeginArray(pWriter, "targets");
    return pReport;
}

// Adds one finished target to the open array and to the run's totals, so it must be called once
// per target, between reportOpen and reportClose.
void reportTarget(Report *pReport, const ReportTarget *pTarget)
{
    JsonWriter *pWriter = &pReport->writer;
    ++pReport->uTargets;
    if (pTarget->uOutcome == OUTCOME_ERASED)
        ++pReport->uErased;
    if (pTarget->uOutcome == OUTCOME_FAILED)
        ++pReport->uFailed;
    const PurgixTally &tally = pTarget->tally;
    pReport->uOverwritten += tally.uOverwritten;
    jsonBeginObject(pWriter, nullptr);
    jsonString(pWriter, "kind", wordOf(KINDS, pTarget->uKind));
    writeHostText(pReport, "path", "path_bytes_b64", pTarget->szPath);
    jsonUnsigned(pWriter, "size_bytes", tally.uSize);
    jsonUnsigned(pWriter, "bytes_overwritten", tally.uOverwritten);
    jsonUnsigned(pWriter, "passes_requested", pTarget->uPassesRequested);
    jsonUnsigned(pWriter, "passes_completed", tally.uPassesCompleted);
    jsonBeginObject(pWriter, "verify");
    jsonString(pWriter, "result", wordOf(VERIFY_RESULTS, tally.uVerify));
    if (tally.uVerify == VerifyFailed)
        jsonUnsigned(pWriter, "first_bad_offset", tally.uFirstBadOffset);
    else
        jsonNull(pWriter, "first_bad_offset");
    jsonEndObject(pWriter);
    jsonBool(pWriter, "name_scrambled", pTarget->bNameScrambled);
    jsonBool(pWriter, "removed", pTarget->bRemoved);
    jsonString(pWriter, "outcome", wordOf(OUTCOMES, pTarget->uOutcome));
    if (tally.uFailure == FailureNone) {
        jsonNull(pWriter, "error");
    } else {
        jsonBeginObject(pWriter, "error");
        // The list has no word for FailureNone, hence the subtraction: FailureWrite is 2, gives
        // index 1 and so "write_failed".
        jsonString(pWriter, "reason", wordOf(FAILURE_REASONS, static_cast<uint8_t>(tally.uFailure - FailureOpen)));
        if (tally.uError != 0)
            jsonUnsigned(pWriter, "os_error", tally.uError);
        else
            jsonNull(pWriter, "os_error");
        if (pTarget->szMessage != nullptr)
            writeHostText(pReport, "message", nullptr, pTarget->szMessage);
        else
            jsonNull(pWriter, "message");
        jsonEndObject(pWriter);
    }
    writeThroughput(pWriter, "mib_per_s", tally.uOverwritten, tally.uStartedAt, tally.uEndedAt);
    // The member exists only in free-space entries; the other kinds leave it out rather than write
    // null.
    if (pTarget->uKind == REPORT_FREE_SPACE) {
        jsonBeginObject(pWriter, "free_space");
        jsonUnsigned(pWriter, "fill_bytes", pTarget->uFillBytes);
        jsonUnsigned(pWriter, "fill_files", pTarget->uFillFiles);
        jsonUnsigned(pWriter, "unreached_bytes", pTarget->uUnreachedBytes);
        if (pTarget->szUnreachedReason != nullptr)
            jsonString(pWriter, "unreached_reason", pTarget->szUnreachedReason);
        else
            jsonNull(pWriter, "unreached_reason");
        jsonUnsigned(pWriter, "leftovers_found", pTarget->uLeftoversFound);
        jsonBool(pWriter, "deleted_names_cleared", pTarget->bDeletedNamesCleared);
        jsonEndObject(pWriter);
    }
    jsonEndObject(pWriter);
}

// Bits accumulate over the run, so a warning raised for many targets is still written once.
void reportWarn(Report *pReport, uint16_t uWarnings)
{
    pReport->uWarnings = static_cast<uint16_t>(pReport->uWarnings | uWarnings);
}

// Ends the document, puts it in place of the report file and returns whether all of that
// succeeded. The Report is freed either way, so the pointer must not be used afterwards.
bool reportClose(Report *pReport, int iExitCode, bool bStopped)
{
    JsonWriter *pWriter = &pReport->writer;
    jsonEndArray(pWriter);
    jsonBeginArray(pWriter, "warnings");
    for (uint8_t uBit : WARNING_BITS) {
        const char *szCode = nullptr;
        const char *szMessage = nullptr;
        if ((pReport->uWarnings & uBit) == 0 || !describeWarning(uBit, &szCode, &szMessage))
            continue;
        jsonBeginObject(pWriter, nullptr);
        jsonString(pWriter, "code", szCode);
        jsonString(pWriter, "message", szMessage);
        jsonEndObject(pWriter);
    }
    jsonEndArray(pWriter);
    writeTime(pReport, "ended_at");
    // A stop outranks the exit code. Otherwise a nonzero code is "partial" as soon as one target
    // was erased, and "failed" when none was.
    const char *szOutcome = bStopped ? "stopped" : iExitCode == 0 ? "success" : pReport->uErased != 0 ? "partial" : "failed";
    jsonBeginObject(pWriter, "result");
    jsonSigned(pWriter, "exit_code", iExitCode);
    jsonString(pWriter, "outcome", szOutcome);
    jsonUnsigned(pWriter, "targets_total", pReport->uTargets);
    jsonUnsigned(pWriter, "targets_erased", pReport->uErased);
    jsonUnsigned(pWriter, "targets_failed", pReport->uFailed);
    jsonUnsigned(pWriter, "bytes_overwritten", pReport->uOverwritten);
    // Covers the time since reportOpen, including time between targets, so it can be lower than
    // the rates of the single targets.
    writeThroughput(pWriter, "mib_per_s", pReport->uOverwritten, pReport->uStartedAt, dosMilliseconds());
    jsonEndObject(pWriter);
    jsonEndObject(pWriter);
    bool bWritten = jsonFinish(pWriter);
    // The call stands left of the && so that it runs even after an earlier failure; the same holds
    // for the close below. Committing before the replacement keeps the report's name from pointing
    // at data not yet on the disk.
    bWritten = dosCommit(pReport->iFile) && bWritten;
    bWritten = dosClose(pReport->iFile) && bWritten;
    char szTemporary[DOS_MAX_PATH];
    const bool bBeside = temporaryBeside(pReport->szFile, szTemporary);
    // Reached only when every earlier step succeeded, so a failed run of the writer leaves an
    // existing report untouched. bBeside also guards szTemporary, which is unset without it.
    bWritten = bWritten && bBeside && dosReplace(szTemporary, pReport->szFile);
    // Removes the temporary file when it did not become the report.
    if (!bWritten && bBeside)
        dosDelete(szTemporary);
    free(pReport);
    return bWritten;
}
