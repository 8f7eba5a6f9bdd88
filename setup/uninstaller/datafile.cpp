// The uninstall data read and checked: the digest in the product's entry, safe paths, own entries.
#include "framework/winsupport.h"

#include "uninstaller/datafile.h"

#include "core/contract.h"
#include "core/createdfolders.h"
#include "core/folderpath.h"
#include "core/setupinfo.h"
#include "core/setupnames.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/registry.h"
#include "framework/sha256.h"
#include "uninstaller/pathnames.h"
#include "uninstaller/registry.h"

namespace {

const char LINK_EXTENSION[] = ".lnk";

// A shortcut setup made: a .lnk file directly in the shortcut folder.
bool IsSafeLink(const std::string& strLink, const std::string& strShortcutFolder)
{
    const std::size_t nSlash = strLink.rfind('\\');
    if (nSlash == std::string::npos)
        return false;
    const std::string strFolder = strLink.substr(0, nSlash + 1);
    const std::string strName = strLink.substr(nSlash + 1);
    const std::size_t nExt = sizeof LINK_EXTENSION - 1;
    return IsFolderBelowDriveRoot(strFolder) && EqualNoCase(strFolder, strShortcutFolder) &&
           IsSafeName(strName) && strName.size() > nExt &&
           EqualNoCase(strName.substr(strName.size() - nExt), LINK_EXTENSION);
}

// A key of the product's own: its publisher's key or one below it, or
// the product's value (named after its folder) in a Run key.
bool IsOwnRegEntry(const CSetupInfo& info, const CSetupRegEntry& entry, bool bPerUser)
{
    const HKEY hRoot = RootOf(entry);
    if (hRoot != HKEY_CURRENT_USER && (bPerUser || hRoot != HKEY_LOCAL_MACHINE))
        return false;
    const std::string strKey(entry.GetKey());
    const std::string strPublisherKey = "Software\\" + std::string(info.GetPublisher());
    if (!info.GetPublisher().IsEmpty() && IsSafeName(std::string(info.GetPublisher())) &&
        (EqualNoCase(strKey, strPublisherKey) || StartsWithNoCase(strKey, strPublisherKey + "\\")))
        return true;
    return EqualNoCase(strKey, std::string(KEY_CURRENT_VERSION) + "\\Run") &&
           !info.GetFolderName().IsEmpty() &&
           EqualNoCase(std::string(entry.GetValueName()), std::string(info.GetFolderName()));
}

// True when the command line ends with the data file's path, quoted.
bool NamesDataFile(const std::string& strCommand, const std::string& strDataPath)
{
    const std::string strQuoted = "\"" + strDataPath + "\"";
    return strCommand.size() >= strQuoted.size() &&
           EqualNoCase(strCommand.substr(strCommand.size() - strQuoted.size()), strQuoted);
}

} // namespace

DataFileRead ReadUninstallData(const std::string& strPath, CSetupInfo& info,
                               std::vector<CString>& created, std::string& strDigest)
{
    std::vector<BYTE> bytes;
    {
        CFile file;
        if (!file.Open(strPath.c_str(), CFile::modeRead | CFile::typeBinary))
            return DataFileRead::Unreadable;
        try {
            bytes.resize(static_cast<std::size_t>(file.GetLength()));
            if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) !=
                                      bytes.size())
                return DataFileRead::Damaged;
        } catch (const CException&) {
            return DataFileRead::Damaged;
        }
        file.Close();
    }
    try {
        CMemFile memory(bytes.data(), bytes.size());
        CArchive archive(&memory, CArchive::load, CArchive::defaultBufferSize);
        info.Serialize(archive);
        LoadCreatedFolders(archive, created);
        archive.Close();
    } catch (const CException&) {
        return DataFileRead::Damaged;
    }
    strDigest = Sha256Hex(bytes.data(), bytes.size());
    return DataFileRead::Read;
}

