// Kronvik's stand-in main program: says which version it is, using the
// library beside it when it is there. "/background" (the start-with-
// Windows entry) runs silently.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "kronvik_dll.h"
#include "kronvik_version.h"

namespace {

typedef DWORD(WINAPI* PFNGETVERSION)(void);

// Binds to the library at run time, so the program still starts without it; 0 stands for a failed
// load and for a missing export alike.
DWORD LibraryVersion()
{
    HMODULE hLibrary = LoadLibraryA("kronvik.dll");
    if (!hLibrary)
        return 0;
    DWORD dwVersion = 0;
    PFNGETVERSION pfn = reinterpret_cast<PFNGETVERSION>(
        reinterpret_cast<void*>(GetProcAddress(hLibrary, "KronvikGetVersion")));
    if (pfn)
        dwVersion = pfn();
    // The version is a plain number, so it stays valid once the library is unloaded.
    FreeLibrary(hLibrary);
    return dwVersion;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCmdLine, int)
{
    // Matches anywhere in the arguments, in this exact case, and returns before the library is
    // loaded or a box is shown.
    if (std::strstr(pszCmdLine, "/background"))
        return 0;
    char szText[256];
    const DWORD dwLibrary = LibraryVersion();
    // A result of 0x00020003 prints as 2.3; 0 takes the branch for a missing library.
    if (dwLibrary)
        std::snprintf(szText, sizeof szText, "%s %s\n\nTime protocol library %u.%u.",
                      KRONVIK_PRODUCT_NAME, KRONVIK_VERSION_TEXT,
                      static_cast<unsigned>(HIWORD(dwLibrary)),
                      static_cast<unsigned>(LOWORD(dwLibrary)));
    else
        std::snprintf(szText, sizeof szText, "%s %s\n\nThe time protocol library kronvik.dll is missing.",
                      KRONVIK_PRODUCT_NAME, KRONVIK_VERSION_TEXT);
    MessageBoxA(nullptr, szText, "Kronvik", MB_OK | MB_ICONINFORMATION);
    return 0;
}
