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

#include "core/contract.h"
#include "core/createdfolders.h"
#include "core/setupinfo.h"
#include "engine/fileinstall.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/sha256.h"
#include "res/resource.h"
#include "win_test_support.h"
#include "wizard/wizarddialog.h"
#include "wizard_robot.h"

namespace {


const char SUCCEEDED[] = "Installation was completed successfully.";
const char FAILED[] = "Setup was unable to install all items successfully. Please uninstall the "
                      "application to remove any partially installed parts and reinstall.";
const char ASK_RESTART[] = "You will have to restart Windows to complete installation. Do you "
                           "want to restart Windows now?";
const char RESTART_LATER[] = "Installation will be completed after you restart Windows.";
const char RESTART_FAILED[] = "Setup is unable to reboot system. You may not have the priviledge "
                              "to do so.\n\nInstallation will be completed after Windows is "
                              "restarted.";


using Buttons = WizardRobot::Buttons;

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
    int nFocusAfter = 0; // the control id with the focus once Finish is the way out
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
        ASSERT_EQ(robot.WalkToLocationPage(), "");
        if (!script.strInstallFolder.empty())
            WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), script.strInstallFolder);
        if (script.bClearShortcuts)
            robot.ClickPage(IDC_INSTALL_SHORTCUTS);
        if (onLocationPage)
            onLocationPage(robot);
        const std::string strFolder = WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER));
        robot.ClickFrame(ID_WIZNEXT);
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
        const HWND hStatus = robot.PageItem(IDC_STATUS);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::size_t nAnswered = 0;
        while (std::chrono::steady_clock::now() < end) {
            char szText[MAX_PATH] = "";
            GetWindowTextA(hStatus, szText, sizeof szText);
            if (szText[0] && (run.statusTexts.empty() || run.statusTexts.back() != szText))
                run.statusTexts.push_back(szText);
            const bool bDone = WizardRobot::Enabled(robot.FrameItem(ID_WIZFINISH));
            const WizardRobot::Box box = robot.WaitForBoxWithin(bDone ? 700 : 10);
            if (!box.hWnd) {
                if (bDone)
                    break;
                continue;
            }
            GetWindowTextA(hStatus, szText, sizeof szText);
            if (run.nProgressAtEnd < 0 && std::string(szText) == "Finished.") {
                run.nProgressAtEnd =
                    static_cast<int>(SendMessageA(robot.PageItem(IDC_PROGRESS), PBM_GETPOS, 0, 0));
                run.strStatusAtEnd = szText;
            }
            run.boxes.push_back(box.strText);
            robot.Answer(box, nAnswered < script.answers.size() ? script.answers[nAnswered] : IDOK);
            ++nAnswered;
        }
        run.buttonsAfter = robot.FrameButtons();
        const HWND hFocus = robot.Focus();
        run.nFocusAfter = hFocus ? GetDlgCtrlID(hFocus) : 0;
        if (robot.FrameExists() && WizardRobot::Enabled(robot.FrameItem(ID_WIZFINISH)))
            robot.ClickFrame(ID_WIZFINISH);
        ASSERT_TRUE(m_setup.WaitForExit(&run.dwExitCode)) << "setup.exe did not end";
    }

    SetupProcess m_setup;
};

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
    EXPECT_EQ(run.nFocusAfter, static_cast<int>(ID_WIZFINISH));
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

    ExpectShippedPackageAt(strFolder, strShortcuts);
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
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str()), 1u)
        << "a reinstall counts the shared file once";
    EXPECT_FALSE(SameTime(WriteTime(strFolder + "uninstall.dat"), dataTime)) << "replaced";
    CSetupInfo info;
    EXPECT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
    EXPECT_TRUE(second.Setup().Temp().Entries().empty());
}

// servers.txt of an earlier version is in use while setup installs.
struct InUseCase {
    const char* pszName;
    bool bLeftoverNew;  // a servers.txt.new from an earlier run lies there
};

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
        EXPECT_EQ(run.nFocusAfter, static_cast<int>(ID_WIZFINISH));
        EXPECT_EQ(run.dwExitCode, 5u) << "installed, the restart completes it";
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
    EXPECT_EQ(run.nFocusAfter, static_cast<int>(ID_WIZFINISH));
    EXPECT_EQ(run.dwExitCode, 5u);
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
    EXPECT_TRUE(PendingRenames().empty());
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
        EXPECT_EQ(run.dwExitCode, c.boxes.back() == FAILED ? 4u : 0u);
        c.check(run, strFolder);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, UNINSTALL_KEY);
        RegDeleteKeyA(HKEY_CURRENT_USER, PRODUCT_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, PRODUCT_KEY);
        for (const std::string& strName : work.Files())
            DeleteFileA(work.File(strName.c_str()).c_str());
    }
}