namespace {

// The entry of one root's list that names the data file; empty for none.
std::string FindEntryBelow(HKEY hRoot, const std::string& strDataPath, std::string& strDigest)
{
    CRegistryKey list;
    if (!list.Open(hRoot, KEY_UNINSTALL_LIST, FALSE, KEY_READ))
        return std::string();
    CString strName;
    for (DWORD i = 0; list.GetSubKeyName(i, strName); ++i) {
        CRegistryKey key;
        if (!key.Open(list.GetHandle(), strName, FALSE, KEY_READ))
            continue;
        CString strCommand;
        CString strQuiet;
        key.QueryString(strCommand, "UninstallString", "");
        key.QueryString(strQuiet, "QuietUninstallString", "");
        if (NamesDataFile(std::string(strCommand), strDataPath) ||
            NamesDataFile(std::string(strQuiet), strDataPath)) {
            CString strValue;
            key.QueryString(strValue, UNINSTALL_DATA_DIGEST_VALUE, "");
            strDigest = std::string(strValue);
            return std::string(strName);
        }
    }
    return std::string();
}

} // namespace

std::string FindUninstallEntry(const std::string& strDataPath, std::string& strDigest,
                               HKEY& hListRoot)
{
    for (const HKEY hRoot : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const std::string strEntry = FindEntryBelow(hRoot, strDataPath, strDigest);
        if (!strEntry.empty()) {
            hListRoot = hRoot;
            return strEntry;
        }
    }
    return std::string();
}

std::string FindUnsafePath(const CSetupInfo& info)
{
    const std::string strLocation(info.GetInstallLocation());
    if (!IsFolderBelowDriveRoot(strLocation))
        return strLocation.empty() ? std::string("(empty install folder)") : strLocation;
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        const std::string strFolder(file.GetFolder());
        const std::string strName(file.GetFileName());
        if (strFolder.empty())
            continue;
        if (!IsFolderBelowDriveRoot(strFolder) || !IsSafeName(strName))
            return strFolder + strName;
        const std::string strLink(file.GetShortcut().GetLinkPath());
        if (IsAbsolute(strLink) &&
            !IsSafeLink(strLink, std::string(info.GetShortcutFolder())))
            return strLink;
        for (DWORD j = 0; j < file.GetRegEntryCount(); ++j)
            if (!IsPredefinedRootKey(file.GetRegEntry(j).GetRootKey()) ||
                file.GetRegEntry(j).GetKey().IsEmpty())
                return std::string(file.GetRegEntry(j).GetKey());
    }
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        if (!IsPredefinedRootKey(info.GetRegEntry(i).GetRootKey()) ||
            info.GetRegEntry(i).GetKey().IsEmpty())
            return std::string(info.GetRegEntry(i).GetKey());
    return std::string();
}

std::string FindForeignEntry(const CSetupInfo& info, bool bPerUser)
{
    const std::string strLocation(info.GetInstallLocation());
    const std::string strSystem = SystemFolder();
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        const std::string strFolder(file.GetFolder());
        if (strFolder.empty())
            continue;
        const bool bShared = (file.GetFlags() & FF_SHARED) != 0;
        if (bPerUser && bShared)
            return strFolder + std::string(file.GetFileName());
        if (!StartsWithNoCase(strFolder, strLocation) &&
            !(bShared && !strSystem.empty() && EqualNoCase(strFolder, strSystem)))
            return strFolder + std::string(file.GetFileName());
        if ((file.GetFlags() & FF_APPPATH) && !StartsWithNoCase(strFolder, strLocation))
            return strFolder + std::string(file.GetFileName());
        for (DWORD j = 0; j < file.GetRegEntryCount(); ++j)
            if (!IsOwnRegEntry(info, file.GetRegEntry(j), bPerUser))
                return std::string(file.GetRegEntry(j).GetKey());
    }
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        if (!IsOwnRegEntry(info, info.GetRegEntry(i), bPerUser))
            return std::string(info.GetRegEntry(i).GetKey());
    return std::string();
}

std::string FindForeignFolder(const CSetupInfo& info, const std::vector<CString>& created)
{
    for (const CString& strCreated : created) {
        const std::string strFolder(strCreated);
        bool bLevel = StartsWithNoCase(std::string(info.GetInstallLocation()), strFolder);
        for (DWORD i = 0; i < info.GetFileCount() && !bLevel; ++i)
            bLevel = (info.GetFile(i).GetFlags() & FF_SHARED) &&
                     StartsWithNoCase(std::string(info.GetFile(i).GetFolder()), strFolder);
        if (!IsFolderBelowDriveRoot(strFolder) || !bLevel)
            return strFolder;
    }
    return std::string();
}
