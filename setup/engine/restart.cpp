#include "framework/winsupport.h"

#include "engine/restart.h"

namespace {

BOOL EnableShutdownPrivilege()
{
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
        return FALSE;
    const CScopedKernelHandle token(hToken);
    TOKEN_PRIVILEGES privileges{};
    LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The call succeeds with ERROR_NOT_ALL_ASSIGNED when the privilege is
    // not held: only the last error tells.
    AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

} // namespace

BOOL RequestRestart(BOOL bWindowsNT)
{
    if (bWindowsNT && !EnableShutdownPrivilege())
        return FALSE;
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}
