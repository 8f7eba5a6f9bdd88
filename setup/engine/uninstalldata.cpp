// uninstall.dat: its size ahead of the install, and the file written for the uninstaller.
#include "framework/winsupport.h"

#include "engine/uninstalldata.h"

#include <algorithm>
#include <vector>

#include "core/contract.h"
#include "core/createdfolders.h"
#include "core/setupinfo.h"
#include "engine/regentries.h"
#include "engine/scope.h"
#include "engine/session.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/registry.h"
#include "framework/sha256.h"
#include "framework/winmsgbox.h"

namespace {

const char UNINSTALL_DATA_NAME[] = "uninstall.dat";
// The name the data is written under before it replaces the data file.
const char UNINSTALL_DATA_PART_NAME[] = "uninstall.da_";
const char STATUS_SAVING_UNINSTALL_DATA[] = "Saving Uninstall Data...";

// What a string's length prefix can grow by: from 1 byte to 7.
const ULONGLONG PREFIX_GROWTH = 6;
// The four path macros of a file's registry entries, each expanded once
// per string.
const int MACROS_PER_STRING = 4;

ULONGLONG Longest(const CString& a, const CString& b, const CString& c)
{
    int n = a.GetLength();
    if (b.GetLength() > n)
        n = b.GetLength();
    if (c.GetLength() > n)
        n = c.GetLength();
    return static_cast<ULONGLONG>(n);
}

// The stored levels of a folder ("C:\", "C:\a\", ...) at their most.
ULONGLONG LevelsBound(const CString& strFolder)
{
    ULONGLONG ullBytes = 0;
    for (int nSlash = strFolder.Find('\\'); nSlash >= 0; nSlash = strFolder.Find('\\', nSlash + 1))
        ullBytes += static_cast<ULONGLONG>(nSlash + 1) + 1 + PREFIX_GROWTH;
    return ullBytes;
}

std::vector<BYTE> SerializedBytes(const CSetupInfo& info, const std::vector<CString>& created)
{
    CMemFile memory;
    {
        CArchive archive(&memory, CArchive::store, CArchive::defaultBufferSize);
        // Storing only reads the object.
        const_cast<CSetupInfo&>(info).Serialize(archive);
        StoreCreatedFolders(archive, created);
        archive.Close();
    }
    return memory.GetData();
}

// Writes the bytes to strPart and puts that file in place of strPath.
// A write error is reported naming strPath; the part is gone on failure.
BOOL WriteInPlace(const std::vector<BYTE>& bytes, const CString& strPart, const CString& strPath,
                  BOOL bWindowsNT)
{
    CFile file;
    if (!file.Open(strPart, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    try {
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (const CFileException& e) {
        CFileException named(e);
        named.m_strFileName = strPath;
        AfxReportException(named);
        file.Abort();
        DeleteFileA(strPart);
        return FALSE;
    }
    // The 95 family has no replacing move; there the old file goes first.
    const BOOL bMoved = bWindowsNT
                            ? MoveFileExA(strPart, strPath,
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                            : (DeleteFileA(strPath) || GetLastError() == ERROR_FILE_NOT_FOUND) &&
                                  MoveFileA(strPart, strPath);
    if (!bMoved)
        DeleteFileA(strPart);
    return bMoved;
}

// The folders an earlier install into the same folder recorded, as far as
// its data file is still the one whose digest the product's entry holds
// (the entry is written again before the data, its digest last). Only
// levels of the install folder are taken.
std::vector<CString> EarlierCreatedFolders(const CSetupInfo& info, HKEY hListRoot)
{
    std::vector<CString> folders;
    CRegistryKey key;
    CString strDigest;
    if (!key.Open(hListRoot, info.GetUninstallKey(), FALSE, KEY_READ) ||
        !key.QueryString(strDigest, UNINSTALL_DATA_DIGEST_VALUE, ""))
        return folders;
    key.Close();
    std::vector<BYTE> bytes;
    CFile file;
    if (!file.Open(UninstallDataPath(info), CFile::modeRead | CFile::typeBinary))
        return folders;
    try {
        bytes.resize(static_cast<std::size_t>(file.GetLength()));
        if (!bytes.empty() &&
            file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            return folders;
        file.Close();
        if (strDigest.CompareNoCase(Sha256Hex(bytes.data(), bytes.size()).c_str()) != 0)
            return folders;
        CMemFile memory(bytes.data(), bytes.size());
        CArchive archive(&memory, CArchive::load, CArchive::defaultBufferSize);
        CSetupInfo earlier;
        earlier.Serialize(archive);
        std::vector<CString> recorded;
        LoadCreatedFolders(archive, recorded);
        for (const CString& strFolder : recorded)
            if (info.GetInstallLocation().GetLength() > strFolder.GetLength() &&
                info.GetInstallLocation().Left(strFolder.GetLength()).CompareNoCase(strFolder) == 0)
                folders.push_back(strFolder);
    } catch (const CException&) {
        folders.clear();
    }
    return folders;
}

// The product's entry goes if it names this install folder's data file.
void RemoveUninstallEntry(const CInstallSession& session)
{
    const CSetupInfo& info = session.GetSetupInfo();
    const HKEY hListRoot = ScopeRoot(session.GetScope());
    CRegistryKey key;
    if (!key.Open(hListRoot, info.GetUninstallKey(), FALSE, KEY_READ))
        return;
    CString strLocation;
    key.QueryString(strLocation, "InstallLocation", "");
    key.Close();
    if (strLocation.CompareNoCase(info.GetInstallLocation()) != 0)
        return;
    const BOOL bRemoved = CRegistryKey::DeleteKey(hListRoot, info.GetUninstallKey());
    session.Log("Uninstall entry " + info.GetUninstallKey() + ": " +
                (bRemoved ? "removed, it names no data" : "cannot be removed"));
}

} // namespace

CString UninstallDataPath(const CSetupInfo& info)
{
    return info.GetInstallLocation() + UNINSTALL_DATA_NAME;
}

ULONGLONG UninstallDataSizeBound(const CSetupInfo& info)
{
    // The created folders are at most the levels of the install and the
    // shared folder.
    ULONGLONG ullBound = SerializedBytes(info, std::vector<CString>()).size() +
                         LevelsBound(info.GetInstallLocation()) + LevelsBound(info.GetSharedDir());
    const ULONGLONG ullFolder =
        Longest(info.GetInstallLocation(), info.GetSystemDir(), info.GetSharedDir());
    const ULONGLONG ullShortcutFolder = static_cast<ULONGLONG>(info.GetShortcutFolder().GetLength());
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        const ULONGLONG ullPath = ullFolder + file.GetFileName().GetLength();
        // The folder, the shortcut's target, working folder, icon file and
        // link path.
        ullBound += ullFolder + 2 * ullPath + ullFolder + ullShortcutFolder + 5 * PREFIX_GROWTH;
        // A macro is replaced by a path, a folder, a name or a resource name.
        const ULONGLONG ullMacro = ullPath + file.GetResourceName().GetLength();
        ullBound += file.GetRegEntryCount() * 2 * (MACROS_PER_STRING * ullMacro + PREFIX_GROWTH);
    }
    return ullBound;
}

BOOL StoreUninstallData(const CSetupInfo& info, const std::vector<CString>& created,
                        HKEY hListRoot, CString& strDigest)
{
    // Parents first: a parent is shorter than what lies in it.
    std::vector<CString> parents = EarlierCreatedFolders(info, hListRoot);
    for (const CString& strFolder : created)
        if (strFolder.CompareNoCase(info.GetInstallLocation()) != 0 &&
            std::find_if(parents.begin(), parents.end(), [&](const CString& str) {
                return str.CompareNoCase(strFolder) == 0;
            }) == parents.end())
            parents.push_back(strFolder);
    std::stable_sort(parents.begin(), parents.end(), [](const CString& a, const CString& b) {
        return a.GetLength() < b.GetLength();
    });
    const std::vector<BYTE> bytes = SerializedBytes(info, parents);
    strDigest = Sha256Hex(bytes.data(), bytes.size()).c_str();
    return WriteInPlace(bytes, info.GetInstallLocation() + UNINSTALL_DATA_PART_NAME,
                        UninstallDataPath(info), info.IsWindowsNT());
}

BOOL SaveUninstallData(CInstallSession& session, WORD wShare)
{
    CProgress& progress = session.GetProgress();
    progress.SetStatusText(STATUS_SAVING_UNINSTALL_DATA);
    const CSetupInfo& info = session.GetSetupInfo();
    CString strDigest;
    BOOL bResult = StoreUninstallData(info, session.GetCreatedFolders(),
                                      ScopeRoot(session.GetScope()), strDigest);
    session.Log("Uninstall data " + UninstallDataPath(info) + ": " + (bResult ? "saved" : "failed"));
    // The entry lies where only administrators (or, for one user's own
    // install, that user) write, the data file maybe not: the uninstaller
    // trusts the file only as far as this digest.
    if (!bResult)
        RemoveUninstallEntry(session);
    else
        bResult = WriteUninstallDataDigest(info, strDigest, ScopeRootKey(session.GetScope()),
                                           session.GetLog());
    progress.Step(wShare);
    return bResult;
}
