// File installation: the version-aware copy, the folders it needs, replacements of files in use.
#include "framework/winsupport.h"

#include "engine/fileinstall.h"

#include <memory>
#include <new>
#include <string>

#include "core/setupinfo.h"
#include "engine/diskspace.h"
#include "engine/messages.h"
#include "engine/package.h"
#include "engine/restart.h"
#include "engine/session.h"
#include "framework/exceptions.h"
#include "framework/filestatus.h"
#include "framework/folderacl.h"
#include "framework/syslib.h"
#include "framework/winmsgbox.h"

namespace {

// The version query of VERSION.DLL, which is not a known system DLL and so
// is bound from the system folder on first use and kept to the end.
struct VersionFunctions {
    CSystemLibrary library{"VERSION.DLL"};
    decltype(::GetFileVersionInfoSizeA)* pfnGetSize =
        library.Find<decltype(::GetFileVersionInfoSizeA)>("GetFileVersionInfoSizeA");
    decltype(::GetFileVersionInfoA)* pfnGetInfo =
        library.Find<decltype(::GetFileVersionInfoA)>("GetFileVersionInfoA");
    decltype(::VerQueryValueA)* pfnQueryValue =
        library.Find<decltype(::VerQueryValueA)>("VerQueryValueA");
};

const VersionFunctions& GetVersionFunctions()
{
    static const VersionFunctions s_functions;
    return s_functions;
}

// "C:\" of "C:\Program Files\X\": up to and including the first backslash.
CString DriveRootOf(const CString& strFolder)
{
    const int nSlash = strFolder.Find('\\');
    return nSlash < 0 ? strFolder : strFolder.Left(nSlash + 1);
}

UINT CopyIntoPlace(const CString& strSource, const CString& strDest)
{
    if (CopyFileA(strSource, strDest, FALSE))
        return CR_OK;
    // Only a file held open waits for the restart; a folder or drive that
    // cannot be written would take no replacement either.
    const DWORD dwError = GetLastError();
    return dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION
               ? CR_COPY_FAILED
               : CR_WRITE_FAILED;
}

// The folder a file entry goes to by its flags.
CString DestinationFolder(CInstallSession& session, DWORD dwFlags, CMessageSink& messages)
{
    const CSetupInfo& info = session.GetSetupInfo();
    if ((dwFlags & FF_SHARED) && (dwFlags & FF_SYSTEMDIR))
        return info.GetSystemDir();
    if (dwFlags & FF_SHARED) {
        CreateFolder(info.GetSharedDir(), FALSE, messages, nullptr, &session.GetCreatedFolders());
        return info.GetSharedDir();
    }
    return info.GetInstallLocation();
}

// Removes the folders of the list, children first; a folder that is not
// empty stays. The process's current folder, which may be one of them, is
// moved out first.
void RemoveFolders(const std::vector<CString>& folders)
{
    if (folders.empty())
        return;
    char szSystem[MAX_PATH] = "";
    if (GetSystemDirectoryA(szSystem, sizeof szSystem))
        SetCurrentDirectoryA(szSystem);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        RemoveDirectoryA(*it);
}

// Moves strSource beside strDest as strDest + ".new" (then strSource names
// it; *pbMoved tells) and schedules it to replace strDest at the next
// start. TRUE, with the restart required, when scheduled. A source that
// could not be moved is kept in the temporary folder until the restart.
BOOL ReplaceAtRestart(CInstallSession& session, CString& strSource, const CString& strDest,
                      BOOL* pbMoved)
{
    const BOOL bScheduled =
        ScheduleReplacement(strSource, strDest, session.GetSetupInfo().IsWindowsNT(), pbMoved);
    if (bScheduled)
        session.GetRestartPlan().Require();
    if (bScheduled && !*pbMoved)
        session.GetPackage().KeepTempFile(strSource);
    return bScheduled;
}

} // namespace

