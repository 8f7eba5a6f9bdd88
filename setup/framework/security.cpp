// Access-rights pieces shared by the framework's protected objects, and the NT family test.
#include "framework/winsupport.h"

#include "framework/security.h"

namespace {

CScopedSid NtSid(BYTE nRids, DWORD dwFirst, DWORD dwSecond)
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID pSid = nullptr;
    if (!AllocateAndInitializeSid(&nt, nRids, dwFirst, dwSecond, 0, 0, 0, 0, 0, 0, &pSid))
        pSid = nullptr;
    return CScopedSid(pSid);
}

} // namespace

bool AfxIsWindowsNT()
{
    OSVERSIONINFOA osvi{};
    osvi.dwOSVersionInfoSize = sizeof osvi;
    return GetVersionExA(&osvi) && osvi.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

FARPROC AfxAdvapiFunction(LPCSTR pszName)
{
    return ::GetProcAddress(::GetModuleHandleA("advapi32.dll"), pszName);
}

CScopedSid AfxSystemSid()
{
    return NtSid(1, SECURITY_LOCAL_SYSTEM_RID, 0);
}

CScopedSid AfxAdministratorsSid()
{
    return NtSid(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
}

CScopedSid AfxUsersSid()
{
    return NtSid(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS);
}

std::unique_ptr<BYTE[]> AfxProcessTokenInformation(TOKEN_INFORMATION_CLASS what)
{
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return nullptr;
    const CScopedKernelHandle token(hToken);
    DWORD cb = 0;
    GetTokenInformation(hToken, what, nullptr, 0, &cb);
    if (cb == 0)
        return nullptr;
    std::unique_ptr<BYTE[]> pBuffer(new BYTE[cb]);
    if (!GetTokenInformation(hToken, what, pBuffer.get(), cb, &cb))
        return nullptr;
    return pBuffer;
}

bool AfxIsRunningAsSystem()
{
    if (!AfxIsWindowsNT())
        return false;
    const std::unique_ptr<BYTE[]> pUser = AfxProcessTokenInformation(TokenUser);
    const CScopedSid system = AfxSystemSid();
    return pUser && system &&
           EqualSid(reinterpret_cast<const TOKEN_USER*>(pUser.get())->User.Sid, system.Get());
}

std::unique_ptr<BYTE[]> AfxInheritedAcl(const AllowedAccess* pEntries, int nEntries)
{
    DWORD cbAcl = sizeof(ACL);
    for (int i = 0; i < nEntries; ++i)
        cbAcl += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(pEntries[i].pSid);
    std::unique_ptr<BYTE[]> pAclBytes(new BYTE[cbAcl]);
    const PACL pAcl = reinterpret_cast<PACL>(pAclBytes.get());
    if (!InitializeAcl(pAcl, cbAcl, ACL_REVISION))
        return nullptr;
    // The inheritance flags are set in each entry's header: the call that
    // takes them (AddAccessAllowedAceEx) came only with Windows 2000.
    for (int i = 0; i < nEntries; ++i) {
        void* pAce = nullptr;
        if (!AddAccessAllowedAce(pAcl, ACL_REVISION, pEntries[i].dwRights, pEntries[i].pSid) ||
            !GetAce(pAcl, static_cast<DWORD>(i), &pAce))
            return nullptr;
        static_cast<ACE_HEADER*>(pAce)->AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    }
    return pAclBytes;
}
