// The install scope's rules: the choice, the folders of each scope, and the
// per-user form of the shipped package.
#include <gtest/gtest.h>

#include "core/cmdline.h"
#include "core/installscope.h"
#include "core/setupinfo.h"
#include "core/setupnames.h"
#include "stream_util.h"

namespace {

const InstallScope MACHINE = InstallScope::PerMachine;
const InstallScope USER = InstallScope::PerUser;

TEST(InstallScope, ChosenBySwitchThenRightsThenTheDirFolder)
{
    const struct {
        const char* pszName;
        const char* pszArguments;
        bool bAdministrator;
        bool bDirOutsideUserFolders;
        InstallScope expected;
    } cases[] = {
        {"administrator", "", true, false, MACHINE},
        {"user without rights", "", false, false, USER},
        {"/ALLUSERS without rights", "/ALLUSERS", false, false, MACHINE},
        {"/CURRENTUSER as administrator", "/currentuser", true, false, USER},
        {"/CURRENTUSER with a machine's /DIR", "/CURRENTUSER /DIR=C:\\Apps\\K", false, true, USER},
        {"user's own /DIR", "/DIR=C:\\users\\u\\K", false, false, USER},
        // A script written for all users keeps meaning all users.
        {"machine's /DIR without rights", "/DIR=C:\\Apps\\K", false, true, MACHINE},
        // Without /DIR the flag says nothing.
        {"no /DIR", "", false, true, USER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetupOptions options;
        std::string strError;
        ASSERT_TRUE(ParseSetupCommandLine(c.pszArguments, options, strError)) << strError;
        EXPECT_EQ(ChooseInstallScope(options, c.bAdministrator, c.bDirOutsideUserFolders),
                  c.expected);
    }
}

TEST(InstallScope, FolderFitsOnlyItsOwnScope)
{
    const std::vector<std::string> user = {"C:\\users\\ann\\", "C:\\users\\ann\\AppData\\Local\\",
                                           ""};
    const struct {
        const char* pszFolder;
        bool bUsers; // lies within the user's folders
    } cases[] = {
        {"C:\\users\\ann\\AppData\\Local\\Programs\\Kronvik\\", true},
        {"c:\\USERS\\Ann\\Kronvik\\", true},
        {"C:\\users\\ann\\", true},
        {"C:\\users\\anna\\Kronvik\\", false}, // another user's, by the trailing backslash
        {"C:\\users\\", false},
        {"C:\\Program Files\\Kronvik\\", false},
        {"D:\\Kronvik\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszFolder);
        EXPECT_EQ(FolderFitsScope(c.pszFolder, USER, user), c.bUsers);
        EXPECT_EQ(FolderFitsScope(c.pszFolder, MACHINE, user), !c.bUsers);
    }
    // A system whose shell names none of the user's folders has no place
    // for a per-user install.
    EXPECT_FALSE(FolderFitsScope("C:\\users\\ann\\Kronvik\\", USER, {}));
    EXPECT_TRUE(FolderFitsScope("C:\\users\\ann\\Kronvik\\", MACHINE, {}));
}

void SetEntry(CSetupRegEntry& entry, DWORD dwRoot, const char* pszKey)
{
    entry.SetRootKey(dwRoot);
    entry.SetKey(pszKey);
}

TEST(InstallScope, ShippedPackageBecomesTheUsersOwn)
{
    CSetupInfo info;
    LoadFrom(ShippedStream(), info);
    std::string strBlocking = "not cleared";
    ASSERT_TRUE(PackageAllowsPerUser(info, strBlocking));
    EXPECT_EQ(strBlocking, "");
    DWORD dwMachineEntries = 0;
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        dwMachineEntries += info.GetRegEntry(i).GetRootKey() == ROOT_LOCAL_MACHINE;
    ASSERT_GT(dwMachineEntries, 0u) << "the package names HKLM, so the test shows the move";

    ApplyPerUserScope(info);
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i) {
        SCOPED_TRACE(std::string(info.GetRegEntry(i).GetKey()));
        EXPECT_EQ(info.GetRegEntry(i).GetRootKey(), ROOT_CURRENT_USER);
    }
    bool bUninstallerSeen = false;
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        SCOPED_TRACE(std::string(file.GetFileName()));
        EXPECT_EQ(file.GetFlags() & (FF_SHARED | FF_SYSTEMDIR), 0u);
        for (DWORD j = 0; j < file.GetRegEntryCount(); ++j)
            EXPECT_EQ(file.GetRegEntry(j).GetRootKey(), ROOT_CURRENT_USER);
        if (file.GetFlags() & FF_UNINSTALLER) {
            bUninstallerSeen = true;
            EXPECT_EQ(file.GetFlags(), FF_UNINSTALLER) << "only the shared bits go";
        }
    }
    EXPECT_TRUE(bUninstallerSeen);
}

TEST(InstallScope, MachineKeysWithoutAUserCounterpartBlockIt)
{
    const struct {
        DWORD dwRoot;
        const char* pszKey;
        bool bFileEntry;
        const char* pszBlocking;
    } cases[] = {
        {ROOT_LOCAL_MACHINE, "Software\\Kronvik", false, ""},
        {ROOT_LOCAL_MACHINE, "software\\Kronvik", true, ""},
        {ROOT_CURRENT_USER, "System\\Anything", false, ""},
        {ROOT_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Kronvik", false,
         "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Kronvik"},
        {ROOT_LOCAL_MACHINE, "SoftwareX\\Kronvik", true, "HKEY_LOCAL_MACHINE\\SoftwareX\\Kronvik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszKey);
        CSetupInfo info;
        if (c.bFileEntry) {
            info.SetFileCount(1);
            CSetupFile& file = info.GetFile(0);
            file.SetRegEntryCount(1);
            SetEntry(file.GetRegEntry(0), c.dwRoot, c.pszKey);
        } else {
            // Behind an entry that blocks nothing.
            info.SetRegEntryCount(2);
            SetEntry(info.GetRegEntry(0), ROOT_CURRENT_USER, "Software\\Kronvik");
            SetEntry(info.GetRegEntry(1), c.dwRoot, c.pszKey);
        }
        std::string strBlocking;
        EXPECT_EQ(PackageAllowsPerUser(info, strBlocking), *c.pszBlocking == '\0');
        EXPECT_EQ(strBlocking, c.pszBlocking);
    }
}

TEST(SetupCommandLine, ScopeSwitches)
{
    const struct {
        const char* pszArguments;
        bool bAccepted;
        bool bAllUsers;
        bool bCurrentUser;
        const char* pszError;
    } cases[] = {
        {"/ALLUSERS", true, true, false, ""},
        {"/currentuser /VERYSILENT", true, false, true, ""},
        {"/ALLUSERS /ALLUSERS", true, true, false, ""},
        {"/ALLUSERS /CURRENTUSER", false, true, true,
         "The options exclude each other: /ALLUSERS /CURRENTUSER"},
        // The first bad argument is named before the pair.
        {"/CURRENTUSER /X /ALLUSERS", false, true, true, "Unknown option: /X"},
        {"/ALLUSERS=1", false, false, false, "The option takes no value: /ALLUSERS=1"},
        {"/ALLUSER", false, false, false, "Unknown option: /ALLUSER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszArguments);
        SetupOptions options;
        std::string strError;
        EXPECT_EQ(ParseSetupCommandLine(c.pszArguments, options, strError), c.bAccepted);
        EXPECT_EQ(options.bAllUsers, c.bAllUsers);
        EXPECT_EQ(options.bCurrentUser, c.bCurrentUser);
        EXPECT_EQ(strError, c.pszError);
    }
}

} // namespace
