// The install scope: how it is chosen, which folders belong to it, and what a per-user install
// makes of the setup information.
#include "core/installscope.h"

#include "core/cmdline.h"
#include "core/setupinfo.h"
#include "core/setupnames.h"

namespace {

const char SOFTWARE_KEY[] = "Software\\";

char UpperAscii(char ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool StartsWithNoCase(const std::string& str, const std::string& strPrefix)
{
    if (str.size() < strPrefix.size())
        return false;
    for (std::size_t i = 0; i < strPrefix.size(); ++i)
        if (UpperAscii(str[i]) != UpperAscii(strPrefix[i]))
            return false;
    return true;
}

bool IsMachineSoftwareEntry(const CSetupRegEntry& entry)
{
    return StartsWithNoCase(std::string(entry.GetKey()), SOFTWARE_KEY);
}

// Calls fn for every registry entry of the setup information, the
// package's and its files'; Info is CSetupInfo, const or not.
template <typename Info, typename Fn>
void ForEachRegEntry(Info& info, Fn fn)
{
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        fn(info.GetRegEntry(i));
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        auto& file = info.GetFile(i);
        for (DWORD j = 0; j < file.GetRegEntryCount(); ++j)
            fn(file.GetRegEntry(j));
    }
}

} // namespace

InstallScope ChooseInstallScope(const SetupOptions& options, bool bAdministrator,
                                bool bDirOutsideUserFolders)
{
    if (options.bAllUsers)
        return InstallScope::PerMachine;
    if (options.bCurrentUser)
        return InstallScope::PerUser;
    if (bAdministrator || (!options.strDir.empty() && bDirOutsideUserFolders))
        return InstallScope::PerMachine;
    return InstallScope::PerUser;
}

bool IsFolderWithin(const std::string& strFolder, const std::string& strBase)
{
    return !strBase.empty() && StartsWithNoCase(strFolder, strBase);
}

bool FolderFitsScope(const std::string& strFolder, InstallScope scope,
                     const std::vector<std::string>& userFolders)
{
    bool bUsers = false;
    for (const std::string& strUserFolder : userFolders)
        bUsers = bUsers || IsFolderWithin(strFolder, strUserFolder);
    return bUsers == (scope == InstallScope::PerUser);
}

bool PackageAllowsPerUser(const CSetupInfo& info, std::string& strBlocking)
{
    strBlocking.clear();
    ForEachRegEntry(info, [&](const CSetupRegEntry& entry) {
        if (strBlocking.empty() && entry.GetRootKey() == ROOT_LOCAL_MACHINE &&
            !IsMachineSoftwareEntry(entry))
            strBlocking = "HKEY_LOCAL_MACHINE\\" + std::string(entry.GetKey());
    });
    return strBlocking.empty();
}

void ApplyPerUserScope(CSetupInfo& info)
{
    ForEachRegEntry(info, [](CSetupRegEntry& entry) {
        if (entry.GetRootKey() == ROOT_LOCAL_MACHINE)
            entry.SetRootKey(ROOT_CURRENT_USER);
    });
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        CSetupFile& file = info.GetFile(i);
        file.SetFlags(file.GetFlags() & ~(FF_SHARED | FF_SYSTEMDIR));
    }
}
