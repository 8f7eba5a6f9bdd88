// Unattended installs by the real setup.exe: its switches, exit codes,
// windows and log. Each scenario runs in a Wine prefix of its own; the
// build's setup.exe lies beside this program (C:\tests).
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/checks.h"
#include "core/cmdline.h"
#include "core/setupinfo.h"
#include "res/resource.h"
#include "win_test_support.h"
#include "wizard/wizarddialog.h"
#include "wizard_robot.h"

namespace {

const char CONFIRM[] = "This will install Kronvik Internet Time Synchronizer for Windows 2.3 to "
                       "your system.\nDo you want to continue?";
const char SUCCEEDED[] = "Installation was completed successfully.";
const char LINK_NAME[] = "Kronvik Internet Time Synchronizer for Windows 2.3.lnk";

// The visible top-level windows of a process, as seen while it ran.
struct SeenWindows {
    bool bAny = false;
    bool bWizard = false;
    bool bProgress = false;
    bool bButton = false;
    std::vector<std::string> boxes;
};

struct EnumState {
    DWORD dwProcessId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
{
    EnumState& state = *reinterpret_cast<EnumState*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    if (dwProcessId == state.dwProcessId && IsWindowVisible(hWnd))
        state.windows.push_back(hWnd);
    return TRUE;
}

BOOL CALLBACK FindButton(HWND hWnd, LPARAM lParam)
{
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (lstrcmpiA(szClass, "Button") == 0)
        *reinterpret_cast<bool*>(lParam) = true;
    return TRUE;
}

// Watches setup.exe until it ends, answering message boxes with answers
// in turn (OK when they run out); its exit code comes back.
DWORD WatchToTheEnd(SetupProcess& setup, SeenWindows& seen, const std::vector<int>& answers = {})
{
    WizardRobot robot(setup.ProcessId());
    std::size_t nAnswered = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    DWORD dwExitCode = 0xFFFFFFFF;
    while (std::chrono::steady_clock::now() < end) {
        EnumState state{setup.ProcessId(), {}};
        EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&state));
        for (const HWND hWnd : state.windows) {
            seen.bAny = true;
            if (GetDlgItem(hWnd, IDC_PAGE_FRAME))
                seen.bWizard = true;
            if (GetDlgItem(hWnd, IDC_PROGRESS) && GetDlgItem(hWnd, IDC_STATUS)) {
                seen.bProgress = true;
                EnumChildWindows(hWnd, &FindButton, reinterpret_cast<LPARAM>(&seen.bButton));
            }
        }
        const WizardRobot::Box box = robot.WaitForBoxWithin(10);
        if (box.hWnd) {
            seen.boxes.push_back(box.strText);
            robot.Answer(box, nAnswered < answers.size() ? answers[nAnswered] : IDOK);
            ++nAnswered;
        }
        if (setup.WaitForExit(&dwExitCode))
            return dwExitCode;
    }
    ADD_FAILURE() << "setup.exe did not end";
    return dwExitCode;
}

std::string Quoted(const std::string& str)
{
    return "\"" + str + "\"";
}

class Unattended : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
};

// The same files, registry and shortcuts as the wizard's install, in the
// /DIR folder, and not one window.
TEST_F(Unattended, VerySilentInstallsWithoutAnyWindow)
{
    const std::string strFolder = "C:\\Silent Kronvik\\";
    SetupProcess setup(SETUP_EXE, "/VERYSILENT /DIR=" + Quoted(strFolder));
    ASSERT_TRUE(setup.Started());
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(setup, seen), 0u);
    EXPECT_FALSE(seen.bAny);
    ExpectPayloadInstalled(strFolder);
    ExpectShippedPackageAt(strFolder, SpecialFolder(CSIDL_PROGRAMS));
    EXPECT_TRUE(setup.Temp().Files().empty());
}

// No wizard, the progress window without buttons, and the boxes still
// asked and shown without /SUPPRESSMSGBOXES.
TEST_F(Unattended, SilentShowsOnlyTheProgress)
{
    const std::string strFolder = "C:\\Silent Kronvik\\";
    SetupProcess setup(SETUP_EXE, "/SILENT /DIR=" + Quoted(strFolder));
    ASSERT_TRUE(setup.Started());
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(setup, seen, {IDYES, IDYES, IDOK}), 0u);
    EXPECT_FALSE(seen.bWizard);
    EXPECT_TRUE(seen.bProgress);
    EXPECT_FALSE(seen.bButton);
    EXPECT_EQ(seen.boxes, (std::vector<std::string>{CONFIRM, "'" + strFolder +
                                                    "' does not exist. Do you want to create "
                                                    "this directory?",
                                                    SUCCEEDED}));
    ExpectPayloadInstalled(strFolder);
}

// The wizard shown with /SUPPRESSMSGBOXES: no box comes up (the opening
// question and the one whether to create the folder take Yes, the closing
// message is not shown), and /DIR is what the location page proposes.
TEST_F(Unattended, WizardWithoutMessageBoxes)
{
    const std::string strFolder = "C:\\Wizard Kronvik\\";
    SetupProcess setup(SETUP_EXE, "/SUPPRESSMSGBOXES /DIR=" + Quoted(strFolder));
    ASSERT_TRUE(setup.Started());
    WizardRobot robot(setup.ProcessId());
    ASSERT_NE(robot.WaitForFrame(), nullptr);
    ASSERT_TRUE(robot.WaitForPage(162));
    robot.ClickPage(IDC_ACCEPT);
    robot.ClickFrame(ID_WIZNEXT);
    ASSERT_TRUE(robot.WaitForPage(163));
    EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), strFolder);
    robot.ClickFrame(ID_WIZNEXT);
    ASSERT_TRUE(robot.WaitForPage(164));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!WizardRobot::Enabled(robot.FrameItem(ID_WIZFINISH)) &&
           std::chrono::steady_clock::now() < end) {
        const WizardRobot::Box box = robot.WaitForBoxWithin(50);
        EXPECT_EQ(box.hWnd, nullptr) << box.strText;
        if (box.hWnd)
            robot.Answer(box, IDOK);
    }
    ASSERT_TRUE(WizardRobot::Enabled(robot.FrameItem(ID_WIZFINISH))) << "the installation did not end";
    robot.ClickFrame(ID_WIZFINISH);
    DWORD dwExitCode = 0xFFFFFFFF;
    ASSERT_TRUE(setup.WaitForExit(&dwExitCode));
    EXPECT_EQ(dwExitCode, 0u);
    ExpectPayloadInstalled(strFolder);
}

