#ifndef SETUP_ENGINE_UNINSTALLDATA_H
#define SETUP_ENGINE_UNINSTALLDATA_H

#include "framework/winsupport.h"

#include <vector>

#include "framework/cstring.h"

class CInstallSession;
class CSetupInfo;

// "uninstall.dat" in the install folder: what the uninstaller is given.
CString UninstallDataPath(const CSetupInfo& info);

// At least the size of the uninstall data the installation will store for
// info as it stands before the files are installed: what the install adds
// (folders, shortcut paths, expanded macros) counted at its most.
ULONGLONG UninstallDataSizeBound(const CSetupInfo& info);

// Stores the setup information, as the installation left it, into the
// uninstall data file, and after it the folders of created (the install
// folder's parents and the shared folder's levels made) for the
// uninstaller to remove when empty (createdfolders.h). The bytes go to a file beside it first, which then
// replaces an earlier one, so that a failure leaves the earlier file or
// none, never a part. A write error is reported with the exception's own
// box, naming the data file; FALSE when the file cannot be created,
// written or put in place. strDigest gets the SHA-256 of the bytes stored.
// hListRoot holds the list of installed programs of the install's scope,
// where an earlier install's entry vouches for its folders.
BOOL StoreUninstallData(const CSetupInfo& info, const std::vector<CString>& created,
                        HKEY hListRoot, CString& strDigest);

// The uninstall phase of the install sequence: the data stored and logged,
// its digest recorded in the product's uninstall-list entry when there is
// one, then wShare progress points. When the data cannot be stored, the
// product's entry that names it goes: it would name a file that is not
// there, or not this installation's.
BOOL SaveUninstallData(CInstallSession& session, WORD wShare);

#endif
