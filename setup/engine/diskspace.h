#ifndef SETUP_ENGINE_DISKSPACE_H
#define SETUP_ENGINE_DISKSPACE_H

#include "framework/winsupport.h"

#include "core/setupinfo.h"
#include "engine/package.h"

// The drive at pszRoot (such as C:\): its free bytes and the size of its
// clusters, the unit in which a file takes space. FALSE for an empty root
// or one the system cannot measure.
BOOL GetDriveSpace(LPCSTR pszRoot, ULONGLONG* pullFree, DWORD* pdwClusterBytes);

// The space a file of ullBytes takes on a drive with such clusters.
ULONGLONG ClusterRounded(ULONGLONG ullBytes, DWORD dwClusterBytes);

// The drive at pszRoot has the clusters a file of dwNewSize bytes takes
// beyond those of the file of dwReplacedSize bytes it replaces (0 for
// none). FALSE when the drive cannot be measured.
BOOL HasRoomForFile(LPCSTR pszRoot, DWORD dwNewSize, DWORD dwReplacedSize);

// The drive of the install location can hold what goes there, each file
// in whole clusters: every payload file that is not shared, the shared
// ones whose folder has exactly the same drive root (compared as written,
// case included), and the uninstall data. Files whose payload resource is
// missing add nothing. No message.
BOOL HasSpaceForPackage(const CSetupInfo& info, CPackageResource& resource);

// The sizes of all payload files together in KiB, rounded up: what the
// product takes once installed. Files without a payload add nothing.
DWORD PackageSizeKiB(const CSetupInfo& info, CPackageResource& resource);

#endif
