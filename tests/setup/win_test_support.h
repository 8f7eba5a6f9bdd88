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

#endif
