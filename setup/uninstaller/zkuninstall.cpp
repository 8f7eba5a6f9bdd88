// Kronvik's uninstaller, the uninstall command of the product's entry in the
// list of installed programs:
//   zkuninstall.exe [/S] <path of uninstall.dat>   (the path quoted or not)
// It removes what setup recorded in the uninstall data and nothing else.
// Exit codes, those of setup (contract.h): 0 removed completely, 1 no data
// file named or an unknown option, 2 the user said No (nothing removed),
// 4 the data file is missing, unreadable, damaged, not the one whose digest
// setup recorded in the product's entry, names an unsafe path or anything
// the product cannot own (nothing removed), or something could not be
// removed, 5 removed, with files in use left for the next restart.
// A running program cannot delete its own file, and this one is to go with
// the product: it hands the work to a copy of itself in a private folder,
// waits for its exit code and ends with it; the copy removes the original
// once it has ended.
#include "framework/winsupport.h"

#include <shlobj.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/contract.h"
#include "core/createdfolders.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/registry.h"
#include "framework/security.h"
#include "framework/sha256.h"
#include "framework/syslib.h"
#include "framework/tempfolder.h"
#include "core/folderpath.h"
#include "core/setupinfo.h"

namespace {

const char ERROR_TITLE[] = "Uninstall";
const char LINK_EXTENSION[] = ".lnk";
const char USAGE[] = "Usage: zkuninstall.exe [/S] \"uninstall data file\"\n\n"
                     "/S\tremoves without asking and shows only errors.";

struct CommandLine {
    bool bSilent = false;
    bool bUnknownOption = false;
    std::string strDataPath;
};

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(),
                                                  -1, b.c_str(), -1) == CSTR_EQUAL;
}

const char* SkipBlanks(const char* psz)
{
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    return psz;
}

// Options come first; a data file's full path never starts with a slash.
CommandLine ParseCommandLine(const char* psz)
{
    CommandLine cmd;
    psz = SkipBlanks(psz);
    while (*psz == '/') {
        const char* pszEnd = psz;
        while (*pszEnd && *pszEnd != ' ' && *pszEnd != '\t')
            ++pszEnd;
        if (EqualNoCase(std::string(psz, pszEnd), UNINSTALL_SILENT_SWITCH))
            cmd.bSilent = true;
        else
            cmd.bUnknownOption = true;
        psz = SkipBlanks(pszEnd);
    }
    std::string str(psz);
    if (!str.empty() && str[0] == '"') {
        const std::size_t nEnd = str.find('"', 1);
        str = nEnd == std::string::npos ? std::string() : str.substr(1, nEnd - 1);
    }
    while (!str.empty() && (str.back() == ' ' || str.back() == '\t'))
        str.pop_back();
    cmd.strDataPath = str;
    return cmd;
}

// A plain name: no folder part, no drive, not "." or "..".
bool IsSafeName(const std::string& str)
{
    return !str.empty() && str != "." && str != ".." &&
           str.find_first_of("\\/:") == std::string::npos;
}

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

bool IsAbsolute(const std::string& str)
{
    return str.size() >= 3 && str[1] == ':' && str[2] == '\\';
}

HKEY RootOf(const CSetupRegEntry& entry)
{
    // The stream holds the predefined root as its handle value.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(entry.GetRootKey()));
}

bool IsKnownRoot(DWORD dwRoot)
{
    return dwRoot >= 0x80000000u && dwRoot <= 0x80000006u;
}

// The paths of the data file this program would act on; the first that is
// unsafe, or empty when all are safe.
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
            if (!IsKnownRoot(file.GetRegEntry(j).GetRootKey()) ||
                file.GetRegEntry(j).GetKey().IsEmpty())
                return std::string(file.GetRegEntry(j).GetKey());
    }
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        if (!IsKnownRoot(info.GetRegEntry(i).GetRootKey()) ||
            info.GetRegEntry(i).GetKey().IsEmpty())
            return std::string(info.GetRegEntry(i).GetKey());
    return std::string();
}

