// The product's version against an install already in the list of installed programs.
#include "framework/winsupport.h"

#include "engine/installed.h"

#include "core/contract.h"
#include "core/folderpath.h"
#include "core/macros.h"
#include "core/setupinfo.h"
#include "engine/regentries.h"
#include "framework/registry.h"

namespace {

struct Version {
    DWORD dwMajor = 0;
    DWORD dwMinor = 0;
};

int Compare(const Version& a, const Version& b)
{
    if (a.dwMajor != b.dwMajor)
        return a.dwMajor < b.dwMajor ? -1 : 1;
    if (a.dwMinor != b.dwMinor)
        return a.dwMinor < b.dwMinor ? -1 : 1;
    return 0;
}

BOOL StartsWithNoCase(const CString& str, const CString& strPrefix)
{
    return str.GetLength() > strPrefix.GetLength() &&
           lstrcmpiA(str.Left(strPrefix.GetLength()), strPrefix) == 0;
}

// One entry of the list, when it is one of this product's; its version
// and install folder then come back.
BOOL ReadProductEntry(HKEY hList, const CString& strName, const CSetupInfo& info,
                      Version& version, CString& strVersionText, CString& strFolder)
{
    if (!StartsWithNoCase(strName, info.GetProductName() + " "))
        return FALSE;
    CRegistryKey key;
    if (!key.Open(hList, strName, FALSE, KEY_READ))
        return FALSE;
    CString strPublisher;
    if (!key.QueryString(strPublisher, "Publisher", "") ||
        lstrcmpiA(strPublisher, info.GetPublisher()) != 0 ||
        !key.QueryDWORD(&version.dwMajor, "VersionMajor", 0) ||
        !key.QueryDWORD(&version.dwMinor, "VersionMinor", 0))
        return FALSE;
    if (!key.QueryString(strVersionText, "DisplayVersion", "") || strVersionText.IsEmpty())
        strVersionText = strName.Mid(info.GetProductName().GetLength() + 1);
    key.QueryString(strFolder, "InstallLocation", "");
    EnsureTrailingBackslash(strFolder);
    if (!IsFolderBelowDriveRoot(std::string(strFolder)))
        strFolder.Empty();
    return TRUE;
}

} // namespace

InstalledProduct FindInstalledProduct(const CSetupInfo& info, HKEY hListRoot)
{
    InstalledProduct found;
    CRegistryKey list;
    if (!list.Open(hListRoot, KEY_UNINSTALL_LIST, FALSE, KEY_READ))
        return found;
    Version newest;
    CString strName;
    for (DWORD i = 0; list.GetSubKeyName(i, strName); ++i) {
        Version version;
        CString strVersionText;
        CString strFolder;
        if (!ReadProductEntry(list.GetHandle(), strName, info, version, strVersionText,
                              strFolder) ||
            (found.version != NOT_INSTALLED && Compare(version, newest) <= 0))
            continue;
        newest = version;
        found.version = OLDER_INSTALLED;
        found.strVersionText = strVersionText;
        found.strInstallFolder = strFolder;
    }
    if (found.version == NOT_INSTALLED)
        return found;
    const Version offered{ReadVersionNumber(info.GetVersionMajor()),
                          ReadVersionNumber(info.GetVersionMinor())};
    const int nOrder = Compare(newest, offered);
    found.version = nOrder < 0 ? OLDER_INSTALLED : nOrder == 0 ? SAME_INSTALLED : NEWER_INSTALLED;
    return found;
}
