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

// The whole installation as the Installing page runs it: the wizard's
// buttons off, the three phases on the page's progress bar and status
// line, one closing message (with the restart offer when a replacement
// waits), then Finish on.
void RunInstallSequence(CInstaller& installer, CWizardDialog& wizard, CWnd& progress,
                        CWnd& status);

#endif
