// The system checks before an install: the Windows version, the administrator's rights, the
// confirmation asked for.
#include "framework/winsupport.h"

#include "app/checks.h"

#include "core/setupinfo.h"
#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "res/resource.h"

namespace {

const DWORD PLATFORM_WINDOWS_95 = 1;
const DWORD PLATFORM_WINDOWS_NT = 2;
const DWORD GENERIC_READ_WRITE_EXECUTE = 0xE0000000;

BOOL AskYesNo(LPCSTR pszText, UINT nIcon)
{
    return AfxMessageBox(pszText, MB_YESNO | nIcon) == IDYES;
}

} // namespace

void ReadWindowsVersion(CSetupInfo& info)
{
    OSVERSIONINFOA osvi = info.GetVersionInfo();
    GetVersionExA(&osvi);
    info.SetVersionInfo(osvi);
}

BOOL IsWindowsVersionSupported(const OSVERSIONINFOA& osvi)
{
    const bool bWin32Platform =
        osvi.dwPlatformId == PLATFORM_WINDOWS_95 || osvi.dwPlatformId == PLATFORM_WINDOWS_NT;
    return bWin32Platform && osvi.dwMajorVersion >= 4;
}

BOOL IsWindowsSupported(const CSetupInfo& info)
{
    return IsWindowsVersionSupported(info.GetVersionInfo());
}

BOOL IsAdministrator()
{
    const CScopedServiceHandle hManager(
        OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, GENERIC_READ_WRITE_EXECUTE));
    return hManager ? TRUE : FALSE;
}

CString ConfirmInstallText(const CSetupInfo& info)
{
    CString strConfirm;
    AfxFormatString2(strConfirm, IDS_CONFIRM_INSTALL, info.GetProductName(), info.GetVersionText());
    return strConfirm;
}

BOOL CheckSystem(const CSetupInfo& info, InstallScope scope)
{
    if (!IsWindowsSupported(info)) {
        AfxMessageBox(IDS_WINDOWS_TOO_OLD, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    const CString strConfirm = ConfirmInstallText(info);
    // A user's own install needs no rights beyond the user's.
    if (scope == InstallScope::PerMachine && info.IsWindowsNT() && !IsAdministrator()) {
        if (!AskYesNo(strConfirm, MB_ICONQUESTION))
            return FALSE;
        return AskYesNo(AfxLoadString(IDS_NOT_ADMINISTRATOR), MB_ICONEXCLAMATION);
    }
    return AskYesNo(strConfirm, MB_ICONQUESTION);
}
