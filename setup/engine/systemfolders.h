#ifndef SETUP_ENGINE_SYSTEMFOLDERS_H
#define SETUP_ENGINE_SYSTEMFOLDERS_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CSetupInfo;

// SHGetSpecialFolderPathA, bound at run time from SHELL32.DLL: the shells
// of the first Windows 95 lack it.
typedef BOOL(WINAPI* PFNSHGETSPECIALFOLDERPATHA)(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);

// The shell's function, bound on the first call and kept to the end; null
// when SHELL32.DLL or its export is missing.
PFNSHGETSPECIALFOLDERPATHA GetSpecialFolderFunction();

// A special folder's path as the shell gives it (no trailing backslash),
// or empty.
CString GetSpecialFolder(int csidl);

// Fills the target folders of the setup information from the system: Program
// Files (the shell's, else the registry's ProgramFilesDir, else
// C:\Program Files\), the shared folder below Common Files, the system and
// temporary folders, and the product's display name and uninstall-list key.
// Folders end in a backslash. Always TRUE.
BOOL BuildTargetFolders(CSetupInfo& info);

#endif
