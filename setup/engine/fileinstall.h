#ifndef SETUP_ENGINE_FILEINSTALL_H
#define SETUP_ENGINE_FILEINSTALL_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

// Makes sure the folder exists, creating it level by level from the left.
// Only components followed by a backslash are created, so pass a folder
// that ends in one. With bAskFirst a missing folder is created only after
// the user agreed to message 4; a level that can neither be entered nor
// created is reported with message 5. The process's current directory is
// left at the folder (or the last level reached). FALSE for an empty
// path, a refusal or a failure.
BOOL CreateFolder(const CString& strFolder, BOOL bAskFirst);

#endif
