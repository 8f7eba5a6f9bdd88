#ifndef SETUP_ENGINE_SEQUENCE_H
#define SETUP_ENGINE_SEQUENCE_H

#include "framework/winsupport.h"

#include "framework/wnd.h"

class CInstaller;
class CWizardDialog;

// Progress bar of the install sequence: range 0..100, step 1, position 0.
void ResetProgressBar(CWnd& bar);
// Walks up to wCount single steps from wPos, each followed by a pause of
// 50 ms, never past 100; returns the new position.
WORD StepProgressBar(CWnd& bar, WORD wPos, WORD wCount);

// The file phase: every entry in stored order, with its App Paths,
// SharedDLLs, uninstall-list, shortcut and registry actions after a
// successful install, and wShare progress points spread over the entries.
BOOL InstallPackageFiles(CInstaller& installer, WORD wShare);

// The three phases on the progress bar and status line given (null for
// none: no progress, no pauses), then one closing message, with the restart
// offer when a replacement waits (none under /NORESTART). Returns the exit
// code: EXIT_INSTALLED, EXIT_FAILED or EXIT_RESTART_NEEDED.
int InstallAndReport(CInstaller& installer, CWnd* pProgress, CWnd* pStatus);

// The whole installation as the Installing page runs it: the wizard's
// buttons off, InstallAndReport on the page's controls, its outcome kept
// by the installer, then Finish on.
void RunInstallSequence(CInstaller& installer, CWizardDialog& wizard, CWnd& progress,
                        CWnd& status);

#endif