BOOL CreateFolder(const CString& strFolder, BOOL bAskFirst, CMessageSink& messages,
                  BOOL* pbDeclined, std::vector<CString>* pCreated)
{
    if (pbDeclined)
        *pbDeclined = FALSE;
    if (strFolder.IsEmpty())
        return FALSE;
    if (SetCurrentDirectoryA(strFolder))
        return TRUE;
    if (bAskFirst && !messages.Ask(SetupMessage::AskCreateFolder, strFolder)) {
        if (pbDeclined)
            *pbDeclined = TRUE;
        return FALSE;
    }
    std::vector<CString> made;
    for (int nSlash = strFolder.Find('\\'); nSlash >= 0; nSlash = strFolder.Find('\\', nSlash + 1)) {
        const CString strLevel = strFolder.Left(nSlash + 1);
        if (SetCurrentDirectoryA(strLevel))
            continue;
        if (!CreateDirectoryA(strLevel, nullptr)) {
            // A path that cannot be made leaves none of its levels behind.
            RemoveFolders(made);
            ReportFolderNotCreated(strFolder, messages);
            return FALSE;
        }
        made.push_back(strLevel);
    }
    if (pCreated)
        pCreated->insert(pCreated->end(), made.begin(), made.end());
    return TRUE;
}

void ReportFolderNotCreated(const CString& strFolder, CMessageSink& messages)
{
    messages.Tell(SetupMessage::FolderNotCreated, strFolder);
}

BOOL ProtectInstallFolder(CInstallSession& session)
{
    const CSetupInfo& info = session.GetSetupInfo();
    if (!info.IsWindowsNT())
        return TRUE;
    const CString strFolder = info.GetInstallLocation();
    // The user's own folders are closed to other users already, and a user
    // without rights cannot make the Administrators a folder's owner.
    if (session.GetScope() == InstallScope::PerUser) {
        session.Log("Install folder " + strFolder + ": keeps the rights of the user's folders");
        return TRUE;
    }
    if (ProtectFolderAsProgramFiles(strFolder)) {
        session.Log("Install folder " + strFolder + ": protected as Program Files");
        return TRUE;
    }
    const DWORD dwError = GetLastError();
    if (dwError == ERROR_NOT_SUPPORTED) {
        session.Log("Install folder " + strFolder + ": its drive keeps no access rights");
        return TRUE;
    }
    session.Log("Install folder " + strFolder + ": cannot be protected, error " +
                CString(std::to_string(dwError).c_str()));
    return FALSE;
}

BOOL GetFileVersion(LPCSTR pszPath, WORD* pwMajor, WORD* pwMinor, WORD* pwBuild, WORD* pwRevision)
{
    *pwMajor = *pwMinor = *pwBuild = *pwRevision = 0;
    const VersionFunctions& version = GetVersionFunctions();
    if (!version.pfnGetSize || !version.pfnGetInfo || !version.pfnQueryValue)
        return FALSE;
    DWORD dwHandle = 0;
    const DWORD dwSize = version.pfnGetSize(pszPath, &dwHandle);
    if (dwSize == 0)
        return FALSE;
    std::unique_ptr<BYTE[]> pBuffer(new (std::nothrow) BYTE[dwSize]);
    if (!pBuffer) {
        AfxReportException(CMemoryException());
        return FALSE;
    }
    if (!version.pfnGetInfo(pszPath, 0, dwSize, pBuffer.get()))
        return FALSE;
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT nLength = 0;
    char szRoot[] = "\\";
    if (!version.pfnQueryValue(pBuffer.get(), szRoot, reinterpret_cast<void**>(&pInfo), &nLength) ||
        nLength == 0 || !pInfo)
        return FALSE;
    *pwMajor = HIWORD(pInfo->dwFileVersionMS);
    *pwMinor = LOWORD(pInfo->dwFileVersionMS);
    *pwBuild = HIWORD(pInfo->dwFileVersionLS);
    *pwRevision = LOWORD(pInfo->dwFileVersionLS);
    return TRUE;
}

int CompareFileVersions(LPCSTR pszPathA, LPCSTR pszPathB)
{
    WORD a[4];
    WORD b[4];
    const BOOL bReadA = GetFileVersion(pszPathA, &a[0], &a[1], &a[2], &a[3]);
    const BOOL bReadB = GetFileVersion(pszPathB, &b[0], &b[1], &b[2], &b[3]);
    if (!bReadA || !bReadB)
        return 1;
    for (int i = 0; i < 4; ++i) {
        if (a[i] > b[i])
            return 1;
        if (a[i] < b[i])
            return -1;
    }
    return 0;
}

