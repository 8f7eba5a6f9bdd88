// Free space of the target drives, measured in clusters, against what the install will write.
#include "framework/winsupport.h"

#include "engine/diskspace.h"

#include "engine/uninstalldata.h"

namespace {

// "C:\" of "C:\Program Files\Kronvik\".
const int DRIVE_ROOT_LENGTH = 3;

CString DriveRoot(const CString& strFolder)
{
    return strFolder.Left(DRIVE_ROOT_LENGTH);
}

// The payload size of a file entry; 0 without a payload resource.
DWORD PayloadSize(const CSetupFile& file, CPackageResource& resource)
{
    DWORD dwSize = 0;
    if (resource.Find(file.GetResourceName(), PACKAGE_TYPE_FILES)) {
        resource.GetSize(&dwSize);
        resource.Release();
    }
    return dwSize;
}

} // namespace

BOOL GetDriveSpace(LPCSTR pszRoot, ULONGLONG* pullFree, DWORD* pdwClusterBytes)
{
    if (!pszRoot || pszRoot[0] == '\0')
        return FALSE;
    DWORD dwSectorsPerCluster = 0;
    DWORD dwBytesPerSector = 0;
    DWORD dwFreeClusters = 0;
    DWORD dwTotalClusters = 0;
    if (!GetDiskFreeSpaceA(pszRoot, &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters,
                           &dwTotalClusters))
        return FALSE;
    *pdwClusterBytes = dwSectorsPerCluster * dwBytesPerSector;
    *pullFree = static_cast<ULONGLONG>(dwFreeClusters) * *pdwClusterBytes;
    return TRUE;
}

ULONGLONG ClusterRounded(ULONGLONG ullBytes, DWORD dwClusterBytes)
{
    if (dwClusterBytes == 0)
        return ullBytes;
    return (ullBytes + dwClusterBytes - 1) / dwClusterBytes * dwClusterBytes;
}

BOOL HasRoomForFile(LPCSTR pszRoot, DWORD dwNewSize, DWORD dwReplacedSize)
{
    ULONGLONG ullFree = 0;
    DWORD dwCluster = 0;
    if (!GetDriveSpace(pszRoot, &ullFree, &dwCluster))
        return FALSE;
    const ULONGLONG ullNew = ClusterRounded(dwNewSize, dwCluster);
    const ULONGLONG ullReplaced = ClusterRounded(dwReplacedSize, dwCluster);
    return ullNew <= ullReplaced || ullFree >= ullNew - ullReplaced;
}

BOOL HasSpaceForPackage(const CSetupInfo& info, CPackageResource& resource)
{
    const CString strInstallRoot = DriveRoot(info.GetInstallLocation());
    const CString strSystemRoot = DriveRoot(info.GetSystemDir());
    const CString strSharedRoot = DriveRoot(info.GetSharedDir());
    if (info.GetFileCount() == 0)
        return TRUE;
    ULONGLONG ullFree = 0;
    DWORD dwCluster = 0;
    if (!GetDriveSpace(strInstallRoot, &ullFree, &dwCluster))
        return FALSE;
    // The data file is written beside an earlier one before it replaces
    // it, so it needs its own room even on a second install.
    ULONGLONG ullTotal = ClusterRounded(UninstallDataSizeBound(info), dwCluster);
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        if (file.GetFlags() & FF_SHARED) {
            const CString& strRoot = (file.GetFlags() & FF_SYSTEMDIR) ? strSystemRoot : strSharedRoot;
            if (strRoot != strInstallRoot)
                continue;
        }
        const DWORD dwSize = PayloadSize(file, resource);
        if (dwSize > 0)
            ullTotal += ClusterRounded(dwSize, dwCluster);
    }
    return ullFree >= ullTotal;
}

DWORD PackageSizeKiB(const CSetupInfo& info, CPackageResource& resource)
{
    ULONGLONG ullTotal = 0;
    for (DWORD i = 0; i < info.GetFileCount(); ++i)
        ullTotal += PayloadSize(info.GetFile(i), resource);
    return static_cast<DWORD>((ullTotal + 1023) / 1024);
}
