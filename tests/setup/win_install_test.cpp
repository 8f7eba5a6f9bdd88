// Installations of Kronvik by the real setup.exe, driven by the robot as a
// user would, and checked afterwards through the file system, the
// registry, the shell's link object and the setup-information reader.
// Each scenario runs in a Wine prefix of its own (one test per run); the
// build's setup.exe lies beside this program (C:\tests).
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/fileinstall.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "setupinfo.h"
#include "win_test_support.h"
#include "wizard_robot.h"

namespace {

const char SETUP_EXE[] = "C:\\tests\\setup.exe";
const char DISPLAY_NAME[] = "Kronvik Internet Time Synchronizer for Windows 2.3";
const char PUBLISHER[] = "Kronvik Project Contributors";
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                             "Kronvik Internet Time Synchronizer for Windows 2.3";
const char APP_PATHS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kronvik.exe";
const char SHARED_DLLS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char PRODUCT_KEY[] = "Software\\Kronvik Project Contributors\\Kronvik";
const char RUN_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char SESSION_MANAGER_KEY[] = "System\\CurrentControlSet\\Control\\Session Manager";

const char SUCCEEDED[] = "Installation was completed successfully.";
const char FAILED[] = "Setup was unable to install all items successfully. Please uninstall the "
                      "application to remove any partially installed parts and reinstall.";
const char ASK_RESTART[] = "You will have to restart Windows to complete installation. Do you "
                           "want to restart Windows now?";
const char RESTART_LATER[] = "Installation will be completed after you restart Windows.";
const char RESTART_FAILED[] = "Setup is unable to reboot system. You may not have the priviledge "
                              "to do so.\n\nInstallation will be completed after Windows is "
                              "restarted.";

const int NEXT = 12324;
const int FINISH = 12325;
const int ACCEPT = 1020;
const int INSTALL_FOLDER = 1021;
const int INSTALL_SHORTCUTS = 1023;
const int PROGRESS = 1024;
const int STATUS = 1025;

using Buttons = WizardRobot::Buttons;

// The installed payload: file name, resource name, installed to the
// system directory (else the install folder).
struct Payload {
    const char* pszFile;
    const char* pszResource;
    bool bSystemDir;
};

const Payload PAYLOAD[] = {
    {"kronvik.exe", "KRONVIK.EXE", false},
    {"kronvik.hlp", "KRONVIK.HLP", false},
    {"kronvik.cnt", "KRONVIK.CNT", false},
    {"servers.txt", "SERVERS.TXT", false},
    {"kronvik.dll", "KRONVIK.DLL", false},
    {"HandLong.bmp.sample", "HANDLONG.BMP.SAMPLE", false},
    {"HandShort.bmp.sample", "HANDSHORT.BMP.SAMPLE", false},
    {"zkuninstall.exe", "ZKUNINSTALL.EXE", true},
};

std::string SystemDir()
{
    char szPath[MAX_PATH] = "";
    GetSystemDirectoryA(szPath, sizeof szPath);
    return std::string(szPath) + "\\";
}

std::string SpecialFolder(int csidl)
{
    char szPath[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, szPath, csidl, FALSE);
    return std::string(szPath) + "\\";
}

bool ReadString(HKEY hRoot, const char* pszKey, const char* pszName, std::string& strValue)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    char szData[1024] = "";
    DWORD dwType = 0;
    DWORD dwSize = sizeof szData - 1;
    const LONG lResult = RegQueryValueExA(hKey, pszName, nullptr, &dwType,
                                          reinterpret_cast<BYTE*>(szData), &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_SZ)
        return false;
    strValue = szData;
    return true;
}

std::string StringValue(HKEY hRoot, const char* pszKey, const char* pszName)
{
    std::string strValue;
    EXPECT_TRUE(ReadString(hRoot, pszKey, pszName, strValue)) << pszKey << " " << pszName;
    return strValue;
}

bool ReadDword(HKEY hRoot, const char* pszKey, const char* pszName, DWORD& dwValue)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    DWORD dwType = 0;
    DWORD dwSize = sizeof dwValue;
    const LONG lResult = RegQueryValueExA(hKey, pszName, nullptr, &dwType,
                                          reinterpret_cast<BYTE*>(&dwValue), &dwSize);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS && dwType == REG_DWORD;
}

DWORD DwordValue(HKEY hRoot, const char* pszKey, const char* pszName)
{
    DWORD dwValue = 0xDEADBEEF;
    EXPECT_TRUE(ReadDword(hRoot, pszKey, pszName, dwValue)) << pszKey << " " << pszName;
    return dwValue;
}

bool KeyExists(HKEY hRoot, const char* pszKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// The strings of a REG_MULTI_SZ value; empty when it is missing.
std::vector<std::string> MultiStringValue(HKEY hRoot, const char* pszKey, const char* pszName)
{
    std::vector<std::string> strings;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return strings;
    std::string strData(8192, '\0');
    DWORD dwSize = static_cast<DWORD>(strData.size());
    DWORD dwType = 0;
    const LONG lResult = RegQueryValueExA(hKey, pszName, nullptr, &dwType,
                                          reinterpret_cast<BYTE*>(&strData[0]), &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_MULTI_SZ)
        return strings;
    for (std::size_t nPos = 0; nPos < dwSize && strData[nPos];) {
        const std::string strOne(&strData[nPos]);
        strings.push_back(strOne);
        nPos += strOne.size() + 1;
    }
    return strings;
}

FILETIME WriteTime(const std::string& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// A shortcut as the shell's link object reads it back.
struct Link {
    bool bLoaded = false;
    std::string strTarget, strWorkingDir, strArguments, strDescription, strIconFile;
    int nIconIndex = -1;
};

Link LoadLink(const std::string& strPath)
{
    Link link;
    IShellLinkA* pLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&pLink))))
        return link;
    IPersistFile* pFile = nullptr;
    if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)))) {
        WCHAR wszPath[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, wszPath, MAX_PATH);
        if (SUCCEEDED(pFile->Load(wszPath, STGM_READ))) {
            char sz[MAX_PATH] = "";
            link.bLoaded = true;
            pLink->GetPath(sz, MAX_PATH, nullptr, 0);
            link.strTarget = sz;
            pLink->GetWorkingDirectory(sz, MAX_PATH);
            link.strWorkingDir = sz;
            pLink->GetArguments(sz, MAX_PATH);
            link.strArguments = sz;
            pLink->GetDescription(sz, MAX_PATH);
            link.strDescription = sz;
            pLink->GetIconLocation(sz, MAX_PATH, &link.nIconIndex);
            link.strIconFile = sz;
        }
        pFile->Release();
    }
    pLink->Release();
    return link;
}

