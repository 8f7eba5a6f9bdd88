#include "framework/winsupport.h"

#include <shlobj.h>

#include "framework/winguard.h"
#include "macros.h"
#include "registry.h"
#include "setupinfo.h"
#include "setupinfo_win32.h"

namespace {

const char CURRENT_VERSION_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char DEFAULT_PROGRAM_FILES[] = "C:\\Program Files\\";

// The shell's buffer: MAX_PATH characters and the terminating zero.
const int SHELL_PATH_SIZE = MAX_PATH + 1;

struct SpecialFolderCall {
    PFNSHGETSPECIALFOLDERPATHA pfn;
    int csidl;
    char* pszPath;
    HRESULT hr;
};

void CallSpecialFolderFunction(void* pContext)
{
    SpecialFolderCall* pCall = static_cast<SpecialFolderCall*>(pContext);
    pCall->hr = pCall->pfn(nullptr, pCall->pszPath, pCall->csidl, FALSE);
}

// A string value of the CurrentVersion key of HKEY_LOCAL_MACHINE, empty
// when the key cannot be opened with full access or has no such value.
CString CurrentVersionValue(LPCSTR pszName)
{
    CString strValue;
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, TRUE)) {
        key.QueryString(strValue, pszName, CString());
        key.Close();
    }
    return strValue;
}

CString SystemFolder(UINT(WINAPI* pfnQuery)(LPSTR, UINT))
{
    char szPath[MAX_PATH] = "";
    const UINT nLength = pfnQuery(szPath, MAX_PATH);
    // 0 is failure; a length beyond the buffer means nothing was written.
    if (nLength == 0 || nLength >= MAX_PATH)
        return CString();
    CString strPath(szPath);
    EnsureTrailingBackslash(strPath);
    return strPath;
}

UINT WINAPI TempPath(LPSTR pszBuffer, UINT nSize)
{
    return GetTempPathA(nSize, pszBuffer);
}

} // namespace

CString CSetupInfo::GetSpecialFolder(int csidl) const
{
    const PFNSHGETSPECIALFOLDERPATHA pfn = GetSpecialFolderFunction();
    if (!pfn)
        return CString();
    char szPath[SHELL_PATH_SIZE] = "";
    SpecialFolderCall call{pfn, csidl, szPath, E_FAIL};
    // A fault inside the shell leaves the assumed failure in call.hr.
    CallWithFaultGuard(&CallSpecialFolderFunction, &call);
    if (FAILED(call.hr))
        return CString();
    szPath[SHELL_PATH_SIZE - 1] = '\0';
    return CString(szPath);
}

BOOL CSetupInfo::BuildTargetFolders()
{
    m_strProgramFilesDir = GetSpecialFolder(CSIDL_PROGRAM_FILES);
    if (m_strProgramFilesDir.IsEmpty())
        m_strProgramFilesDir = CurrentVersionValue("ProgramFilesDir");
    if (m_strProgramFilesDir.IsEmpty())
        m_strProgramFilesDir = DEFAULT_PROGRAM_FILES;
    else
        EnsureTrailingBackslash(m_strProgramFilesDir);

    CString strCommonFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES_COMMON);
    if (strCommonFiles.IsEmpty())
        strCommonFiles = CurrentVersionValue("CommonFilesDir");
    if (strCommonFiles.IsEmpty())
        strCommonFiles = m_strProgramFilesDir + "Common Files\\";
    else
        EnsureTrailingBackslash(strCommonFiles);
    m_strSharedDir = strCommonFiles + "System\\";

    m_strSystemDir = SystemFolder(&GetSystemDirectoryA);
    m_strTempDir = SystemFolder(&TempPath);

    m_strDisplayName = m_strProductName + " " + GetVersionText();
    m_strUninstallKey = UNINSTALL_KEY;
    EnsureTrailingBackslash(m_strUninstallKey);
    m_strUninstallKey += m_strDisplayName;
    return TRUE;
}
