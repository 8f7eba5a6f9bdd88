// The report entries of the wiping sections.
#include "wipe/record.h"

#include <stdio.h>
#include <string.h>

#include "wipe/console.h"

void recordTarget(const PurgixContext *context, const ReportTarget *pTarget)
{
    if (context->m_pReport != nullptr)
        reportTarget(context->m_pReport, pTarget);
}

void sayAndRecord(const PurgixContext *context, ReportTarget *pTarget, char *szLine)
{
    if (!context->m_bSilent)
        fputs(szLine, stdout);
    const size_t uLength = strlen(szLine);
    if (uLength != 0 && szLine[uLength - 1] == '\n')
        szLine[uLength - 1] = '\0';
    if (pTarget->tally.uFailure != FailureNone)
        pTarget->szMessage = szLine;
    recordTarget(context, pTarget);
}

void sayFailure(const PurgixContext *context, uint8_t uKind, const char *szPath, uint8_t uFailure, const char *szFormat,
                const char *szShown)
{
    PurgixTally tally;
    memset(&tally, 0, sizeof tally);
    tally.uError = dosLastError();
    tally.uFailure = uFailure;
    char szShownName[SHOWN_SIZE];
    char szLine[RESULT_LINE_SIZE];
    snprintf(szLine, sizeof szLine, szFormat, shownName(szShown, szShownName));
    ReportTarget target;
    reportStartTarget(&target, uKind, szPath, context->m_uPasses, &tally);
    sayAndRecord(context, &target, szLine);
}
