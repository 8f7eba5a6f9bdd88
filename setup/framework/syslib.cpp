// The DLL search restricted to the system folder, and system DLLs loaded from there.
#include "framework/winsupport.h"

#include "framework/syslib.h"

#include <cstring>

namespace {

// Not in the headers of the NT 4.0 API level this program is built for.
const DWORD SEARCH_SYSTEM32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
typedef BOOL(WINAPI* PFNSETDEFAULTDLLDIRECTORIES)(DWORD dwFlags);
typedef BOOL(WINAPI* PFNSETDLLDIRECTORYA)(LPCSTR pszPathName);

FARPROC KernelFunction(LPCSTR pszName)
{
    // kernel32 is mapped into every process before its first instruction.
    return ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), pszName);
}

void RestrictSearchOrder()
{
    const auto pfnSetDefault = reinterpret_cast<PFNSETDEFAULTDLLDIRECTORIES>(
        reinterpret_cast<void*>(KernelFunction("SetDefaultDllDirectories")));
    if (pfnSetDefault && pfnSetDefault(SEARCH_SYSTEM32))
        return;
    // An empty string removes the current folder from the search order;
    // the program's own folder stays in it, hence the full paths below.
    const auto pfnSetDllDirectory = reinterpret_cast<PFNSETDLLDIRECTORYA>(
        reinterpret_cast<void*>(KernelFunction("SetDllDirectoryA")));
    if (pfnSetDllDirectory)
        pfnSetDllDirectory("");
}

} // namespace

void AfxRestrictDllSearch()
{
    RestrictSearchOrder();
    // The version-6 common controls, which the manifest asks for and the
    // system loads for the first window, bind the theme library late by
    // its bare name, and it binds MSIMG32.DLL so, along a search that can
    // still start in the program's folder (systems without
    // SetDefaultDllDirectories; Wine's late binding). Mapped now from the
    // system folder, they are the ones found. They stay loaded for the
    // life of the process; before Windows XP they are absent.
    static const char* const LATE_BOUND[] = {"MSIMG32.DLL", "UXTHEME.DLL"};
    for (const char* pszName : LATE_BOUND)
        AfxLoadSystemLibrary(pszName);
}

HMODULE AfxLoadSystemLibrary(LPCSTR pszFileName)
{
    char szPath[MAX_PATH];
    const UINT nLength = ::GetSystemDirectoryA(szPath, MAX_PATH);
    const size_t nName = std::strlen(pszFileName);
    // A cut path could name another file.
    if (nLength == 0 || nLength + 1 + nName >= MAX_PATH)
        return nullptr;
    szPath[nLength] = '\\';
    std::memcpy(szPath + nLength + 1, pszFileName, nName + 1);
    // With a full path the altered order looks for the DLL's own imports in
    // its folder first instead of in the program's.
    return ::LoadLibraryExA(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
