#ifndef SETUP_ENGINE_UNINSTALLDATA_H
#define SETUP_ENGINE_UNINSTALLDATA_H

#include "framework/winsupport.h"

class CSetupInfo;

// Stores the setup information, as the installation left it, into
// "uninstall.dat" in the install folder, replacing an earlier one. A write
// error is reported with the exception's own box; FALSE when the file
// cannot be created or written.
BOOL StoreUninstallData(CSetupInfo& info);

#endif
