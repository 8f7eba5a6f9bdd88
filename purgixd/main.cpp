// The front end: command line, start-up, dispatch to one operation, exit code.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "purgix.h"
#include "random.h"
#include "report.h"
#include "wipe.h"
#include "wipe/console.h"

PurgixContext context;

namespace {

const char PURGIX_VERSION[] = "5.1.4770.0";
const char szBanner[] = "PurgixD - data eraser, version %s\n"
                        "Copyright (C) 2026 the PurgixD developers. Erased data cannot be brought back.\n";
const char szUsage[] =
    "Usage:\n"
    "  purgixd [Data] [-passes passes] [-verify] [-silent]\n"
    "\n"
    "  Data:\n"
    "\n"
    "    -file\tdata [-nodel]\n"
    "    -folder\tdata [-subfolders] [-keepfolder]\n"
    "    -disk\tdrive: [-notips]\n"
    "    -allfiles\tdrive:\n"
    "\n"
    "  Parameters:\n"
    "\n"
    "    -file\t\tErase file(s) (wildcards allowed)\n"
    "     -nodel\t\t Do not delete file(s) after erasing\n"
    "    -folder\t\tErase all files in the folder\n"
    "     -subfolders\t Include subfolders\n"
    "     -keepfolder\t Do not delete the folder\n"
    "    -disk\t\tErase unused space on the drive\n"
    "     -notips\t\t Do not erase cluster tip area\n"
    "    -allfiles\t\tErase all files on a drive\n"
    "    -passes\t\tNumber of overwriting passes (default 1)\n"
    "    -verify\t\tRead back and compare what the last pass wrote\n"
    "    -silent\t\tNothing to standard output\n";
// The report's own lines go to standard error even with -silent: a run
// that was asked for proof must say why there is none.
const char szReportInsideTarget[] = "PurgixD: the report %s lies inside what is to be erased\n";
const char szReportNotWritten[] = "PurgixD: failed to write the report %s\n";

// A line about the report's path on standard error, the path shown as the
// result lines show paths.
void sayReportPath(const char *szFormat, const char *szReport)
{
    char szShown[SHOWN_SIZE];
    fprintf(stderr, szFormat, shownName(szReport, szShown));
}
const char szPurgixAllConfirmation[] = "Are you sure you want to erase all files on drive %c: [y/N]? ";

const uint32_t MAX_PASSES = 65535;

enum OptionKind { HelpOption, ActionOption, PassesOption, ReportOption, FlagOption };

// The options in the order they are compared. An action takes a value and
// checks its length; a flag sets one field of the context.
struct Option {
    const char *szName;
    OptionKind eKind;
    PurgixAction eaAction;
    size_t uMinLength;           // action values shorter than this are refused
    size_t uMaxLength;           // action values longer than this are refused
    bool PurgixContext::*pbFlag;
};

const size_t ANY_LENGTH = static_cast<size_t>(-1);

const Option OPTIONS[] = {
    { "/?", HelpOption, NoAction, 0, 0, nullptr },
    { "-help", HelpOption, NoAction, 0, 0, nullptr },
    { "--help", HelpOption, NoAction, 0, 0, nullptr },
    { "-file", ActionOption, File, 0, ANY_LENGTH, nullptr },
    { "-folder", ActionOption, Folder, 4, ANY_LENGTH, nullptr },
    { "-disk", ActionOption, Disk, 0, ANY_LENGTH, nullptr },
    { "-allfiles", ActionOption, AllFiles, 0, 3, nullptr },
    { "-passes", PassesOption, NoAction, 0, 0, nullptr },
    { "-report", ReportOption, NoAction, 0, 0, nullptr },
    { "-silent", FlagOption, NoAction, 0, 0, &PurgixContext::m_bSilent },
    { "-nodel", FlagOption, NoAction, 0, 0, &PurgixContext::m_bNoDelete },
    { "-subfolders", FlagOption, NoAction, 0, 0, &PurgixContext::m_bSubFolders },
    { "-keepfolder", FlagOption, NoAction, 0, 0, &PurgixContext::m_bKeepFolder },
    { "-notips", FlagOption, NoAction, 0, 0, &PurgixContext::m_bNoClusterTips },
    { "-verify", FlagOption, NoAction, 0, 0, &PurgixContext::m_bVerify },
};

bool sameIgnoringCase(const char *szLeft, const char *szRight)
{
    for (;; ++szLeft, ++szRight) {
        const char cLeft = dosUpperCase(*szLeft);
        const char cRight = dosUpperCase(*szRight);
        if (cLeft != cRight)
            return false;
        if (cLeft == '\0')
            return true;
    }
}

const Option *findOption(const char *szArgument)
{
    for (const Option &option : OPTIONS) {
        if (sameIgnoringCase(szArgument, option.szName))
            return &option;
    }
    return nullptr;
}

void printUsage(FILE *fOut)
{
    fprintf(fOut, szBanner, PURGIX_VERSION);
    fputs("\n", fOut);
    fputs(szUsage, fOut);
}

// The signals that ask the program to stop: Ctrl-C, and on POSIX what a
// shutdown, timeout or a closed terminal sends. Each is a stop request like
// the first Ctrl-C, so that the file being worked on is finished or put
// back and temporary files are disposed of.
const int STOP_SIGNALS[] = {
    SIGINT,
    SIGABRT,
#ifdef SIGTERM
    SIGTERM,
#endif
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGQUIT
    SIGQUIT,
#endif
};

// One-shot, as the C library's signal promises on DOS: a second interrupt
// ends the program the default way. A free-space reserve lent to the fill
// is given back first, as nothing else may run after that second signal.
void signalHandler(int iSignal)
{
    for (int iStop : STOP_SIGNALS) {
        if (iSignal == iStop) {
            dosRestoreReserve();
            context.m_bStop = true;
            signal(iSignal, SIG_DFL);
        }
    }
}

enum ParseResult { ParsedRun, ParsedHelp, ParsedError };

// The pass count as a 32-bit strtoul reads it on DOS and Windows, on every
// host: a magnitude beyond 32 bits saturates, a minus sign negates modulo
// 2^32 (so -4294967295 is 1). False when the text is no number; an empty
// one is 0.
bool readPasses(const char *szValue, uint32_t *puPasses)
{
    const char *p = szValue;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    *puPasses = 0;
    if (*p < '0' || *p > '9')
        return szValue[0] == '\0';
    uint32_t uValue = 0;
    bool bOverflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint32_t uDigit = static_cast<uint32_t>(*p - '0');
        if (uValue > (0xFFFFFFFFu - uDigit) / 10u)
            bOverflow = true;
        else
            uValue = uValue * 10u + uDigit;
    }
    if (bOverflow)
        *puPasses = 0xFFFFFFFFu;
    else
        *puPasses = bNegative ? 0u - uValue : uValue;
    return *p == '\0';
}

