// The report entries of the wiping sections, written beside their result
// lines from the same facts.
#ifndef PURGIXD_WIPE_RECORD_H
#define PURGIXD_WIPE_RECORD_H

#include "purgix.h"
#include "report.h"

// Room for a result line with a shown path in it.
enum { RESULT_LINE_SIZE = 4 * 2 * DOS_MAX_PATH + 128 };

// Writes pTarget to the run's report, when there is one.
void recordTarget(const PurgixContext *context, const ReportTarget *pTarget);
// Says the result line szLine (a message with its newline) unless -silent,
// then records pTarget with that line as its message when it failed; the
// newline is taken off szLine.
void sayAndRecord(const PurgixContext *context, ReportTarget *pTarget, char *szLine);
// The same for a target that failed with uFailure before any of its work,
// the line szFormat naming szShown (shown as shownName does); the host's
// error number is read first.
void sayFailure(const PurgixContext *context, uint8_t uKind, const char *szPath, uint8_t uFailure, const char *szFormat,
                const char *szShown);

#endif
