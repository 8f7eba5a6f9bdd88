// The folders the running Windows names (Program Files, Common Files, system, temporary) as
// install targets.
#include "framework/winsupport.h"

#include "engine/systemfolders.h"

#include <shlobj.h>

#include <type_traits>

#include "core/contract.h"
#include "core/macros.h"
#include "core/setupinfo.h"
#include "framework/registry.h"
#include "framework/syslib.h"
#include "framework/winguard.h"

namespace {

const char DEFAULT_PROGRAM_FILES[] = "C:\\Program Files\\";

// The shell's buffer: MAX_PATH characters and the terminating zero.
const int SHELL_PATH_SIZE = MAX_PATH + 1;

struct ShellFunctions {
    CSystemLibrary library{"SHELL32.DLL"};
    PFNSHGETSPECIALFOLDERPATHA pfnGetSpecialFolderPath =
        library.Find<std::remove_pointer<PFNSHGETSPECIALFOLDERPATHA>::type>(
            "SHGetSpecialFolderPathA");
};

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
    if (key.Open(HKEY_LOCAL_MACHINE, KEY_CURRENT_VERSION, TRUE)) {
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

PFNSHGETSPECIALFOLDERPATHA GetSpecialFolderFunction()
{
    static const ShellFunctions s_functions;
    return s_functions.pfnGetSpecialFolderPath;
}

CString GetSpecialFolder(int csidl)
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

BOOL BuildTargetFolders(CSetupInfo& info)
{
    CString strProgramFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES);
    if (strProgramFiles.IsEmpty())
        strProgramFiles = CurrentVersionValue("ProgramFilesDir");
    if (strProgramFiles.IsEmpty())
        strProgramFiles = DEFAULT_PROGRAM_FILES;
    else
        EnsureTrailingBackslash(strProgramFiles);
    info.SetProgramFilesDir(strProgramFiles);

    CString strCommonFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES_COMMON);
    if (strCommonFiles.IsEmpty())
        strCommonFiles = CurrentVersionValue("CommonFilesDir");
    if (strCommonFiles.IsEmpty())
        strCommonFiles = strProgramFiles + "Common Files\\";
    else
        EnsureTrailingBackslash(strCommonFiles);
    info.SetSharedDir(strCommonFiles + "System\\");

    info.SetSystemDir(SystemFolder(&GetSystemDirectoryA));
    info.SetTempDir(SystemFolder(&TempPath));

    const CString strDisplayName = info.GetProductName() + " " + info.GetVersionText();
    info.SetDisplayName(strDisplayName);
    CString strUninstallKey = KEY_UNINSTALL_LIST;
    EnsureTrailingBackslash(strUninstallKey);
    info.SetUninstallKey(strUninstallKey + strDisplayName);
    return TRUE;
}
