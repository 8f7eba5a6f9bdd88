// The install scope on the running system: its registry root, the user's own folders and the
// per-user programs folder.
#include "framework/winsupport.h"

#include "engine/scope.h"

#include <shlobj.h>

#include "core/macros.h"
#include "core/setupnames.h"
#include "engine/systemfolders.h"

namespace {

const char PROGRAMS_FOLDER_NAME[] = "Programs\\";

CString SpecialFolderWithBackslash(int csidl)
{
    CString strFolder = GetSpecialFolder(csidl);
    EnsureTrailingBackslash(strFolder);
    return strFolder;
}

} // namespace

DWORD ScopeRootKey(InstallScope scope)
{
    return scope == InstallScope::PerUser ? ROOT_CURRENT_USER : ROOT_LOCAL_MACHINE;
}

HKEY ScopeRoot(InstallScope scope)
{
    return scope == InstallScope::PerUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HKEY OtherScopeRoot(InstallScope scope)
{
    return ScopeRoot(scope == InstallScope::PerUser ? InstallScope::PerMachine
                                                    : InstallScope::PerUser);
}

std::vector<std::string> UserOwnFolders()
{
    std::vector<std::string> folders;
    for (const int csidl : {CSIDL_PROFILE, CSIDL_LOCAL_APPDATA, CSIDL_APPDATA}) {
        const CString strFolder = SpecialFolderWithBackslash(csidl);
        if (!strFolder.IsEmpty())
            folders.push_back(std::string(strFolder));
    }
    return folders;
}

CString PerUserProgramsFolder()
{
    CString strData = SpecialFolderWithBackslash(CSIDL_LOCAL_APPDATA);
    if (strData.IsEmpty())
        strData = SpecialFolderWithBackslash(CSIDL_APPDATA);
    return strData.IsEmpty() ? CString() : strData + PROGRAMS_FOLDER_NAME;
}

LPCSTR ScopeDescription(InstallScope scope)
{
    return scope == InstallScope::PerUser ? "For you alone, in your own folders."
                                          : "For all users of this computer.";
}
