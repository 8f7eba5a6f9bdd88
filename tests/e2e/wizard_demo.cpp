// wizard_demo SETUP.EXE FOLDER
//
// Walks setup.exe's wizard as a user would and stops at each sight for a
// photograph: it writes FOLDER\<name>.ready holding the window's screen
// rectangle ("left top width height") and waits for FOLDER\<name>.done,
// which the demo script creates once it has taken the picture. The sights:
// the first question, the welcome page with the agreement accepted, the
// location page, the question whether to create the folder, the
// installing page while it installs and its closing message; then the
// progress window of an unattended install (/SILENT) over it. Exit code 0
// when the whole walk was made.
#include "framework/winsupport.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "res/resource.h"
#include "win_test_support.h"
#include "wizard_robot.h"

namespace {

bool Photograph(const std::string& strFolder, const char* pszName, HWND hWnd)
{
    // Let the window paint before it is photographed.
    Sleep(500);
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    const std::string strReady = strFolder + "\\" + pszName + ".ready";
    const std::string strDone = strFolder + "\\" + pszName + ".done";
    WriteFileBytes(strReady, std::to_string(rc.left) + " " + std::to_string(rc.top) + " " +
                                 std::to_string(rc.right - rc.left) + " " +
                                 std::to_string(rc.bottom - rc.top) + "\n");
    for (int i = 0; i < 300 && !FileExists(strDone); ++i)
        Sleep(100);
    return FileExists(strDone);
}

void PrintValues(const char* pszKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    std::printf("  HKLM\\%s\n", pszKey);
    for (DWORD i = 0;; ++i) {
        char szName[MAX_PATH] = "";
        DWORD dwName = sizeof szName;
        BYTE data[1024] = {};
        DWORD dwData = sizeof data - 1;
        DWORD dwType = 0;
        if (RegEnumValueA(hKey, i, szName, &dwName, nullptr, &dwType, data, &dwData) != ERROR_SUCCESS)
            break;
        if (dwType == REG_DWORD)
            std::printf("    %-16s %lu\n", szName[0] ? szName : "(default)",
                        static_cast<unsigned long>(*reinterpret_cast<DWORD*>(data)));
        else
            std::printf("    %-16s %s\n", szName[0] ? szName : "(default)",
                        reinterpret_cast<char*>(data));
    }
    RegCloseKey(hKey);
}

void PrintFiles(const std::string& strPattern)
{
    WIN32_FIND_DATAA data;
    const CScopedFindHandle hFind(FindFirstFileA(strPattern.c_str(), &data));
    if (!hFind)
        return;
    const std::string strFolder = strPattern.substr(0, strPattern.rfind('\\') + 1);
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            std::printf("  %s%s (%lu bytes)\n", strFolder.c_str(), data.cFileName,
                        static_cast<unsigned long>(data.nFileSizeLow));
    } while (FindNextFileA(hFind.Get(), &data));
}

void PrintShortcuts()
{
    char szPrograms[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, szPrograms, CSIDL_PROGRAMS, FALSE);
    WIN32_FIND_DATAA data;
    const CScopedFindHandle hFind(FindFirstFileA((std::string(szPrograms) + "\\*.lnk").c_str(), &data));
    if (!hFind)
        return;
    CoInitialize(nullptr);
    do {
        IShellLinkA* pLink = nullptr;
        IPersistFile* pFile = nullptr;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&pLink))))
            break;
        WCHAR wszPath[MAX_PATH];
        const std::string strLink = std::string(szPrograms) + "\\" + data.cFileName;
        MultiByteToWideChar(CP_ACP, 0, strLink.c_str(), -1, wszPath, MAX_PATH);
        char szTarget[MAX_PATH] = "";
        if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)))) {
            if (SUCCEEDED(pFile->Load(wszPath, STGM_READ)))
                pLink->GetPath(szTarget, MAX_PATH, nullptr, 0);
            pFile->Release();
        }
        pLink->Release();
        std::printf("  %s\n    -> %s\n", strLink.c_str(), szTarget);
    } while (FindNextFileA(hFind.Get(), &data));
    CoUninitialize();
}

// What the installation left: files, registry values, shortcuts.
void PrintInstallation()
{
    char szSystem[MAX_PATH] = "";
    GetSystemDirectoryA(szSystem, MAX_PATH);
    std::printf("Installed files:\n");
    PrintFiles("C:\\Program Files\\Kronvik\\*");
    PrintFiles(std::string(szSystem) + "\\zkuninstall.exe");
    std::printf("Registry values:\n");
    PrintValues("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                "Kronvik Internet Time Synchronizer for Windows 2.3");
    PrintValues("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kronvik.exe");
    PrintValues("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
    std::printf("Shortcuts:\n");
    PrintShortcuts();
    std::fflush(stdout);
}

struct ProgressSearch {
    DWORD dwProcessId;
    HWND hWnd;
};

BOOL CALLBACK FindProgressWindow(HWND hWnd, LPARAM lParam)
{
    ProgressSearch& search = *reinterpret_cast<ProgressSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    if (dwProcessId == search.dwProcessId && IsWindowVisible(hWnd) &&
        GetDlgItem(hWnd, IDC_PROGRESS)) {
        search.hWnd = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The progress window of an unattended install, once it is shown.
HWND WaitForProgressWindow(DWORD dwProcessId)
{
    for (int i = 0; i < 300; ++i) {
        ProgressSearch search{dwProcessId, nullptr};
        EnumWindows(&FindProgressWindow, reinterpret_cast<LPARAM>(&search));
        if (search.hWnd)
            return search.hWnd;
        Sleep(50);
    }
    return nullptr;
}

int Fail(const char* pszWhat)
{
    std::fprintf(stderr, "wizard_demo: %s\n", pszWhat);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: wizard_demo SETUP.EXE FOLDER");
    const std::string strFolder = argv[2];
    SetupProcess setup(argv[1]);
    const std::string strFailure =
        WalkWithTheProposals(setup, [&](const char* pszSight, HWND hWnd) {
            // Some way into the installation, with the bar part filled.
            if (std::string(pszSight) == "5-installing")
                Sleep(2000);
            return Photograph(strFolder, pszSight, hWnd);
        });
    if (!strFailure.empty())
        return Fail(strFailure.c_str());
    PrintInstallation();

    // The same package again, unattended: only the progress is shown.
    SetupProcess silent(argv[1], "/SILENT /SUPPRESSMSGBOXES");
    if (!silent.Started())
        return Fail("setup.exe /SILENT did not start");
    const HWND hProgress = WaitForProgressWindow(silent.ProcessId());
    // Some way into the installation, with the bar part filled.
    Sleep(2000);
    if (!hProgress || !Photograph(strFolder, "7-silent-progress", hProgress))
        return Fail("no progress window of /SILENT");
    DWORD dwExitCode = 1;
    if (!silent.WaitForExit(&dwExitCode) || dwExitCode != 0)
        return Fail("setup.exe /SILENT did not end with exit code 0");
    return 0;
}