// Reads a setup-information file with the program's own reader; false
// when it cannot be read.
bool LoadSetupInfo(const std::string& strPath, CSetupInfo& info)
{
    try {
        CFile file;
        if (!file.Open(strPath.c_str(), CFile::modeRead | CFile::typeBinary))
            return false;
        CArchive archive(&file, CArchive::load, CArchive::defaultBufferSize);
        info.Serialize(archive);
        archive.Close();
        file.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

bool StoreSetupInfo(const std::string& strPath, CSetupInfo& info)
{
    try {
        CFile file;
        if (!file.Open(strPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            return false;
        CArchive archive(&file, CArchive::store, CArchive::defaultBufferSize);
        info.Serialize(archive);
        archive.Close();
        file.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

// Changes the setup information inside a copy of setup.exe through the
// data model; false if it cannot.
bool EditPackage(const std::string& strExe, const std::function<void(CSetupInfo&)>& edit)
{
    TestFolder work("edit");
    std::string strStream;
    if (!ReadModuleResource(strExe, "INSTALL", "SETUPINF.DAT", strStream))
        return false;
    const std::string strPath = work.File("setupinf.dat");
    WriteFileBytes(strPath, strStream);
    CSetupInfo info;
    if (!LoadSetupInfo(strPath, info))
        return false;
    edit(info);
    if (!StoreSetupInfo(strPath, info))
        return false;
    strStream = ReadFileBytes(strPath);
    return UpdateModuleResource(strExe, "INSTALL", "SETUPINF.DAT", &strStream);
}

// What a user saw of one run of the Installing page.
struct Outcome {
    std::vector<std::string> statusTexts; // in order, each once
    std::vector<std::string> boxes;       // the closing messages, in order
    int nProgressAtEnd = -1;
    Buttons buttonsDuring{true, true, true, true};
    Buttons buttonsAfter{false, false, false, false};
    std::string strStatusAtEnd;
    DWORD dwExitCode = 0xFFFFFFFF;
};

// How the robot goes through the wizard and answers the boxes.
struct Script {
    std::string strInstallFolder;    // typed into box 1021; empty: the proposal stays
    bool bClearShortcuts = false;
    std::vector<int> answers;        // for the boxes after the installation, in order
};

// Runs one installation with setup.exe at strExe (the build's or a changed
// copy) from message 1 to Finish.
class Installation {
public:
    explicit Installation(const std::string& strExe = SETUP_EXE) : m_setup(strExe) {}

    // onLocationPage changes the location page before Next.
    Outcome Go(const Script& script,
               const std::function<void(WizardRobot&)>& onLocationPage = nullptr)
    {
        Outcome run;
        Drive(script, onLocationPage, run);
        return run;
    }

    const SetupProcess& Setup() const { return m_setup; }

private:
    void Drive(const Script& script, const std::function<void(WizardRobot&)>& onLocationPage,
               Outcome& run)
    {
        ASSERT_TRUE(m_setup.Started());
        WizardRobot robot(m_setup.ProcessId());
        const WizardRobot::Box confirm = robot.WaitForBox();
        ASSERT_NE(confirm.hWnd, nullptr) << "message 1 did not come";
        robot.Answer(confirm, IDYES);
        ASSERT_NE(robot.WaitForFrame(), nullptr);
        ASSERT_TRUE(robot.WaitForPage(162));
        robot.ClickPage(ACCEPT);
        robot.ClickFrame(NEXT);
        ASSERT_TRUE(robot.WaitForPage(163));
        if (!script.strInstallFolder.empty())
            WizardRobot::SetText(robot.PageItem(INSTALL_FOLDER), script.strInstallFolder);
        if (script.bClearShortcuts)
            robot.ClickPage(INSTALL_SHORTCUTS);
        if (onLocationPage)
            onLocationPage(robot);
        const std::string strFolder = WizardRobot::Text(robot.PageItem(INSTALL_FOLDER));
        robot.ClickFrame(NEXT);
        if (GetFileAttributesA(strFolder.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const WizardRobot::Box create = robot.WaitForBox();
            ASSERT_NE(create.hWnd, nullptr) << "message 4 did not come";
            robot.Answer(create, IDYES);
        }
        ASSERT_TRUE(robot.WaitForPage(164));
        run.buttonsDuring = robot.FrameButtons();

        // The page does not read its queue while it installs; the status
        // line's text is read the way of another process's windows. Boxes
        // are answered as they come, until Finish is the way out.
        const HWND hStatus = robot.PageItem(STATUS);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::size_t nAnswered = 0;
        while (std::chrono::steady_clock::now() < end) {
            char szText[MAX_PATH] = "";
            GetWindowTextA(hStatus, szText, sizeof szText);
            if (szText[0] && (run.statusTexts.empty() || run.statusTexts.back() != szText))
                run.statusTexts.push_back(szText);
            const bool bDone = WizardRobot::Enabled(robot.FrameItem(FINISH));
            const WizardRobot::Box box = robot.WaitForBoxWithin(bDone ? 700 : 10);
            if (!box.hWnd) {
                if (bDone)
                    break;
                continue;
            }
            GetWindowTextA(hStatus, szText, sizeof szText);
            if (run.nProgressAtEnd < 0 && std::string(szText) == "Finished.") {
                run.nProgressAtEnd =
                    static_cast<int>(SendMessageA(robot.PageItem(PROGRESS), PBM_GETPOS, 0, 0));
                run.strStatusAtEnd = szText;
            }
            run.boxes.push_back(box.strText);
            robot.Answer(box, nAnswered < script.answers.size() ? script.answers[nAnswered] : IDOK);
            ++nAnswered;
        }
        run.buttonsAfter = robot.FrameButtons();
        if (robot.FrameExists() && WizardRobot::Enabled(robot.FrameItem(FINISH)))
            robot.ClickFrame(FINISH);
        ASSERT_TRUE(m_setup.WaitForExit(&run.dwExitCode)) << "setup.exe did not end";
    }

    SetupProcess m_setup;
};

// Every payload file at its place with the payload's bytes.
void ExpectPayloadInstalled(const std::string& strFolder)
{
    for (const Payload& p : PAYLOAD) {
        SCOPED_TRACE(p.pszFile);
        std::string strBytes;
        ASSERT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", p.pszResource, strBytes));
        const std::string strPath = (p.bSystemDir ? SystemDir() : strFolder) + p.pszFile;
        EXPECT_EQ(ReadFileBytes(strPath), strBytes);
    }
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(InstallTest, FreshInstallOfTheShippedPackage)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const std::string strShortcuts = SpecialFolder(CSIDL_PROGRAMS);
    Installation installation;
    const Outcome run = installation.Go(Script{});
    ASSERT_FALSE(HasFatalFailure());

    // The page and the outcome.
    EXPECT_EQ(run.buttonsDuring, (Buttons{false, false, false, false}));
    EXPECT_EQ(run.boxes, std::vector<std::string>{SUCCEEDED});
    EXPECT_EQ(run.nProgressAtEnd, 100);
    EXPECT_EQ(run.strStatusAtEnd, "Finished.");
    EXPECT_EQ(run.buttonsAfter, (Buttons{false, false, false, true}));
    EXPECT_EQ(run.dwExitCode, 0u);
    std::vector<std::string> expectedTexts{"Copying Files..."};
    for (const Payload& p : PAYLOAD)
        expectedTexts.push_back(std::string("Copying ") + p.pszFile);
    expectedTexts.insert(expectedTexts.end(),
                         {"Updating Registry...", "Saving Uninstall Data...", "Finished."});
    // A text shown for a few milliseconds only may slip between two looks.
    std::vector<std::string> seen = run.statusTexts;
    for (const std::string& strText : seen)
        EXPECT_NE(std::find(expectedTexts.begin(), expectedTexts.end(), strText),
                  expectedTexts.end())
            << strText;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [&](const std::string& a, const std::string& b) {
        return std::find(expectedTexts.begin(), expectedTexts.end(), a) <
               std::find(expectedTexts.begin(), expectedTexts.end(), b);
    })) << "in order";
    EXPECT_GE(seen.size(), expectedTexts.size() - 2);

    // Files, and no temporary file left.
    ExpectPayloadInstalled(strFolder);
    EXPECT_TRUE(installation.Setup().Temp().Entries().empty());

    // App Paths, SharedDLLs, the uninstall list.
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, APP_PATHS_KEY, ""), strFolder + "kronvik.exe");
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, APP_PATHS_KEY, "Path"), strFolder);
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str()), 1u);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"), DISPLAY_NAME);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"),
              "\"" + strUninstaller + "\" \"" + strFolder + "uninstall.dat\"");
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "VersionMajor"), 2u);
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "VersionMinor"), 3u);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "Publisher"), PUBLISHER);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "InstallLocation"), strFolder);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "HelpLink").rfind("https://", 0), 0u);

    // The package-wide entries: the product keys with an empty default
    // value; the entries for the uninstaller only are not written.
    for (const HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::string strDefault = "not read";
        EXPECT_TRUE(ReadString(hRoot, PRODUCT_KEY, "", strDefault));
        EXPECT_EQ(strDefault, "");
    }
    std::string strRun;
    EXPECT_FALSE(ReadString(HKEY_CURRENT_USER, RUN_KEY, "Kronvik", strRun));

    // The two shortcuts.
    const struct {
        const char* pszLink;
        const char* pszFile;
        const char* pszDescription;
    } links[] = {
        {"Kronvik Internet Time Synchronizer for Windows 2.3.lnk", "kronvik.exe",
         "Kronvik Internet Time Synchronizer for Windows"},
        {"Kronvik Internet Time Synchronizer for Windows 2.3 Help.lnk", "kronvik.hlp",
         "Kronvik Internet Time Synchronizer for Windows Help"},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.pszLink);
        const Link link = LoadLink(strShortcuts + l.pszLink);
        ASSERT_TRUE(link.bLoaded);
        EXPECT_EQ(link.strTarget, strFolder + l.pszFile);
        EXPECT_EQ(link.strWorkingDir, strFolder);
        EXPECT_EQ(link.strIconFile, strFolder + l.pszFile);
        EXPECT_EQ(link.nIconIndex, 0);
        EXPECT_EQ(link.strArguments, "");
        EXPECT_EQ(link.strDescription, l.pszDescription);
    }

    // The uninstall data, read back with the setup-information reader.
    CSetupInfo info;
    ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
    EXPECT_EQ(info.GetSchema(), 2);
    EXPECT_EQ(std::string(info.GetProductName()), "Kronvik Internet Time Synchronizer for Windows");
    EXPECT_EQ(std::string(info.GetInstallLocation()), strFolder);
    EXPECT_EQ(std::string(info.GetShortcutFolder()), strShortcuts);
    EXPECT_EQ(info.GetInstallShortcuts(), 1);
    ASSERT_EQ(info.GetFileCount(), 12u);
    EXPECT_EQ(info.GetRegEntryCount(), 5u);
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        const std::string strName(file.GetFileName());
        SCOPED_TRACE(strName);
        const bool bSystem = strName == "zkuninstall.exe";
        const std::string strFileFolder = bSystem ? SystemDir() : strFolder;
        EXPECT_EQ(std::string(file.GetFolder()), strFileFolder);
        EXPECT_EQ(std::string(file.GetShortcut().GetTarget()), strFileFolder + strName);
        EXPECT_EQ(std::string(file.GetShortcut().GetIconFile()), strFileFolder + strName);
        EXPECT_EQ(std::string(file.GetShortcut().GetWorkingDir()), strFileFolder);
        if (file.GetFlags() & FF_SHORTCUT) {
            EXPECT_EQ(std::string(file.GetShortcut().GetLinkPath()).rfind(strShortcuts, 0), 0u);
        } else {
            EXPECT_EQ(std::string(file.GetShortcut().GetLinkPath()), "");
        }
    }
    EXPECT_EQ(std::string(info.GetFile(0).GetRegEntry(0).GetValueData()),
              "@INSTALLLOCATION /background")
        << "a file without FF_REGISTRY keeps its entries as packaged";
}

