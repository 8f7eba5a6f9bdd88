#ifndef SETUP_ENGINE_TARGET_H
#define SETUP_ENGINE_TARGET_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CSetupInfo;
struct SetupOptions;

// Where the product goes: the install folder and, when shortcuts are
// wanted, their folder.
struct InstallTarget {
    CString strInstallFolder;
    CString strShortcutFolder;
    BOOL bInstallShortcuts = TRUE;
};

// What the location page proposes and an unattended install takes: the
// /DIR folder or the product's folder below Program Files, the Start
// menu's Programs, and the package's shortcut flag unless /NOSHORTCUTS.
// Folders end in a backslash.
InstallTarget ProposeTarget(const CSetupInfo& info, const SetupOptions& options);

#endif