// A file in use: installed, the replacement waits for the restart, which
// is neither made nor asked for.
TEST_F(Unattended, FileInUseGivesRestartNeeded)
{
    for (const char* pszOptions : {"/VERYSILENT", "/SILENT /SUPPRESSMSGBOXES", "/SILENT /NORESTART"}) {
        SCOPED_TRACE(pszOptions);
        TestFolder work("inuse");
        const std::string strFolder = work.Path() + "\\";
        const std::string strDest = strFolder + "servers.txt";
        WriteFileBytes(strDest, "an older list in use");
        const FileHolder holder(strDest);
        ASSERT_TRUE(holder.Holds());
        SetupProcess setup(SETUP_EXE, std::string(pszOptions) + " /DIR=" + Quoted(strFolder));
        SeenWindows seen;
        const bool bBoxes = std::string(pszOptions) == "/SILENT /NORESTART";
        EXPECT_EQ(WatchToTheEnd(setup, seen, {IDYES, IDOK}), 5u);
        if (bBoxes)
            EXPECT_EQ(seen.boxes, (std::vector<std::string>{
                                      CONFIRM, "Installation will be completed after you "
                                               "restart Windows."}))
                << "no question about the restart";
        else
            EXPECT_TRUE(seen.boxes.empty());
        EXPECT_EQ(ReadFileBytes(strDest + ".new"), PayloadBytes("SERVERS.TXT"));
        ExpectReplacementScheduled(strDest, strDest + ".new");
        DeleteFileA((strDest + ".new").c_str());
        for (const std::string& strName : work.Files())
            if (strName != "servers.txt")
                DeleteFileA(work.File(strName.c_str()).c_str());
    }
}

// E: is a read-only file system: the install folder cannot be made there.
TEST_F(Unattended, NonWritableFolderGivesFailure)
{
    SetupProcess setup(SETUP_EXE, "/VERYSILENT /DIR=E:\\Kronvik");
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(setup, seen), 4u);
    EXPECT_FALSE(seen.bAny);
    EXPECT_FALSE(FileExists("E:\\Kronvik"));
}

// A bad command line: the usage in a box, or nothing when silent; exit
// code 1 and nothing installed.
TEST_F(Unattended, BadOptionGivesUsage)
{
    const struct {
        const char* pszArguments;
        const char* pszBox; // before the usage; null: no box
    } cases[] = {
        {"/BOGUS", "Unknown option: /BOGUS"},
        {"/DIR=Kronvik", "The option needs a folder below a drive's root: /DIR=Kronvik"},
        {"/SILENT=1", "The option takes no value: /SILENT=1"},
        {"/VERYSILENT /BOGUS", nullptr},
        {"/bogus /silent", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszArguments);
        SetupProcess setup(SETUP_EXE, c.pszArguments);
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), 1u);
        if (c.pszBox)
            EXPECT_EQ(seen.boxes, std::vector<std::string>{std::string(c.pszBox) + "\n\n" +
                                                           SETUP_USAGE});
        else
            EXPECT_FALSE(seen.bAny);
        EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\kronvik.exe"));
    }
}

// The lines of text in a message box's text control: the box breaks a line
// that is too wide into more, each of the message font's height.
int ShownLines(HWND hBox)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT hFont = CreateFontIndirectA(&metrics.lfMessageFont);
    const HDC hDC = CreateCompatibleDC(nullptr);
    const HGDIOBJ hOld = SelectObject(hDC, hFont);
    TEXTMETRICA tm{};
    GetTextMetricsA(hDC, &tm);
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    DeleteObject(hFont);
    RECT rc{};
    GetClientRect(GetDlgItem(hBox, 0xFFFF), &rc);
    return tm.tmHeight > 0 ? (rc.bottom - rc.top) / tm.tmHeight : 0;
}

// /? and /HELP show the usage and install nothing, exit code 0; in every
// box with the usage, no line is broken (as many lines shown as written).
TEST_F(Unattended, HelpShowsTheUsageUnbroken)
{
    const struct {
        const char* pszArguments;
        std::string strBox;
        DWORD dwExitCode;
    } cases[] = {
        {"/?", SETUP_USAGE, 0},
        {"/HELP", SETUP_USAGE, 0},
        {"/help", SETUP_USAGE, 0},
        {"/BOGUS", std::string("Unknown option: /BOGUS\n\n") + SETUP_USAGE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszArguments);
        SetupProcess setup(SETUP_EXE, c.pszArguments);
        WizardRobot robot(setup.ProcessId());
        const WizardRobot::Box box = robot.WaitForBox();
        ASSERT_NE(box.hWnd, nullptr);
        EXPECT_EQ(box.strText, c.strBox);
        const auto nWritten = std::count(c.strBox.begin(), c.strBox.end(), '\n') + 1;
        EXPECT_EQ(ShownLines(box.hWnd), nWritten) << "a line of the usage was broken";
        robot.Answer(box, IDOK);
        DWORD dwExitCode = 0xFFFFFFFF;
        ASSERT_TRUE(setup.WaitForExit(&dwExitCode));
        EXPECT_EQ(dwExitCode, c.dwExitCode);
        EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\kronvik.exe"));
    }
}

// The system checks refuse a silent run: on a Windows too old (the box is
// shown unless /VERYSILENT), and without administrator rights, which is
// not asked about; exit code 3 and nothing installed. The runs set the
// Windows version (and take the rights away) for the whole prefix.
void ExpectRefusal(const char* pszBoxWhenSilent)
{
    const std::string strFolder = "C:\\Refused Kronvik\\";
    for (const char* pszOptions : {"/VERYSILENT", "/SILENT"}) {
        SCOPED_TRACE(pszOptions);
        SetupProcess setup(SETUP_EXE, std::string(pszOptions) + " /DIR=" + Quoted(strFolder));
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), 3u);
        const bool bVerySilent = std::string(pszOptions) == "/VERYSILENT";
        if (bVerySilent || !pszBoxWhenSilent)
            EXPECT_FALSE(seen.bAny);
        else
            EXPECT_EQ(seen.boxes, std::vector<std::string>{pszBoxWhenSilent});
        EXPECT_FALSE(seen.bProgress);
        EXPECT_FALSE(FileExists(strFolder));
    }
}

TEST_F(Unattended, OldWindowsGivesRefusal)
{
    ExpectRefusal("This program requires at least Windows 95 or Windows NT 4.0.");
}

TEST_F(Unattended, NoAdministratorGivesRefusal)
{
    ExpectRefusal(nullptr);
}

std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = strText.find("\r\n", nStart)) != std::string::npos;
         nStart = nEnd + 2)
        lines.push_back(strText.substr(nStart, nEnd - nStart));
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& strLine)
{
    return std::find(lines.begin(), lines.end(), strLine) != lines.end();
}