// The VS_FIXEDFILEINFO of a module's bytes gets a file version one
// revision higher (2.3.0.0 becomes 2.3.0.1).
bool RaiseFileVersion(std::string& strBytes)
{
    const std::string strSignature("\xBD\x04\xEF\xFE", 4);
    const std::size_t nAt = strBytes.find(strSignature);
    if (nAt == std::string::npos)
        return false;
    // dwSignature, dwStrucVersion, dwFileVersionMS, then dwFileVersionLS.
    strBytes[nAt + 12] = static_cast<char>(strBytes[nAt + 12] + 1);
    return true;
}

std::string PayloadBytes(const char* pszResource)
{
    std::string strBytes;
    EXPECT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", pszResource, strBytes)) << pszResource;
    return strBytes;
}

// A second install over the first: versions equal, higher and missing.
TEST_F(InstallTest, SecondInstallComparesVersions)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    ASSERT_EQ(Installation().Go(Script{}).boxes, std::vector<std::string>{SUCCEEDED});
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    const FILETIME exeTime = WriteTime(strFolder + "kronvik.exe");
    const FILETIME uninstallerTime = WriteTime(strUninstaller);
    const FILETIME dataTime = WriteTime(strFolder + "uninstall.dat");

    std::string strNewerDll = PayloadBytes("KRONVIK.DLL");
    ASSERT_TRUE(RaiseFileVersion(strNewerDll));
    WriteFileBytes(strFolder + "kronvik.dll", strNewerDll);
    {
        TestFolder work("dll");
        WriteFileBytes(work.File("offered.dll"), PayloadBytes("KRONVIK.DLL"));
        ASSERT_EQ(CompareFileVersions((strFolder + "kronvik.dll").c_str(),
                                      work.File("offered.dll").c_str()),
                  1)
            << "the present file is the newer one";
    }
    WriteFileBytes(strFolder + "servers.txt", "an older list without version");
    WriteFileBytes(strFolder + "kronvik.cnt", "a longer file than the new one, so the space test asks for nothing; "
                                              "a longer file than the new one, so the space test asks for nothing");
    std::this_thread::sleep_for(std::chrono::seconds(1));

    Installation second;
    const Outcome run = second.Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.boxes, std::vector<std::string>{SUCCEEDED}) << "a newer file is kept silently";
    EXPECT_TRUE(SameTime(WriteTime(strFolder + "kronvik.exe"), exeTime)) << "same version: not copied";
    EXPECT_TRUE(SameTime(WriteTime(strUninstaller), uninstallerTime));
    EXPECT_EQ(ReadFileBytes(strFolder + "kronvik.dll"), strNewerDll) << "newer version kept";
    EXPECT_EQ(ReadFileBytes(strFolder + "servers.txt"), PayloadBytes("SERVERS.TXT"))
        << "no version: overwritten";
    EXPECT_EQ(ReadFileBytes(strFolder + "kronvik.cnt"), PayloadBytes("KRONVIK.CNT"));
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str()), 2u);
    EXPECT_FALSE(SameTime(WriteTime(strFolder + "uninstall.dat"), dataTime)) << "replaced";
    CSetupInfo info;
    EXPECT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
    EXPECT_TRUE(second.Setup().Temp().Entries().empty());
}

