#ifndef SETUP_UNINSTALLER_REMOVAL_H
#define SETUP_UNINSTALLER_REMOVAL_H

#include "framework/winsupport.h"

#include <string>
#include <vector>

#include "framework/cstring.h"
#include "uninstaller/privatecopy.h"

class CSetupFile;
class CSetupInfo;

// The removal of what the checked uninstall data names: files and
// folders here, the registry through uninstaller/registry.h.
class CUninstaller {
public:
    CUninstaller(const CSetupInfo& info, const std::vector<CString>& created,
                 const std::string& strEntryName, HKEY hListRoot, const std::string& strDataPath,
                 RunningOriginal& original)
        : m_info(info), m_created(created), m_strEntryName(strEntryName),
          m_hListRoot(hListRoot), m_strDataPath(strDataPath), m_original(original)
    {
    }

    // Removes the files, shortcuts and registry entries of the data, the
    // product's entry in the list of installed programs, the data file and
    // the folders setup made. What cannot go is in Left(); what goes only
    // at the next start makes RestartNeeded().
    void Run();

    const std::vector<std::string>& Left() const { return m_left; }
    bool RestartNeeded() const { return !m_scheduled.empty(); }

private:
    // A file entry with its shortcut, App Paths key and registry entries.
    void RemoveFileEntry(const CSetupFile& file);
    // A file in use is deleted at the next start; this program's original
    // is set aside instead.
    void RemoveFile(const std::string& strPath);
    void RemoveShortcut(const std::string& strLink);
    void RemoveFolder(const std::string& strFolder);

    // The folders setup made, children first, once they are empty; a
    // folder that is not stays, and that is no failure. One that empties
    // only at the restart goes then, after the install folder.
    void RemoveCreatedFolders();

    const CSetupInfo& m_info;
    const std::vector<CString>& m_created;
    // The product's entry in the list of installed programs, the one that names the data file.
    std::string m_strEntryName;
    // HKLM for an install for all users, HKCU for one of the user's own:
    // the root of its entry and of its App Paths keys.
    HKEY m_hListRoot;
    std::string m_strDataPath;
    std::vector<std::string> m_left;
    std::vector<std::string> m_scheduled;
    RunningOriginal& m_original;
};

#endif
