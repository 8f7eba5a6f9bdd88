// setup.exe itself, started from copies whose package resources were
// changed; the build's setup.exe lies beside this program (C:\tests).
// (Confirming message 1 opens the wizard: win_wizard_test goes on from there.)
// (Icons are checked in-process by the other tests: icon handles of
// another process cannot be compared.)
#include "framework/winsupport.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "win_msgbox_driver.h"
#include "win_test_support.h"

namespace {

const char SETUP_EXE[] = "C:\\tests\\setup.exe";
const char LOAD_FAILED[] =
    "Setup was unable to load the information required to install this program.\n\nThe "
    "executable may be corrupted. If you cannot install the program after few attempts, please "
    "download again.";
const char CONFIRM[] = "This will install Kronvik Internet Time Synchronizer for Windows 2.3 to "
                       "your system.\nDo you want to continue?";

// Changes the setup information of a copy of setup.exe; false if it cannot.
using Mutation = std::function<bool(const std::string& strExe)>;

bool ReplaceSetupInfo(const std::string& strExe, const std::function<void(std::string&)>& edit)
{
    std::string strStream;
    if (!ReadModuleResource(strExe, "INSTALL", "SETUPINF.DAT", strStream))
        return false;
    edit(strStream);
    return UpdateModuleResource(strExe, "INSTALL", "SETUPINF.DAT", &strStream);
}

struct Case {
    const char* pszName;
    Mutation mutate;
    int nAnswer;
    const char* pszText;
};

TEST(SetupExe, LoadsItsPackageOrShowsMessage14AndLeavesNoTemporaryFile)
{
    const Case cases[] = {
        {"unchanged, declined", [](const std::string&) { return true; }, IDNO, CONFIRM},
        {"setupinf.dat missing",
         [](const std::string& strExe) {
             return UpdateModuleResource(strExe, "INSTALL", "SETUPINF.DAT", nullptr);
         },
         IDOK, LOAD_FAILED},
        {"schema 3",
         [](const std::string& strExe) {
             return ReplaceSetupInfo(strExe, [](std::string& s) { s[0] = 3; });
         },
         IDOK, LOAD_FAILED},
        {"truncated",
         [](const std::string& strExe) {
             return ReplaceSetupInfo(strExe, [](std::string& s) { s.resize(s.size() - 1); });
         },
         IDOK, LOAD_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        TestFolder work("work");
        TestFolder temp("tmp");
        const std::string strExe = work.File("setup.exe");
        ASSERT_TRUE(CopyFileA(SETUP_EXE, strExe.c_str(), FALSE));
        ASSERT_TRUE(c.mutate(strExe));

        const TempPathOverride tempOverride(temp.Path());
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string strCommand = "\"" + strExe + "\"";
        ASSERT_TRUE(CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0,
                                   nullptr, work.Path().c_str(), &si, &pi));
        const CScopedKernelHandle hProcess(pi.hProcess);
        const CScopedKernelHandle hThread(pi.hThread);
        std::vector<AnsweredBox> boxes;
        {
            MessageBoxDriver driver({c.nAnswer}, pi.dwProcessId);
            ASSERT_EQ(WaitForSingleObject(hProcess.Get(), 30000), WAIT_OBJECT_0);
            boxes = driver.Boxes();
        }
        DWORD dwExitCode = 1;
        GetExitCodeProcess(hProcess.Get(), &dwExitCode);
        EXPECT_EQ(dwExitCode, c.nAnswer == IDNO ? 2u : 4u) << "declined, or the package unreadable";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].strCaption, "Setup");
        EXPECT_EQ(boxes[0].strText, c.pszText);
        EXPECT_TRUE(temp.Entries().empty());
    }
}

} // namespace

