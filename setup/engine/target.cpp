#include "framework/winsupport.h"

#include "engine/target.h"

#include <shlobj.h>

#include "cmdline.h"
#include "engine/diskspace.h"
#include "engine/fileinstall.h"
#include "engine/session.h"
#include "folderpath.h"
#include "folders.h"
#include "framework/winmsgbox.h"
#include "macros.h"
#include "res/resource.h"
#include "setupinfo.h"

namespace {

// Shorter texts cannot name a folder.
const int MIN_FOLDER_LENGTH = 3;

} // namespace

InstallTarget ProposeTarget(const CSetupInfo& info, const SetupOptions& options,
                            const CString& strInstalledFolder)
{
    InstallTarget target;
    if (!options.strDir.empty())
        target.strInstallFolder = options.strDir.c_str();
    else if (!strInstalledFolder.IsEmpty())
        target.strInstallFolder = strInstalledFolder;
    else
        target.strInstallFolder = info.GetProgramFilesDir() + info.GetFolderName();
    EnsureTrailingBackslash(target.strInstallFolder);
    target.strShortcutFolder = GetSpecialFolder(CSIDL_PROGRAMS);
    EnsureTrailingBackslash(target.strShortcutFolder);
    target.bInstallShortcuts = info.GetInstallShortcuts() && !options.bNoShortcuts;
    target.bFolderFitsCodePage = options.strDir.empty() || options.bDirFitsCodePage;
    return target;
}

TargetVerdict AcceptTarget(CInstallSession& session, InstallTarget& target)
{
    EnsureTrailingBackslash(target.strInstallFolder);
    EnsureTrailingBackslash(target.strShortcutFolder);
    // The form the uninstaller accepts, as for /DIR: a folder it would
    // refuse to remove is no place to install.
    if (!target.bFolderFitsCodePage ||
        !IsFolderBelowDriveRoot(std::string(target.strInstallFolder))) {
        AfxMessageBox(IDS_SELECT_LOCATION, MB_OK | MB_ICONINFORMATION);
        return TARGET_REFUSED;
    }
    if (target.bInstallShortcuts && target.strShortcutFolder.GetLength() < MIN_FOLDER_LENGTH) {
        AfxMessageBox(IDS_SELECT_SHORTCUT_LOCATION, MB_OK | MB_ICONINFORMATION);
        return TARGET_REFUSED;
    }

    CSetupInfo& info = session.GetSetupInfo();
    info.SetInstallShortcuts(target.bInstallShortcuts);
    info.SetInstallLocation(target.strInstallFolder);
    info.SetShortcutFolder(target.strShortcutFolder);

    if (!HasSpaceForPackage(info, session.GetPackage().GetResource())) {
        AfxMessageBox(IDS_LOCATION_NO_SPACE, MB_OK | MB_ICONEXCLAMATION);
        return TARGET_REFUSED;
    }
    BOOL bDeclined = FALSE;
    if (!CreateFolder(target.strInstallFolder, TRUE, &bDeclined, &session.GetCreatedFolders()))
        return bDeclined ? TARGET_DECLINED : TARGET_REFUSED;
    return TARGET_ACCEPTED;
}
