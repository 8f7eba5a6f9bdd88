#ifndef SETUP_UNINSTALLER_PRIVATECOPY_H
#define SETUP_UNINSTALLER_PRIVATECOPY_H

#include "framework/winsupport.h"

#include <string>

// A running program cannot delete its own file, and the uninstaller is to
// go with the product: it hands the work to a copy of itself in a private
// folder, waits for its exit code and ends with it; the copy removes the
// original once it has ended.

// The program a private copy was started by (see RunPrivateCopy). While it
// waits for the copy's result its file cannot be deleted; it is set aside
// and deleted once it has ended.
struct RunningOriginal {
    std::string strPath;        // empty when this run is no copy
    std::string strCopyFolder;  // the copy's private folder, trailing backslash
    std::string strSetAside;    // where it is deleted from; empty when it stays
};

// The original's file is to go: moved into the copy's private folder (so
// that it is gone from its place at once; a running program's file can be
// renamed on the NT family, on the same drive), else left where it is;
// deleted from there when the original has ended.
void SetAsideOriginal(RunningOriginal& original);

// What a copy knows of the original that started it.
struct CopyOrigin {
    HANDLE hOriginal = nullptr;
    HANDLE hResult = nullptr;
    RunningOriginal original;
};

// Takes the copy's switch off the front of the command line; false (and
// the line untouched) when this run was not started as a copy. A copy
// lies in a private folder of the temporary folder (CPrivateFolder's
// "Setup-" names); anywhere else the switch is an unknown option, so that
// the program in the system folder never takes itself for a copy and
// schedules its own deletion.
bool TakeCopyOrigin(const char*& pszCmdLine, CopyOrigin& origin);

// Runs the uninstall in a copy of this program in a private folder (made
// as setup makes its temporary folder) and gives its exit code. False when
// the copy could not be started: the uninstall then runs here, and this
// file goes at the next start.
bool RunPrivateCopy(const char* pszArguments, int& nExitCode);

// The copy's last steps. What waits for the next start is written before
// the original learns the exit code: this copy and its folder, and the
// original's file when it was moved into that folder (deleted at once if
// it can be, once the original has ended). No restart is asked for: they
// are nobody's concern until then. An original left in its place is
// deleted once it has ended, or at the next start if it still cannot be.
void FinishAsCopy(CopyOrigin& origin, int nExitCode);

#endif
