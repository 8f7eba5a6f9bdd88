// What waits for the next start: replacements and removals scheduled with the system, and the
// restart.
#include "framework/winsupport.h"

#include "engine/restart.h"

#include "framework/wininit.h"

namespace {

const char PENDING_SUFFIX[] = ".new";
const DWORD MOVE_AT_RESTART = MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT;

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

BOOL GetShortLowerPath(CString& strPath)
{
    if (strPath.IsEmpty())
        return TRUE;
    char szShort[MAX_PATH];
    const DWORD nLength = GetShortPathNameA(strPath, szShort, MAX_PATH);
    // A longer answer did not fit: taking it would name another file.
    if (nLength == 0 || nLength >= MAX_PATH)
        return FALSE;
    CharLowerA(szShort);
    strPath = szShort;
    return TRUE;
}

BOOL ScheduleReplacement(CString& strSource, const CString& strDest, BOOL bWindowsNT,
                         BOOL* pbMoved)
{
    const CString strPending = strDest + PENDING_SUFFIX;
    *pbMoved = MoveFileA(strSource, strPending);
    if (*pbMoved)
        strSource = strPending;
    if (bWindowsNT)
        return MoveFileExA(strSource, strDest, MOVE_AT_RESTART);

    CString strShortSource = strSource;
    CString strShortDest = strDest;
    GetShortLowerPath(strShortSource);
    GetShortLowerPath(strShortDest);
    return SetWininitRename(strShortDest, strShortSource);
}

BOOL ScheduleRemoval(const CString& strFolder, BOOL bWindowsNT)
{
    // WININIT.INI deletes files only, and its one "NUL" key a second
    // program would overwrite: on the 95 family the empty folder stays.
    if (!bWindowsNT)
        return FALSE;
    CString strPath = strFolder;
    if (strPath.Right(1) == "\\")
        strPath = strPath.Left(strPath.GetLength() - 1);
    return MoveFileExA(strPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

BOOL RequestRestart(BOOL bWindowsNT)
{
    if (bWindowsNT && !EnableShutdownPrivilege())
        return FALSE;
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}
