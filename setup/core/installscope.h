#ifndef SETUP_CORE_INSTALLSCOPE_H
#define SETUP_CORE_INSTALLSCOPE_H

#include <string>
#include <vector>

class CSetupInfo;
struct SetupOptions;

// Who an installation is for: every user of the machine (Program Files,
// HKLM, the administrator's rights) or the user who runs setup alone
// (folders of the user's own, HKCU, no rights beyond the user's).
enum class InstallScope { PerMachine, PerUser };

// /ALLUSERS or /CURRENTUSER decides; without either an administrator
// installs for the machine. A user without those rights installs for
// himself, unless /DIR names a folder outside his own folders
// (bDirOutsideUserFolders): that run asks for a machine-wide install, as
// setup always took it, and is checked as one.
InstallScope ChooseInstallScope(const SetupOptions& options, bool bAdministrator,
                                bool bDirOutsideUserFolders);

// True when strFolder is strBase or lies below it, without regard to
// ASCII case; both end in a backslash.
bool IsFolderWithin(const std::string& strFolder, const std::string& strBase);

// A folder belongs to the per-user scope when it lies within one of the
// user's own folders (userFolders: profile, application data, each ending
// in a backslash; empty ones are ignored), to the per-machine scope
// otherwise. A folder of the other scope is no place for the install:
// other users could not run a product in one user's folders, and a user
// without rights could not write the machine's.
bool FolderFitsScope(const std::string& strFolder, InstallScope scope,
                     const std::vector<std::string>& userFolders);

// The package can be installed for one user when each of its registry
// entries (package-wide and of its files) that names HKLM lies below
// "Software\", which HKCU has the counterpart of; the first entry that
// does not is named in strBlocking.
bool PackageAllowsPerUser(const CSetupInfo& info, std::string& strBlocking);

// The setup information of a per-user install: HKLM entries move to HKCU
// (PackageAllowsPerUser first), and no file is shared or goes into the
// system folder, as neither is the user's: each goes into the install
// folder, uncounted. Stored like this in the uninstall data, it names
// nothing the user cannot remove.
void ApplyPerUserScope(CSetupInfo& info);

#endif
