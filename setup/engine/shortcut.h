#ifndef SETUP_ENGINE_SHORTCUT_H
#define SETUP_ENGINE_SHORTCUT_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CSetupShortcut;

// Saves the shortcut's link file with every field of the shortcut,
// through the shell's link object; the thread must have initialised COM.
// FALSE when the object cannot be made, the link path does not fit or the
// file cannot be written.
BOOL SaveShellLink(const CSetupShortcut& shortcut);

// A file's shortcut in strFolder: the link path becomes strFolder + the link
// name (also when the save fails), the link is saved, and the shell is told
// that the folder changed.
BOOL CreateShortcutIn(const CString& strFolder, CSetupShortcut& shortcut);

#endif