// The file version of a module's version resource, "3.0.0.451"; empty
// when it has none.
std::string FileVersionText(const std::string& strPath)
{
    DWORD dwHandle = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeA(strPath.c_str(), &dwHandle));
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nLength = 0;
    char szRoot[] = "\\";
    if (info.empty() ||
        !GetFileVersionInfoA(strPath.c_str(), 0, static_cast<DWORD>(info.size()), info.data()) ||
        !VerQueryValueA(info.data(), szRoot, reinterpret_cast<void**>(&pFixed), &nLength) ||
        !pFixed)
        return std::string();
    return std::to_string(HIWORD(pFixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(pFixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(pFixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(pFixed->dwFileVersionLS));
}

// The local time as the log's first line gives it: "2027-01-03 08:15:02".
std::string LocalTimeText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char sz[32] = "";
    std::snprintf(sz, sizeof sz, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    return sz;
}

// The log opens with the program, the version of setup.exe and the local
// time of the start, which lies between strBefore and strAfter.
void ExpectHeading(const std::vector<std::string>& lines, const std::string& strBefore,
                   const std::string& strAfter)
{
    ASSERT_FALSE(lines.empty());
    const std::string strProgram = "Setup " + FileVersionText(SETUP_EXE) + " log, ";
    EXPECT_EQ(lines[0].substr(0, strProgram.size()), strProgram) << lines[0];
    const std::string strTime = lines[0].substr(std::min(strProgram.size(), lines[0].size()));
    EXPECT_EQ(strTime.size(), strBefore.size()) << lines[0];
    EXPECT_LE(strBefore, strTime);
    EXPECT_LE(strTime, strAfter);
}

// Each value of a key as the log tells its writing:
// "Registry HKEY_LOCAL_MACHINE\<key> <name> = <data>: written".
std::vector<std::string> ValuesAsLogged(HKEY hRoot, const char* pszRoot, const std::string& strKey)
{
    std::vector<std::string> lines;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return lines;
    for (DWORD i = 0;; ++i) {
        char szName[256] = "";
        DWORD cchName = sizeof szName;
        BYTE data[1024] = {};
        DWORD cbData = sizeof data - 1;
        DWORD dwType = 0;
        if (RegEnumValueA(hKey, i, szName, &cchName, nullptr, &dwType, data, &cbData) !=
            ERROR_SUCCESS)
            break;
        DWORD dwData = 0;
        std::memcpy(&dwData, data, sizeof dwData);
        const std::string strData =
            dwType == REG_DWORD ? std::to_string(dwData) : reinterpret_cast<char*>(data);
        lines.push_back("Registry " + std::string(pszRoot) + "\\" + strKey + " " +
                        (szName[0] ? szName : "(default)") + " = " + strData + ": written");
    }
    RegCloseKey(hKey);
    return lines;
}

// A /DIR folder whose name the ANSI code page cannot hold is refused with
// message 19, not installed under its near name: silently with exit code
// 4, and in the wizard on Next until the user changes it.
TEST_F(Unattended, DirTheCodePageCannotHoldIsRefused)
{
    const std::string strLog = "C:\\tests\\setup.log";
    const wchar_t DIR[] = L"/DIR=\"C:\\\x03A9mega\\Kronvik\"";
    {
        SetupProcess setup(SETUP_EXE, L"/VERYSILENT /LOG=C:\\tests\\setup.log " +
                                          std::wstring(DIR));
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), 4u);
        EXPECT_FALSE(seen.bAny);
        const std::vector<std::string> lines = Lines(ReadFileBytes(strLog));
        EXPECT_TRUE(HasLine(lines, "Message, not shown: Please select location. - taken as OK"));
    }
    SetupProcess setup(SETUP_EXE, std::wstring(DIR));
    WizardRobot robot(setup.ProcessId());
    ASSERT_EQ(robot.WalkToLocationPage(), "");
    robot.ClickFrame(ID_WIZNEXT);
    const WizardRobot::Box box = robot.WaitForBox();
    ASSERT_NE(box.hWnd, nullptr);
    EXPECT_EQ(box.strText, "Please select location.");
    robot.Answer(box, IDOK);
    EXPECT_EQ(robot.PageShown(), 163u);
    robot.ClickFrame(IDCANCEL);
    DWORD dwExitCode = 0;
    EXPECT_TRUE(setup.WaitForExit(&dwExitCode));
    EXPECT_FALSE(FileExists("C:\\Omega"));
    EXPECT_EQ(GetFileAttributesW(L"C:\\\x03A9mega"), INVALID_FILE_ATTRIBUTES);
}

// The files of the package with a version resource: a second install
// finds them in place at the same version and keeps them.
const char* const VERSIONED_FILES[] = {"kronvik.exe", "kronvik.dll", "zkuninstall.exe"};

bool IsVersioned(const char* pszFile)
{
    return std::find_if(std::begin(VERSIONED_FILES), std::end(VERSIONED_FILES),
                        [&](const char* psz) { return std::string(psz) == pszFile; }) !=
           std::end(VERSIONED_FILES);
}

// The heading, every file with its result, every registry value, the
// shortcuts, the outcome and the exit code; a second run finds the files
// in place and says which it kept.
TEST_F(Unattended, LogListsEveryStep)
{
    const std::string strFolder = "C:\\Logged Kronvik\\";
    const std::string strLog = "C:\\tests\\setup.log";
    for (const bool bSecond : {false, true}) {
        SCOPED_TRACE(bSecond ? "second" : "first");
        const std::string strBefore = LocalTimeText();
        SetupProcess setup(SETUP_EXE, "/VERYSILENT /LOG=" + Quoted(strLog) + " /DIR=" +
                                          Quoted(strFolder));
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
        const std::string strAfter = LocalTimeText();
        const std::vector<std::string> lines = Lines(ReadFileBytes(strLog));
        ExpectHeading(lines, strBefore, strAfter);
        for (const Payload& p : PAYLOAD)
            EXPECT_TRUE(HasLine(lines, "File " + (p.bSystemDir ? SystemDir() : strFolder) +
                                           p.pszFile +
                                           (bSecond && IsVersioned(p.pszFile)
                                                ? ": kept, the same version is present"
                                                : ": copied")))
                << p.pszFile;
        std::vector<std::string> values =
            ValuesAsLogged(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", UNINSTALL_KEY);
        EXPECT_TRUE(std::find_if(values.begin(), values.end(), [](const std::string& str) {
                        return str.find(" UninstallDataSHA256 = ") != std::string::npos;
                    }) != values.end());
        for (const std::string& strKey : {std::string(APP_PATHS_KEY), std::string(PRODUCT_KEY)}) {
            const std::vector<std::string> more =
                ValuesAsLogged(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", strKey);
            EXPECT_FALSE(more.empty()) << strKey;
            values.insert(values.end(), more.begin(), more.end());
        }
        const std::vector<std::string> user =
            ValuesAsLogged(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", PRODUCT_KEY);
        EXPECT_FALSE(user.empty());
        values.insert(values.end(), user.begin(), user.end());
        const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
        values.push_back("Registry HKEY_LOCAL_MACHINE\\" + std::string(SHARED_DLLS_KEY) + " " +
                         strUninstaller + " = " +
                         std::to_string(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY,
                                                   strUninstaller.c_str())) +
                         ": written");
        for (const std::string& strValue : values)
            EXPECT_TRUE(HasLine(lines, strValue)) << strValue;
        EXPECT_TRUE(HasLine(lines, "Shortcut " + SpecialFolder(CSIDL_PROGRAMS) + LINK_NAME +
                                       ": created"));
        EXPECT_TRUE(HasLine(lines, "Uninstall data " + strFolder + "uninstall.dat: saved"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Result: installed");
        EXPECT_EQ(lines.back(), "Exit code: 0");
    }
}

// The well-known groups of the NT authority that Program Files names.
struct NtGroups {
    NtGroups()
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                 0, 0, 0, 0, 0, &pAdministrators);
        AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &pSystem);
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0,
                                 0, 0, 0, 0, &pUsers);
    }
    ~NtGroups()
    {
        for (PSID p : {pAdministrators, pSystem, pUsers})
            if (p)
                FreeSid(p);
    }
    NtGroups(const NtGroups&) = delete;
    NtGroups& operator=(const NtGroups&) = delete;
    PSID pAdministrators = nullptr;
    PSID pSystem = nullptr;
    PSID pUsers = nullptr;
};

