// BuildTargetFolders with the shell's special-folder function (the normal
// prefix) and without it (SHELL32.DLL disabled for this program, see
// tests/setup/windows.cmake), with and without the registry's values.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "core/setupinfo.h"
#include "engine/systemfolders.h"
#include "framework/registry.h"

namespace {

const char CURRENT_VERSION[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Sets (or, with null, deletes) a value of HKLM's CurrentVersion key.
void SetCurrentVersionValue(const char* pszName, const char* pszValue)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, CURRENT_VERSION, 0, KEY_ALL_ACCESS, &hKey),
              ERROR_SUCCESS);
    if (pszValue)
        RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                       static_cast<DWORD>(strlen(pszValue) + 1));
    else
        RegDeleteValueA(hKey, pszName);
    RegCloseKey(hKey);
}

std::string Upper(std::string str)
{
    for (char& ch : str)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return str;
}

TEST(FoldersWithShell, SpecialFoldersComeFromTheShellWithoutTrailingBackslash)
{
    ASSERT_NE(GetSpecialFolderFunction(), nullptr);
    EXPECT_STREQ(GetSpecialFolder(CSIDL_PROGRAM_FILES), "C:\\Program Files");
    EXPECT_STREQ(GetSpecialFolder(CSIDL_PROGRAM_FILES_COMMON),
                 "C:\\Program Files\\Common Files");
    EXPECT_EQ(GetSpecialFolder(0x7F), "") << "a folder the shell does not know";
}

TEST(FoldersWithShell, BuildsFoldersFromTheShell)
{
    CSetupInfo info;
    info.SetProductName("Kronvik");
    info.SetVersionMajor("2");
    info.SetVersionMinor("3");
    EXPECT_TRUE(BuildTargetFolders(info));
    EXPECT_STREQ(info.GetProgramFilesDir(), "C:\\Program Files\\");
    EXPECT_STREQ(info.GetSharedDir(), "C:\\Program Files\\Common Files\\System\\");
    EXPECT_STREQ(info.GetDisplayName(), "Kronvik 2.3");
    EXPECT_STREQ(info.GetUninstallKey(),
                 "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kronvik 2.3");

    char szSystem[MAX_PATH];
    GetSystemDirectoryA(szSystem, MAX_PATH);
    EXPECT_EQ(Upper(info.GetSystemDir().GetString()), Upper(std::string(szSystem) + "\\"));
    char szCurrent[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, szCurrent);
    SetEnvironmentVariableA("TMP", szCurrent);
    EXPECT_TRUE(BuildTargetFolders(info));
    EXPECT_EQ(Upper(info.GetTempDir().GetString()), Upper(std::string(szCurrent) + "\\"));
}

TEST(FoldersWithoutShell, RegistryValuesAndFixedFallbacks)
{
    ASSERT_EQ(GetSpecialFolderFunction(), nullptr)
        << "this run must have SHELL32.DLL disabled";
    struct Case {
        const char* pszProgramFiles; // null: no such value
        const char* pszCommonFiles;
        const char* pszExpectedProgramFiles;
        const char* pszExpectedShared;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C:\\Program Files\\", "C:\\Program Files\\Common Files\\System\\"},
        {"D:\\Apps", nullptr, "D:\\Apps\\", "D:\\Apps\\Common Files\\System\\"},
        {"E:\\Prog\\", "F:\\Common", "E:\\Prog\\", "F:\\Common\\System\\"},
        {nullptr, "F:\\Common\\", "C:\\Program Files\\", "F:\\Common\\System\\"},
        {"", "", "C:\\Program Files\\", "C:\\Program Files\\Common Files\\System\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszProgramFiles ? c.pszProgramFiles : "(none)") + " / " +
                     (c.pszCommonFiles ? c.pszCommonFiles : "(none)"));
        SetCurrentVersionValue("ProgramFilesDir", c.pszProgramFiles);
        SetCurrentVersionValue("CommonFilesDir", c.pszCommonFiles);
        CSetupInfo info;
        EXPECT_STREQ(GetSpecialFolder(CSIDL_PROGRAM_FILES), "");
        EXPECT_TRUE(BuildTargetFolders(info));
        EXPECT_STREQ(info.GetProgramFilesDir(), c.pszExpectedProgramFiles);
        EXPECT_STREQ(info.GetSharedDir(), c.pszExpectedShared);
        EXPECT_STREQ(info.GetDisplayName(), " .") << "empty product and version";
    }
}

} // namespace
