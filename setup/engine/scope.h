#ifndef SETUP_ENGINE_SCOPE_H
#define SETUP_ENGINE_SCOPE_H

#include "framework/winsupport.h"

#include <string>
#include <vector>

#include "core/installscope.h"
#include "framework/cstring.h"

// Where each scope of an install lives on the running system.

// The root of the scope's keys of the system (App Paths, the list of
// installed programs): ROOT_LOCAL_MACHINE or ROOT_CURRENT_USER.
DWORD ScopeRootKey(InstallScope scope);
HKEY ScopeRoot(InstallScope scope);
// The root of the other scope's keys.
HKEY OtherScopeRoot(InstallScope scope);

// The folders of the user who runs setup, each ending in a backslash:
// the profile, the local and the roaming application data, as far as the
// shell names them.
std::vector<std::string> UserOwnFolders();

// The folder a per-user install goes below: "Programs\" in the user's local
// application data, or in the roaming one where the system has no local
// one; empty when the shell names neither.
CString PerUserProgramsFolder();

// The one line the location page shows of the scope.
LPCSTR ScopeDescription(InstallScope scope);

#endif