// E: is a tmpfs of 80 KiB. The payload bound for the install folder is
// 75162 bytes in 24 pages of 4 KiB: the location page's check passes on the
// bytes, but kronvik.dll (13824 bytes) finds only 8 KiB left when its turn
// comes, and the uninstall data finds nothing.
// Drive E: is a tmpfs of 1 MiB, filled here but for the free space of each
// case. The page counts every file of the install folder in whole clusters
// and the uninstall data beside them: 64 KiB hold the payload's 59,802
// bytes, not its clusters; the clusters of the files alone leave no room
// for the data file.
TEST_F(InstallTest, SpaceCheckCountsClustersAndTheUninstallData)
{
    const std::string strFolder = "E:\\Kronvik\\";
    const char NO_SPACE[] = "Insufficient disk space available on selected drive. Please select "
                            "another install location.";
    DWORD dwSectors = 0, dwBytes = 0, dwFree = 0, dwTotal = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &dwSectors, &dwBytes, &dwFree, &dwTotal));
    const ULONGLONG ullCluster = static_cast<ULONGLONG>(dwSectors) * dwBytes;
    ULONGLONG ullPayload = 0;
    ULONGLONG ullClusters = 0;
    for (const Payload& p : PAYLOAD) {
        if (p.bSystemDir)
            continue;
        const ULONGLONG ullSize = PayloadBytes(p.pszResource).size();
        ullPayload += ullSize;
        ullClusters += (ullSize + ullCluster - 1) / ullCluster * ullCluster;
    }
    // Room for the bytes and a data file of a page, in whole clusters, but
    // less than the files take in clusters.
    const ULONGLONG ullBytesFit = (ullPayload + 4096 + ullCluster - 1) / ullCluster * ullCluster;
    ASSERT_LT(ullBytesFit, ullClusters) << "the files waste too little of their clusters for the case";

    const struct {
        const char* pszName;
        ULONGLONG ullFree;
        bool bFits;
    } cases[] = {
        {"the bytes fit, the clusters do not", ullBytesFit, false},
        {"the files' clusters alone: no room for the data file", ullClusters, false},
        {"room for the data file too", ullClusters + 3 * ullCluster, true},
    };
    const std::string strFiller = "E:\\filler";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        DeleteFileA(strFiller.c_str());
        ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &dwSectors, &dwBytes, &dwFree, &dwTotal));
        const ULONGLONG ullFreeNow = static_cast<ULONGLONG>(dwFree) * ullCluster;
        ASSERT_GT(ullFreeNow, c.ullFree);
        WriteFileBytes(strFiller, std::string(static_cast<std::size_t>(ullFreeNow - c.ullFree), 'f'));
        ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &dwSectors, &dwBytes, &dwFree, &dwTotal));
        ASSERT_EQ(static_cast<ULONGLONG>(dwFree) * ullCluster, c.ullFree);

        if (c.bFits) {
            Script script;
            script.strInstallFolder = strFolder;
            const Outcome run = Installation().Go(script);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(run.boxes, std::vector<std::string>{SUCCEEDED});
            ExpectPayloadInstalled(strFolder);
            EXPECT_TRUE(FileExists(strFolder + "uninstall.dat"));
            continue;
        }
        SetupProcess setup(SETUP_EXE);
        WizardRobot robot(setup.ProcessId());
        ASSERT_EQ(robot.WalkToLocationPage(), "");
        WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), strFolder);
        robot.ClickFrame(ID_WIZNEXT);
        const WizardRobot::Box box = robot.WaitForBox();
        EXPECT_EQ(box.strText, NO_SPACE);
        robot.Answer(box, IDOK);
        EXPECT_EQ(robot.PageShown(), 163u);
        EXPECT_FALSE(FileExists(strFolder));
        robot.ClickFrame(IDCANCEL);
        DWORD dwExitCode = 0;
        EXPECT_TRUE(setup.WaitForExit(&dwExitCode));
    }
}

// The uninstall data cannot take the place of what holds its name (a
// folder here): the install fails, no part of the data is left beside
// it, and the product's entry, which would name it, is gone.
TEST_F(InstallTest, UninstallDataThatCannotBeWrittenTakesTheEntryAway)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((strFolder + "uninstall.dat").c_str(), nullptr));
    const Outcome run = Installation().Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.boxes, std::vector<std::string>{FAILED});
    EXPECT_EQ(run.dwExitCode, 4u);
    ExpectPayloadInstalled(strFolder);
    std::vector<std::string> entries = FolderEntries(strFolder.substr(0, strFolder.size() - 1));
    std::vector<std::string> payload;
    for (const Payload& p : PAYLOAD)
        if (!p.bSystemDir)
            payload.push_back(p.pszFile);
    payload.push_back("uninstall.dat");
    std::sort(payload.begin(), payload.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, payload) << "nothing beside the files and the folder in the way";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
}

