/*
 * Keeps one counted binding to the shell's special-folder function and reads the system version.
 * Each AcquireShellBinding needs a matching ReleaseShellBinding, and the pointer from
 * GetSpecialFolderFunction is good only between the two.
 */
#include "framework/winsupport.h"

#include "setupinfo_win32.h"

#include "framework/syslib.h"

namespace {

// Process-wide binding of the shell's special-folder function, shared by
// every CSetupInfo alive; the last one frees the library.
HMODULE g_hShell32 = nullptr;
PFNSHGETSPECIALFOLDERPATHA g_pfnGetSpecialFolderPath = nullptr;
int g_nShellUsers = 0;

} // namespace

void QuerySystemVersion(OSVERSIONINFOA& osvi)
{
    GetVersionExA(&osvi);
}

void AcquireShellBinding()
{
    // The count rises before the load is tried, so a failed load still counts as a hold: while it
    // lasts, later holders do not retry.
    if (g_nShellUsers++ > 0)
        return;
    g_hShell32 = AfxLoadSystemLibrary("SHELL32.DLL");
    if (g_hShell32)
        g_pfnGetSpecialFolderPath = reinterpret_cast<PFNSHGETSPECIALFOLDERPATHA>(
            reinterpret_cast<void*>(GetProcAddress(g_hShell32, "SHGetSpecialFolderPathA")));
}

void ReleaseShellBinding()
{
    if (--g_nShellUsers > 0)
        return;
    g_pfnGetSpecialFolderPath = nullptr;
    if (g_hShell32) {
        FreeLibrary(g_hShell32);
        g_hShell32 = nullptr;
    }
}

PFNSHGETSPECIALFOLDERPATHA GetSpecialFolderFunction()
{
    return g_pfnGetSpecialFolderPath;
}
