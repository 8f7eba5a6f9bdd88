#ifndef SETUP_ENGINE_SHORTCUT_H
#define SETUP_ENGINE_SHORTCUT_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CSetupShortcut;

// Writes one shell shortcut (.lnk) through the shell's link object; the
// thread must have initialised COM. Transient: one object per shortcut.
class CShellLinkWriter {
public:
    CShellLinkWriter() = default;
    CShellLinkWriter(const CShellLinkWriter&) = delete;
    CShellLinkWriter& operator=(const CShellLinkWriter&) = delete;

    // Takes every field of the shortcut and saves it.
    BOOL CreateFrom(const CSetupShortcut& shortcut);
    // Writes the link file if there is anything unsaved; TRUE when there
    // is not, or when the file was written.
    BOOL Save();

private:
    BOOL m_bDirty = FALSE;
    CString m_strLinkPath;
    CString m_strTarget;
    CString m_strWorkingDir;
    CString m_strDescription;
    CString m_strIconFile;
    CString m_strArguments;
    int m_nIconIndex = 0;
    WORD m_wHotkey = 0;
    int m_nShowCmd = 0;
};

// A file's shortcut in strFolder: the link path becomes strFolder + the link
// name (also when the save fails), the link is saved, and the shell is told
// that the folder changed.
BOOL CreateShortcutIn(const CString& strFolder, CSetupShortcut& shortcut);

#endif