// A file that cannot be written (a folder of its name holds its place
// here, denied as on a write-protected drive) is a failed copy with
// message 11, not a file in use: nothing waits for a restart.
TEST_F(InstallTest, UnwritableFileIsAFailedCopy)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const std::string strFile = strFolder + "servers.txt";
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(strFile.c_str(), nullptr));
    const Outcome run = Installation().Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.boxes, (std::vector<std::string>{"Fatal error installing 'servers.txt'.", FAILED}));
    EXPECT_EQ(run.nFocusAfter, static_cast<int>(ID_WIZFINISH)) << "after a failure too";
    EXPECT_NE(GetFileAttributesA(strFile.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(FileExists(strFile + ".new"));
    EXPECT_TRUE(PendingRenames().empty());
}

const char BEFORE_SNAPSHOT[] = "C:\\tests\\before-install.txt";
const char UNINSTALL_QUESTION[] = "Do you want to completely remove Kronvik Internet Time "
                                  "Synchronizer for Windows 2.3 and all of its components?";
const char REMOVED_AFTER_RESTART[] = "Kronvik Internet Time Synchronizer for Windows 2.3 was "
                                     "removed. Restart Windows to complete the removal of the "
                                     "files in use.";

// Install, then the registered uninstall command, answered Yes.
// kronvik.dll, held open here, is in use: it goes at the restart, and the
// install folder after it; the uninstaller's own exe (shared, in the
// system folder) is gone at once, its private copy and that copy's folder
// go at the restart too. UninstallThenRestart, the second run, compares.
TEST_F(InstallTest, UninstallRemovesWhatSetupWrote)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const std::string strShortcuts = SpecialFolder(CSIDL_PROGRAMS);
    StoreLines(BEFORE_SNAPSHOT, Snapshot());
    const Outcome install = Installation().Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(install.boxes, std::vector<std::string>{SUCCEEDED});
    WriteFileBytes(strFolder + "kronlog.txt", "made by the program at run time");
    const std::string strHeld = strFolder + "kronvik.dll";
    const HANDLE hHeld = CreateFileA(strHeld.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);

    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"), {IDYES, IDOK});
    CloseHandle(hHeld);
    EXPECT_EQ(run.boxes, (std::vector<std::string>{UNINSTALL_QUESTION, REMOVED_AFTER_RESTART}));
    EXPECT_EQ(run.dwExitCode, 5u) << "removed, a restart completes it";

    std::vector<std::string> left;
    ListFiles(strFolder, left);
    EXPECT_EQ(left, std::vector<std::string>{strHeld + " " +
                                             std::to_string(PayloadBytes("KRONVIK.DLL").size())})
        << "only the file in use is left until the restart";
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
    EXPECT_FALSE(FileExists(strUninstaller));
    const std::string strFolderNoSlash = strFolder.substr(0, strFolder.size() - 1);
    const SplitRenames pending = SplitUninstallerCopy(PendingRenames());
    EXPECT_EQ(pending.others, (std::vector<std::string>{"\\??\\" + strHeld, "",
                                                        "\\??\\" + strFolderNoSlash, ""}))
        << "deleted at the restart: each with a null target, the folder last";
    EXPECT_EQ(pending.copy,
              (std::vector<std::string>{"ended.exe", "zkuninstall.exe", "(folder)"}));
}

