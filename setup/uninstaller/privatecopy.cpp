// The uninstaller's copy of itself in a private folder: started, waited for, and cleaned up after.
#include "framework/winsupport.h"

#include "uninstaller/privatecopy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/cstring.h"
#include "framework/security.h"
#include "framework/tempfolder.h"
#include "uninstaller/pathnames.h"
#include "uninstaller/pendingrenames.h"

namespace {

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

const char* SkipBlanks(const char* psz)
{
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    return psz;
}

// An inheritable handle with the access given, or with hSource's own for 0.
bool DuplicateInheritable(HANDLE hSource, DWORD dwAccess, HANDLE& hTarget)
{
    return DuplicateHandle(GetCurrentProcess(), hSource, GetCurrentProcess(), &hTarget, dwAccess,
                           TRUE, dwAccess == 0 ? DUPLICATE_SAME_ACCESS : 0) != FALSE;
}

} // namespace

void SetAsideOriginal(RunningOriginal& original)
{
    const std::string strAside = original.strCopyFolder + "ended.exe";
    original.strSetAside = MoveFileExA(original.strPath.c_str(), strAside.c_str(), 0)
                               ? strAside
                               : original.strPath;
}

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
