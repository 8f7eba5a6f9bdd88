#ifndef SETUP_ENGINE_UNINSTALLDATA_H
#define SETUP_ENGINE_UNINSTALLDATA_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CInstallSession;
class CSetupInfo;

// "uninstall.dat" in the install folder: what the uninstaller is given.
CString UninstallDataPath(const CSetupInfo& info);

// Stores the setup information, as the installation left it, into the
// uninstall data file, replacing an earlier one. A write error is reported
// with the exception's own box; FALSE when the file cannot be created or
// written. strDigest gets the SHA-256 of the bytes stored.
BOOL StoreUninstallData(CSetupInfo& info, CString& strDigest);

// The uninstall phase of the install sequence: the data stored and logged,
// its digest recorded in the product's uninstall-list entry when there is
// one, then wShare progress points.
BOOL SaveUninstallData(CInstallSession& session, WORD wShare);

#endif