// The install folder's parents that setup made are in the uninstall data
// after the setup information, also after a second install into the same
// folder, and the uninstaller removes them once empty: all of them, or
// those below a folder the user has put a file in.
TEST_F(InstallTest, UninstallRemovesTheParentFoldersSetupMade)
{
    const std::string strFolder = "C:\\Apps\\Sub\\Kronvik\\";
    const struct {
        const char* pszName;
        int nInstalls;
        const char* pszUserFile; // put there after the install; null: none
        std::vector<std::string> left;
    } cases[] = {
        {"all empty", 1, nullptr, {}},
        {"installed twice", 2, nullptr, {}},
        {"a file of the user's in the top one", 1, "C:\\Apps\\notes.txt", {"C:\\Apps"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        for (int i = 0; i < c.nInstalls; ++i) {
            Script script;
            script.strInstallFolder = strFolder;
            const Outcome install = Installation().Go(script);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(install.boxes, std::vector<std::string>{SUCCEEDED});
        }

        const std::string strData = ReadFileBytes(strFolder + "uninstall.dat");
        CMemFile memory(reinterpret_cast<const BYTE*>(strData.data()), strData.size());
        CArchive archive(&memory, CArchive::load);
        CSetupInfo info;
        std::vector<CString> created;
        info.Serialize(archive);
        LoadCreatedFolders(archive, created);
        EXPECT_EQ(info.GetInstallLocation(), strFolder.c_str());
        EXPECT_EQ(created, (std::vector<CString>{"C:\\Apps\\", "C:\\Apps\\Sub\\"}));

        if (c.pszUserFile)
            WriteFileBytes(c.pszUserFile, "the user's");
        const UninstallRun run = RunUninstallCommand(
            StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"), {IDYES, IDOK});
        EXPECT_TRUE(run.dwExitCode == 0 || run.dwExitCode == 5) << run.dwExitCode;
        std::vector<std::string> left;
        for (const char* pszLevel : {"C:\\Apps", "C:\\Apps\\Sub", "C:\\Apps\\Sub\\Kronvik"})
            if (GetFileAttributesA(pszLevel) != INVALID_FILE_ATTRIBUTES)
                left.push_back(pszLevel);
        EXPECT_EQ(left, c.left);
        if (c.pszUserFile) {
            DeleteFileA(c.pszUserFile);
            RemoveDirectoryA("C:\\Apps");
        }
    }
}

// Reinstalled while servers.txt was in use, then removed before the
// restart: the waiting replacement goes with the file, so the restart
// (UninstallCancelsAReplacementAfterTheRestart, the second run) brings
// nothing back.
TEST_F(InstallTest, UninstallCancelsAReplacementWaitingForTheRestart)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const std::string strFile = strFolder + "servers.txt";
    ASSERT_EQ(Installation().Go(Script{}).boxes, std::vector<std::string>{SUCCEEDED});
    {
        const FileHolder holder(strFile);
        ASSERT_TRUE(holder.Holds());
        Script script;
        script.answers = {IDNO, IDOK};
        const Outcome reinstall = Installation().Go(script);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(reinstall.boxes, (std::vector<std::string>{ASK_RESTART, RESTART_LATER}));
        ExpectReplacementScheduled(strFile, strFile + ".new");
    }
    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"), {IDYES, IDOK});
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_FALSE(FileExists(strFile));
    EXPECT_FALSE(FileExists(strFile + ".new"));
    const std::vector<std::string> pending = PendingRenames();
    for (std::size_t i = 1; i < pending.size(); i += 2)
        EXPECT_EQ(pending[i].find("servers.txt"), std::string::npos) << pending[i];
    EXPECT_FALSE(FileExists(strFolder));
}

TEST_F(InstallTest, UninstallCancelsAReplacementAfterTheRestart)
{
    EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\servers.txt"));
    EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik"));
}

// The shared uninstaller counted once more, as by another product: the
// uninstall leaves it in place with a count of 1 (and nothing in use).
TEST_F(InstallTest, UninstallKeepsASharedFileStillCounted)
{
    const Outcome install = Installation().Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(install.boxes, std::vector<std::string>{SUCCEEDED});
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    HKEY hShared = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, 0, KEY_SET_VALUE, &hShared),
              ERROR_SUCCESS);
    const DWORD dwTwo = 2;
    RegSetValueExA(hShared, strUninstaller.c_str(), 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&dwTwo), sizeof dwTwo);
    RegCloseKey(hShared);
    const UninstallRun run = RunUninstallCommand(
        StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"), {IDYES, IDOK});
    EXPECT_EQ(run.boxes,
              (std::vector<std::string>{UNINSTALL_QUESTION,
                                        std::string(DISPLAY_NAME) + " was removed completely."}));
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str()), 1u);
    EXPECT_EQ(ReadFileBytes(strUninstaller), PayloadBytes("ZKUNINSTALL.EXE"));
    EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UNINSTALL_KEY));
    const SplitRenames pending = SplitUninstallerCopy(PendingRenames());
    EXPECT_TRUE(pending.others.empty());
    EXPECT_EQ(pending.copy, (std::vector<std::string>{"zkuninstall.exe", "(folder)"}))
        << "only the private copy waits for the restart";
}