// Holds a file open with no sharing, as a running program would.
class FileHolder {
public:
    explicit FileHolder(const std::string& strPath)
        : m_hFile(CreateFileA(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    bool Holds() const { return static_cast<bool>(m_hFile); }

private:
    CScopedFileHandle m_hFile;
};

// servers.txt of an earlier version is in use while setup installs.
struct InUseCase {
    const char* pszName;
    bool bLeftoverNew;  // a servers.txt.new from an earlier run lies there
};

// strFolder, when given, is the folder that holds strSource: its deletion
// is scheduled after the replacement.
void ExpectReplacementScheduled(const std::string& strDest, const std::string& strSource,
                                const std::string& strFolder = "")
{
    OSVERSIONINFOA osvi{};
    osvi.dwOSVersionInfoSize = sizeof osvi;
    GetVersionExA(&osvi);
    if (osvi.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        const std::vector<std::string> pending =
            MultiStringValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, "PendingFileRenameOperations");
        // The last pairs are this run's; earlier runs of the session went before.
        std::vector<std::string> expected{"\\??\\" + strSource, "!\\??\\" + strDest};
        // A deletion's target is an empty string, which the reader of the
        // list takes for its end: the folder comes last, alone.
        if (!strFolder.empty())
            expected.push_back("\\??\\" + strFolder);
        ASSERT_GE(pending.size(), expected.size());
        const std::vector<std::string> last(pending.end() - expected.size(), pending.end());
        EXPECT_EQ(last, expected);
        return;
    }
    char szShortDest[MAX_PATH] = "";
    char szShortSource[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(strDest.c_str(), szShortDest, MAX_PATH), 0u);
    ASSERT_NE(GetShortPathNameA(strSource.c_str(), szShortSource, MAX_PATH), 0u);
    CharLowerA(szShortDest);
    CharLowerA(szShortSource);
    char szWindows[MAX_PATH] = "";
    GetWindowsDirectoryA(szWindows, MAX_PATH);
    char szValue[MAX_PATH] = "";
    GetPrivateProfileStringA("rename", szShortDest, "", szValue, MAX_PATH,
                             (std::string(szWindows) + "\\WININIT.INI").c_str());
    EXPECT_EQ(std::string(szValue), szShortSource) << "key " << szShortDest;
    if (!strFolder.empty()) {
        char szShortFolder[MAX_PATH] = "";
        ASSERT_NE(GetShortPathNameA(strFolder.c_str(), szShortFolder, MAX_PATH), 0u);
        CharLowerA(szShortFolder);
        GetPrivateProfileStringA("rename", "NUL", "", szValue, MAX_PATH,
                                 (std::string(szWindows) + "\\WININIT.INI").c_str());
        EXPECT_EQ(std::string(szValue), szShortFolder);
    }
}

TEST_F(InstallTest, FileInUseIsReplacedAtTheNextRestart)
{
    const InUseCase cases[] = {{"the new file waits beside the old one", false},
                               {"a leftover .new: the temporary file waits", true}};
    for (const InUseCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        TestFolder work("inuse");
        const std::string strFolder = work.Path() + "\\";
        const std::string strDest = strFolder + "servers.txt";
        WriteFileBytes(strDest, "an older list in use");
        if (c.bLeftoverNew)
            WriteFileBytes(strDest + ".new", "left by an earlier run");
        const FileHolder holder(strDest);
        ASSERT_TRUE(holder.Holds());

        Installation installation;
        Script script;
        script.strInstallFolder = strFolder;
        script.answers = {IDNO, IDOK};
        const Outcome run = installation.Go(script);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(run.boxes, (std::vector<std::string>{ASK_RESTART, RESTART_LATER}));
        EXPECT_EQ(run.buttonsAfter, (Buttons{false, false, false, true}));
        EXPECT_EQ(run.dwExitCode, 0u);
        const TestFolder& temp = installation.Setup().Temp();
        const std::vector<std::string> entries = temp.Entries();
        if (c.bLeftoverNew) {
            EXPECT_EQ(ReadFileBytes(strDest + ".new"), "left by an earlier run");
            // The run's own temporary folder stays with the file in it until
            // the restart, which deletes the folder after the replacement.
            ASSERT_EQ(entries.size(), 1u);
            const std::string strRunFolder = temp.File(entries[0].c_str());
            const std::vector<std::string> temps = FolderEntries(strRunFolder);
            ASSERT_EQ(temps.size(), 1u) << "the temporary file is kept for the restart";
            const std::string strKept = strRunFolder + "\\" + temps[0];
            EXPECT_EQ(ReadFileBytes(strKept), PayloadBytes("SERVERS.TXT"));
            ExpectReplacementScheduled(strDest, strKept, strRunFolder);
        } else {
            EXPECT_EQ(ReadFileBytes(strDest + ".new"), PayloadBytes("SERVERS.TXT"));
            EXPECT_TRUE(entries.empty()) << "the run's temporary folder is gone";
            ExpectReplacementScheduled(strDest, strDest + ".new");
        }
        // The scheduled replacement is the only file not yet in place.
        for (const Payload& p : PAYLOAD) {
            if (std::string(p.pszFile) != "servers.txt") {
                EXPECT_EQ(ReadFileBytes((p.bSystemDir ? SystemDir() : strFolder) + p.pszFile),
                          PayloadBytes(p.pszResource))
                    << p.pszFile;
            }
        }
        if (!c.bLeftoverNew)
            DeleteFileA((strDest + ".new").c_str());
        for (const char* pszName : {"uninstall.dat", "kronvik.exe", "kronvik.hlp", "kronvik.cnt",
                                    "kronvik.dll", "HandLong.bmp.sample", "HandShort.bmp.sample"})
            DeleteFileA((strFolder + pszName).c_str());
    }
}

// Yes to the restart on a system that refuses it: Wine asks its wineboot
// for the restart, and setup.exe is started here with wineboot disabled.
TEST_F(InstallTest, RefusedRestartShowsMessage16)
{
    TestFolder work("refused");
    const std::string strFolder = work.Path() + "\\";
    WriteFileBytes(strFolder + "servers.txt", "an older list in use");
    const FileHolder holder(strFolder + "servers.txt");
    ASSERT_TRUE(holder.Holds());
    char szOverrides[1024] = "";
    GetEnvironmentVariableA("WINEDLLOVERRIDES", szOverrides, sizeof szOverrides);
    SetEnvironmentVariableA("WINEDLLOVERRIDES", (std::string(szOverrides) + ";wineboot.exe=d").c_str());
    Installation installation;
    SetEnvironmentVariableA("WINEDLLOVERRIDES", szOverrides);
    Script script;
    script.strInstallFolder = strFolder;
    script.answers = {IDYES, IDOK};
    const Outcome run = installation.Go(script);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.boxes, (std::vector<std::string>{ASK_RESTART, RESTART_FAILED}));
    EXPECT_EQ(run.buttonsAfter, (Buttons{false, false, false, true}));
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(ReadFileBytes(strFolder + "servers.txt.new"), PayloadBytes("SERVERS.TXT"))
        << "the replacement stays pending";
}

