#ifndef TESTS_SETUP_WIN_TEST_SUPPORT_H
#define TESTS_SETUP_WIN_TEST_SUPPORT_H

#include "framework/winsupport.h"

#include <string>
#include <vector>

// The bytes of tests/setup/win_data/payload.bin, linked in as the test
// package's KRONVIK.EXE and SETUPINF.DAT.
extern const std::string TEST_PAYLOAD;

// A new empty folder below the current one, removed with its files at the end.
class TestFolder {
public:
    explicit TestFolder(const char* pszPrefix);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string File(const char* pszName) const { return m_strPath + "\\" + pszName; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const;
    // Names of the files and folders in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string m_strPath;
};

// Points TMP and TEMP of this process (and its children) at a folder for
// the lifetime of the object.
class TempPathOverride {
public:
    explicit TempPathOverride(const std::string& strFolder);
    ~TempPathOverride();
    TempPathOverride(const TempPathOverride&) = delete;
    TempPathOverride& operator=(const TempPathOverride&) = delete;

private:
    std::string m_strOldTmp;
    std::string m_strOldTemp;
};

// Names of the files and folders in strFolder, sorted; empty when it is missing.
std::vector<std::string> FolderEntries(const std::string& strFolder);

std::string ReadFileBytes(const std::string& strPath);
void WriteFileBytes(const std::string& strPath, const std::string& strBytes);
bool FileExists(const std::string& strPath);

// The bytes of a resource of the package language in a module file.
bool ReadModuleResource(const std::string& strModule, const char* pszType, const char* pszName,
                        std::string& strBytes);
// Replaces (or, with a null pointer, deletes) a resource of the package
// language in a module file. Resources of size 0 do not survive.
bool UpdateModuleResource(const std::string& strModule, const char* pszType, const char* pszName,
                          const std::string* pBytes);

std::string ThisModulePath();

// The processes that dwProcessId started (a program that hands its work
// to a copy of itself).
std::vector<DWORD> ChildProcesses(DWORD dwProcessId);
// dwProcessId and, with bChildrenToo, the processes it started.
std::vector<DWORD> ProcessAndChildren(DWORD dwProcessId, bool bChildrenToo);

// Installations of the shipped package by the build's setup.exe, which
// lies beside the test program, and what they leave.
class CSetupInfo;

extern const char SETUP_EXE[];
extern const char DISPLAY_NAME[];
extern const char PUBLISHER[];
extern const char UNINSTALL_KEY[];
extern const char APP_PATHS_KEY[];
extern const char SHARED_DLLS_KEY[];
extern const char PRODUCT_KEY[];
extern const char RUN_KEY[];
extern const char SESSION_MANAGER_KEY[];

// The installed payload: file name, resource name, installed to the
// system directory (else the install folder).
struct Payload {
    const char* pszFile;
    const char* pszResource;
    bool bSystemDir;
};
extern const Payload PAYLOAD[8];

std::string SystemDir();
std::string SpecialFolder(int csidl);
// The root ("Q:\\") of a drive letter that names no drive here; empty when
// every letter is taken.
std::string MissingDriveRoot();
bool ReadString(HKEY hRoot, const char* pszKey, const char* pszName, std::string& strValue);
// The value, with a test failure when it is missing.
std::string StringValue(HKEY hRoot, const char* pszKey, const char* pszName);
bool ReadDword(HKEY hRoot, const char* pszKey, const char* pszName, DWORD& dwValue);
DWORD DwordValue(HKEY hRoot, const char* pszKey, const char* pszName);
bool KeyExists(HKEY hRoot, const char* pszKey);
// The renames waiting for the next start, each source followed by its
// target; an empty target deletes the source.
std::vector<std::string> PendingRenames();

// A shortcut as the shell's link object reads it back.
struct Link {
    bool bLoaded = false;
    std::string strTarget, strWorkingDir, strArguments, strDescription, strIconFile;
    int nIconIndex = -1;
};
Link LoadLink(const std::string& strPath);
// The number of icons the shell finds in a file, 0 for none.
UINT IconCount(const std::string& strPath);

// Reads or writes a setup-information file with the program's own
// serialisation; false when that fails.
bool LoadSetupInfo(const std::string& strPath, CSetupInfo& info);
bool StoreSetupInfo(const std::string& strPath, CSetupInfo& info);

// Every payload file at its place with the payload's bytes.
void ExpectPayloadInstalled(const std::string& strFolder);
std::string PayloadBytes(const char* pszResource);
// Everything else of the shipped package installed to strFolder, with its
// shortcuts in strShortcuts: registry, links, uninstall data.
void ExpectShippedPackageAt(const std::string& strFolder, const std::string& strShortcuts);

// Holds a file open with no sharing, as a running program would.
class FileHolder {
public:
    explicit FileHolder(const std::string& strPath);
    bool Holds() const { return static_cast<bool>(m_hFile); }

private:
    CScopedFileHandle m_hFile;
};

// The replacement of strDest by strSource waits for the next start, in the
// NT family's list or in WININIT.INI. strFolder, when given, is the folder
// that holds strSource: on the NT family its deletion follows.
void ExpectReplacementScheduled(const std::string& strDest, const std::string& strSource,
                                const std::string& strFolder = "");

// What the prefix holds, to compare before the install and after the
// uninstall: every file and folder below C:\ (with its size) and the
// exported HKLM and HKCU, each value line tagged with its key, sorted.
// C:\tests is the test program's own folder and is left out.
std::vector<std::string> Snapshot();
void ListFiles(const std::string& strFolder, std::vector<std::string>& lines);
void StoreLines(const std::string& strPath, const std::vector<std::string>& lines);
std::vector<std::string> LoadLines(const std::string& strPath);
// The prefix's Snapshot equals the one stored at strBeforePath by an
// earlier run, which must hold the registry of both roots; every line that
// went or came is shown.
void ExpectPrefixAsBefore(const std::string& strBeforePath);

// The renames waiting for the next start split into those of the
// uninstaller's private copy (a folder "Setup-" and sixteen hexadecimal
// digits in the temporary folder), named relative to that folder with
// "(folder)" for the folder itself, each with its empty target checked,
// and the others as PendingRenames gives them.
struct SplitRenames {
    std::vector<std::string> copy;
    std::vector<std::string> others;
};
SplitRenames SplitUninstallerCopy(const std::vector<std::string>& pending);

// Starts the command line as the list of installed programs does and
// answers the boxes in turn; their texts and the exit code come back.
struct UninstallRun {
    std::vector<std::string> boxes;
    DWORD dwExitCode = 0xFFFFFFFF;
};
UninstallRun RunUninstallCommand(std::string strCommand, const std::vector<int>& answers);

#endif
