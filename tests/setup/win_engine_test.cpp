// Parts of the install engine that a run of setup.exe cannot show from
// outside: the version comparison on all four parts, the reading of
// version texts, short paths, and the exact walk of the progress bar,
// recorded by a sink of this process while a session installs a package.
#include "framework/winsupport.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/contract.h"
#include "engine/fileinstall.h"
#include "engine/installlog.h"
#include "engine/progress.h"
#include "engine/regentries.h"
#include "engine/restart.h"
#include "engine/sequence.h"
#include "engine/session.h"
#include "engine/systemfolders.h"
#include "win_msgbox_driver.h"
#include "win_test_support.h"
#include "wizard/messageboxes.h"

namespace {

// The payload kronvik.exe of setup.exe (beside this program) carries one
// version resource; copies of it get other file versions written into
// their VS_FIXEDFILEINFO.
const char SETUP_EXE[] = "C:\\tests\\setup.exe";

std::string WithVersion(const TestFolder& folder, const char* pszName, WORD a, WORD b, WORD c,
                        WORD d)
{
    std::string strBytes;
    EXPECT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", "KRONVIK.EXE", strBytes));
    const std::size_t nAt = strBytes.find(std::string("\xBD\x04\xEF\xFE", 4));
    EXPECT_NE(nAt, std::string::npos);
    const DWORD dwMS = (static_cast<DWORD>(a) << 16) | b;
    const DWORD dwLS = (static_cast<DWORD>(c) << 16) | d;
    // dwSignature, dwStrucVersion, then dwFileVersionMS and dwFileVersionLS.
    strBytes.replace(nAt + 8, 4, reinterpret_cast<const char*>(&dwMS), 4);
    strBytes.replace(nAt + 12, 4, reinterpret_cast<const char*>(&dwLS), 4);
    const std::string strPath = folder.File(pszName);
    WriteFileBytes(strPath, strBytes);
    return strPath;
}

TEST(FileVersions, ReadAllFourParts)
{
    TestFolder folder("ver");
    const std::string strPath = WithVersion(folder, "a.exe", 2, 3, 65535, 7);
    WORD w[4] = {1, 1, 1, 1};
    EXPECT_TRUE(GetFileVersion(strPath.c_str(), &w[0], &w[1], &w[2], &w[3]));
    EXPECT_EQ((std::vector<WORD>{w[0], w[1], w[2], w[3]}), (std::vector<WORD>{2, 3, 65535, 7}));

    WriteFileBytes(folder.File("plain.txt"), "no version here");
    EXPECT_FALSE(GetFileVersion(folder.File("plain.txt").c_str(), &w[0], &w[1], &w[2], &w[3]));
    EXPECT_EQ((std::vector<WORD>{w[0], w[1], w[2], w[3]}), (std::vector<WORD>{0, 0, 0, 0}))
        << "all parts 0 on failure";
}

TEST(FileVersions, CompareMostSignificantPartFirst)
{
    struct Case {
        WORD a[4];
        WORD b[4];
        int nExpected;
    };
    const Case cases[] = {
        {{2, 3, 0, 1}, {2, 3, 0, 0}, 1},      // the edge case of the installer: newer present
        {{2, 3, 0, 0}, {2, 3, 0, 1}, -1},
        {{2, 3, 0, 0}, {2, 3, 0, 0}, 0},
        {{3, 0, 0, 0}, {2, 9, 9, 9}, 1},      // a higher major wins over every lower part
        {{2, 2, 65535, 65535}, {2, 3, 0, 0}, -1},
        {{1, 65535, 0, 0}, {1, 1, 0, 0}, 1},  // parts compare as unsigned 16-bit numbers
        {{1, 0, 32768, 0}, {1, 0, 32767, 0}, 1},
    };
    TestFolder folder("cmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a[0]) + "." + std::to_string(c.a[1]) + "." +
                     std::to_string(c.a[2]) + "." + std::to_string(c.a[3]) + " vs " +
                     std::to_string(c.b[0]) + "." + std::to_string(c.b[1]) + "." +
                     std::to_string(c.b[2]) + "." + std::to_string(c.b[3]));
        const std::string strA = WithVersion(folder, "a.exe", c.a[0], c.a[1], c.a[2], c.a[3]);
        const std::string strB = WithVersion(folder, "b.exe", c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(CompareFileVersions(strA.c_str(), strB.c_str()), c.nExpected);
    }
    // Either side without a version: the new file is always taken.
    WriteFileBytes(folder.File("plain.txt"), "no version here");
    const std::string strVersioned = WithVersion(folder, "v.exe", 9, 9, 9, 9);
    EXPECT_EQ(CompareFileVersions(folder.File("plain.txt").c_str(), strVersioned.c_str()), 1);
    EXPECT_EQ(CompareFileVersions(strVersioned.c_str(), folder.File("plain.txt").c_str()), 1);
    EXPECT_EQ(CompareFileVersions(folder.File("missing.exe").c_str(), strVersioned.c_str()), 1);
}

// The version texts of the uninstall-list entry (strtoul's rules).
TEST(VersionTexts, ReadAsUnsignedDecimalNumbers)
{
    const struct {
        const char* pszText;
        DWORD dwExpected;
    } cases[] = {
        {"2", 2},          {"", 0},          {"3b", 3},     {"  7", 7},
        {"+5", 5},         {"x1", 0},        {"007", 7},    {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},         {"99999999999999", 4294967295u},
        {"-1", 4294967295u},                 {"-2", 4294967294u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        EXPECT_EQ(ReadVersionNumber(c.pszText), c.dwExpected);
    }
}

const char TEST_KEY[] = "Software\\Kronvik engine test";

// The type and data of a value under HKEY_CURRENT_USER\TEST_KEY; type 0
// when it is missing.
std::pair<DWORD, std::string> ReadValue(const char* pszName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, TEST_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return {0, ""};
    char szData[256] = "";
    DWORD dwSize = sizeof szData;
    DWORD dwType = 0;
    if (RegQueryValueExA(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(szData),
                         &dwSize) != ERROR_SUCCESS)
        dwType = 0;
    RegCloseKey(hKey);
    return {dwType, std::string(szData, dwSize)};
}

TEST(RegistryEntries, WrittenByTheirValueType)
{
    struct Case {
        const char* pszName;
        DWORD dwFlags;
        DWORD dwType;
        bool bResult;
        DWORD dwRegType; // 0: nothing written
        std::string strData;
    };
    const DWORD dwSeven = 7;
    const Case cases[] = {
        {"string", 0, RVT_STRING, true, REG_SZ, std::string("text\0", 5)},
        {"dword", 0, RVT_DWORD, true, REG_DWORD, std::string(reinterpret_cast<const char*>(&dwSeven), 4)},
        {"type 3", 0, 3, false, 0, ""},
        {"only for the uninstaller", RF_UNINSTALLONLY, RVT_STRING, true, 0, ""},
        {"flag 0x02 is carried, not read", 0x02, RVT_STRING, true, REG_SZ, std::string("text\0", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        RegDeleteKeyA(HKEY_CURRENT_USER, TEST_KEY);
        CSetupRegEntry entry;
        entry.SetRootKey(0x80000001);
        entry.SetKey(TEST_KEY);
        entry.SetValueName("v");
        entry.SetValueData("text");
        entry.SetDwordData(7);
        entry.SetValueType(c.dwType);
        entry.SetFlags(c.dwFlags);
        EXPECT_EQ(WriteRegistryEntry(entry) != FALSE, c.bResult);
        const std::pair<DWORD, std::string> value = ReadValue("v");
        EXPECT_EQ(value.first, c.dwRegType);
        if (c.dwRegType) {
            EXPECT_EQ(value.second, c.strData);
        }
    }
    // An empty name and empty data: the key with an empty default value.
    RegDeleteKeyA(HKEY_CURRENT_USER, TEST_KEY);
    CSetupRegEntry entry;
    entry.SetRootKey(0x80000001);
    entry.SetKey(TEST_KEY);
    entry.SetValueData("");
    EXPECT_TRUE(WriteRegistryEntry(entry));
    EXPECT_EQ(ReadValue(""), (std::pair<DWORD, std::string>{REG_SZ, std::string("\0", 1)}));
    RegDeleteKeyA(HKEY_CURRENT_USER, TEST_KEY);
}

// The log names each root as <winreg.h> does, HKEY_CURRENT_CONFIG among them.
TEST(RegistryEntries, LogNamesTheRoot)
{
    TestFolder folder("log");
    const std::string strLog = folder.File("setup.log");
    const struct {
        DWORD dwRoot;
        HKEY hRoot;
        const char* pszName;
    } cases[] = {
        {0x80000001, HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
        {0x80000005, HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    };
    std::string strExpected;
    {
        CInstallLog log;
        ASSERT_TRUE(log.Open(strLog.c_str()));
        for (const auto& c : cases) {
            CSetupRegEntry entry;
            entry.SetRootKey(c.dwRoot);
            entry.SetKey(TEST_KEY);
            entry.SetValueName("v");
            entry.SetValueData("text");
            const BOOL bWritten = WriteRegistryEntry(entry, &log);
            strExpected += std::string("Registry ") + c.pszName + "\\" + TEST_KEY + " v = text: " +
                           (bWritten ? "written" : "failed") + "\r\n";
            RegDeleteKeyA(c.hRoot, TEST_KEY);
        }
    }
    EXPECT_EQ(ReadFileBytes(strLog), strExpected);
}

TEST(RegistryEntries, SharedDllCountGoesUpFromWhatIsThere)
{
    const char SHARED_DLLS[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    const char PATH[] = "C:\\Shared Test\\test.dll";
    CSetupFile file;
    file.SetFileName("test.dll");
    file.SetFolder("C:\\Shared Test\\");
    const DWORD dwFive = 5;
    const struct {
        const char* pszName;
        DWORD dwType; // 0: no value before
        std::string strBefore;
        DWORD dwAfter;
    } cases[] = {
        {"missing", 0, "", 1},
        {"a count of 5", REG_DWORD, std::string(reinterpret_cast<const char*>(&dwFive), 4), 6},
        {"a string is replaced", REG_SZ, std::string("5\0", 2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        RegDeleteValueA(hKey, PATH);
        if (c.dwType)
            RegSetValueExA(hKey, PATH, 0, c.dwType, reinterpret_cast<const BYTE*>(c.strBefore.data()),
                           static_cast<DWORD>(c.strBefore.size()));
        EXPECT_TRUE(RaiseSharedDllCount(file));
        DWORD dwCount = 0;
        DWORD dwType = 0;
        DWORD dwSize = sizeof dwCount;
        EXPECT_EQ(RegQueryValueExA(hKey, PATH, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwCount), &dwSize),
                  ERROR_SUCCESS);
        EXPECT_EQ(dwType, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(dwCount, c.dwAfter);
        RegDeleteValueA(hKey, PATH);
        RegCloseKey(hKey);
    }
}

TEST(ShortPaths, LowerCaseShortFormOrUnchanged)
{
    CString strEmpty;
    EXPECT_TRUE(GetShortLowerPath(strEmpty));
    EXPECT_EQ(std::string(strEmpty), "");

    CString strMissing = "C:\\No Such Folder\\File.TXT";
    EXPECT_FALSE(GetShortLowerPath(strMissing));
    EXPECT_EQ(std::string(strMissing), "C:\\No Such Folder\\File.TXT");

    TestFolder folder("Short Path");
    const std::string strLong = folder.File("A Long File Name.Text");
    WriteFileBytes(strLong, "x");
    char szShort[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(strLong.c_str(), szShort, MAX_PATH), 0u);
    CharLowerA(szShort);
    CString strPath = strLong.c_str();
    EXPECT_TRUE(GetShortLowerPath(strPath));
    EXPECT_EQ(std::string(strPath), szShort);
}

// What the install sequence showed: each status text with the number of
// steps the bar had taken when it came.
class RecordingSink : public CProgressSink {
public:
    void ResetBar() override { ++m_nResets; }
    void StepBar() override { ++m_nSteps; }
    void ShowStatus(LPCSTR pszText) override { m_events.push_back({pszText, m_nSteps}); }

    std::vector<std::pair<std::string, int>> m_events;
    int m_nSteps = 0;
    int m_nResets = 0;
};

// A package of nFiles copies of the test payload and nEntries string
// values under HKEY_CURRENT_USER, installed into strFolder by the
// sequence of a session of this process, without a wizard.
void InstallAndRecord(DWORD nFiles, DWORD nEntries, const std::string& strFolder,
                      RecordingSink& sink)
{
    CoInitialize(nullptr);
    CInstallSession session;
    CSetupInfo& info = session.GetSetupInfo();
    info.SetFolderName("Kronvik");
    BuildTargetFolders(info);
    info.SetFileCount(nFiles);
    for (DWORD i = 0; i < nFiles; ++i) {
        info.GetFile(i).SetResourceName("kronvik.exe");
        info.GetFile(i).SetFileName(("f" + std::to_string(i) + ".txt").c_str());
    }
    info.SetRegEntryCount(nEntries);
    for (DWORD i = 0; i < nEntries; ++i) {
        CSetupRegEntry& entry = info.GetRegEntry(i);
        entry.SetRootKey(0x80000001);
        entry.SetKey("Software\\Kronvik engine test");
        entry.SetValueName(("v" + std::to_string(i)).c_str());
        entry.SetValueData("x");
    }
    info.SetInstallLocation(strFolder.c_str());
    EXPECT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));

    std::vector<AnsweredBox> boxes;
    {
        MessageBoxDriver driver({IDOK});
        EXPECT_EQ(InstallAndReport(session, &sink), EXIT_INSTALLED);
        boxes = driver.Boxes();
    }
    std::vector<std::string> texts;
    for (const AnsweredBox& box : boxes)
        texts.push_back(box.strText);
    EXPECT_EQ(texts, std::vector<std::string>{"Installation was completed successfully."});
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kronvik engine test");
    CoUninitialize();
}

struct ProgressCase {
    const char* pszName;
    DWORD nFiles;
    DWORD nEntries;
    std::vector<std::pair<std::string, int>> expected; // status text, steps taken before it
};

std::vector<std::pair<std::string, int>> FileSteps(DWORD nFiles, int nPerFile)
{
    std::vector<std::pair<std::string, int>> steps{{"Copying Files...", 0}};
    for (DWORD i = 0; i < nFiles; ++i)
        steps.push_back({"Copying f" + std::to_string(i) + ".txt", static_cast<int>(i) * nPerFile});
    return steps;
}

std::vector<std::pair<std::string, int>> Then(std::vector<std::pair<std::string, int>> steps,
                                              const std::vector<std::pair<std::string, int>>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

TEST(Progress, EachPhaseWalksItsShareAndTheRestIsWalkedAtTheEnd)
{
    const ProgressCase cases[] = {
        // 6 points per file (72), 3 per entry (15), 5 for the uninstall
        // data; the last 8 before "Finished.".
        {"12 files, 5 entries", 12, 5,
         Then(FileSteps(12, 6),
              {{"Updating Registry...", 72}, {"Saving Uninstall Data...", 87}, {"Finished.", 100}})},
        // 80 points in one call, no "Copying Files...".
        {"no files", 0, 5,
         {{"Updating Registry...", 80}, {"Saving Uninstall Data...", 95}, {"Finished.", 100}}},
        // 0 points per file: the bar stands still while the files are copied.
        {"81 files, no entries", 81, 0,
         Then(FileSteps(81, 0), {{"Saving Uninstall Data...", 15}, {"Finished.", 100}})},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        TestFolder work("progress");
        const std::string strFolder = work.File("Kronvik") + "\\";
        RecordingSink sink;
        InstallAndRecord(c.nFiles, c.nEntries, strFolder, sink);
        EXPECT_EQ(sink.m_events, c.expected);
        EXPECT_EQ(sink.m_nSteps, 100) << "exactly 100 steps in all";
        EXPECT_EQ(sink.m_nResets, 1) << "the bar is reset once, before the first step";
        for (DWORD i = 0; i < c.nFiles; ++i)
            DeleteFileA((strFolder + "f" + std::to_string(i) + ".txt").c_str());
        DeleteFileA((strFolder + "uninstall.dat").c_str());
        RemoveDirectoryA(strFolder.c_str());
    }
}

// A token without the shutdown privilege: the NT way refuses before it
// asks for the restart (a restart would end this test's whole prefix).
TEST(Restart, WithoutTheShutdownPrivilegeNothingIsAsked)
{
    HANDLE hToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken));
    const CScopedKernelHandle token(hToken);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    ASSERT_TRUE(AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Removed for good: enabling it again fails, so the call below cannot reboot.
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_FALSE(RequestRestart(TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
}

} // namespace