// The owner and the entries of a file's or folder's DACL, as SDDL text.
std::string SecurityText(const char* pszPath)
{
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetNamedSecurityInfoA(pszPath, SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &pDescriptor) != ERROR_SUCCESS)
        return std::string();
    LPSTR pszText = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(
        pDescriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &pszText, nullptr);
    const std::string strText = pszText ? pszText : "";
    LocalFree(pszText);
    LocalFree(pDescriptor);
    return strText;
}

// Whether this Wine keeps the DACL given to a folder; the one seen on
// these machines answers every query from the Unix mode bits instead.
bool KeepsFolderRights()
{
    const std::string strProbe = "C:\\tests\\rights-probe";
    CreateDirectoryA(strProbe.c_str(), nullptr);
    const std::string strBefore = SecurityText(strProbe.c_str());
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                         &pDescriptor, nullptr);
    BOOL bPresent = FALSE, bDefaulted = FALSE;
    PACL pDacl = nullptr;
    GetSecurityDescriptorDacl(pDescriptor, &bPresent, &pDacl, &bDefaulted);
    std::string strPath = strProbe;
    SetNamedSecurityInfoA(&strPath[0], SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, pDacl, nullptr);
    LocalFree(pDescriptor);
    const bool bKept = SecurityText(strProbe.c_str()) != strBefore;
    RemoveDirectoryA(strProbe.c_str());
    return bKept;
}

// On the NT family setup gives the install folder the rights of Program
// Files before any file goes in, and says so in the log.
TEST_F(Unattended, InstallFolderIsProtectedBeforeTheFiles)
{
    const std::string strFolder = "C:\\Kronvik\\";
    const std::string strLog = "C:\\tests\\setup.log";
    SetupProcess setup(SETUP_EXE, "/VERYSILENT /LOG=" + Quoted(strLog) + " /DIR=" + Quoted(strFolder));
    SeenWindows seen;
    ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
    const std::vector<std::string> lines = Lines(ReadFileBytes(strLog));
    const auto protectedAt = std::find(lines.begin(), lines.end(),
                                       "Install folder " + strFolder + ": protected as Program Files");
    EXPECT_NE(protectedAt, lines.end());
    const auto firstFile = std::find_if(lines.begin(), lines.end(), [](const std::string& str) {
        return str.rfind("File ", 0) == 0;
    });
    EXPECT_LT(protectedAt, firstFile);
}

