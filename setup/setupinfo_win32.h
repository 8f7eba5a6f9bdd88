#ifndef SETUP_SETUPINFO_WIN32_H
#define SETUP_SETUPINFO_WIN32_H

#include "framework/winsupport.h"

#include "setupinfo_system.h"

// SHGetSpecialFolderPathA, bound at run time from SHELL32.DLL.
typedef BOOL(WINAPI* PFNSHGETSPECIALFOLDERPATHA)(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);

// The bound shell function, or null while no CSetupInfo holds the binding
// or when SHELL32.DLL or its export is missing.
PFNSHGETSPECIALFOLDERPATHA GetSpecialFolderFunction();

#endif
