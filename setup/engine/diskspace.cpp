#include "framework/winsupport.h"

#include "engine/diskspace.h"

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

BOOL HasFreeSpace(LPCSTR pszRoot, DWORD dwBytes)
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
    const ULONGLONG ullFree = static_cast<ULONGLONG>(dwFreeClusters) * dwBytesPerSector *
                              dwSectorsPerCluster;
    return ullFree >= dwBytes;
}

BOOL HasSpaceForPackage(const CSetupInfo& info, CPackageResource& resource)
{
    const CString strInstallRoot = DriveRoot(info.GetInstallLocation());
    const CString strSystemRoot = DriveRoot(info.GetSystemDir());
    const CString strSharedRoot = DriveRoot(info.GetSharedDir());
    if (info.GetFileCount() == 0)
        return TRUE;
    DWORD dwTotal = 0;
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        if (file.GetFlags() & FF_SHARED) {
            const CString& strRoot = (file.GetFlags() & FF_SYSTEMDIR) ? strSystemRoot : strSharedRoot;
            if (strRoot != strInstallRoot)
                continue;
        }
        dwTotal += PayloadSize(file, resource);
    }
    return HasFreeSpace(strInstallRoot, dwTotal);
}

DWORD PackageSizeKiB(const CSetupInfo& info, CPackageResource& resource)
{
    ULONGLONG ullTotal = 0;
    for (DWORD i = 0; i < info.GetFileCount(); ++i)
        ullTotal += PayloadSize(info.GetFile(i), resource);
    return static_cast<DWORD>((ullTotal + 1023) / 1024);
}
