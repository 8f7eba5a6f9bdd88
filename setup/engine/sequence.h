#ifndef SETUP_ENGINE_SEQUENCE_H
#define SETUP_ENGINE_SEQUENCE_H

#include "framework/winsupport.h"

class CInstallSession;
class CMessageSink;
class CProgressSink;

// The file phase: every entry in stored order, with its App Paths,
// SharedDLLs, uninstall-list, shortcut and registry actions after a
// successful install, and wShare progress points spread over the entries.
// A file's failure goes to messages.
BOOL InstallPackageFiles(CInstallSession& session, WORD wShare, CMessageSink& messages);

// The three phases shown on the sink given (null for none), then one
// closing message to messages, with the restart offer when a replacement
// waits (none under /NORESTART). Returns the exit code: EXIT_INSTALLED,
// EXIT_FAILED or EXIT_RESTART_NEEDED.
int InstallAndReport(CInstallSession& session, CProgressSink* pSink, CMessageSink& messages);

#endif
