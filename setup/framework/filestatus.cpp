// A file's attributes, times and size by its path, on every Windows from 95 on.
#include "framework/winsupport.h"

#include "framework/filestatus.h"

#include <cstring>

BOOL AfxGetFileStatus(LPCSTR pszPath, WIN32_FILE_ATTRIBUTE_DATA* pData)
{
    const auto pfnGetAttributesEx =
        AfxImportedDllFunction<decltype(::GetFileAttributesExA)>("kernel32.dll",
                                                                "GetFileAttributesExA");
    if (!pfnGetAttributesEx)
        return AfxGetFileStatusFromFolder(pszPath, pData);
    return pfnGetAttributesEx(pszPath, GetFileExInfoStandard, pData);
}

BOOL AfxGetFileStatusFromFolder(LPCSTR pszPath, WIN32_FILE_ATTRIBUTE_DATA* pData)
{
    if (std::strpbrk(pszPath, "*?")) {
        ::SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    WIN32_FIND_DATAA found;
    const CScopedFindHandle search(::FindFirstFileA(pszPath, &found));
    if (!search)
        return FALSE;
    pData->dwFileAttributes = found.dwFileAttributes;
    pData->ftCreationTime = found.ftCreationTime;
    pData->ftLastAccessTime = found.ftLastAccessTime;
    pData->ftLastWriteTime = found.ftLastWriteTime;
    pData->nFileSizeHigh = found.nFileSizeHigh;
    pData->nFileSizeLow = found.nFileSizeLow;
    return TRUE;
}
