#ifndef SETUP_ENGINE_DISKSPACE_H
#define SETUP_ENGINE_DISKSPACE_H

#include "framework/winsupport.h"

#include "engine/package.h"
#include "setupinfo.h"

// The drive at pszRoot (such as C:\) has at least dwBytes free. FALSE for
// an empty root or one the system cannot measure.
BOOL HasFreeSpace(LPCSTR pszRoot, DWORD dwBytes);

// The drive of the install location can hold the payload files bound for
// it: every file that is not shared, and the shared ones whose folder has
// exactly the same drive root (compared as written, case included). Files
// whose payload resource is missing add nothing. No message.
BOOL HasSpaceForPackage(const CSetupInfo& info, CPackageResource& resource);

// The sizes of all payload files together in KiB, rounded up: what the
// product takes once installed. Files without a payload add nothing.
DWORD PackageSizeKiB(const CSetupInfo& info, CPackageResource& resource);

#endif