// Yes to the restart in this throwaway prefix: the restart ends every
// process of the prefix, this test's too, so a second run of this program
// after it (AfterTheRestart) checks that the replacement was carried out.
const char STARTED_MARKER[] = "C:\\tests\\restart-started";
const char SURVIVED_MARKER[] = "C:\\tests\\restart-survived";
const char RESTART_FOLDER[] = "C:\\tests\\restarted\\";

TEST_F(InstallTest, RestartNowReplacesTheFileInUse)
{
    const std::string strFolder = RESTART_FOLDER;
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
    WriteFileBytes(strFolder + "servers.txt", "an older list in use");
    const FileHolder holder(strFolder + "servers.txt");
    ASSERT_TRUE(holder.Holds());
    Installation installation;
    Script script;
    script.strInstallFolder = strFolder;
    script.answers = {IDYES};
    WriteFileBytes(STARTED_MARKER, "the installation started\r\n");
    installation.Go(script);
    WriteFileBytes(SURVIVED_MARKER, "no restart ended this program\r\n");
    ADD_FAILURE() << "the restart did not end this program";
}

TEST_F(InstallTest, AfterTheRestart)
{
    ASSERT_TRUE(FileExists(STARTED_MARKER)) << "the first run did not start the installation";
    EXPECT_FALSE(FileExists(SURVIVED_MARKER)) << "the first run was not ended by a restart";
    const std::string strFolder = RESTART_FOLDER;
    EXPECT_EQ(ReadFileBytes(strFolder + "servers.txt"), PayloadBytes("SERVERS.TXT"));
    EXPECT_FALSE(FileExists(strFolder + "servers.txt.new"));
    EXPECT_TRUE(MultiStringValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, "PendingFileRenameOperations")
                    .empty());
}

// Shortcuts switched off on the page, or a shortcut folder that is missing.
TEST_F(InstallTest, ShortcutsOffOrTheirFolderMissing)
{
    const std::string strShortcuts = SpecialFolder(CSIDL_PROGRAMS);
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    {
        SCOPED_TRACE("off");
        Script script;
        script.bClearShortcuts = true;
        const Outcome run = Installation().Go(script);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(run.boxes, std::vector<std::string>{SUCCEEDED});
        EXPECT_FALSE(FileExists(strShortcuts + "Kronvik Internet Time Synchronizer for Windows 2.3.lnk"));
        CSetupInfo info;
        ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
        EXPECT_EQ(info.GetInstallShortcuts(), 0);
        EXPECT_EQ(std::string(info.GetShortcutFolder()), strShortcuts);
        EXPECT_EQ(std::string(info.GetFile(0).GetShortcut().GetLinkPath()),
                  "Kronvik Internet Time Synchronizer for Windows 2.3.lnk");
    }
    {
        SCOPED_TRACE("missing folder");
        Installation installation;
        Script script;
        const Outcome run = installation.Go(script, [](WizardRobot& robot) {
            WizardRobot::SetText(robot.PageItem(1022), "C:\\no such menu\\");
        });
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(run.boxes, std::vector<std::string>{FAILED}) << "no message of its own";
        CSetupInfo info;
        ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
        EXPECT_EQ(std::string(info.GetFile(0).GetShortcut().GetLinkPath()),
                  "C:\\no such menu\\Kronvik Internet Time Synchronizer for Windows 2.3.lnk");
    }
}

// Packages changed in a copy of setup.exe.
struct PackageCase {
    const char* pszName;
    std::function<bool(const std::string& strExe)> change;
    std::vector<std::string> boxes;
    std::function<void(const Outcome& run, const std::string& strFolder)> check;
};