// Nothing in use but the uninstaller: removed completely, exit code 0
// passed on by the registered program, no restart asked for, and the shared
// zkuninstall.exe (count 0) gone when the command has ended, asked or
// silent.
TEST_F(InstallTest, UninstallWithNothingInUseNeedsNoRestart)
{
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    for (const char* pszCommand : {"UninstallString", "QuietUninstallString"}) {
        SCOPED_TRACE(pszCommand);
        const bool bQuiet = pszCommand[0] == 'Q';
        const Outcome install = Installation().Go(Script{});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(install.boxes, std::vector<std::string>{SUCCEEDED});
        const UninstallRun run =
            RunUninstallCommand(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, pszCommand),
                                bQuiet ? std::vector<int>{} : std::vector<int>{IDYES, IDOK});
        EXPECT_EQ(run.boxes,
                  bQuiet ? std::vector<std::string>{}
                         : (std::vector<std::string>{UNINSTALL_QUESTION,
                                                     std::string(DISPLAY_NAME) +
                                                         " was removed completely."}));
        EXPECT_EQ(run.dwExitCode, 0u);
        EXPECT_FALSE(FileExists(strUninstaller));
        EXPECT_FALSE(FileExists("C:\\Program Files\\Kronvik\\"));
        DWORD dwCount = 0;
        EXPECT_FALSE(
            ReadDword(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str(), dwCount));
        const SplitRenames pending = SplitUninstallerCopy(PendingRenames());
        EXPECT_TRUE(pending.others.empty());
        ASSERT_GE(pending.copy.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(pending.copy.end() - 3, pending.copy.end()),
                  (std::vector<std::string>{"ended.exe", "zkuninstall.exe", "(folder)"}));
    }
}

TEST_F(InstallTest, UninstallThenRestart)
{
    EXPECT_FALSE(FileExists(SystemDir() + "zkuninstall.exe"));
    ExpectPrefixAsBefore(BEFORE_SNAPSHOT);
}

bool SetString(const std::string& strKey, const char* pszName, const std::string& strData)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG lResult = RegSetValueExA(hKey, pszName, 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(strData.c_str()),
                                        static_cast<DWORD>(strData.size() + 1));
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS;
}

bool SetRootString(HKEY hRoot, const char* pszKey, const char* pszName, const char* pszData)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(hRoot, pszKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG lResult =
        RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszData),
                       static_cast<DWORD>(lstrlenA(pszData) + 1));
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS;
}

const DWORD ROOT_CLASSES = 0x80000000;
const DWORD ROOT_USER = 0x80000001;
const DWORD ROOT_MACHINE = 0x80000002;

struct ForeignValue {
    HKEY hRoot;
    const char* pszKey;
    const char* pszName;
};
const ForeignValue FOREIGN_VALUES[] = {
    {HKEY_CURRENT_USER, "Software\\Victim", "Data"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Victim"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Victim"},
    {HKEY_CLASSES_ROOT, "Victim", "Data"},
    {HKEY_LOCAL_MACHINE,
     "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\victim.exe", ""},
    {HKEY_LOCAL_MACHINE,
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Victim App 1.0",
     "UninstallString"},
};

