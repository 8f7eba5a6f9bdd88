#ifndef SETUP_FRAMEWORK_FOLDERACL_H
#define SETUP_FRAMEWORK_FOLDERACL_H

#include "framework/winsupport.h"

// The access rights of a folder on the NT family.

// The rights Program Files has: the Administrators and SYSTEM full
// control, the Users read and execute, each inherited by everything inside
// (what is there already included), nothing taken from the parent folder,
// and the Administrators its owner, so that no ordinary user can put
// another program or data file in place of one there, or give themselves
// that right. TRUE when set; ERROR_NOT_SUPPORTED where the drive keeps no
// rights (FAT), the system's error otherwise.
BOOL ProtectFolderAsProgramFiles(LPCSTR pszFolder);

#endif
