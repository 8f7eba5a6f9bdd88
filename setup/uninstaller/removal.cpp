// The removal of an installation's files, shortcuts and folders, with its registry entries.
#include "framework/winsupport.h"

#include "uninstaller/removal.h"

#include <shlobj.h>

#include "core/contract.h"
#include "core/setupinfo.h"
#include "framework/security.h"
#include "uninstaller/pathnames.h"
#include "uninstaller/pendingrenames.h"
#include "uninstaller/registry.h"

void CUninstaller::Run()
{
    for (DWORD i = 0; i < m_info.GetFileCount(); ++i)
        RemoveFileEntry(m_info.GetFile(i));
    for (DWORD i = 0; i < m_info.GetRegEntryCount(); ++i)
        RemoveRegEntry(m_info.GetRegEntry(i), m_left);
    RemoveWholeKey(m_hListRoot, std::string(KEY_UNINSTALL_LIST) + "\\" + m_strEntryName, m_left);
    // A user's own install counted no shared file.
    if (m_hListRoot == HKEY_LOCAL_MACHINE)
        DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, KEY_SHARED_DLLS);
    RemoveFile(m_strDataPath);
    RemoveFolder(std::string(m_info.GetInstallLocation()));
    RemoveCreatedFolders();
}

void CUninstaller::RemoveFileEntry(const CSetupFile& file)
{
    const std::string strFolder(file.GetFolder());
    if (strFolder.empty())
        return;
    const std::string strPath = strFolder + std::string(file.GetFileName());
    const DWORD dwFlags = file.GetFlags();
    if (dwFlags & FF_REMOVEONLY) {
        if (GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES)
            RemoveFile(strPath);
        return;
    }
    if (!(dwFlags & FF_SHARED) || ReleaseSharedFile(strPath, m_left))
        RemoveFile(strPath);
    const std::string strLink(file.GetShortcut().GetLinkPath());
    if (IsAbsolute(strLink))
        RemoveShortcut(strLink);
    if ((dwFlags & FF_APPPATH) && IsOwnAppPath(file, m_hListRoot))
        RemoveWholeKey(m_hListRoot,
                       std::string(KEY_APP_PATHS) + "\\" + std::string(file.GetFileName()),
                       m_left);
    for (DWORD i = 0; i < file.GetRegEntryCount(); ++i)
        RemoveRegEntry(file.GetRegEntry(i), m_left);
}

void CUninstaller::RemoveFile(const std::string& strPath)
{
    if (!m_original.strPath.empty() && EqualNoCase(strPath, m_original.strPath)) {
        SetAsideOriginal(m_original);
        return;
    }
    CancelPendingReplacements(strPath);
    SetFileAttributesA(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileA(strPath.c_str()))
        return;
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND)
        return;
    if ((dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_ACCESS_DENIED) &&
        ScheduleDeletion(strPath)) {
        m_scheduled.push_back(strPath);
        return;
    }
    m_left.push_back(strPath);
}

void CUninstaller::RemoveShortcut(const std::string& strLink)
{
    if (GetFileAttributesA(strLink.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    RemoveFile(strLink);
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHA, strLink.c_str(), nullptr);
}

void CUninstaller::RemoveFolder(const std::string& strFolder)
{
    if (RemoveDirectoryA(strFolder.c_str()))
        return;
    if (GetFileAttributesA(strFolder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // A folder that still holds the user's files stays, and that is
    // no failure; one that empties at the restart goes with its files
    // where the system can delete folders then (not WININIT.INI).
    if (!AfxIsWindowsNT())
        return;
    for (const std::string& strPath : m_scheduled)
        if (strPath.compare(0, strFolder.size(), strFolder) == 0) {
            MoveFileExA(strFolder.substr(0, strFolder.size() - 1).c_str(), nullptr,
                        MOVEFILE_DELAY_UNTIL_REBOOT);
            return;
        }
}

void CUninstaller::RemoveCreatedFolders()
{
    const std::string strLocation(m_info.GetInstallLocation());
    const bool bLocationLeft = GetFileAttributesA(strLocation.c_str()) != INVALID_FILE_ATTRIBUTES;
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        const std::string strFolder(*it);
        if (EqualNoCase(strFolder, strLocation) || RemoveDirectoryA(strFolder.c_str()))
            continue;
        if (bLocationLeft && AfxIsWindowsNT() && !m_scheduled.empty() &&
            StartsWithNoCase(strLocation, strFolder) &&
            GetFileAttributesA(strFolder.c_str()) != INVALID_FILE_ATTRIBUTES)
            MoveFileExA(strFolder.substr(0, strFolder.size() - 1).c_str(), nullptr,
                        MOVEFILE_DELAY_UNTIL_REBOOT);
    }
}