namespace {

struct FileVersion {
    DWORD dwFileMS = 0;
    DWORD dwFileLS = 0;
    std::string strFileVersion;
    std::string strProductName;
    std::string strOriginalFilename;
    std::string strCompanyName;
};

bool ReadFileVersion(const std::string& strPath, FileVersion& version)
{
    DWORD dwHandle = 0;
    const DWORD cb = GetFileVersionInfoSizeA(strPath.c_str(), &dwHandle);
    std::vector<char> data(cb);
    if (cb == 0 || !GetFileVersionInfoA(strPath.c_str(), 0, cb, data.data()))
        return false;
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT uLength = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&pFixed), &uLength))
        return false;
    version.dwFileMS = pFixed->dwFileVersionMS;
    version.dwFileLS = pFixed->dwFileVersionLS;
    const auto text = [&](const char* pszName) {
        char* psz = nullptr;
        const std::string strKey = std::string("\\StringFileInfo\\040904B0\\") + pszName;
        return VerQueryValueA(data.data(), strKey.c_str(), reinterpret_cast<void**>(&psz),
                              &uLength) && psz
                   ? std::string(psz)
                   : std::string();
    };
    version.strFileVersion = text("FileVersion");
    version.strProductName = text("ProductName");
    version.strOriginalFilename = text("OriginalFilename");
    version.strCompanyName = text("CompanyName");
    return true;
}

TEST(SetupExe, IdentityAndIcon)
{
    FileVersion version;
    ASSERT_TRUE(ReadFileVersion(SETUP_EXE, version));
    EXPECT_EQ(version.dwFileMS, 0x00030000u);
    EXPECT_EQ(version.dwFileLS, 451u);
    EXPECT_EQ(version.strFileVersion, "3.0.451.0");
    EXPECT_EQ(version.strProductName, "Setup");
    EXPECT_EQ(version.strOriginalFilename, "setup.exe");
    EXPECT_EQ(version.strCompanyName, "-");

    // Icon 128: a 32 x 32 and a 16 x 16 image of 16 colours.
    const CScopedModule hModule(LoadLibraryExA(SETUP_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(hModule);
    HRSRC hGroup = FindResourceA(hModule.Get(), MAKEINTRESOURCEA(128), RT_GROUP_ICON);
    ASSERT_NE(hGroup, nullptr);
    const BYTE* pGroup = static_cast<const BYTE*>(LockResource(LoadResource(hModule.Get(), hGroup)));
    ASSERT_NE(pGroup, nullptr);
    const WORD wCount = static_cast<WORD>(pGroup[4] | (pGroup[5] << 8));
    ASSERT_EQ(wCount, 2u);
    std::vector<int> sizes;
    for (WORD i = 0; i < wCount; ++i) {
        const BYTE* pEntry = pGroup + 6 + 14 * i; // GRPICONDIRENTRY
        sizes.push_back(pEntry[0]);
        EXPECT_EQ(pEntry[2], 16) << "colour count";
        EXPECT_EQ(pEntry[6] | (pEntry[7] << 8), 4) << "bits per pixel";
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32}));
}

// The package's programs are real Win32 programs of version 2.3.0.0.
TEST(SetupExe, PayloadProgramsCarryTheirVersion)
{
    TestFolder work("payload");
    for (const char* pszName : {"kronvik.exe", "kronvik.dll", "zkuninstall.exe"}) {
        SCOPED_TRACE(pszName);
        std::string strBytes;
        std::string strResource(pszName);
        for (char& ch : strResource)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        ASSERT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", strResource.c_str(), strBytes));
        EXPECT_EQ(strBytes.substr(0, 2), "MZ");
        WriteFileBytes(work.File(pszName), strBytes);
        FileVersion version;
        ASSERT_TRUE(ReadFileVersion(work.File(pszName), version));
        EXPECT_EQ(version.dwFileMS, 0x00020003u);
        EXPECT_EQ(version.dwFileLS, 0u);
        EXPECT_EQ(version.strFileVersion, "2.3.0.0");
        EXPECT_EQ(version.strOriginalFilename, pszName);
    }
}