bool StartsWithNoCase(const std::string& str, const std::string& strPrefix)
{
    return str.size() >= strPrefix.size() && EqualNoCase(str.substr(0, strPrefix.size()), strPrefix);
}

std::string SystemFolder()
{
    char sz[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(sz, sizeof sz);
    return n == 0 || n >= sizeof sz ? std::string() : std::string(sz) + "\\";
}

// This program's file; empty when its path does not fit.
std::string ModulePath()
{
    char sz[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(nullptr, sz, sizeof sz);
    return n == 0 || n >= sizeof sz ? std::string() : std::string(sz);
}

// A key of the product's own: its publisher's key or one below it, or
// the product's value (named after its folder) in a Run key.
bool IsOwnRegEntry(const CSetupInfo& info, const CSetupRegEntry& entry)
{
    const HKEY hRoot = RootOf(entry);
    if (hRoot != HKEY_CURRENT_USER && hRoot != HKEY_LOCAL_MACHINE)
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

// What this product can own: its files below the install folder, its
// shared files in the system folder too, and its own registry entries.
// The first entry beyond that, or empty when there is none.
std::string FindForeignEntry(const CSetupInfo& info)
{
    const std::string strLocation(info.GetInstallLocation());
    const std::string strSystem = SystemFolder();
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        const std::string strFolder(file.GetFolder());
        if (strFolder.empty())
            continue;
        const bool bShared = (file.GetFlags() & FF_SHARED) != 0;
        if (!StartsWithNoCase(strFolder, strLocation) &&
            !(bShared && !strSystem.empty() && EqualNoCase(strFolder, strSystem)))
            return strFolder + std::string(file.GetFileName());
        if ((file.GetFlags() & FF_APPPATH) && !StartsWithNoCase(strFolder, strLocation))
            return strFolder + std::string(file.GetFileName());
        for (DWORD j = 0; j < file.GetRegEntryCount(); ++j)
            if (!IsOwnRegEntry(info, file.GetRegEntry(j)))
                return std::string(file.GetRegEntry(j).GetKey());
    }
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        if (!IsOwnRegEntry(info, info.GetRegEntry(i)))
            return std::string(info.GetRegEntry(i).GetKey());
    return std::string();
}

// A folder setup may have created: one of the levels of the install folder
// or of a shared file's folder, the drive's root never. The first other,
// or empty when there is none.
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

// True when the command line ends with the data file's path, quoted.
bool NamesDataFile(const std::string& strCommand, const std::string& strDataPath)
{
    const std::string strQuoted = "\"" + strDataPath + "\"";
    return strCommand.size() >= strQuoted.size() &&
           EqualNoCase(strCommand.substr(strCommand.size() - strQuoted.size()), strQuoted);
}

// The name of the entry in the list of installed programs whose uninstall
// command names this data file, or empty when there is none.
std::string FindUninstallEntry(const std::string& strDataPath, std::string& strDigest)
{
    HKEY hList = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KEY_UNINSTALL_LIST, 0, KEY_READ, &hList) !=
        ERROR_SUCCESS)
        return std::string();
    std::string strFound;
    char szName[256];
    for (DWORD i = 0;; ++i) {
        DWORD nName = sizeof szName;
        if (RegEnumKeyExA(hList, i, szName, &nName, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        CRegistryKey key;
        if (!key.Open(hList, szName, FALSE, KEY_READ))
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
            strFound = szName;
            break;
        }
    }
    RegCloseKey(hList);
    return strFound;
}

// Deletes the key if nothing is left in it; true when it is gone.
bool DeleteKeyIfEmpty(HKEY hRoot, const std::string& strKey)
{
    CRegistryKey key;
    if (!key.Open(hRoot, strKey.c_str(), FALSE, KEY_READ))
        return true;
    const bool bEmpty = key.IsEmpty() != FALSE;
    key.Close();
    return bEmpty && CRegistryKey::DeleteKey(hRoot, strKey.c_str());
}

// Deletes one value; a value or key that is not there counts as deleted.
bool DeleteValue(HKEY hRoot, const std::string& strKey, const std::string& strName)
{
    CRegistryKey key;
    if (!key.Open(hRoot, strKey.c_str(), FALSE, KEY_SET_VALUE))
        return true;
    return key.DeleteValue(strName.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// The system's list of moves at the next start (NT family): pairs of
// source and target, "\??\" before each path, "!" before a target that is
// replaced, an empty target for a deletion; an empty source ends it.
const wchar_t SESSION_MANAGER_KEY[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t PENDING_RENAMES_VALUE[] = L"PendingFileRenameOperations";

std::wstring Widen(const std::string& str)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(n > 0 ? n : 1));
    if (n <= 0 || MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, wide.data(), n) <= 0)
        return std::wstring();
    return std::wstring(wide.data());
}

// The path a list entry names, without its "!" and "\??\".
std::wstring PendingPath(std::wstring str)
{
    if (!str.empty() && str[0] == L'!')
        str.erase(0, 1);
    if (str.compare(0, 4, L"\\??\\") == 0)
        str.erase(0, 4);
    return str;
}

// WININIT.INI, through whose [rename] section the 95 family makes moves
// at the next start: lines of target=source, short paths, setup's in lower
// case; NUL as the target deletes. Several lines may name the same target.
std::string WininitPath()
{
    char szWindows[MAX_PATH] = "";
    const UINT n = GetWindowsDirectoryA(szWindows, sizeof szWindows);
    return n == 0 || n >= sizeof szWindows ? std::string() : std::string(szWindows) + "\\WININIT.INI";
}

std::vector<std::string> ReadRenameLines(const std::string& strIni)
{
    std::vector<char> section(32767);
    const DWORD nLength = GetPrivateProfileSectionA(
        "rename", section.data(), static_cast<DWORD>(section.size()), strIni.c_str());
    std::vector<std::string> lines;
    for (DWORD nPos = 0; nPos < nLength && section[nPos];) {
        lines.emplace_back(&section[nPos]);
        nPos += static_cast<DWORD>(lines.back().size()) + 1;
    }
    return lines;
}

bool WriteRenameLines(const std::string& strIni, const std::vector<std::string>& lines)
{
    std::vector<char> section;
    for (const std::string& strLine : lines) {
        section.insert(section.end(), strLine.begin(), strLine.end());
        section.push_back('\0');
    }
    section.push_back('\0');
    section.push_back('\0');
    return WritePrivateProfileSectionA("rename", section.data(), strIni.c_str()) != FALSE;
}

// The replacements of strPath waiting in WININIT.INI.
void CancelWininitReplacements(const std::string& strPath)
{
    char szShort[MAX_PATH] = "";
    const std::string strIni = WininitPath();
    if (!GetShortPathNameA(strPath.c_str(), szShort, sizeof szShort) || strIni.empty())
        return;
    std::vector<std::string> kept;
    bool bChanged = false;
    for (const std::string& strLine : ReadRenameLines(strIni)) {
        const std::size_t nEquals = strLine.find('=');
        if (nEquals != std::string::npos && EqualNoCase(strLine.substr(0, nEquals), szShort)) {
            DeleteFileA(strLine.substr(nEquals + 1).c_str());
            bChanged = true;
            continue;
        }
        kept.push_back(strLine);
    }
    if (bChanged)
        WriteRenameLines(strIni, kept);
}

// Deletion at the next start: the system's pending list on the NT family,
// a "NUL=" line of WININIT.INI's [rename] on the 95 family.
bool ScheduleDeletion(const std::string& strPath)
{
    if (AfxIsWindowsNT())
        return MoveFileExA(strPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    char szShort[MAX_PATH] = "";
    const std::string strIni = WininitPath();
    if (!GetShortPathNameA(strPath.c_str(), szShort, sizeof szShort) || strIni.empty())
        return false;
    std::vector<std::string> lines = ReadRenameLines(strIni);
    lines.push_back(std::string("NUL=") + szShort);
    return WriteRenameLines(strIni, lines);
}

// A replacement setup scheduled for a file it could not replace (in use)
// would bring the file back after the uninstall: the moves that end at
// strPath are taken out of the list and the files they would move are
// deleted.
void CancelPendingReplacements(const std::string& strPath)
{
    if (!AfxIsWindowsNT()) {
        CancelWininitReplacements(strPath);
        return;
    }
    const std::wstring strWide = Widen(strPath);
    HKEY hKey = nullptr;
    if (strWide.empty() || RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    DWORD dwType = 0;
    DWORD cbData = 0;
    if (RegQueryValueExW(hKey, PENDING_RENAMES_VALUE, nullptr, &dwType, nullptr, &cbData) !=
            ERROR_SUCCESS ||
        dwType != REG_MULTI_SZ) {
        RegCloseKey(hKey);
        return;
    }
    std::vector<wchar_t> data(cbData / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(hKey, PENDING_RENAMES_VALUE, nullptr, &dwType,
                         reinterpret_cast<BYTE*>(data.data()), &cbData) != ERROR_SUCCESS) {
        RegCloseKey(hKey);
        return;
    }
    const std::size_t nChars = cbData / sizeof(wchar_t);
    std::vector<std::wstring> kept;
    bool bChanged = false;
    for (std::size_t nPos = 0; nPos < nChars && data[nPos];) {
        const std::wstring strSource(&data[nPos]);
        nPos += strSource.size() + 1;
        const std::wstring strTarget(nPos < nChars ? &data[nPos] : L"");
        nPos += strTarget.size() + 1;
        const std::wstring strTo = PendingPath(strTarget);
        if (!strTo.empty() && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, strTo.c_str(), -1,
                                             strWide.c_str(), -1) == CSTR_EQUAL) {
            const std::wstring strFrom = PendingPath(strSource);
            SetFileAttributesW(strFrom.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(strFrom.c_str());
            bChanged = true;
            continue;
        }
        kept.push_back(strSource);
        kept.push_back(strTarget);
    }
    if (bChanged) {
        std::wstring strList;
        for (const std::wstring& str : kept)
            strList += str + L'\0';
        strList += L'\0';
        if (kept.empty())
            RegDeleteValueW(hKey, PENDING_RENAMES_VALUE);
        else
            RegSetValueExW(hKey, PENDING_RENAMES_VALUE, 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(strList.data()),
                           static_cast<DWORD>(strList.size() * sizeof(wchar_t)));
    }
    RegCloseKey(hKey);
}

// The program a private copy was started by (see RunPrivateCopy). While it
// waits for the copy's result its file cannot be deleted; it is set aside
// and deleted once it has ended.
struct RunningOriginal {
    std::string strPath;        // empty when this run is no copy
    std::string strCopyFolder;  // the copy's private folder, trailing backslash
    std::string strSetAside;    // where it is deleted from; empty when it stays
};

// The original's file is to go: moved into the copy's private folder (so
// that it is gone from its place at once; a running program's file can be
// renamed on the NT family, on the same drive), else left where it is;
// deleted from there when the original has ended.
void SetAsideOriginal(RunningOriginal& original)
{
    const std::string strAside = original.strCopyFolder + "ended.exe";
    original.strSetAside = MoveFileExA(original.strPath.c_str(), strAside.c_str(), 0)
                               ? strAside
                               : original.strPath;
}

class CUninstaller {
public:
    CUninstaller(const CSetupInfo& info, const std::vector<CString>& created,
                 const std::string& strEntryName, const std::string& strDataPath,
                 RunningOriginal& original)
        : m_info(info), m_created(created), m_strEntryName(strEntryName),
          m_strDataPath(strDataPath), m_original(original)
    {
    }

    void Run()
    {
        for (DWORD i = 0; i < m_info.GetFileCount(); ++i)
            RemoveFileEntry(m_info.GetFile(i));
        for (DWORD i = 0; i < m_info.GetRegEntryCount(); ++i)
            RemoveRegEntry(m_info.GetRegEntry(i));
        RemoveWholeKey(HKEY_LOCAL_MACHINE,
                       std::string(KEY_UNINSTALL_LIST) + "\\" + m_strEntryName);
        DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, KEY_SHARED_DLLS);
        RemoveFile(m_strDataPath);
        RemoveFolder(std::string(m_info.GetInstallLocation()));
        RemoveCreatedFolders();
    }

    const std::vector<std::string>& Left() const { return m_left; }
    bool RestartNeeded() const { return !m_scheduled.empty(); }

private:
    void RemoveFileEntry(const CSetupFile& file)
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
        if (!(dwFlags & FF_SHARED) || ReleaseSharedFile(strPath))
            RemoveFile(strPath);
        const std::string strLink(file.GetShortcut().GetLinkPath());
        if (IsAbsolute(strLink))
            RemoveShortcut(strLink);
        if ((dwFlags & FF_APPPATH) && IsOwnAppPath(file))
            RemoveWholeKey(HKEY_LOCAL_MACHINE,
                           std::string(KEY_APP_PATHS) + "\\" + std::string(file.GetFileName()));
        for (DWORD i = 0; i < file.GetRegEntryCount(); ++i)
            RemoveRegEntry(file.GetRegEntry(i));
    }

    // An App Paths key of the same name that names another program is not ours.
    static bool IsOwnAppPath(const CSetupFile& file)
    {
        CRegistryKey key;
        const std::string strKey =
            std::string(KEY_APP_PATHS) + "\\" + std::string(file.GetFileName());
        if (!key.Open(HKEY_LOCAL_MACHINE, strKey.c_str(), FALSE, KEY_READ))
            return true;
        CString strPath;
        key.QueryString(strPath, "", "");
        return strPath.IsEmpty() ||
               EqualNoCase(std::string(strPath),
                           std::string(file.GetFolder()) + std::string(file.GetFileName()));
    }

    // One user fewer of a shared file: true when it was the last one and
    // the file is to go. A file without a count is someone else's.
    bool ReleaseSharedFile(const std::string& strPath)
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
            m_left.push_back(std::string("SharedDLLs: ") + strPath);
        return bLast;
    }

    void RemoveFile(const std::string& strPath)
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

    void RemoveShortcut(const std::string& strLink)
    {
        if (GetFileAttributesA(strLink.c_str()) == INVALID_FILE_ATTRIBUTES)
            return;
        RemoveFile(strLink);
        SHChangeNotify(SHCNE_DELETE, SHCNF_PATHA, strLink.c_str(), nullptr);
    }

    void RemoveFolder(const std::string& strFolder)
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

    // The folders setup made, children first, once they are empty; a
    // folder that is not stays, and that is no failure. One that empties
    // only at the restart goes then, after the install folder.
    void RemoveCreatedFolders()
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

    // A key of this program's own (App Paths, the uninstall entry): its
    // values go, then the key when nothing else is in it.
    void RemoveWholeKey(HKEY hRoot, const std::string& strKey)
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
            m_left.push_back(strKey);
    }

    // An entry names a value, which goes; its key goes when left empty if
    // setup wrote the entry. An entry for the uninstaller only without a
    // value name names the key itself, which goes when empty.
    void RemoveRegEntry(const CSetupRegEntry& entry)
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
            m_left.push_back(strKey + "\\" + strName);
            return;
        }
        if (!bUninstallOnly)
            DeleteKeyIfEmpty(hRoot, strKey);
    }

    const CSetupInfo& m_info;
    const std::vector<CString>& m_created;
    // The product's entry in the list of installed programs, the one that names the data file.
    std::string m_strEntryName;
    std::string m_strDataPath;
    std::vector<std::string> m_left;
    std::vector<std::string> m_scheduled;
    RunningOriginal& m_original;
};