// What a data file could name that is not Kronvik's: files, an App Paths
// key, keys and values of others, another product's entry. Each exists
// with its sentinel value; Untouched() says whether all still do.
class ForeignThings {
public:
    ForeignThings()
    {
        EXPECT_TRUE(CreateDirectoryA(FOLDER, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        for (const std::string& strFile : Files())
            WriteFileBytes(strFile, "not the product's");
        for (const ForeignValue& v : FOREIGN_VALUES)
            EXPECT_TRUE(SetRootString(v.hRoot, v.pszKey, v.pszName, "not the product's"))
                << v.pszKey;
    }

    static constexpr const char* FOLDER = "C:\\Victim\\";

    static std::vector<std::string> Files()
    {
        return {std::string(FOLDER) + "thesis.doc", SystemDir() + "important.dll"};
    }

    bool Untouched() const
    {
        bool bUntouched = true;
        for (const std::string& strFile : Files())
            if (ReadFileBytes(strFile) != "not the product's") {
                ADD_FAILURE() << strFile << " touched";
                bUntouched = false;
            }
        for (const ForeignValue& v : FOREIGN_VALUES)
            if (StringValue(v.hRoot, v.pszKey, v.pszName) != "not the product's") {
                ADD_FAILURE() << v.pszKey << "\\" << v.pszName << " touched";
                bUntouched = false;
            }
        return bUntouched;
    }

};

void AddRegEntry(CSetupInfo& info, DWORD dwRoot, const char* pszKey, const char* pszName,
                 DWORD dwFlags)
{
    const DWORD n = info.GetRegEntryCount();
    info.SetRegEntryCount(n + 1);
    CSetupRegEntry& entry = info.GetRegEntry(n);
    entry.SetRootKey(dwRoot);
    entry.SetKey(pszKey);
    entry.SetValueName(pszName);
    entry.SetFlags(dwFlags);
}

void AddFile(CSetupInfo& info, const std::string& strFolder, const char* pszName, DWORD dwFlags)
{
    const DWORD n = info.GetFileCount();
    info.SetFileCount(n + 1);
    info.GetFile(n).SetFolder(strFolder.c_str());
    info.GetFile(n).SetFileName(pszName);
    info.GetFile(n).SetFlags(dwFlags);
}

// Anyone who can write the install folder rewrites uninstall.dat to name
// what is not Kronvik's; the registered command refuses it, as its digest
// is not the one setup recorded, and removes nothing at all.
TEST_F(InstallTest, UninstallRefusesDataNotWrittenBySetup)
{
    const std::string strFolder = "C:\\Program Files\\Kronvik\\";
    const Outcome install = Installation().Go(Script{});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(install.boxes, std::vector<std::string>{SUCCEEDED});
    const ForeignThings foreign;
    CSetupInfo info;
    ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
    info.SetProductName("Victim App");
    info.SetVersionMajor("1");
    info.SetVersionMinor("0");
    info.SetFileCount(0);
    info.SetRegEntryCount(0);
    AddFile(info, ForeignThings::FOLDER, "thesis.doc", 0);
    AddFile(info, SystemDir(), "important.dll", FF_REMOVEONLY);
    AddFile(info, ForeignThings::FOLDER, "victim.exe", FF_APPPATH);
    AddRegEntry(info, ROOT_USER, "Software\\Victim", "", RF_UNINSTALLONLY);
    AddRegEntry(info, ROOT_MACHINE, RUN_KEY, "Victim", 0);
    ASSERT_TRUE(StoreSetupInfo(strFolder + "uninstall.dat", info));

    for (const char* pszValue : {"UninstallString", "QuietUninstallString"}) {
        SCOPED_TRACE(pszValue);
        const std::string strCommand = StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, pszValue);
        const UninstallRun run = RunUninstallCommand(strCommand, {IDOK});
        EXPECT_EQ(run.boxes,
                  std::vector<std::string>{"The uninstall data file \"" + strFolder +
                                           "uninstall.dat\" was not written by setup for a "
                                           "product in the list of installed programs. Nothing "
                                           "was removed."});
        EXPECT_EQ(run.dwExitCode, 4u);
        EXPECT_TRUE(foreign.Untouched());
        ExpectPayloadInstalled(strFolder);
        EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"), DISPLAY_NAME);
    }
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

    ~UninstallData() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, EntryKey().c_str()); }
    UninstallData(const UninstallData&) = delete;
    UninstallData& operator=(const UninstallData&) = delete;

    CSetupInfo& Info() { return m_info; }
    const std::string& Folder() const { return m_strFolder; }
    std::string DataPath() const { return m_strFolder + "uninstall.dat"; }
    std::string Program() const { return m_program.File("zkuninstall.exe"); }
    std::string EntryKey() const
    {
        return std::string(KEY_UNINSTALL_LIST) + "\\Kronvik Test 1.0";
    }
    // The data file and, as setup leaves them, the entry in the list of
    // installed programs that names it and its digest.
    bool Store()
    {
        if (!StoreSetupInfo(DataPath(), m_info))
            return false;
        const std::string strBytes = ReadFileBytes(DataPath());
        return SetString(EntryKey(), "UninstallString",
                         "\"" + Program() + "\" \"" + DataPath() + "\"") &&
               SetString(EntryKey(), UNINSTALL_DATA_DIGEST_VALUE,
                         Sha256Hex(strBytes.data(), strBytes.size()));
    }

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

// A data file that cannot be used: one box, exit code 4, nothing removed,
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
        EXPECT_EQ(run.dwExitCode, 4u);
        EXPECT_EQ(ReadFileBytes(strOutside), "not the product's");
        EXPECT_EQ(ReadFileBytes(data.Folder() + "keep.txt"), "installed");
        EXPECT_EQ(FileExists(data.DataPath()), bStored);
    }
    DeleteFileA(strOutside.c_str());
}