// The rights read back: Administrators and SYSTEM full control, Users read
// and execute, all inherited by what is inside, none from the parent, the
// Administrators the owner. Skipped (exit 77) where Wine keeps no DACL.
TEST_F(Unattended, InstallFolderGetsTheRightsOfProgramFiles)
{
    if (!KeepsFolderRights()) {
        std::printf("skipped: this Wine keeps no access rights of folders\n");
        std::fflush(stdout);
        std::_Exit(77);
    }
    const std::string strFolder = "C:\\Kronvik\\";
    SetupProcess setup(SETUP_EXE, "/VERYSILENT /DIR=" + Quoted(strFolder));
    SeenWindows seen;
    ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);

    PSID pOwner = nullptr;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA("C:\\Kronvik", SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                    &pOwner, nullptr, &pDacl, nullptr, &pDescriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD dwRevision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(pDescriptor, &control, &dwRevision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "nothing from the parent";
    const NtGroups groups;
    ASSERT_NE(pOwner, nullptr);
    EXPECT_TRUE(EqualSid(pOwner, groups.pAdministrators)) << "owned by the Administrators";
    const struct {
        PSID pSid;
        DWORD dwMask;
    } expected[] = {
        {groups.pAdministrators, FILE_ALL_ACCESS},
        {groups.pSystem, FILE_ALL_ACCESS},
        {groups.pUsers, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    };
    ASSERT_NE(pDacl, nullptr);
    ASSERT_EQ(pDacl->AceCount, 3u);
    for (DWORD i = 0; i < pDacl->AceCount; ++i) {
        SCOPED_TRACE(i);
        void* pAce = nullptr;
        ASSERT_TRUE(GetAce(pDacl, i, &pAce));
        const ACCESS_ALLOWED_ACE* pAllowed = static_cast<const ACCESS_ALLOWED_ACE*>(pAce);
        EXPECT_EQ(pAllowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(pAllowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(pAllowed->Mask, expected[i].dwMask);
        EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&pAllowed->SidStart), expected[i].pSid));
    }
    LocalFree(pDescriptor);
    // What the files inside have comes from the folder.
    const std::string strFile = SecurityText("C:\\Kronvik\\uninstall.dat");
    for (const char* pszAce : {"(A;ID;FA;;;BA)", "(A;ID;FA;;;SY)", "(A;ID;0x1200a9;;;BU)"})
        EXPECT_NE(strFile.find(pszAce), std::string::npos) << strFile;
}

// A file kept because a newer one is there, one kept because it has the
// same version (damaged here, and not repaired), and one scheduled for the
// restart, as the log tells them.
TEST_F(Unattended, LogTellsKeptAndScheduledFiles)
{
    const std::string strFolder = "C:\\Logged Kronvik\\";
    const std::string strLog = "C:\\tests\\setup.log";
    const std::string strArguments =
        "/VERYSILENT /LOG=" + Quoted(strLog) + " /DIR=" + Quoted(strFolder);
    {
        SetupProcess first(SETUP_EXE, strArguments);
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(first, seen), 0u);
    }
    std::string strNewerDll = PayloadBytes("KRONVIK.DLL");
    const std::size_t nAt = strNewerDll.find(std::string("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE(nAt, std::string::npos);
    strNewerDll[nAt + 12] = static_cast<char>(strNewerDll[nAt + 12] + 1);
    WriteFileBytes(strFolder + "kronvik.dll", strNewerDll);
    std::string strDamagedExe = PayloadBytes("KRONVIK.EXE");
    const std::size_t nStub = strDamagedExe.find("This program cannot be run in DOS mode");
    ASSERT_NE(nStub, std::string::npos);
    strDamagedExe.replace(nStub, 7, "Damaged");
    WriteFileBytes(strFolder + "kronvik.exe", strDamagedExe);
    WriteFileBytes(strFolder + "servers.txt", "an older list in use");
    const FileHolder holder(strFolder + "servers.txt");
    ASSERT_TRUE(holder.Holds());
    SetupProcess second(SETUP_EXE, strArguments);
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(second, seen), 5u);
    const std::vector<std::string> lines = Lines(ReadFileBytes(strLog));
    EXPECT_TRUE(HasLine(lines, "File " + strFolder + "kronvik.dll: kept, a newer version is present"));
    EXPECT_TRUE(HasLine(lines, "File " + strFolder + "servers.txt: scheduled for the restart"));
    EXPECT_TRUE(
        HasLine(lines, "File " + strFolder + "kronvik.exe: kept, the same version is present"));
    EXPECT_EQ(ReadFileBytes(strFolder + "kronvik.exe"), strDamagedExe);
    EXPECT_TRUE(HasLine(lines, "File " + strFolder + "kronvik.cnt: copied"));
    EXPECT_EQ(lines.back(), "Exit code: 5");
}

// A refused command line that names a log still writes it: the heading,
// the line, why it was refused, the usage box (shown or not) and exit code
// 1. A /LOG that is no full path names no log.
TEST_F(Unattended, RefusedCommandLineIsLogged)
{
    const std::string strLog = "C:\\tests\\refused.log";
    const struct {
        std::string strArguments;
        const char* pszReason;
        bool bShown;
    } cases[] = {
        {"/BOGUS /LOG=" + strLog, "Unknown option: /BOGUS", true},
        {"/VERYSILENT /LOG=" + Quoted(strLog) + " /DIR=Kronvik",
         "The option needs a folder below a drive's root: /DIR=Kronvik", false},
        {"/LOG=" + strLog + " /SILENT=1 /SILENT", "The option takes no value: /SILENT=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strArguments);
        DeleteFileA(strLog.c_str());
        const std::string strBefore = LocalTimeText();
        SetupProcess setup(SETUP_EXE, c.strArguments);
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), 1u);
        const std::string strAfter = LocalTimeText();
        EXPECT_EQ(seen.boxes.size(), c.bShown ? 1u : 0u);
        const std::vector<std::string> lines = Lines(ReadFileBytes(strLog));
        ExpectHeading(lines, strBefore, strAfter);
        std::string strBox = std::string(c.pszReason) + "\n\n" + SETUP_USAGE;
        std::replace(strBox.begin(), strBox.end(), '\n', ' ');
        const std::vector<std::string> expected = {
            "Command line: " + c.strArguments,
            std::string("Command line refused: ") + c.pszReason,
            c.bShown ? "Message: " + strBox + " - answered OK"
                     : "Message, not shown: " + strBox + " - taken as OK",
            "Result: usage error",
            "Exit code: 1",
        };
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
    }
    SetupProcess setup(SETUP_EXE, "/VERYSILENT /BOGUS /LOG=refused.log");
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(setup, seen), 1u);
    EXPECT_EQ(setup.Work().Files(), std::vector<std::string>{"setup.exe"})
        << "no log beside the program";
}

// /DIR on a drive that does not exist: a folder that cannot be made
// (message 5), which the log says with its reason; nothing of disk space.
TEST_F(Unattended, DirOnAMissingDriveCannotBeMade)
{
    const std::string strRoot = MissingDriveRoot();
    ASSERT_FALSE(strRoot.empty());
    const std::string strFolder = strRoot + "Kronvik\\";
    const std::string strLog = "C:\\tests\\setup.log";
    const std::string strNotMade =
        "Unable to create " + strFolder + ". The new directory was not created.";
    for (const char* pszOptions : {"/VERYSILENT", "/SILENT"}) {
        SCOPED_TRACE(pszOptions);
        SetupProcess setup(SETUP_EXE, std::string(pszOptions) + " /LOG=" + strLog + " /DIR=" +
                                          Quoted(strFolder));
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen, {IDYES, IDOK}), 4u);
        const bool bShown = std::string(pszOptions) == "/SILENT";
        const std::vector<std::string> boxes =
            bShown ? std::vector<std::string>{CONFIRM, strNotMade} : std::vector<std::string>();
        EXPECT_EQ(seen.boxes, boxes);
        const std::vector<std::string> lines = Lines(ReadFileBytes(strLog));
        EXPECT_TRUE(HasLine(lines, "Install folder " + strFolder + ": drive " +
                                       strRoot.substr(0, 2) + " does not exist"));
        EXPECT_TRUE(HasLine(lines, (bShown ? "Message: " : "Message, not shown: ") + strNotMade +
                                       (bShown ? " - answered OK" : " - taken as OK")));
        for (const std::string& strLine : lines)
            EXPECT_EQ(strLine.find("disk space"), std::string::npos) << strLine;
        EXPECT_EQ(lines.back(), "Exit code: 4");
    }
}

// /NOSHORTCUTS, written in lower case with the other switches.
TEST_F(Unattended, NoShortcutsInLowerCase)
{
    const std::string strFolder = "C:\\Silent Kronvik\\";
    SetupProcess setup(SETUP_EXE, "/verysilent /noshortcuts /dir=" + Quoted(strFolder));
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(setup, seen), 0u);
    EXPECT_FALSE(seen.bAny);
    ExpectPayloadInstalled(strFolder);
    EXPECT_FALSE(FileExists(SpecialFolder(CSIDL_PROGRAMS) + LINK_NAME));
    CSetupInfo info;
    ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
    EXPECT_EQ(info.GetInstallShortcuts(), 0);
}

// An entry of another install in the list of installed programs.
struct ListedEntry {
    const char* pszKeyName;
    const char* pszPublisher;
    DWORD dwMajor;
    DWORD dwMinor;
};