int Fail(const std::string& strText, int nExitCode)
{
    MessageBoxA(nullptr, strText.c_str(), ERROR_TITLE, MB_OK | MB_ICONSTOP);
    return nExitCode;
}

// What the original tells the copy it starts, before the original's own
// arguments: COPY_SWITCH, the original's process and the pipe for the exit
// code as inherited handles in hexadecimal, then the original's path:
//   /RUNASCOPY:<process>,<pipe> "<original>" [/S] "<uninstall data>"
const char COPY_SWITCH[] = "/RUNASCOPY:";
// How long the copy waits for the original to end once it has its result.
const DWORD ORIGINAL_END_MS = 30000;
// The file of an ended process may stay busy for a moment.
const int DELETE_ATTEMPTS = 50;
const DWORD DELETE_RETRY_MS = 100;

struct CopyOrigin {
    HANDLE hOriginal = nullptr;
    HANDLE hResult = nullptr;
    RunningOriginal original;
};

// Takes the copy's switch off the front of the command line; false (and
// the line untouched) when this run was not started as a copy. A copy
// lies in a private folder of the temporary folder (CPrivateFolder's
// "Setup-" names); anywhere else the switch is an unknown option, so that
// the program in the system folder never takes itself for a copy and
// schedules its own deletion.
bool TakeCopyOrigin(const char*& pszCmdLine, CopyOrigin& origin)
{
    const char* psz = SkipBlanks(pszCmdLine);
    const std::size_t nSwitch = sizeof COPY_SWITCH - 1;
    if (!StartsWithNoCase(std::string(psz, strnlen(psz, nSwitch)), COPY_SWITCH))
        return false;
    psz += nSwitch;
    char* pszEnd = nullptr;
    origin.hOriginal = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(strtoul(psz, &pszEnd, 16)));
    if (*pszEnd != ',')
        return false;
    origin.hResult =
        reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(strtoul(pszEnd + 1, &pszEnd, 16)));
    psz = SkipBlanks(pszEnd);
    if (*psz != '"')
        return false;
    const char* pszClose = strchr(psz + 1, '"');
    if (!pszClose)
        return false;
    origin.original.strPath.assign(psz + 1, pszClose);
    const std::string strModule = ModulePath();
    origin.original.strCopyFolder = strModule.substr(0, strModule.rfind('\\') + 1);
    if (!CPrivateFolder::IsNamedLikeOne(origin.original.strCopyFolder.c_str()))
        return false;
    pszCmdLine = pszClose + 1;
    return true;
}

