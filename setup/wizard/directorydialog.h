#ifndef SETUP_WIZARD_DIRECTORYDIALOG_H
#define SETUP_WIZARD_DIRECTORYDIALOG_H

#include "framework/cstring.h"
#include "framework/object.h"

// The shell's folder browser, owned by the application's main window.
class CDirectoryDialog : public CObject {
public:
    const CRuntimeClass* GetRuntimeClass() const override;

    // Shows the browser with strPrompt as its instruction, rooted at the
    // special folder nRootFolder (a CSIDL number; 0 for the whole shell
    // namespace), opening at that root with nothing preselected. TRUE when
    // the user chose a folder that has a file-system path: strFolder then
    // holds that path. FALSE, with strFolder untouched, when the user
    // cancelled, chose an item outside the file system ("My Computer"),
    // or the shell's allocator is unavailable. A folder whose name the
    // ANSI code page cannot hold is no choice either; *pbNotAnsi, when
    // given, tells it.
    BOOL BrowseForFolder(CString& strFolder, CString strPrompt, int nRootFolder,
                         BOOL* pbNotAnsi = nullptr);
};

#endif