std::string ListKey(const char* pszKeyName)
{
    return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + pszKeyName;
}

void AddListedEntry(const ListedEntry& entry)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ListKey(entry.pszKeyName).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    const std::string strVersion =
        std::to_string(entry.dwMajor) + "." + std::to_string(entry.dwMinor);
    const std::string strFolder = "C:\\Program Files\\Kronvik " + strVersion + "\\";
    RegSetValueExA(hKey, "Publisher", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.pszPublisher),
                   static_cast<DWORD>(lstrlenA(entry.pszPublisher) + 1));
    RegSetValueExA(hKey, "DisplayVersion", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(strVersion.c_str()),
                   static_cast<DWORD>(strVersion.size() + 1));
    RegSetValueExA(hKey, "InstallLocation", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(strFolder.c_str()),
                   static_cast<DWORD>(strFolder.size() + 1));
    RegSetValueExA(hKey, "VersionMajor", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&entry.dwMajor), sizeof(DWORD));
    RegSetValueExA(hKey, "VersionMinor", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&entry.dwMinor), sizeof(DWORD));
    RegCloseKey(hKey);
}

const char NEWER_INSTALLED[] = "A newer version of Kronvik Internet Time Synchronizer for Windows "
                               "(2.10) is already installed on your system. Setup cannot install "
                               "an older version over it.";

// A newer version of the product in the list refuses the install with
// message 21 and exit code 3, asked or not; other entries do not count.
TEST_F(Unattended, InstalledVersionDecides)
{
    const ListedEntry newer = {"Kronvik Internet Time Synchronizer for Windows 2.10", PUBLISHER, 2,
                               10};
    const ListedEntry older = {"Kronvik Internet Time Synchronizer for Windows 1.9", PUBLISHER, 1,
                               9};
    const ListedEntry foreign = {"Kronvik Internet Time Synchronizer for Windows 9.0",
                                 "Another Publisher", 9, 0};
    const ListedEntry otherName = {"Kronvik Viewer 9.0", PUBLISHER, 9, 0};
    struct Case {
        const char* pszName;
        std::vector<ListedEntry> entries;
        const char* pszSwitches;
        std::vector<std::string> boxes;
        DWORD dwExitCode;
    };
    const Case cases[] = {
        {"newer, asked", {older, newer}, "/SILENT", {NEWER_INSTALLED}, 3},
        {"newer, boxes suppressed", {newer}, "/SILENT /SUPPRESSMSGBOXES", {}, 3},
        {"newer, the wizard", {newer}, "", {NEWER_INSTALLED}, 3},
        {"older: installed", {older}, "/VERYSILENT", {}, 0},
        {"another publisher's, another product's", {foreign, otherName}, "/VERYSILENT", {}, 0},
    };
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (const ListedEntry& entry : c.entries)
            AddListedEntry(entry);
        SetupProcess setup(SETUP_EXE, c.pszSwitches);
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), c.dwExitCode);
        EXPECT_EQ(seen.boxes, c.boxes);
        EXPECT_EQ(FileExists(strFolder + "kronvik.exe"), c.dwExitCode == 0);
        EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY), c.dwExitCode == 0);
        for (const ListedEntry& entry : c.entries)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, ListKey(entry.pszKeyName).c_str());
        if (c.dwExitCode == 0) {
            const UninstallRun run = RunUninstallCommand(
                StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "QuietUninstallString"), {});
            EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
        }
    }
}

// Installed again, the product goes where it is (the wizard proposes that
// folder, an unattended run takes it) and its shared uninstaller stays
// counted once, so that one uninstall removes it.
TEST_F(Unattended, ReinstallTakesTheInstalledFolder)
{
    const std::string strFolder = "C:\\Apps\\Kronvik\\";
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    {
        SetupProcess first(SETUP_EXE, "/VERYSILENT /DIR=" + Quoted(strFolder));
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(first, seen), 0u);
    }
    {
        SetupProcess wizard(SETUP_EXE);
        ASSERT_TRUE(wizard.Started());
        WizardRobot robot(wizard.ProcessId());
        ASSERT_EQ(robot.WalkToLocationPage(), "");
        EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), strFolder);
        robot.ClickFrame(IDCANCEL);
        DWORD dwExitCode = 0;
        ASSERT_TRUE(wizard.WaitForExit(&dwExitCode));
        EXPECT_EQ(dwExitCode, 2u);
    }
    {
        SetupProcess second(SETUP_EXE, "/VERYSILENT");
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(second, seen), 0u);
    }
    EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\"));
    ExpectPayloadInstalled(strFolder);
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str()), 1u);
    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "QuietUninstallString"), {});
    EXPECT_LE(run.dwExitCode, 5u);
    DWORD dwCount = 0;
    EXPECT_FALSE(ReadDword(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str(), dwCount))
        << "one uninstall releases the only count";
    EXPECT_FALSE(FileExists(strFolder));
}

// A second setup while the first asks its first question: it shows
// nothing, brings the first one's box to the front and ends as cancelled,
// with or without switches; once the first has ended, setup runs again.
TEST_F(Unattended, SecondSetupBringsTheFirstToTheFront)
{
    SetupProcess first(SETUP_EXE);
    ASSERT_TRUE(first.Started());
    WizardRobot robot(first.ProcessId());
    const WizardRobot::Box confirm = robot.WaitForBox();
    ASSERT_NE(confirm.hWnd, nullptr);
    const HWND hOther = CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                                        50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hOther, nullptr);
    for (const char* pszSwitches : {"", "/SILENT", "/VERYSILENT /SUPPRESSMSGBOXES"}) {
        SCOPED_TRACE(pszSwitches);
        SetForegroundWindow(hOther);
        ASSERT_EQ(GetForegroundWindow(), hOther);
        SetupProcess second(SETUP_EXE, pszSwitches);
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(second, seen), 2u);
        EXPECT_FALSE(seen.bAny);
        DWORD dwForeground = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &dwForeground);
        EXPECT_EQ(dwForeground == first.ProcessId(), std::string(pszSwitches).find("VERYSILENT") ==
                                                          std::string::npos)
            << "the first setup's box is in front unless nothing is to be shown";
        EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\"));
    }
    DestroyWindow(hOther);
    robot.Answer(confirm, IDNO);
    DWORD dwExitCode = 0;
    ASSERT_TRUE(first.WaitForExit(&dwExitCode));
    EXPECT_EQ(dwExitCode, 2u);
    SetupProcess after(SETUP_EXE, "/VERYSILENT");
    SeenWindows seen;
    EXPECT_EQ(WatchToTheEnd(after, seen), 0u);
}

