#ifndef SETUP_CORE_CMDLINE_H
#define SETUP_CORE_CMDLINE_H

#include <string>

// The switches of an unattended install. Without any, every member keeps
// its initial value and setup runs its wizard.
struct SetupOptions {
    bool bSilent = false;           // progress window only
    bool bVerySilent = false;       // no window at all, message boxes included
    bool bSuppressMsgBoxes = false; // every question takes its default answer
    bool bNoRestart = false;        // never restart Windows, never ask to
    bool bNoShortcuts = false;
    bool bHelp = false;             // show the usage, install nothing
    bool bAllUsers = false;         // install for every user of the machine
    bool bCurrentUser = false;      // install for the user who runs setup alone
    std::string strDir;             // the install folder; empty: the proposal
    std::string strLog;             // the log file; empty: no log
    // False when the ANSI code page cannot hold the /DIR folder's name, of
    // which strDir is then the near name; set by the Windows start-up,
    // which alone sees the Unicode command line.
    bool bDirFitsCodePage = true;

    // Neither the wizard nor (with /VERYSILENT) any window is shown.
    bool Unattended() const { return bSilent || bVerySilent; }
    bool ShowsMessageBoxes() const { return !bVerySilent && !bSuppressMsgBoxes; }
};

// The arguments of a full command line (GetCommandLineA's): what follows
// the program name, which ends at its closing quotation mark when it
// starts with one and else at the first blank.
const char* SkipProgramName(const char* pszCommandLine);

// Reads the arguments into options. Names are matched without regard to
// case; a value may be quoted (quotation marks are dropped wherever they
// stand, there are no escapes, so "C:\Folder\" keeps its backslash). On a
// refusal strError names the first bad argument (/ALLUSERS and
// /CURRENTUSER together are refused as a pair), and the options read so
// far (a /SILENT or /VERYSILENT among them) stay set: a silent run ends
// without showing the usage.
bool ParseSetupCommandLine(const char* pszArguments, SetupOptions& options,
                           std::string& strError);

// The text shown for /? and /HELP and with a refused command line; its
// lines are short enough that a message box never breaks them.
extern const char SETUP_USAGE[];

// The uninstaller's command line: its options first, then the path of the
// uninstall data, which never starts with a slash:
//   zkuninstall.exe [/S] <path of uninstall.dat>   (the path quoted or not)
struct UninstallOptions {
    bool bSilent = false;        // UNINSTALL_SILENT_SWITCH: no question, errors only
    bool bUnknownOption = false;
    std::string strDataPath;     // empty when none is named
};

// An option is a run of non-blanks starting with a slash, matched without
// regard to case. A quoted path ends at its closing quotation mark (none:
// no path); an unquoted one runs to the end, trailing blanks dropped.
UninstallOptions ParseUninstallCommandLine(const char* pszArguments);

// The uninstaller's usage, shown with a refused command line.
extern const char UNINSTALL_USAGE[];

#endif