TEST_F(InstallTest, ChangedPackages)
{
    const PackageCase cases[] = {
        {"a missing payload resource",
         [](const std::string& strExe) {
             return UpdateModuleResource(strExe, "FILES", "KRONVIK.DLL", nullptr);
         },
         {"Error extracting file 'kronvik.dll'.", FAILED},
         [](const Outcome&, const std::string& strFolder) {
             EXPECT_FALSE(FileExists(strFolder + "kronvik.dll"));
             EXPECT_EQ(ReadFileBytes(strFolder + "kronvik.exe"), PayloadBytes("KRONVIK.EXE"));
             EXPECT_EQ(ReadFileBytes(SystemDir() + "zkuninstall.exe"), PayloadBytes("ZKUNINSTALL.EXE"));
             CSetupInfo info;
             ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
             EXPECT_EQ(std::string(info.GetFile(4).GetFileName()), "kronvik.dll");
             EXPECT_EQ(std::string(info.GetFile(4).GetFolder()), "");
             EXPECT_EQ(std::string(info.GetFile(4).GetShortcut().GetTarget()), "");
         }},
        {"a registry entry of type 3",
         [](const std::string& strExe) {
             return EditPackage(strExe, [](CSetupInfo& info) { info.GetRegEntry(0).SetValueType(3); });
         },
         {FAILED},
         [](const Outcome&, const std::string&) {
             // The key is opened (and so created) before the type is looked at.
             std::string strDefault;
             EXPECT_FALSE(ReadString(HKEY_CURRENT_USER, PRODUCT_KEY, "", strDefault));
             EXPECT_TRUE(ReadString(HKEY_LOCAL_MACHINE, PRODUCT_KEY, "", strDefault))
                 << "the others are written";
         }},
        {"no file entries",
         [](const std::string& strExe) {
             return EditPackage(strExe, [](CSetupInfo& info) { info.SetFileCount(0); });
         },
         {SUCCEEDED},
         [](const Outcome& run, const std::string& strFolder) {
             ASSERT_FALSE(run.statusTexts.empty());
             EXPECT_EQ(run.statusTexts.front(), "Updating Registry...");
             EXPECT_EQ(run.nProgressAtEnd, 100);
             EXPECT_FALSE(FileExists(strFolder + "kronvik.exe"));
             EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
             EXPECT_TRUE(FileExists(strFolder + "uninstall.dat"));
         }},
        {"a file's own entries with macros",
         [](const std::string& strExe) {
             return EditPackage(strExe, [](CSetupInfo& info) {
                 CSetupFile& exe = info.GetFile(0);
                 exe.SetFlags(exe.GetFlags() | FF_REGISTRY);
                 exe.SetRegEntryCount(2);
                 CSetupRegEntry& run = exe.GetRegEntry(0);
                 run.SetRootKey(0x80000001);
                 run.SetKey(RUN_KEY);
                 run.SetValueName("Kronvik @INSTALLNAME");
                 run.SetValueData("@INSTALLLOCATION /background @INSTALLLOCATION");
                 CSetupRegEntry& number = exe.GetRegEntry(1);
                 number.SetRootKey(0x80000002);
                 number.SetKey(PRODUCT_KEY);
                 number.SetValueName("Folder");
                 number.SetValueData("@INSTALLPATH");
                 number.SetDwordData(7);
                 number.SetValueType(RVT_DWORD);
             });
         },
         {SUCCEEDED},
         [](const Outcome&, const std::string& strFolder) {
             EXPECT_EQ(StringValue(HKEY_CURRENT_USER, RUN_KEY, "Kronvik kronvik.exe"),
                       strFolder + "kronvik.exe /background @INSTALLLOCATION");
             EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, PRODUCT_KEY, "Folder"), strFolder)
                 << "a DWORD entry is written as its expanded string";
             CSetupInfo info;
             ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
             EXPECT_EQ(std::string(info.GetFile(0).GetRegEntry(1).GetValueData()), strFolder);
             EXPECT_EQ(info.GetFile(0).GetRegEntry(1).GetValueType(), RVT_STRING);
         }},
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        TestFolder exe("package");
        const std::string strExe = exe.File("setup.exe");
        ASSERT_TRUE(CopyFileA(SETUP_EXE, strExe.c_str(), FALSE));
        ASSERT_TRUE(c.change(strExe));
        TestFolder work("target");
        const std::string strFolder = work.Path() + "\\";
        Script script;
        script.strInstallFolder = strFolder;
        const Outcome run = Installation(strExe).Go(script);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(run.boxes, c.boxes);
        EXPECT_EQ(run.strStatusAtEnd, "Finished.");
        EXPECT_EQ(run.buttonsAfter, (Buttons{false, false, false, true}));
        EXPECT_EQ(run.dwExitCode, 0u);
        c.check(run, strFolder);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
        RegDeleteKeyA(HKEY_CURRENT_USER, PRODUCT_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, PRODUCT_KEY);
        for (const std::string& strName : work.Files())
            DeleteFileA(work.File(strName.c_str()).c_str());
    }
}

// E: is a tmpfs of 64 KiB. The payload bound for the install folder is
// 59802 bytes in 20 pages of 4 KiB: the location page's check passes on the
// bytes, but kronvik.dll (13824 bytes) finds only 8 KiB left when its turn
// comes, and the uninstall data finds nothing.
TEST_F(InstallTest, FileThatDoesNotFitAtCopyTime)
{
    const std::string strFolder = "E:\\Kronvik\\";
    const char NO_SPACE_FILE[] = "Insufficient disk space available on selected drive.";
    Script script;
    script.strInstallFolder = strFolder;
    const Outcome run = Installation().Go(script);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(run.boxes.size(), 3u);
    EXPECT_EQ(run.boxes[0], NO_SPACE_FILE);
    EXPECT_EQ(run.boxes[1], strFolder + "uninstall.dat: The disk is full.")
        << "the write error of the uninstall data, in its own words";
    EXPECT_EQ(run.boxes[2], FAILED);
    EXPECT_FALSE(FileExists(strFolder + "kronvik.dll"));
    EXPECT_EQ(ReadFileBytes(strFolder + "HandShort.bmp.sample"), PayloadBytes("HANDSHORT.BMP.SAMPLE"));
    EXPECT_EQ(run.buttonsAfter, (Buttons{false, false, false, true}));
}

// What the prefix holds, to compare before the install and after the
// uninstall: every file and folder below C:\ (with its size) and the
// exported HKLM and HKCU, each value line tagged with its key, sorted.
// C:\tests is this program's own folder with the snapshots in it.
const char SNAPSHOT_FOLDER[] = "C:\\tests\\";