// Installed with /VERYSILENT and removed by the registered silent command
// without a window; AfterTheRestart, the second run, compares the prefix
// with its state before the install.
const char BEFORE_SNAPSHOT[] = "C:\\tests\\before-install.txt";

TEST_F(Unattended, QuietUninstallAfterVerySilentInstall)
{
    StoreLines(BEFORE_SNAPSHOT, Snapshot());
    SetupProcess setup(SETUP_EXE, "/VERYSILENT");
    SeenWindows seen;
    ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "QuietUninstallString"), {});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.dwExitCode, 0u) << "nothing but the uninstaller itself was in use";
    EXPECT_FALSE(FileExists(SystemDir() + "zkuninstall.exe"));
}

TEST_F(Unattended, AfterTheRestart)
{
    ExpectPrefixAsBefore(BEFORE_SNAPSHOT);
}

// Installs for all users and for one user alone. The runs without rights
// take them away as the checks' runs do (services.exe disabled).
const char SCOPE_LOG[] = "C:\\tests\\scope.log";
const char NOT_ADMIN[] =
    "You do not have administrator privileges on this system. This may result for the setup "
    "being unable to install the application properly. Would you like to continue anyway?";

std::string UserProgramsFolder()
{
    return SpecialFolder(CSIDL_LOCAL_APPDATA) + "Programs\\Kronvik\\";
}

// What the list of installed programs shows: Wine's own tool lists it.
std::string WineUninstallerList()
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &sa, 0))
        return std::string();
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = hWrite;
    si.hStdError = hWrite;
    PROCESS_INFORMATION pi{};
    char szLine[] = "uninstaller.exe --list";
    const BOOL bStarted =
        CreateProcessA(nullptr, szLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(hWrite);
    std::string strOutput;
    if (bStarted) {
        char buffer[4096];
        DWORD dwRead = 0;
        while (ReadFile(hRead, buffer, sizeof buffer, &dwRead, nullptr) && dwRead > 0)
            strOutput.append(buffer, dwRead);
        WaitForSingleObject(pi.hProcess, 15000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        ADD_FAILURE() << "cannot start Wine's uninstaller";
    }
    CloseHandle(hRead);
    return strOutput;
}

bool LogHasLine(const std::string& strLine)
{
    return HasLine(Lines(ReadFileBytes(SCOPE_LOG)), strLine);
}

// The shipped package installed for the current user alone in strFolder:
// every file there, the uninstaller too; the entry, App Paths and product
// keys under HKCU; shortcuts in the user's own Start menu; nothing of it
// under HKLM or in the system folder.
void ExpectInstalledForTheUser(const std::string& strFolder)
{
    for (const Payload& p : PAYLOAD) {
        SCOPED_TRACE(p.pszFile);
        EXPECT_EQ(ReadFileBytes(strFolder + p.pszFile), PayloadBytes(p.pszResource));
    }
    EXPECT_FALSE(FileExists(SystemDir() + "zkuninstall.exe"));
    const std::string strUninstaller = "\"" + strFolder + "zkuninstall.exe\"";
    const std::string strData = "\"" + strFolder + "uninstall.dat\"";
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "UninstallString"),
              strUninstaller + " " + strData);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "QuietUninstallString"),
              strUninstaller + " /S " + strData);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "InstallLocation"), strFolder);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "DisplayName"), DISPLAY_NAME);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "UninstallDataSHA256").size(), 64u);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, APP_PATHS_KEY, ""), strFolder + "kronvik.exe");
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, PRODUCT_KEY));
    for (const char* pszKey : {UNINSTALL_KEY, APP_PATHS_KEY, PRODUCT_KEY}) {
        SCOPED_TRACE(pszKey);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, pszKey));
    }
    DWORD dwCount = 0;
    for (const std::string& strShared : {strFolder, SystemDir()})
        EXPECT_FALSE(ReadDword(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY,
                               (strShared + "zkuninstall.exe").c_str(), dwCount));
    const Link link = LoadLink(SpecialFolder(CSIDL_PROGRAMS) + LINK_NAME);
    EXPECT_TRUE(link.bLoaded);
    EXPECT_EQ(link.strTarget, strFolder + "kronvik.exe");
    EXPECT_FALSE(FileExists(SpecialFolder(CSIDL_COMMON_PROGRAMS) + LINK_NAME));
    EXPECT_NE(WineUninstallerList().find(DISPLAY_NAME), std::string::npos);
}

// Without rights and without a switch the install is the user's own,
// asks nothing about rights, and its quiet removal as the same user takes
// it all away with no restart (the prefix as before once Wine restarted).
TEST_F(Unattended, PerUserInstallAndRemovalWithoutRights)
{
    ASSERT_FALSE(IsAdministrator()) << "this run must have the service manager disabled";
    StoreLines(BEFORE_SNAPSHOT, Snapshot());
    const std::string strFolder = UserProgramsFolder();
    {
        SetupProcess setup(SETUP_EXE, std::string("/SILENT /LOG=") + SCOPE_LOG);
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
        EXPECT_EQ(seen.boxes, std::vector<std::string>({CONFIRM, SUCCEEDED}));
    }
    ExpectInstalledForTheUser(strFolder);
    EXPECT_TRUE(LogHasLine("Install scope: the current user"));
    EXPECT_TRUE(LogHasLine("Install folder " + strFolder + ": keeps the rights of the user's folders"));

    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "QuietUninstallString"), {});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.dwExitCode, 0u) << "nothing but the uninstaller itself was in use";
    EXPECT_FALSE(FileExists(strFolder));
    EXPECT_FALSE(FileExists(SpecialFolder(CSIDL_PROGRAMS) + LINK_NAME));
    for (const char* pszKey : {UNINSTALL_KEY, APP_PATHS_KEY, PRODUCT_KEY})
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, pszKey)) << pszKey;
    EXPECT_EQ(WineUninstallerList().find(DISPLAY_NAME), std::string::npos);
}

struct DescendantSearch {
    int nID;
    HWND hFound;
};

BOOL CALLBACK MatchDescendant(HWND hWnd, LPARAM lParam)
{
    DescendantSearch& search = *reinterpret_cast<DescendantSearch*>(lParam);
    // The pages share ids; the one shown is the one looked at.
    if (GetDlgCtrlID(hWnd) != search.nID || !IsWindowVisible(hWnd))
        return TRUE;
    search.hFound = hWnd;
    return FALSE;
}

