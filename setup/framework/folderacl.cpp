#include "framework/winsupport.h"

#include "framework/folderacl.h"

#include <aclapi.h>

#include <memory>

namespace {

struct SidTraits {
    using Handle = PSID;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeSid(h); }
};
using CScopedSid = CScopedHandle<SidTraits>;

using PFNSETNAMEDSECURITYINFOA = DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID,
                                               PSID, PACL, PACL);

// A SID of the NT authority: one RID, or the builtin domain and an alias.
CScopedSid NtSid(DWORD dwFirst, DWORD dwSecond = 0)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID pSid = nullptr;
    if (!AllocateAndInitializeSid(&nt, dwSecond ? 2 : 1, dwFirst, dwSecond, 0, 0, 0, 0, 0, 0, &pSid))
        pSid = nullptr;
    return CScopedSid(pSid);
}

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
    // Bound at run time: the 95 family's ADVAPI32 lacks it.
    const HMODULE hAdvapi = GetModuleHandleA("ADVAPI32.DLL");
    const auto pfnSetNamed = hAdvapi ? reinterpret_cast<PFNSETNAMEDSECURITYINFOA>(
                                           reinterpret_cast<void*>(
                                               GetProcAddress(hAdvapi, "SetNamedSecurityInfoA")))
                                     : nullptr;
    if (!pfnSetNamed) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    const CScopedSid administrators = NtSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    const CScopedSid system = NtSid(SECURITY_LOCAL_SYSTEM_RID);
    const CScopedSid users = NtSid(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS);
    if (!administrators || !system || !users)
        return FALSE;
    const struct {
        PSID pSid;
        DWORD dwRights;
    } aces[] = {
        {administrators.Get(), FILE_ALL_ACCESS},
        {system.Get(), FILE_ALL_ACCESS},
        {users.Get(), FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    };
    DWORD cbAcl = sizeof(ACL);
    for (const auto& ace : aces)
        cbAcl += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(ace.pSid);
    std::unique_ptr<BYTE[]> pAclBytes(new BYTE[cbAcl]);
    const PACL pAcl = reinterpret_cast<PACL>(pAclBytes.get());
    if (!InitializeAcl(pAcl, cbAcl, ACL_REVISION))
        return FALSE;
    for (const auto& ace : aces)
        if (!AddAccessAllowedAceEx(pAcl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                   ace.dwRights, ace.pSid))
            return FALSE;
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