void ListFiles(const std::string& strFolder, std::vector<std::string>& lines)
{
    WIN32_FIND_DATAA data;
    const HANDLE hFind = FindFirstFileA((strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        const std::string strPath = strFolder + strName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (strPath + "\\" == SNAPSHOT_FOLDER)
                continue;
            lines.push_back(strPath + "\\");
            ListFiles(strPath + "\\", lines);
        } else {
            lines.push_back(strPath + " " + std::to_string(data.nFileSizeLow));
        }
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
}

// regedit's export (UTF-16) as "[key] line" for every line, sorted.
std::vector<std::string> ExportRegistry(const char* pszRoot)
{
    const std::string strFile = std::string(SNAPSHOT_FOLDER) + "export.reg";
    DeleteFileA(strFile.c_str());
    std::string strCommand = "regedit.exe /E " + strFile + " " + pszRoot;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<std::string> lines;
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return lines;
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const std::string strBytes = ReadFileBytes(strFile);
    std::string strLine;
    std::string strKey;
    // Narrowed by dropping the high bytes: enough to tell lines apart.
    for (std::size_t i = 2; i + 1 < strBytes.size(); i += 2) {
        const char ch = strBytes[i];
        if (ch == '\r')
            continue;
        if (ch != '\n') {
            strLine += ch;
            continue;
        }
        if (!strLine.empty() && strLine[0] == '[')
            strKey = strLine;
        else if (!strLine.empty())
            lines.push_back(strKey + " " + strLine);
        strLine.clear();
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What Wine itself rewrites at every start of the prefix, left out: the
// display driver's keys (a new GUID and the start time each time) and the
// host's fonts it registers (values naming files outside the prefix).
const char* const WINE_OWN[] = {
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\",
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\"
    "{4D36E968-E325-11CE-BFC1-08002BE10318}\\",
    "=\"\\\\??\\\\unix\\\\",
};

bool IsWineOwn(const std::string& strLine)
{
    for (const char* pszMarker : WINE_OWN)
        if (strLine.find(pszMarker) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> Snapshot()
{
    std::vector<std::string> lines;
    ListFiles("C:\\", lines);
    for (const char* pszRoot : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
        for (const std::string& strLine : ExportRegistry(pszRoot))
            if (!IsWineOwn(strLine))
                lines.push_back(std::string(pszRoot) + " " + strLine);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void StoreLines(const std::string& strPath, const std::vector<std::string>& lines)
{
    std::string strBytes;
    for (const std::string& strLine : lines)
        strBytes += strLine + "\n";
    WriteFileBytes(strPath, strBytes);
}

std::vector<std::string> LoadLines(const std::string& strPath)
{
    std::vector<std::string> lines;
    const std::string strBytes = ReadFileBytes(strPath);
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = strBytes.find('\n', nStart)) != std::string::npos;
         nStart = nEnd + 1)
        lines.push_back(strBytes.substr(nStart, nEnd - nStart));
    return lines;
}

const char BEFORE_SNAPSHOT[] = "C:\\tests\\before-install.txt";
const char UNINSTALL_QUESTION[] = "Do you want to completely remove Kronvik Internet Time "
                                  "Synchronizer for Windows 2.3 and all of its components?";
const char REMOVED_AFTER_RESTART[] = "Kronvik Internet Time Synchronizer for Windows 2.3 was "
                                     "removed. Restart Windows to complete the removal of the "
                                     "files in use.";

// Starts the command line as the list of installed programs does and
// answers the boxes in turn; their texts and the exit code come back.
struct UninstallRun {
    std::vector<std::string> boxes;
    DWORD dwExitCode = 0xFFFFFFFF;
};

UninstallRun RunUninstallCommand(std::string strCommand, const std::vector<int>& answers)
{
    UninstallRun run;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        ADD_FAILURE() << "cannot start " << strCommand;
        return run;
    }
    WizardRobot robot(pi.dwProcessId);
    for (const int nAnswer : answers) {
        const WizardRobot::Box box = robot.WaitForBox();
        if (!box.hWnd)
            break;
        run.boxes.push_back(box.strText);
        robot.Answer(box, nAnswer);
    }
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the uninstaller did not end: " << strCommand;
        TerminateProcess(pi.hProcess, 0xFFFFFFFF);
    }
    GetExitCodeProcess(pi.hProcess, &run.dwExitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}

// Install, then the registered uninstall command, answered Yes. The
// uninstaller's own exe (shared, in the system folder) is in use and goes
// at the restart; UninstallThenRestart, the second run, compares.
TEST_F(InstallTest, UninstallRemovesWhatSetupWrote)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const std::string strShortcuts = SpecialFolder(CSIDL_PROGRAMS);
    StoreLines(BEFORE_SNAPSHOT, Snapshot());
    const Outcome install = Installation().Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(install.boxes, std::vector<std::string>{SUCCEEDED});
    WriteFileBytes(strFolder + "kronlog.txt", "made by the program at run time");

    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"), {IDYES, IDOK});
    EXPECT_EQ(run.boxes, (std::vector<std::string>{UNINSTALL_QUESTION, REMOVED_AFTER_RESTART}));
    EXPECT_EQ(run.dwExitCode, 0u);

    EXPECT_FALSE(FileExists(strFolder)) << "the emptied install folder goes";
    for (const char* pszLink : {"Kronvik Internet Time Synchronizer for Windows 2.3.lnk",
                                "Kronvik Internet Time Synchronizer for Windows 2.3 Help.lnk"})
        EXPECT_FALSE(FileExists(strShortcuts + pszLink)) << pszLink;
    for (const char* pszKey : {UNINSTALL_KEY, APP_PATHS_KEY, PRODUCT_KEY,
                               "Software\\Kronvik Project Contributors"})
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, pszKey)) << pszKey;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Kronvik Project Contributors"));
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    DWORD dwCount = 0;
    EXPECT_FALSE(ReadDword(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str(), dwCount));
    const std::vector<std::string> pending =
        MultiStringValue(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, "PendingFileRenameOperations");
    EXPECT_EQ(pending, std::vector<std::string>{"\\??\\" + strUninstaller})
        << "deleted at the restart: a null target";
}

TEST_F(InstallTest, UninstallThenRestart)
{
    EXPECT_FALSE(FileExists(SystemDir() + "zkuninstall.exe"));
    const std::vector<std::string> before = LoadLines(BEFORE_SNAPSHOT);
    const auto exported = [](const std::vector<std::string>& lines, const char* pszRoot) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& strLine) {
            return strLine.rfind(std::string(pszRoot) + " [", 0) == 0;
        });
    };
    ASSERT_TRUE(exported(before, "HKEY_LOCAL_MACHINE") && exported(before, "HKEY_CURRENT_USER"))
        << "the first run took no snapshot of the registry";
    const std::vector<std::string> after = Snapshot();
    std::vector<std::string> gone;
    std::vector<std::string> added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::string strGone;
    for (const std::string& strLine : gone)
        strGone += strLine + "\n";
    std::string strAdded;
    for (const std::string& strLine : added)
        strAdded += strLine + "\n";
    EXPECT_EQ(strGone, "");
    EXPECT_EQ(strAdded, "");
}