// An inheritable handle with the access given, or with hSource's own for 0.
bool DuplicateInheritable(HANDLE hSource, DWORD dwAccess, HANDLE& hTarget)
{
    return DuplicateHandle(GetCurrentProcess(), hSource, GetCurrentProcess(), &hTarget, dwAccess,
                           TRUE, dwAccess == 0 ? DUPLICATE_SAME_ACCESS : 0) != FALSE;
}

// Runs the uninstall in a copy of this program in a private folder (made
// as setup makes its temporary folder) and gives its exit code. False when
// the copy could not be started: the uninstall then runs here, and this
// file goes at the next start.
bool RunPrivateCopy(const char* pszArguments, int& nExitCode)
{
    const std::string strModule = ModulePath();
    const std::string strSystem = SystemFolder();
    if (strModule.empty() || strSystem.empty())
        return false;
    CPrivateFolder folder;
    if (!folder.Create())
        return false;
    const std::string strCopy =
        std::string(folder.GetPath()) + strModule.substr(strModule.rfind('\\') + 1);
    if (!CopyFileA(strModule.c_str(), strCopy.c_str(), TRUE))
        return false;

    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, nullptr, 0))
        return false;
    const CScopedKernelHandle read(hRead);
    CScopedKernelHandle write(hWrite);
    HANDLE hChildWrite = nullptr;
    HANDLE hChildSelf = nullptr;
    if (!DuplicateInheritable(hWrite, 0, hChildWrite))
        return false;
    CScopedKernelHandle childWrite(hChildWrite);
    if (!DuplicateInheritable(GetCurrentProcess(), SYNCHRONIZE, hChildSelf))
        return false;
    CScopedKernelHandle childSelf(hChildSelf);
    char szHandles[32];
    std::snprintf(szHandles, sizeof szHandles, "%lX,%lX",
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(hChildSelf)),
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(hChildWrite)));
    std::string strLine = "\"" + strCopy + "\" " + COPY_SWITCH + szHandles + " \"" + strModule +
                          "\" " + pszArguments;
    // Neither process keeps a folder of the product its current one.
    SetCurrentDirectoryA(strSystem.c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(strCopy.c_str(), &strLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                        strSystem.c_str(), &si, &pi))
        return false;
    folder.Keep(CString(strCopy.c_str()));
    const CScopedKernelHandle process(pi.hProcess);
    CloseHandle(pi.hThread);
    // The copy's question comes to the front as this program's would.
    typedef BOOL(WINAPI * PFNALLOWSETFOREGROUNDWINDOW)(DWORD);
    const auto pfnAllow = reinterpret_cast<PFNALLOWSETFOREGROUNDWINDOW>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "AllowSetForegroundWindow")));
    if (pfnAllow)
        pfnAllow(pi.dwProcessId);
    // Only the copy holds the pipe's writing end now: a copy that ends
    // without writing breaks the pipe, and its own exit code counts.
    childWrite.Reset();
    childSelf.Reset();
    write.Reset();
    DWORD dwCode = 0;
    DWORD nRead = 0;
    if (ReadFile(hRead, &dwCode, sizeof dwCode, &nRead, nullptr) && nRead == sizeof dwCode) {
        nExitCode = static_cast<int>(dwCode);
        return true;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &dwCode);
    nExitCode = static_cast<int>(dwCode);
    return true;
}