// Keeps the first name and stops: the first icon group is index 0.
BOOL CALLBACK TakeFirstName(HMODULE, LPCSTR, LPSTR pszName, LONG_PTR lParam)
{
    reinterpret_cast<std::vector<LPSTR>*>(lParam)->push_back(pszName);
    return FALSE;
}

// The list of installed programs and the shortcuts show "kronvik.exe,0":
// the first icon group of kronvik.exe, which holds 48, 32 and 16 pixels.
TEST(SetupExe, ProductProgramCarriesItsIcon)
{
    TestFolder work("icon");
    std::string strBytes;
    ASSERT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", "KRONVIK.EXE", strBytes));
    const std::string strExe = work.File("kronvik.exe");
    WriteFileBytes(strExe, strBytes);

    const CScopedModule hModule(LoadLibraryExA(strExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(hModule);
    std::vector<LPSTR> groups;
    EnumResourceNamesA(hModule.Get(), RT_GROUP_ICON, TakeFirstName,
                       reinterpret_cast<LONG_PTR>(&groups));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_TRUE(IS_INTRESOURCE(groups[0]));
    HRSRC hGroup = FindResourceA(hModule.Get(), groups[0], RT_GROUP_ICON);
    ASSERT_NE(hGroup, nullptr);
    const BYTE* pGroup = static_cast<const BYTE*>(LockResource(LoadResource(hModule.Get(), hGroup)));
    ASSERT_NE(pGroup, nullptr);
    const WORD wCount = static_cast<WORD>(pGroup[4] | (pGroup[5] << 8));
    std::vector<int> sizes;
    for (WORD i = 0; i < wCount; ++i) {
        const BYTE* pEntry = pGroup + 6 + 14 * i; // GRPICONDIRENTRY
        sizes.push_back(pEntry[0]);
        EXPECT_EQ(pEntry[0], pEntry[1]) << "square";
        const WORD wImage = static_cast<WORD>(pEntry[12] | (pEntry[13] << 8));
        EXPECT_NE(FindResourceA(hModule.Get(), MAKEINTRESOURCEA(wImage), RT_ICON), nullptr)
            << "image " << wImage;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

    // As the shell reads it: index 0 gives a large and a small icon.
    HICON hLarge = nullptr;
    HICON hSmall = nullptr;
    EXPECT_GT(ExtractIconExA(strExe.c_str(), 0, &hLarge, &hSmall, 1), 0u);
    EXPECT_NE(hLarge, nullptr);
    EXPECT_NE(hSmall, nullptr);
    if (hLarge)
        DestroyIcon(hLarge);
    if (hSmall)
        DestroyIcon(hSmall);
}

// Both programs that Windows starts carry a manifest (RT_MANIFEST 1):
// the user's highest rights asked for (an administrator's elevation, no
// password a standard user lacks), the versions from Vista to 10/11
// known, system DPI awareness and the version-6 common controls.
TEST(SetupExe, SetupAndUninstallerCarryTheirManifest)
{
    TestFolder work("manifest");
    std::string strUninstaller;
    ASSERT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", "ZKUNINSTALL.EXE", strUninstaller));
    WriteFileBytes(work.File("zkuninstall.exe"), strUninstaller);
    const char* const pieces[] = {
        "<requestedExecutionLevel level=\"highestAvailable\" uiAccess=\"false\"/>",
        "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>", // Vista
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>", // 7
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>", // 8
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>", // 8.1
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", // 10 and 11
        ">true</dpiAware>",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
    };
    for (const std::string& strProgram : {std::string(SETUP_EXE), work.File("zkuninstall.exe")}) {
        SCOPED_TRACE(strProgram);
        std::string strManifest;
        ASSERT_TRUE(ReadModuleResource(strProgram, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1),
                                       strManifest));
        EXPECT_EQ(strManifest.rfind("<?xml", 0), 0u);
        for (const char* pszPiece : pieces)
            EXPECT_NE(strManifest.find(pszPiece), std::string::npos) << pszPiece;
    }
}

} // namespace
