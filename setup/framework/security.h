#ifndef SETUP_FRAMEWORK_SECURITY_H
#define SETUP_FRAMEWORK_SECURITY_H

#include "framework/winsupport.h"

#include <memory>

// The access-rights pieces that the framework's protected objects (its
// private folder, the install folder, the single-run guard) share. The 95
// family has no access rights; its ADVAPI32 lacks several of the calls,
// which are therefore bound at run time.

// True on the NT family, where objects carry access rights.
bool AfxIsWindowsNT();

// An export of ADVAPI32 (in the import table) as a pointer of type Fn;
// null where the system lacks it.
FARPROC AfxAdvapiFunction(LPCSTR pszName);
template <typename Fn>
Fn AfxAdvapiFunctionAs(LPCSTR pszName)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(AfxAdvapiFunction(pszName)));
}

struct SidTraits {
    using Handle = PSID;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeSid(h); }
};
using CScopedSid = CScopedHandle<SidTraits>;

// The well-known accounts of the NT authority; null on failure.
CScopedSid AfxSystemSid();
CScopedSid AfxAdministratorsSid();
CScopedSid AfxUsersSid();

// This process's token information of that class (TOKEN_USER,
// TOKEN_OWNER, ...); null on failure.
std::unique_ptr<BYTE[]> AfxProcessTokenInformation(TOKEN_INFORMATION_CLASS what);

// This process runs as the local system account, as a deployment tool
// starts it; false where the system has no accounts or the token cannot
// be read.
bool AfxIsRunningAsSystem();

// One entry of an access list: who, and the rights allowed.
struct AllowedAccess {
    PSID pSid;
    DWORD dwRights;
};

// An access list that allows each entry, inherited by the files and
// folders inside; null on failure. The list points into the result.
std::unique_ptr<BYTE[]> AfxInheritedAcl(const AllowedAccess* pEntries, int nEntries);

#endif
