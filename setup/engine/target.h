#ifndef SETUP_ENGINE_TARGET_H
#define SETUP_ENGINE_TARGET_H

#include "framework/winsupport.h"

#include "core/installscope.h"
#include "framework/cstring.h"

class CInstallSession;
class CMessageSink;
class CSetupInfo;
struct SetupOptions;

// Where the product goes: the install folder and, when shortcuts are
// wanted, their folder.
struct InstallTarget {
    CString strInstallFolder;
    CString strShortcutFolder;
    BOOL bInstallShortcuts = TRUE;
    // False when the install folder is the near name of one the ANSI code
    // page cannot hold (a /DIR folder): it is refused with
    // SetupMessage::SelectLocation.
    bool bFolderFitsCodePage = true;
};

// What the location page proposes and an unattended install takes: the
// /DIR folder, else the folder of the same version installed already
// (strInstalledFolder, empty for none), else the product's folder below
// Program Files (for one user: below the user's programs folder); the
// user's Start menu Programs (the all-users one for /ALLUSERS and for an
// unattended machine-wide run as the system account), and the package's
// shortcut flag unless /NOSHORTCUTS. Folders end in a backslash.
InstallTarget ProposeTarget(const CSetupInfo& info, const SetupOptions& options,
                            const CString& strInstalledFolder = CString(),
                            InstallScope scope = InstallScope::PerMachine);

enum TargetVerdict {
    TARGET_ACCEPTED, // in the setup information, and the install folder exists
    TARGET_REFUSED,  // a message told why; nothing was created
    TARGET_DECLINED, // the user did not want the missing install folder created
};

// The location page's Next and the unattended run's check of the proposal,
// in this order: both folders get one trailing backslash; an install
// folder that is not a full path below a drive's root (backslashes, no "."
// or ".."), not in the code page, or of the other scope (scope.h), is
// refused (SelectLocation), and so
// is a shortcut folder (SelectShortcutLocation) when shortcuts are wanted;
// the target goes into the setup information; a drive that is not there or
// cannot be read is a folder that cannot be created (FolderNotCreated, the
// reason logged); the install drive must hold the payload
// (LocationNoSpace); a missing install folder is created once the user
// agreed (AskCreateFolder), a failure told as FolderNotCreated. The
// SetupMessage named goes to messages.
TargetVerdict AcceptTarget(CInstallSession& session, InstallTarget& target,
                           CMessageSink& messages);

#endif