// The text of the visible control nID below the window, at any depth.
std::string DescendantText(HWND hWnd, int nID)
{
    DescendantSearch search{nID, nullptr};
    EnumChildWindows(hWnd, &MatchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.hFound ? WizardRobot::Text(search.hFound)
                         : "(no control " + std::to_string(nID) + ")";
}

// A user without rights who asks for all users meets today's checks:
// message 17 after message 1 in the wizard, a refusal when silent; the
// scope switches' other outcomes, and the wizard's own proposal.
TEST_F(Unattended, ScopeSwitchesWithoutRights)
{
    ASSERT_FALSE(IsAdministrator()) << "this run must have the service manager disabled";
    {
        SetupProcess setup(SETUP_EXE, "/ALLUSERS");
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen, {IDYES, IDNO}), 2u);
        EXPECT_EQ(seen.boxes, std::vector<std::string>({CONFIRM, NOT_ADMIN}));
    }
    const struct {
        const char* pszArguments;
        DWORD dwExitCode;
    } cases[] = {
        {"/VERYSILENT /ALLUSERS", 3},
        {"/VERYSILENT /ALLUSERS /CURRENTUSER", 1},
        {"/VERYSILENT /CURRENTUSER /DIR=C:\\Apps\\Kronvik", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszArguments);
        SetupProcess setup(SETUP_EXE, c.pszArguments);
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), c.dwExitCode);
        EXPECT_FALSE(seen.bAny);
    }
    EXPECT_FALSE(FileExists("C:\\Apps"));
    EXPECT_FALSE(FileExists(UserProgramsFolder()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UNINSTALL_KEY));

    SetupProcess setup(SETUP_EXE);
    std::string strProposed;
    std::string strScope;
    const std::string strWalk = WalkWithTheProposals(setup, [&](const char* pszSight, HWND hWnd) {
        if (std::string(pszSight) == "3-location") {
            strProposed = DescendantText(hWnd, IDC_INSTALL_FOLDER);
            strScope = DescendantText(hWnd, IDC_SCOPE);
        }
        return true;
    });
    EXPECT_EQ(strWalk, "") << "no question beyond message 1, no failure";
    EXPECT_EQ(strProposed, UserProgramsFolder());
    EXPECT_EQ(strScope, "For you alone, in your own folders.");
    ExpectInstalledForTheUser(UserProgramsFolder());
}

// An administrator's switches: /ALLUSERS puts the shortcuts into the
// all-users Start menu; a folder of the other scope is refused as one
// that cannot be used (exit code 4, nothing made).
TEST_F(Unattended, ScopeSwitchesOfAnAdministrator)
{
    ASSERT_TRUE(IsAdministrator());
    const std::string strUserFolder = SpecialFolder(CSIDL_LOCAL_APPDATA) + "Kronvik\\";
    const struct {
        std::string strArguments;
        DWORD dwExitCode;
    } cases[] = {
        {"/VERYSILENT /CURRENTUSER /ALLUSERS", 1},
        {"/VERYSILENT /CURRENTUSER /DIR=C:\\Apps\\Kronvik", 4},
        {"/VERYSILENT /ALLUSERS /DIR=" + Quoted(strUserFolder), 4},
        {"/VERYSILENT /DIR=" + Quoted(strUserFolder), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strArguments);
        SetupProcess setup(SETUP_EXE, c.strArguments + " /LOG=" + SCOPE_LOG);
        SeenWindows seen;
        EXPECT_EQ(WatchToTheEnd(setup, seen), c.dwExitCode);
        EXPECT_FALSE(seen.bAny);
    }
    EXPECT_TRUE(LogHasLine("Install folder " + strUserFolder +
                           ": one of the user's own folders, which other users cannot reach"));
    EXPECT_FALSE(FileExists("C:\\Apps"));
    EXPECT_FALSE(FileExists(strUserFolder));

    SetupProcess setup(SETUP_EXE, "/VERYSILENT /ALLUSERS");
    SeenWindows seen;
    ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const Link link = LoadLink(SpecialFolder(CSIDL_COMMON_PROGRAMS) + LINK_NAME);
    EXPECT_TRUE(link.bLoaded);
    EXPECT_EQ(link.strTarget, strFolder + "kronvik.exe");
    EXPECT_FALSE(FileExists(SpecialFolder(CSIDL_PROGRAMS) + LINK_NAME));
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "InstallLocation"), strFolder);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UNINSTALL_KEY));
    // Its removal takes the shortcuts from where they were put.
    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "QuietUninstallString"), {});
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_FALSE(FileExists(SpecialFolder(CSIDL_COMMON_PROGRAMS) + LINK_NAME));
}

// Each scope has its own install of the same version; each setup names
// the other in its log and leaves it alone, and each removal takes only
// its own. The machine's shortcuts go to all users' menu, as a deployment
// puts them: in the administrator's own menu they would have the names of
// the user's install.
TEST_F(Unattended, BothScopesSideBySideAndEachRemovedAlone)
{
    StoreLines(BEFORE_SNAPSHOT, Snapshot());
    const std::string strMachineFolder = "C:\\Program Files\\Kronvik\\";
    const std::string strUserFolder = UserProgramsFolder();
    {
        SetupProcess setup(SETUP_EXE, "/VERYSILENT /ALLUSERS");
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
    }
    {
        SetupProcess setup(SETUP_EXE, std::string("/VERYSILENT /CURRENTUSER /LOG=") + SCOPE_LOG);
        SeenWindows seen;
        ASSERT_EQ(WatchToTheEnd(setup, seen), 0u);
    }
    EXPECT_TRUE(LogHasLine("Installed for all users as well: version 2.3 in " + strMachineFolder +
                           ", left alone"));
    EXPECT_FALSE(LogHasLine("Installed already, reinstalled: " + strMachineFolder));
    ExpectPayloadInstalled(strMachineFolder);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "InstallLocation"), strMachineFolder);
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "InstallLocation"), strUserFolder);
    const std::string strShared = SystemDir() + "zkuninstall.exe";
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strShared.c_str()), 1u);
    for (const Payload& p : PAYLOAD)
        EXPECT_TRUE(FileExists(strUserFolder + p.pszFile)) << p.pszFile;

    UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_CURRENT_USER, UNINSTALL_KEY, "QuietUninstallString"), {});
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_FALSE(FileExists(strUserFolder));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UNINSTALL_KEY));
    ExpectPayloadInstalled(strMachineFolder);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, APP_PATHS_KEY, ""), strMachineFolder + "kronvik.exe");
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strShared.c_str()), 1u);
    EXPECT_FALSE(FileExists(SpecialFolder(CSIDL_PROGRAMS) + LINK_NAME));
    EXPECT_EQ(LoadLink(SpecialFolder(CSIDL_COMMON_PROGRAMS) + LINK_NAME).strTarget,
              strMachineFolder + "kronvik.exe");

    run = RunUninstallCommand(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "QuietUninstallString"),
                              {});
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_FALSE(FileExists(strMachineFolder));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
}

} // namespace