// The uninstaller alone, on data files made here: one product whose one
// installed file, keep.txt, lies in its install folder.
class UninstallData {
public:
    UninstallData() : m_data("data"), m_program("program")
    {
        m_strFolder = m_data.Path() + "\\";
        WriteFileBytes(m_strFolder + "keep.txt", "installed");
        std::string strBytes;
        EXPECT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", "ZKUNINSTALL.EXE", strBytes));
        WriteFileBytes(Program(), strBytes);
        m_info.SetProductName("Kronvik Test");
        m_info.SetVersionMajor("1");
        m_info.SetVersionMinor("0");
        m_info.SetInstallLocation(m_strFolder.c_str());
        m_info.SetFileCount(1);
        m_info.GetFile(0).SetFileName("keep.txt");
        m_info.GetFile(0).SetFolder(m_strFolder.c_str());
    }

    CSetupInfo& Info() { return m_info; }
    const std::string& Folder() const { return m_strFolder; }
    std::string DataPath() const { return m_strFolder + "uninstall.dat"; }
    std::string Program() const { return m_program.File("zkuninstall.exe"); }
    bool Store() { return StoreSetupInfo(DataPath(), m_info); }

    UninstallRun Run(const std::string& strOptions, const std::vector<int>& answers) const
    {
        return RunUninstallCommand("\"" + Program() + "\" " + strOptions + "\"" + DataPath() + "\"",
                                   answers);
    }

private:
    TestFolder m_data;
    TestFolder m_program;
    std::string m_strFolder;
    CSetupInfo m_info;
};

const char TEST_QUESTION[] =
    "Do you want to completely remove Kronvik Test 1.0 and all of its components?";

// A data file that cannot be used: one box, exit code 1, nothing removed,
// nothing outside the install folder touched.
TEST_F(InstallTest, UninstallRefusesBadDataFiles)
{
    const std::string strOutside = "C:\\sentinel.txt";
    struct Case {
        const char* pszName;
        std::function<void(UninstallData&)> make;
        const char* pszWhy;  // the box after the data file's quoted path, or before the path named
        std::string strNamed; // the path the box names; empty: the data file itself
    };
    const Case cases[] = {
        {"missing", [](UninstallData&) {}, "cannot be read", ""},
        {"truncated",
         [](UninstallData& d) {
             ASSERT_TRUE(d.Store());
             const std::string strBytes = ReadFileBytes(d.DataPath());
             WriteFileBytes(d.DataPath(), strBytes.substr(0, strBytes.size() / 2));
         },
         "is damaged or of another version", ""},
        {"schema 3",
         [](UninstallData& d) {
             d.Info().SetSchema(3);
             ASSERT_TRUE(d.Store());
         },
         "is damaged or of another version", ""},
        {"an entry in C:\\",
         [](UninstallData& d) {
             d.Info().GetFile(0).SetFileName("sentinel.txt");
             d.Info().GetFile(0).SetFolder("C:\\");
             ASSERT_TRUE(d.Store());
         },
         nullptr, "C:\\sentinel.txt"},
        {"an entry in ..\\..\\",
         [](UninstallData& d) {
             d.Info().GetFile(0).SetFolder("..\\..\\");
             ASSERT_TRUE(d.Store());
         },
         nullptr, "..\\..\\keep.txt"},
        {"a relative install folder",
         [](UninstallData& d) {
             d.Info().SetInstallLocation("data\\");
             ASSERT_TRUE(d.Store());
         },
         nullptr, "data\\"},
        {"a link outside the shortcut folder",
         [](UninstallData& d) {
             d.Info().SetShortcutFolder((d.Folder() + "Start\\").c_str());
             d.Info().GetFile(0).GetShortcut().SetLinkPath("C:\\sentinel.txt");
             ASSERT_TRUE(d.Store());
         },
         nullptr, "C:\\sentinel.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteFileBytes(strOutside, "not the product's");
        UninstallData data;
        c.make(data);
        ASSERT_FALSE(HasFatalFailure());
        const bool bStored = FileExists(data.DataPath());
        const UninstallRun run = data.Run("", {IDOK});
        const std::string strExpected =
            c.pszWhy ? "The uninstall data file \"" + data.DataPath() + "\" " + c.pszWhy +
                           ". Nothing was removed."
                     : "The uninstall data file names a path that is not a full path below a "
                       "drive's root: \"" + c.strNamed + "\". Nothing was removed.";
        EXPECT_EQ(run.boxes, std::vector<std::string>{strExpected});
        EXPECT_EQ(run.dwExitCode, 1u);
        EXPECT_EQ(ReadFileBytes(strOutside), "not the product's");
        EXPECT_EQ(ReadFileBytes(data.Folder() + "keep.txt"), "installed");
        EXPECT_EQ(FileExists(data.DataPath()), bStored);
    }
    DeleteFileA(strOutside.c_str());
}

// The question answered No, Yes, and not asked in the silent form.
TEST_F(InstallTest, UninstallAsksOnceUnlessSilent)
{
    struct Case {
        const char* pszName;
        const char* pszOptions;
        std::vector<int> answers;
        std::vector<std::string> boxes;
        DWORD dwExitCode;
        bool bRemoved;
    };
    const Case cases[] = {
        {"No", "", {IDNO}, {TEST_QUESTION}, 3, false},
        {"Yes", "", {IDYES, IDOK}, {TEST_QUESTION, "Kronvik Test 1.0 was removed completely."}, 0,
         true},
        {"silent", "/S ", {}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        UninstallData data;
        ASSERT_TRUE(data.Store());
        WriteFileBytes(data.Folder() + "notes.txt", "the user's");
        const UninstallRun run = data.Run(c.pszOptions, c.answers);
        EXPECT_EQ(run.boxes, c.boxes);
        EXPECT_EQ(run.dwExitCode, c.dwExitCode);
        EXPECT_EQ(FileExists(data.Folder() + "keep.txt"), !c.bRemoved);
        EXPECT_EQ(FileExists(data.DataPath()), !c.bRemoved);
        EXPECT_EQ(ReadFileBytes(data.Folder() + "notes.txt"), "the user's")
            << "the folder stays with the user's file in it";
    }
}

} // namespace