// A drive argument is a letter and a colon, with or without the root's
// separator; -disk also takes a folder of the drive after that separator
// (T:\DATA covers the cluster tips of that tree). Anything else would be
// read as a host path.
bool isDriveArgument(const char *szValue, bool bFolderAllowed)
{
    if (!dosHasDrive(szValue))
        return false;
    if (szValue[2] == '\0')
        return true;
    return (dosIsSeparator(szValue[2]) || szValue[2] == '\\') && (szValue[3] == '\0' || bFolderAllowed);
}

// Walks the arguments into the context; stops at the first unknown one.
ParseResult parseArguments(int argc, char **argv, uint32_t *puPasses, PurgixAction *peaAction, const char **pszReport)
{
    bool bIncorrectParameter = false;
    for (int i = 1; i < argc; ++i) {
        const Option *pOption = findOption(argv[i]);
        if (pOption == nullptr) {
            bIncorrectParameter = true;
            break;
        }
        if (pOption->eKind == HelpOption)
            return ParsedHelp;
        if (pOption->eKind == FlagOption) {
            context.*(pOption->pbFlag) = true;
            continue;
        }
        if (i + 1 >= argc) {
            bIncorrectParameter = true;
            continue;
        }
        const char *szValue = argv[++i];
        if (pOption->eKind == PassesOption) {
            if (!readPasses(szValue, puPasses))
                bIncorrectParameter = true;
            continue;
        }
        if (pOption->eKind == ReportOption) {
            *pszReport = szValue;
            continue;
        }
        context.m_szFileName = szValue;
        const size_t uLength = strlen(szValue);
        const bool bDriveAction = pOption->eaAction == Disk || pOption->eaAction == AllFiles;
        if (uLength < pOption->uMinLength || uLength > pOption->uMaxLength
            || (bDriveAction && !isDriveArgument(szValue, pOption->eaAction == Disk)))
            bIncorrectParameter = true;
        else
            *peaAction = pOption->eaAction;
    }
    const PurgixAction eaAction = *peaAction;
    if (eaAction == NoAction || (context.m_bNoDelete && eaAction != File)
        || ((context.m_bSubFolders || context.m_bKeepFolder) && eaAction != Folder)
        || (context.m_bNoClusterTips && eaAction != Disk))
        bIncorrectParameter = true;
    return bIncorrectParameter || context.m_szFileName == nullptr ? ParsedError : ParsedRun;
}

