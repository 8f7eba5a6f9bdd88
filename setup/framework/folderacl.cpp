// Folder access rights on the NT family: those of Program Files.
#include "framework/winsupport.h"

#include "framework/folderacl.h"

#include "framework/security.h"

#include <aclapi.h>

namespace {

using PFNSETNAMEDSECURITYINFOA = DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID,
                                               PSID, PACL, PACL);

// Whether the drive of the folder keeps access rights at all.
bool KeepsRights(LPCSTR pszFolder)
{
    const char szRoot[] = {pszFolder[0], ':', '\\', '\0'};
    DWORD dwFlags = 0;
    return pszFolder[0] == '\0' || pszFolder[1] != ':' ||
           !GetVolumeInformationA(szRoot, nullptr, 0, nullptr, nullptr, &dwFlags, nullptr, 0) ||
           (dwFlags & FS_PERSISTENT_ACLS) != 0;
}

} // namespace

BOOL ProtectFolderAsProgramFiles(LPCSTR pszFolder)
{
    if (!KeepsRights(pszFolder)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const auto pfnSetNamed = AfxAdvapiFunctionAs<PFNSETNAMEDSECURITYINFOA>("SetNamedSecurityInfoA");
    if (!pfnSetNamed) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    const CScopedSid administrators = AfxAdministratorsSid();
    const CScopedSid system = AfxSystemSid();
    const CScopedSid users = AfxUsersSid();
    if (!administrators || !system || !users)
        return FALSE;
    const AllowedAccess entries[] = {
        {administrators.Get(), FILE_ALL_ACCESS},
        {system.Get(), FILE_ALL_ACCESS},
        {users.Get(), FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    };
    const std::unique_ptr<BYTE[]> pAclBytes = AfxInheritedAcl(entries, 3);
    if (!pAclBytes)
        return FALSE;
    const PACL pAcl = reinterpret_cast<PACL>(pAclBytes.get());
    // The folder without its trailing backslash, as the call names objects.
    char szFolder[MAX_PATH];
    int nLength = lstrlenA(pszFolder);
    if (nLength >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    lstrcpyA(szFolder, pszFolder);
    if (nLength > 3 && szFolder[nLength - 1] == '\\')
        szFolder[--nLength] = '\0';
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD dwError = pfnSetNamed(szFolder, SE_FILE_OBJECT, what | PROTECTED_DACL_SECURITY_INFORMATION,
                                administrators.Get(), nullptr, pAcl, nullptr);
    // NT 4.0 knows no protected DACL, and takes nothing from a parent anyway.
    if (dwError == ERROR_INVALID_PARAMETER)
        dwError = pfnSetNamed(szFolder, SE_FILE_OBJECT, what, administrators.Get(), nullptr, pAcl,
                              nullptr);
    SetLastError(dwError);
    return dwError == ERROR_SUCCESS;
}
