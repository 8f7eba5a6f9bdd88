// The uninstaller's registry work: values and keys of the product, App Paths, SharedDLLs.
#include "framework/winsupport.h"

#include "uninstaller/registry.h"

#include "core/contract.h"
#include "core/setupinfo.h"
#include "framework/registry.h"
#include "uninstaller/pathnames.h"

namespace {

// Deletes one value; a value or key that is not there counts as deleted.
bool DeleteValue(HKEY hRoot, const std::string& strKey, const std::string& strName)
{
    CRegistryKey key;
    if (!key.Open(hRoot, strKey.c_str(), FALSE, KEY_SET_VALUE))
        return true;
    return key.DeleteValue(strName.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace

HKEY RootOf(const CSetupRegEntry& entry)
{
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(entry.GetRootKey()));
}

bool DeleteKeyIfEmpty(HKEY hRoot, const std::string& strKey)
{
    CRegistryKey key;
    if (!key.Open(hRoot, strKey.c_str(), FALSE, KEY_READ))
        return true;
    const bool bEmpty = key.IsEmpty() != FALSE;
    key.Close();
    return bEmpty && CRegistryKey::DeleteKey(hRoot, strKey.c_str());
}

bool IsOwnAppPath(const CSetupFile& file, HKEY hRoot)
{
    CRegistryKey key;
    const std::string strKey =
        std::string(KEY_APP_PATHS) + "\\" + std::string(file.GetFileName());
    if (!key.Open(hRoot, strKey.c_str(), FALSE, KEY_READ))
        return true;
    CString strPath;
    key.QueryString(strPath, "", "");
    return strPath.IsEmpty() ||
           EqualNoCase(std::string(strPath),
                       std::string(file.GetFolder()) + std::string(file.GetFileName()));
}

bool ReleaseSharedFile(const std::string& strPath, std::vector<std::string>& left)
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, KEY_SHARED_DLLS, FALSE, KEY_READ | KEY_SET_VALUE))
        return false;
    DWORD dwCount = 0;
    if (!key.QueryDWORD(&dwCount, strPath.c_str(), 0) || dwCount == 0)
        return false;
    const bool bLast = dwCount == 1;
    const BOOL bWritten =
        bLast ? key.DeleteValue(strPath.c_str()) : key.SetDWORD(strPath.c_str(), dwCount - 1);
    if (!bWritten)
        left.push_back(std::string("SharedDLLs: ") + strPath);
    return bLast;
}

void RemoveWholeKey(HKEY hRoot, const std::string& strKey, std::vector<std::string>& left)
{
    CRegistryKey key;
    if (!key.Open(hRoot, strKey.c_str(), FALSE, KEY_READ | KEY_SET_VALUE))
        return;
    // Value 0 each time: the values behind a deleted one move up.
    CString strName;
    while (key.GetValueName(0, strName) && key.DeleteValue(strName)) {
    }
    key.Close();
    if (!DeleteKeyIfEmpty(hRoot, strKey))
        left.push_back(strKey);
}

void RemoveRegEntry(const CSetupRegEntry& entry, std::vector<std::string>& left)
{
    const HKEY hRoot = RootOf(entry);
    const std::string strKey(entry.GetKey());
    const std::string strName(entry.GetValueName());
    const bool bUninstallOnly = (entry.GetFlags() & RF_UNINSTALLONLY) != 0;
    if (bUninstallOnly && strName.empty()) {
        DeleteKeyIfEmpty(hRoot, strKey);
        return;
    }
    if (!DeleteValue(hRoot, strKey, strName)) {
        left.push_back(strKey + "\\" + strName);
        return;
    }
    if (!bUninstallOnly)
        DeleteKeyIfEmpty(hRoot, strKey);
}