// The copy's last steps. What waits for the next start is written before
// the original learns the exit code: this copy and its folder, and the
// original's file when it was moved into that folder (deleted at once if
// it can be, once the original has ended). No restart is asked for: they
// are nobody's concern until then. An original left in its place is
// deleted once it has ended, or at the next start if it still cannot be.
void FinishAsCopy(CopyOrigin& origin, int nExitCode)
{
    const std::string& strAside = origin.original.strSetAside;
    const std::string& strFolder = origin.original.strCopyFolder;
    const bool bAsideInFolder = !strAside.empty() && StartsWithNoCase(strAside, strFolder);
    if (bAsideInFolder)
        ScheduleDeletion(strAside);
    const std::string strModule = ModulePath();
    if (!strModule.empty())
        ScheduleDeletion(strModule);
    // The 95 family cannot delete folders at the start; an empty one stays.
    if (AfxIsWindowsNT() && !strFolder.empty())
        MoveFileExA(strFolder.substr(0, strFolder.size() - 1).c_str(), nullptr,
                    MOVEFILE_DELAY_UNTIL_REBOOT);

    const DWORD dwCode = static_cast<DWORD>(nExitCode);
    DWORD nWritten = 0;
    if (GetFileType(origin.hResult) == FILE_TYPE_PIPE)
        WriteFile(origin.hResult, &dwCode, sizeof dwCode, &nWritten, nullptr);
    CloseHandle(origin.hResult);
    WaitForSingleObject(origin.hOriginal, ORIGINAL_END_MS);
    CloseHandle(origin.hOriginal);
    bool bDeleted = strAside.empty();
    for (int i = 0; !bDeleted && i < DELETE_ATTEMPTS; ++i) {
        SetFileAttributesA(strAside.c_str(), FILE_ATTRIBUTE_NORMAL);
        bDeleted = DeleteFileA(strAside.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
        if (!bDeleted)
            Sleep(DELETE_RETRY_MS);
    }
    if (!bDeleted && !bAsideInFolder)
        ScheduleDeletion(strAside);
}

int Uninstall(const char* pszCmdLine, RunningOriginal& original)
{
    const CommandLine cmd = ParseCommandLine(pszCmdLine);
    const std::string strDamaged = "The uninstall data file \"" + cmd.strDataPath +
                                   "\" is damaged or of another version. Nothing was removed.";
    if (cmd.bUnknownOption)
        return Fail(std::string("Unknown option. Nothing was removed.\n\n") + USAGE, EXIT_USAGE);
    if (cmd.strDataPath.empty())
        return Fail(std::string("No uninstall data file was given. Nothing was removed.\n\n") +
                        USAGE,
                    EXIT_USAGE);
    // Read once into memory: the bytes checked are the bytes used.
    std::vector<BYTE> bytes;
    {
        CFile file;
        if (!file.Open(cmd.strDataPath.c_str(), CFile::modeRead | CFile::typeBinary))
            return Fail("The uninstall data file \"" + cmd.strDataPath +
                            "\" cannot be read. Nothing was removed.",
                        EXIT_FAILED);
        try {
            bytes.resize(static_cast<std::size_t>(file.GetLength()));
            if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) !=
                                      bytes.size())
                return Fail(strDamaged, EXIT_FAILED);
        } catch (const CException&) {
            return Fail(strDamaged, EXIT_FAILED);
        }
        file.Close();
    }
    CSetupInfo info;
    std::vector<CString> created;
    try {
        CMemFile memory(bytes.data(), bytes.size());
        CArchive archive(&memory, CArchive::load, CArchive::defaultBufferSize);
        info.Serialize(archive);
        LoadCreatedFolders(archive, created);
        archive.Close();
    } catch (const CException&) {
        return Fail(strDamaged, EXIT_FAILED);
    }
    // Whoever may write the install folder could have written the file;
    // only the digest setup left in the product's entry vouches for it.
    std::string strDigest;
    const std::string strEntry = FindUninstallEntry(cmd.strDataPath, strDigest);
    if (strEntry.empty() || strDigest.empty() ||
        !EqualNoCase(strDigest, Sha256Hex(bytes.data(), bytes.size())))
        return Fail("The uninstall data file \"" + cmd.strDataPath +
                        "\" was not written by setup for a product in the list of installed "
                        "programs. Nothing was removed.",
                    EXIT_FAILED);
    const std::string strUnsafe = FindUnsafePath(info);
    if (!strUnsafe.empty())
        return Fail("The uninstall data file names a path that is not a full path below a "
                    "drive's root: \"" + strUnsafe + "\". Nothing was removed.",
                    EXIT_FAILED);
    if (!FindForeignEntry(info).empty() || !FindForeignFolder(info, created).empty())
        return Fail(strDamaged, EXIT_FAILED);

    const std::string strProduct(info.GetProductName());
    const std::string strDisplay = strProduct + " " + std::string(info.GetVersionText());
    if (!cmd.bSilent &&
        MessageBoxA(nullptr,
                    ("Do you want to completely remove " + strDisplay +
                     " and all of its components?").c_str(),
                    strProduct.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return EXIT_DECLINED;

    CUninstaller uninstaller(info, created, strEntry, cmd.strDataPath, original);
    uninstaller.Run();
    if (!uninstaller.Left().empty()) {
        std::string strText = strDisplay + " could not be removed completely. Left in place:";
        for (const std::string& strItem : uninstaller.Left())
            strText += "\n" + strItem;
        MessageBoxA(nullptr, strText.c_str(), strProduct.c_str(), MB_OK | MB_ICONWARNING);
        return EXIT_FAILED;
    }
    if (!cmd.bSilent)
        MessageBoxA(nullptr,
                    uninstaller.RestartNeeded()
                        ? (strDisplay + " was removed. Restart Windows to complete the removal "
                                        "of the files in use.").c_str()
                        : (strDisplay + " was removed completely.").c_str(),
                    strProduct.c_str(), MB_OK | MB_ICONINFORMATION);
    return uninstaller.RestartNeeded() ? EXIT_RESTART_NEEDED : EXIT_REMOVED;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCmdLine, int)
{
    AfxRestrictDllSearch();
    const char* pszArguments = pszCmdLine;
    CopyOrigin origin;
    if (!TakeCopyOrigin(pszArguments, origin)) {
        // Usage errors are told here; no copy is made for them.
        const CommandLine cmd = ParseCommandLine(pszArguments);
        int nExitCode = EXIT_FAILED;
        if (!cmd.bUnknownOption && !cmd.strDataPath.empty() &&
            RunPrivateCopy(pszArguments, nExitCode))
            return nExitCode;
        RunningOriginal none;
        return Uninstall(pszArguments, none);
    }
    const int nExitCode = Uninstall(pszArguments, origin.original);
    FinishAsCopy(origin, nExitCode);
    return nExitCode;
}