// A data file whose digest matches still names only what the product can
// own: anything beyond is refused as damaged and nothing is removed.
TEST_F(InstallTest, UninstallRefusesEntriesTheProductCannotOwn)
{
    const ForeignThings foreign;
    struct Case {
        const char* pszName;
        std::function<void(CSetupInfo&)> make;
    };
    const Case cases[] = {
        {"a file outside the install folder",
         [](CSetupInfo& i) { AddFile(i, ForeignThings::FOLDER, "thesis.doc", 0); }},
        {"a remove-only file in the system folder",
         [](CSetupInfo& i) { AddFile(i, SystemDir(), "important.dll", FF_REMOVEONLY); }},
        {"a shared file outside the system folder",
         [](CSetupInfo& i) { AddFile(i, ForeignThings::FOLDER, "thesis.doc", FF_SHARED); }},
        {"an App Paths name outside the install folder",
         [](CSetupInfo& i) { AddFile(i, SystemDir(), "victim.exe", FF_SHARED | FF_APPPATH); }},
        {"another publisher's key",
         [](CSetupInfo& i) { AddRegEntry(i, ROOT_USER, "Software\\Victim", "", RF_UNINSTALLONLY); }},
        {"the whole Run key",
         [](CSetupInfo& i) { AddRegEntry(i, ROOT_MACHINE, RUN_KEY, "", RF_UNINSTALLONLY); }},
        {"another program's Run value",
         [](CSetupInfo& i) { AddRegEntry(i, ROOT_USER, RUN_KEY, "Victim", RF_UNINSTALLONLY); }},
        {"a key of another root",
         [](CSetupInfo& i) { AddRegEntry(i, ROOT_CLASSES, "Victim", "Data", 0); }},
        {"a file's entry in another product's key",
         [](CSetupInfo& i) {
             i.GetFile(0).SetRegEntryCount(1);
             CSetupRegEntry& entry = i.GetFile(0).GetRegEntry(0);
             entry.SetRootKey(ROOT_MACHINE);
             entry.SetKey("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Victim App 1.0");
             entry.SetValueName("UninstallString");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        UninstallData data;
        data.Info().SetFolderName("Kronvik Test");
        data.Info().SetPublisher("Kronvik Test Contributors");
        c.make(data.Info());
        ASSERT_TRUE(data.Store());
        const UninstallRun run = data.Run("", {IDOK});
        EXPECT_EQ(run.boxes, std::vector<std::string>{"The uninstall data file \"" +
                                                      data.DataPath() +
                                                      "\" is damaged or of another version. "
                                                      "Nothing was removed."});
        EXPECT_EQ(run.dwExitCode, 4u);
        EXPECT_TRUE(foreign.Untouched());
        EXPECT_EQ(ReadFileBytes(data.Folder() + "keep.txt"), "installed");
    }
}

// No data file named, or an option it does not know: the usage in a box,
// exit code 1, nothing removed.
TEST_F(InstallTest, UninstallShowsItsUsage)
{
    const std::string strUsage = "\n\nUsage: zkuninstall.exe [/S] \"uninstall data file\"\n\n"
                                 "/S\tremoves without asking and shows only errors.";
    const std::string strNoFile = "No uninstall data file was given. Nothing was removed.";
    const std::string strUnknown = "Unknown option. Nothing was removed.";
    UninstallData data;
    ASSERT_TRUE(data.Store());
    const std::string strProgram = "\"" + data.Program() + "\"";
    const std::string strData = " \"" + data.DataPath() + "\"";
    const struct {
        std::string strCommand;
        std::string strBox;
    } cases[] = {
        {strProgram, strNoFile},
        {strProgram + " /S", strNoFile},
        {strProgram + " /X" + strData, strUnknown},
        {strProgram + " /S /Q" + strData, strUnknown},
        {strProgram + " /Silent" + strData, strUnknown},
        // The private copy's switch, given to a program that is no copy.
        {strProgram + " /RUNASCOPY:0,0 " + strProgram + strData, strUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strCommand);
        const std::vector<std::string> pendingBefore = PendingRenames();
        const UninstallRun run = RunUninstallCommand(c.strCommand, {IDOK});
        EXPECT_EQ(run.boxes, std::vector<std::string>{c.strBox + strUsage});
        EXPECT_EQ(run.dwExitCode, 1u);
        EXPECT_TRUE(FileExists(data.Folder() + "keep.txt"));
        EXPECT_TRUE(FileExists(data.DataPath()));
        EXPECT_TRUE(FileExists(data.Program()));
        EXPECT_EQ(PendingRenames(), pendingBefore) << "no copy made, nothing scheduled";
    }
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
        {"No", "", {IDNO}, {TEST_QUESTION}, 2, false},
        {"Yes", "", {IDYES, IDOK}, {TEST_QUESTION, "Kronvik Test 1.0 was removed completely."}, 0,
         true},
        {"silent", "/S ", {}, {}, 0, true},
        {"silent, in lower case", "/s ", {}, {}, 0, true},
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

// What cannot go is listed in a box, also in the silent form, and the exit
// code says so: here an App Paths key someone else added a subkey to.
TEST_F(InstallTest, UninstallListsWhatItLeft)
{
    const std::string strKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\keep.txt";
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (strKey + "\\Extra").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    UninstallData data;
    data.Info().GetFile(0).SetFlags(FF_APPPATH);
    ASSERT_TRUE(data.Store());
    const UninstallRun run = data.Run("/S ", {IDOK});
    EXPECT_EQ(run.boxes, std::vector<std::string>{"Kronvik Test 1.0 could not be removed "
                                                  "completely. Left in place:\n" + strKey});
    EXPECT_EQ(run.dwExitCode, 4u);
    EXPECT_FALSE(FileExists(data.Folder() + "keep.txt")) << "the rest is removed";
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (strKey + "\\Extra").c_str()));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (strKey + "\\Extra").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, strKey.c_str());
}

