#ifndef SETUP_UNINSTALLER_PENDINGRENAMES_H
#define SETUP_UNINSTALLER_PENDINGRENAMES_H

#include <string>

// The moves and deletions that wait for the next start: the system's
// pending list on the NT family, WININIT.INI's [rename] on the 95 family.

// Deletion of the file at the next start: in the system's pending list on
// the NT family, a "NUL=" line of WININIT.INI on the 95 family.
bool ScheduleDeletion(const std::string& strPath);

// A replacement setup scheduled for a file it could not replace (in use)
// would bring the file back after the uninstall: the moves that end at
// strPath are taken out of the list and the files they would move are
// deleted.
void CancelPendingReplacements(const std::string& strPath);

#endif
