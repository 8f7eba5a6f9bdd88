#include "framework/winsupport.h"

#include "engine/target.h"

#include <shlobj.h>

#include "cmdline.h"
#include "folders.h"
#include "macros.h"
#include "setupinfo.h"

InstallTarget ProposeTarget(const CSetupInfo& info, const SetupOptions& options)
{
    InstallTarget target;
    target.strInstallFolder = options.strDir.empty()
                                  ? info.GetProgramFilesDir() + info.GetFolderName()
                                  : CString(options.strDir.c_str());
    EnsureTrailingBackslash(target.strInstallFolder);
    target.strShortcutFolder = GetSpecialFolder(CSIDL_PROGRAMS);
    EnsureTrailingBackslash(target.strShortcutFolder);
    target.bInstallShortcuts = info.GetInstallShortcuts() && !options.bNoShortcuts;
    return target;
}
