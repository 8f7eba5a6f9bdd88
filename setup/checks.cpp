#include "framework/winsupport.h"

#include "checks.h"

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

BOOL IsWindowsVersionSupported(const OSVERSIONINFOA& osvi)
{
    const bool bWin32Platform =
        osvi.dwPlatformId == PLATFORM_WINDOWS_95 || osvi.dwPlatformId == PLATFORM_WINDOWS_NT;
    return bWin32Platform && osvi.dwMajorVersion >= 4;
}

BOOL IsAdministrator()
{
    const CScopedServiceHandle hManager(
        OpenSCManagerA(nullptr, SERVICES_ACTIVE_DATABASEA, GENERIC_READ_WRITE_EXECUTE));
    return hManager ? TRUE : FALSE;
}

BOOL CSetupInfo::IsWindowsSupported() const
{
    return IsWindowsVersionSupported(m_osvi);
}

// Refuses an unsupported Windows (message 3), asks to confirm the product
// and version (message 1) and, on the NT family without administrator
// rights, asks again (message 17) once message 1 was confirmed.
BOOL CSetupInfo::CheckSystem() const
{
    if (!IsWindowsSupported()) {
        AfxMessageBox(IDS_WINDOWS_TOO_OLD, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    CString strConfirm;
    AfxFormatString2(strConfirm, IDS_CONFIRM_INSTALL, m_strProductName, GetVersionText());
    if (IsWindowsNT() && !IsAdministrator()) {
        if (!AskYesNo(strConfirm, MB_ICONQUESTION))
            return FALSE;
        return AskYesNo(AfxLoadString(IDS_NOT_ADMINISTRATOR), MB_ICONEXCLAMATION);
    }
    return AskYesNo(strConfirm, MB_ICONQUESTION);
}