UINT CopyWithVersionCheck(const CString& strTempName, const CString& strFileName,
                          const CString& strTempDir, const CString& strDestDir, DWORD dwNewSize)
{
    const CString strRoot = DriveRootOf(strDestDir);
    const CString strSource = strTempDir + strTempName;
    const CString strDest = strDestDir + strFileName;
    WIN32_FILE_ATTRIBUTE_DATA present;
    if (!AfxGetFileStatus(strDest, &present)) {
        if (!HasRoomForFile(strRoot, dwNewSize, 0))
            return CR_NO_SPACE;
        return CopyIntoPlace(strSource, strDest);
    }
    // Sizes beyond 4 GiB never occur in a package: the payload sizes are 32-bit.
    const DWORD dwPresentSize = present.nFileSizeHigh ? 0xFFFFFFFF : present.nFileSizeLow;
    const int nOrder = CompareFileVersions(strSource, strDest);
    if (nOrder == 0)
        return CR_SAME_PRESENT;
    if (nOrder < 0)
        return CR_NEWER_PRESENT;
    if (!HasRoomForFile(strRoot, dwNewSize, dwPresentSize))
        return CR_NO_SPACE;
    return CopyIntoPlace(strSource, strDest);
}

BOOL InstallPackageFile(CInstallSession& session, CSetupFile& file, CMessageSink& messages)
{
    const CSetupInfo& info = session.GetSetupInfo();
    const CString strFileName = file.GetFileName();
    char szTempFile[MAX_PATH] = "";
    DWORD dwSize = 0;
    if (GetTempFileNameA(info.GetTempDir(), PACKAGE_TEMP_PREFIX, 0, szTempFile) == 0 ||
        !session.GetPackage().ExtractFile(file.GetResourceName(), szTempFile, &dwSize)) {
        messages.Tell(SetupMessage::FileNotExtracted, strFileName);
        session.Log("File " + strFileName + ": failed, cannot be extracted");
        if (szTempFile[0])
            DeleteFileA(szTempFile);
        return FALSE;
    }
    const CString strTempPath = szTempFile;
    const CString strTempName = strTempPath.Mid(strTempPath.ReverseFind('\\') + 1);
    const CString strDestDir = DestinationFolder(session, file.GetFlags(), messages);

    BOOL bResult = FALSE;
    BOOL bKeepTemp = FALSE;
    LPCSTR pszLogged = "copied";
    switch (CopyWithVersionCheck(strTempName, strFileName, info.GetTempDir(), strDestDir, dwSize)) {
    case CR_OK:
        bResult = TRUE;
        break;
    case CR_SAME_PRESENT:
        // Whoever runs setup again to repair a file learns that it was not
        // replaced.
        bResult = TRUE;
        pszLogged = "kept, the same version is present";
        break;
    case CR_NEWER_PRESENT:
        bResult = TRUE;
        pszLogged = "kept, a newer version is present";
        break;
    case CR_NO_SPACE:
        messages.Tell(SetupMessage::FileNoSpace, strFileName);
        pszLogged = "failed, not enough disk space";
        break;
    case CR_WRITE_FAILED:
        messages.Tell(SetupMessage::FileNotInstalled, strFileName);
        pszLogged = "failed, cannot be written";
        break;
    case CR_COPY_FAILED:
    default: {
        CString strSource = strTempPath;
        BOOL bMoved = FALSE;
        bResult = ReplaceAtRestart(session, strSource, strDestDir + strFileName, &bMoved);
        bKeepTemp = bMoved || bResult;
        pszLogged = bResult ? "scheduled for the restart" : "failed, cannot be replaced";
        if (!bResult)
            messages.Tell(SetupMessage::FileNotInstalled, strFileName);
        break;
    }
    }
    session.Log("File " + strDestDir + strFileName + ": " + pszLogged);
    if (!bKeepTemp)
        DeleteFileA(strTempPath);
    if (bResult)
        file.SetFolder(strDestDir);
    return bResult;
}