// On the 95 family a file in use is deleted at the next start by a "NUL="
// line of WININIT.INI's [rename] section; the folder holding it stays, as
// WININIT.INI cannot delete folders. UninstallOnWindows98AfterTheRestart,
// the second run, looks after the restart.
const char WIN98_FOLDER[] = "C:\\Kronvik 98\\";

TEST_F(InstallTest, UninstallOnWindows98UsesWininit)
{
    OSVERSIONINFOA osvi{};
    osvi.dwOSVersionInfoSize = sizeof osvi;
    ASSERT_TRUE(GetVersionExA(&osvi));
    ASSERT_EQ(osvi.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS))
        << "run with the Windows version set to 98";
    const std::string strFolder = WIN98_FOLDER;
    const std::string strHeld = strFolder + "keep.txt";
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr));
    WriteFileBytes(strHeld, "installed, in use");
    WriteFileBytes(strFolder + "free.txt", "installed");
    UninstallData data;
    data.Info().SetInstallLocation(strFolder.c_str());
    data.Info().SetFileCount(2);
    data.Info().GetFile(0).SetFileName("keep.txt");
    data.Info().GetFile(0).SetFolder(strFolder.c_str());
    data.Info().GetFile(1).SetFileName("free.txt");
    data.Info().GetFile(1).SetFolder(strFolder.c_str());
    ASSERT_TRUE(data.Store());
    char szShort[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(strHeld.c_str(), szShort, sizeof szShort), 0u);

    const HANDLE hHeld = CreateFileA(strHeld.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const UninstallRun run = data.Run("", {IDYES, IDOK});
    CloseHandle(hHeld);
    EXPECT_EQ(run.boxes, (std::vector<std::string>{TEST_QUESTION,
                                                   "Kronvik Test 1.0 was removed. Restart Windows "
                                                   "to complete the removal of the files in use."}));
    EXPECT_EQ(run.dwExitCode, 5u);
    EXPECT_FALSE(FileExists(strFolder + "free.txt"));
    EXPECT_TRUE(FileExists(strHeld));
    char szWindows[MAX_PATH] = "";
    ASSERT_NE(GetWindowsDirectoryA(szWindows, sizeof szWindows), 0u);
    const std::string strIni = std::string(szWindows) + "\\WININIT.INI";
    char szSection[1024] = "";
    const DWORD nLength =
        GetPrivateProfileSectionA("rename", szSection, sizeof szSection, strIni.c_str());
    // The uninstaller's private copy follows, its folder staying.
    char szTemp[MAX_PATH] = "";
    ASSERT_NE(GetTempPathA(sizeof szTemp, szTemp), 0u);
    WIN32_FIND_DATAA found{};
    const HANDLE hFind = FindFirstFileA((std::string(szTemp) + "Setup-*").c_str(), &found);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    FindClose(hFind);
    char szCopy[MAX_PATH] = "";
    const std::string strCopy = szTemp + std::string(found.cFileName) + "\\zkuninstall.exe";
    ASSERT_NE(GetShortPathNameA(strCopy.c_str(), szCopy, sizeof szCopy), 0u);
    EXPECT_EQ(std::string(szSection, nLength),
              std::string("NUL=") + szShort + '\0' + "NUL=" + szCopy + '\0');
    EXPECT_TRUE(PendingRenames().empty()) << "nothing in the NT family's list";
}

TEST_F(InstallTest, UninstallOnWindows98AfterTheRestart)
{
    const std::string strFolder = WIN98_FOLDER;
    EXPECT_TRUE(FileExists(strFolder)) << "the test's first run made it";
    EXPECT_FALSE(FileExists(strFolder + "keep.txt"));
    RemoveDirectoryA(strFolder.c_str());
}

} // namespace
