// The install folder and the shortcut folder: what is proposed, and how a choice is checked and
// taken.
#include "framework/winsupport.h"

#include "engine/target.h"

#include <shlobj.h>

#include <string>

#include "core/cmdline.h"
#include "core/folderpath.h"
#include "core/macros.h"
#include "core/setupinfo.h"
#include "engine/diskspace.h"
#include "engine/fileinstall.h"
#include "engine/messages.h"
#include "engine/scope.h"
#include "engine/session.h"
#include "engine/systemfolders.h"
#include "framework/security.h"

namespace {

// Shorter texts cannot name a folder.
const int MIN_FOLDER_LENGTH = 3;
// "C:\" of "C:\Program Files\Kronvik\".
const int DRIVE_ROOT_LENGTH = 3;

// A drive that is not there, or that cannot be read, lacks no space: the
// folder cannot be made on it. FALSE then, with the reason in the log.
BOOL IsDriveUsable(const CInstallSession& session, const CString& strFolder)
{
    const CString strRoot = strFolder.Left(DRIVE_ROOT_LENGTH);
    ULONGLONG ullFree = 0;
    DWORD dwClusterBytes = 0;
    if (GetDriveSpace(strRoot, &ullFree, &dwClusterBytes))
        return TRUE;
    const DWORD dwError = GetLastError();
    const CString strDrive = strRoot.Left(DRIVE_ROOT_LENGTH - 1);
    if (GetDriveTypeA(strRoot) == DRIVE_NO_ROOT_DIR)
        session.Log("Install folder " + strFolder + ": drive " + strDrive + " does not exist");
    else
        session.Log("Install folder " + strFolder + ": drive " + strDrive +
                    " cannot be used, error " + CString(std::to_string(dwError).c_str()));
    return FALSE;
}

} // namespace

InstallTarget ProposeTarget(const CSetupInfo& info, const SetupOptions& options,
                            const CString& strInstalledFolder, InstallScope scope)
{
    InstallTarget target;
    if (!options.strDir.empty())
        target.strInstallFolder = options.strDir.c_str();
    else if (!strInstalledFolder.IsEmpty())
        target.strInstallFolder = strInstalledFolder;
    else if (scope == InstallScope::PerUser)
        target.strInstallFolder = PerUserProgramsFolder() + info.GetFolderName();
    else
        target.strInstallFolder = info.GetProgramFilesDir() + info.GetFolderName();
    EnsureTrailingBackslash(target.strInstallFolder);
    // Shortcuts in the system account's own Start menu reach no user.
    const bool bAllUsersMenu =
        scope == InstallScope::PerMachine &&
        (options.bAllUsers || (options.Unattended() && AfxIsRunningAsSystem()));
    target.strShortcutFolder =
        GetSpecialFolder(bAllUsersMenu ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
    EnsureTrailingBackslash(target.strShortcutFolder);
    target.bInstallShortcuts = info.GetInstallShortcuts() && !options.bNoShortcuts;
    target.bFolderFitsCodePage = options.strDir.empty() || options.bDirFitsCodePage;
    return target;
}

TargetVerdict AcceptTarget(CInstallSession& session, InstallTarget& target,
                           CMessageSink& messages)
{
    EnsureTrailingBackslash(target.strInstallFolder);
    EnsureTrailingBackslash(target.strShortcutFolder);
    // The form the uninstaller accepts, as for /DIR: a folder it would
    // refuse to remove is no place to install.
    if (!target.bFolderFitsCodePage ||
        !IsFolderBelowDriveRoot(std::string(target.strInstallFolder))) {
        messages.Tell(SetupMessage::SelectLocation);
        return TARGET_REFUSED;
    }
    if (!FolderFitsScope(std::string(target.strInstallFolder), session.GetScope(),
                         UserOwnFolders())) {
        session.Log("Install folder " + target.strInstallFolder + ": " +
                    (session.GetScope() == InstallScope::PerUser
                         ? "not one of the user's own folders, as an install for one user needs"
                         : "one of the user's own folders, which other users cannot reach"));
        messages.Tell(SetupMessage::SelectLocation);
        return TARGET_REFUSED;
    }
    if (target.bInstallShortcuts && target.strShortcutFolder.GetLength() < MIN_FOLDER_LENGTH) {
        messages.Tell(SetupMessage::SelectShortcutLocation);
        return TARGET_REFUSED;
    }

    CSetupInfo& info = session.GetSetupInfo();
    info.SetInstallShortcuts(target.bInstallShortcuts);
    info.SetInstallLocation(target.strInstallFolder);
    info.SetShortcutFolder(target.strShortcutFolder);

    if (!IsDriveUsable(session, target.strInstallFolder)) {
        ReportFolderNotCreated(target.strInstallFolder, messages);
        return TARGET_REFUSED;
    }
    if (!HasSpaceForPackage(info, session.GetPackage().GetResource())) {
        messages.Tell(SetupMessage::LocationNoSpace);
        return TARGET_REFUSED;
    }
    BOOL bDeclined = FALSE;
    if (!CreateFolder(target.strInstallFolder, TRUE, messages, &bDeclined,
                      &session.GetCreatedFolders()))
        return bDeclined ? TARGET_DECLINED : TARGET_REFUSED;
    return TARGET_ACCEPTED;
}