void installSignalHandler()
{
    bool bInstalled = true;
    for (int iStop : STOP_SIGNALS)
        bInstalled = bInstalled && signal(iStop, signalHandler) != SIG_ERR;
    if (!bInstalled && !context.m_bSilent)
        fputs("PurgixD: failed to set signal handler\n", stderr);
#ifdef SIGPIPE
    // A wipe never stops half-way because its output went away; the result
    // is in the exit code.
    signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // A file size limit (ulimit -f) makes the write fail instead, which the
    // wipe reports and recovers from.
    signal(SIGXFSZ, SIG_IGN);
#endif
}

// Asks before a whole drive is erased; only an answer starting with y or Y
// goes on.
bool confirmAllFiles()
{
    printf(szPurgixAllConfirmation, context.m_szFileName[0]);
    fflush(stdout);
    const int iAnswer = getchar();
    if (iAnswer == 'y' || iAnswer == 'Y')
        return true;
    fputs("Operation canceled.\n", stdout);
    return false;
}

bool runAction(PurgixAction eaAction)
{
    switch (eaAction) {
    case File:
        return wipeMatchingFiles(&context);
    case AllFiles:
        return (context.m_bSilent || confirmAllFiles()) && wipeAllFiles(&context);
    case Folder:
        return wipeFolder(&context);
    case Disk:
        return wipeUnusedSpace(&context);
    case NoAction:
        break;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    dosOpenStandardStreams();
    memset(&context, 0, sizeof context);
    uint32_t uPasses = 1;
    PurgixAction eaAction = NoAction;

    const char *szReport = nullptr;
    const ParseResult eResult = argc > 1 ? parseArguments(argc, argv, &uPasses, &eaAction, &szReport) : ParsedError;
    if (eResult == ParsedHelp) {
        printUsage(stdout);
        return 0;
    }
    if (eResult == ParsedError) {
        printUsage(stderr);
        return 1;
    }
    // A report inside what the run erases would be erased with it, or
    // would take the place of a match: refused before anything is touched.
    if (szReport != nullptr && reportInsideTarget(szReport, eaAction, context.m_szFileName)) {
        sayReportPath(szReportInsideTarget, szReport);
        printUsage(stderr);
        return 1;
    }

    installSignalHandler();
    if (uPasses == 0)
        uPasses = 1;
    if (uPasses > MAX_PASSES)
        uPasses = MAX_PASSES;
    fprintf(stdout, szBanner, PURGIX_VERSION);
    fputs("\n", stdout);
    fflush(stdout);
    ACSeed();

    context.m_uPasses = static_cast<uint16_t>(uPasses);
    context.m_uBufferSize = PURGIX_BUFFER_SIZE;
    context.m_puBuffer = static_cast<uint32_t *>(malloc(PURGIX_BUFFER_SIZE));
    if (context.m_puBuffer == nullptr) {
        if (!context.m_bSilent)
            fputs("PurgixD: out of memory\n", stderr);
        return 1;
    }

    // Without its report the run does not start: the proof asked for would
    // be missing.
    Report *pReport = nullptr;
    if (szReport != nullptr) {
        pReport = reportOpen(szReport, PURGIX_VERSION, argc, argv, context.m_uPasses, context.m_bVerify);
        if (pReport == nullptr) {
            free(context.m_puBuffer);
            sayReportPath(szReportNotWritten, szReport);
            return 1;
        }
        context.m_pReport = pReport;
    }

    // Names or old copies left within no reach fail the run, whatever else
    // succeeded.
    const bool bCompleted = runAction(eaAction) && context.m_uNames != NamesOutOfReach && context.m_uCopies != NamesOutOfReach;

    free(context.m_puBuffer);
    context.m_puBuffer = nullptr;
    if (context.m_bStop && !context.m_bSilent)
        fputs("PurgixD: erasing terminated by user\n", stderr);
    const int iExitCode = bCompleted ? 0 : 1;
    if (pReport != nullptr) {
        reportWarn(pReport, static_cast<uint16_t>(dosCoverage(context.m_szFileName)
                                                  | (context.m_uNames == NamesOutOfReach ? WARN_NAMES_KEPT : 0)
                                                  | (context.m_uCopies == NamesOutOfReach ? WARN_COPIES_KEPT : 0)));
        context.m_pReport = nullptr;
    }
    if (pReport != nullptr && !reportClose(pReport, iExitCode, context.m_bStop)) {
        sayReportPath(szReportNotWritten, szReport);
        return 1;
    }
    return iExitCode;
}
