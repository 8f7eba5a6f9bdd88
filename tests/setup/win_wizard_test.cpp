// The wizard of the real setup.exe, driven by the robot as a user would:
// the button states of each step, Back, Cancel and the checks of the
// location page with their messages. The build's setup.exe lies beside
// this program (C:\tests).
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "res/resource.h"
#include "win_test_support.h"
#include "wizard/wizarddialog.h"
#include "wizard_robot.h"

namespace {

const char SETUP_EXE[] = "C:\\tests\\setup.exe";
const char CONFIRM[] = "This will install Kronvik Internet Time Synchronizer for Windows 2.3 to "
                       "your system.\nDo you want to continue?";
const char PROPOSED_FOLDER[] = "C:\\Program Files\\Kronvik\\";
const char SELECT_LOCATION[] = "Please select location.";
const char SELECT_SHORTCUTS[] = "Please select location for the shortcuts.";
const char NO_SPACE[] =
    "Insufficient disk space available on selected drive. Please select another install location.";


using Buttons = WizardRobot::Buttons;

std::string AskCreate(const std::string& strFolder)
{
    return "'" + strFolder + "' does not exist. Do you want to create this directory?";
}

bool FolderExists(const std::string& strPath)
{
    const DWORD dwAttributes = GetFileAttributesA(strPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The control id of the window with the focus in the wizard's thread, 0 for none.
int FocusId(const WizardRobot& robot)
{
    const HWND hFocus = robot.Focus();
    return hFocus ? GetDlgCtrlID(hFocus) : 0;
}

// Starts setup.exe, confirms message 1 and waits for the welcome page.
class WizardTest : public ::testing::Test {
protected:
    void StartWizard()
    {
        ASSERT_TRUE(m_setup.Started());
        const WizardRobot::Box box = m_robot.WaitForBox();
        ASSERT_NE(box.hWnd, nullptr) << "message 1 did not come";
        ASSERT_EQ(box.strText, CONFIRM);
        m_robot.Answer(box, IDYES);
        ASSERT_NE(m_robot.WaitForFrame(), nullptr);
        ASSERT_TRUE(m_robot.WaitForPage(162));
    }

    void GoToLocationPage()
    {
        ASSERT_NO_FATAL_FAILURE(StartWizard());
        m_robot.ClickPage(IDC_ACCEPT);
        m_robot.ClickFrame(ID_WIZNEXT);
        ASSERT_TRUE(m_robot.WaitForPage(163));
    }

    void ExpectEnded()
    {
        DWORD dwExitCode = 1;
        ASSERT_TRUE(m_setup.WaitForExit(&dwExitCode)) << "setup.exe did not end";
        EXPECT_EQ(dwExitCode, 0u);
    }

    SetupProcess m_setup{SETUP_EXE};
    WizardRobot m_robot{m_setup.ProcessId()};
};

// The rows of the button-state table, in order, up to the Installing page.
TEST_F(WizardTest, ButtonStatesOfEachStep)
{
    ASSERT_NO_FATAL_FAILURE(StartWizard());
    EXPECT_EQ(WizardRobot::Text(m_robot.Frame()), "Setup");
    EXPECT_TRUE(WizardRobot::Checked(m_robot.PageItem(IDC_DECLINE)));
    EXPECT_FALSE(WizardRobot::Checked(m_robot.PageItem(IDC_ACCEPT)));
    EXPECT_EQ(m_robot.FrameButtons(), (Buttons{false, false, true, false})) << "opened";
    EXPECT_EQ(WizardRobot::Text(m_robot.PageItem(1019)).rfind(
                  "KRONVIK INTERNET TIME SYNCHRONIZER FOR WINDOWS 2.3\r\n", 0),
              0u)
        << "the licence, with CR LF line ends";

    m_robot.ClickPage(IDC_ACCEPT);
    EXPECT_EQ(m_robot.FrameButtons(), (Buttons{false, true, true, false})) << "accepted";

    m_robot.ClickFrame(ID_WIZNEXT);
    ASSERT_TRUE(m_robot.WaitForPage(163));
    EXPECT_EQ(m_robot.FrameButtons(), (Buttons{true, true, true, false})) << "location page";
    EXPECT_EQ(WizardRobot::Text(m_robot.PageItem(IDC_INSTALL_FOLDER)), PROPOSED_FOLDER);

    m_robot.ClickFrame(ID_WIZBACK);
    ASSERT_TRUE(m_robot.WaitForPage(162));
    EXPECT_EQ(m_robot.FrameButtons(), (Buttons{false, true, true, false})) << "back";

    m_robot.ClickFrame(ID_WIZNEXT);
    ASSERT_TRUE(m_robot.WaitForPage(163));
    const std::string strFolder = m_setup.Work().File("Kronvik") + "\\";
    WizardRobot::SetText(m_robot.PageItem(IDC_INSTALL_FOLDER), strFolder);
    m_robot.ClickFrame(ID_WIZNEXT);
    const WizardRobot::Box box = m_robot.WaitForBox();
    EXPECT_EQ(box.strText, AskCreate(strFolder));
    m_robot.Answer(box, IDYES);
    ASSERT_TRUE(m_robot.WaitForPage(164));
    EXPECT_EQ(m_robot.FrameButtons(), (Buttons{false, false, false, false})) << "installing";
    EXPECT_TRUE(FolderExists(strFolder));
    const WizardRobot::Box closing = m_robot.WaitForBox();
    ASSERT_NE(closing.hWnd, nullptr) << "the installation's closing message";
    m_robot.Answer(closing, IDOK);
    m_robot.Sync();
    EXPECT_EQ(m_robot.FrameButtons(), (Buttons{false, false, false, true})) << "installed";
    EXPECT_EQ(FocusId(m_robot), static_cast<int>(ID_WIZFINISH))
        << "the focus on Finish after a walk with the mouse";

    m_robot.ClickFrame(ID_WIZFINISH);
    ExpectEnded();
}

TEST_F(WizardTest, BackKeepsTheAcceptanceAndDeclineTakesNextAway)
{
    ASSERT_NO_FATAL_FAILURE(GoToLocationPage());
    m_robot.ClickFrame(ID_WIZBACK);
    ASSERT_TRUE(m_robot.WaitForPage(162));
    EXPECT_TRUE(WizardRobot::Checked(m_robot.PageItem(IDC_ACCEPT)));
    EXPECT_TRUE(WizardRobot::Enabled(m_robot.FrameItem(ID_WIZNEXT)));

    const struct {
        int nRadio;
        bool bNext;
    } clicks[] = {{IDC_DECLINE, false}, {IDC_DECLINE, false}, {IDC_ACCEPT, true}, {IDC_ACCEPT, true}, {IDC_DECLINE, false}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.nRadio);
        m_robot.ClickPage(click.nRadio);
        EXPECT_EQ(WizardRobot::Enabled(m_robot.FrameItem(ID_WIZNEXT)), click.bNext);
    }
}

// Cancel ends setup at once, and nothing has been written but temporary
// files, which are gone.
TEST(Wizard, CancelOnEitherPageEndsSetupAndLeavesNothing)
{
    for (const UINT nPage : {162u, 163u}) {
        SCOPED_TRACE(nPage);
        SetupProcess setup(SETUP_EXE);
        WizardRobot robot(setup.ProcessId());
        const WizardRobot::Box box = robot.WaitForBox();
        ASSERT_NE(box.hWnd, nullptr);
        robot.Answer(box, IDYES);
        ASSERT_NE(robot.WaitForFrame(), nullptr);
        ASSERT_TRUE(robot.WaitForPage(162));
        if (nPage == 163) {
            robot.ClickPage(IDC_ACCEPT);
            robot.ClickFrame(ID_WIZNEXT);
            ASSERT_TRUE(robot.WaitForPage(163));
        }
        robot.ClickFrame(IDCANCEL);
        DWORD dwExitCode = 1;
        ASSERT_TRUE(setup.WaitForExit(&dwExitCode));
        EXPECT_EQ(dwExitCode, 2u) << "cancelled";
        EXPECT_TRUE(robot.NoBoxAppears());
        EXPECT_TRUE(setup.Temp().Entries().empty());
        EXPECT_FALSE(FolderExists(PROPOSED_FOLDER));
    }
}

TEST_F(WizardTest, ShortcutCheckBoxSwitchesItsFolderAndKeepsTheText)
{
    ASSERT_NO_FATAL_FAILURE(GoToLocationPage());
    const std::string strShortcuts = WizardRobot::Text(m_robot.PageItem(IDC_SHORTCUT_FOLDER));
    EXPECT_FALSE(strShortcuts.empty());
    EXPECT_EQ(strShortcuts.back(), '\\');
    for (const bool bOn : {false, true, false}) {
        SCOPED_TRACE(bOn);
        m_robot.ClickPage(IDC_INSTALL_SHORTCUTS);
        EXPECT_EQ(WizardRobot::Checked(m_robot.PageItem(IDC_INSTALL_SHORTCUTS)), bOn);
        EXPECT_EQ(WizardRobot::Enabled(m_robot.PageItem(IDC_SHORTCUT_FOLDER)), bOn);
        EXPECT_EQ(WizardRobot::Enabled(m_robot.PageItem(IDC_BROWSE_SHORTCUT)), bOn);
        EXPECT_TRUE(WizardRobot::Enabled(m_robot.PageItem(IDC_INSTALL_SHORTCUTS)));
        EXPECT_TRUE(WizardRobot::Enabled(m_robot.PageItem(IDC_BROWSE_INSTALL)));
        EXPECT_EQ(WizardRobot::Text(m_robot.PageItem(IDC_SHORTCUT_FOLDER)), strShortcuts);
    }
}

// The ids of the controls that Tab visits from the focus on, until it
// comes back to where it started (at most 12 presses).
std::vector<int> TabRound(WizardRobot& robot)
{
    std::vector<int> ids;
    const HWND hStart = robot.Focus();
    for (int i = 0; i < 12; ++i) {
        robot.PressKeyOnFocus(VK_TAB);
        const HWND hFocus = robot.Focus();
        ids.push_back(hFocus ? GetDlgCtrlID(hFocus) : 0);
        if (hFocus == hStart)
            break;
    }
    return ids;
}

// What a keyboard user meets on one page: the page a control parent, the
// default button and the round of Tab from the focus on.
void ExpectKeyboardPage(WizardRobot& robot, const std::vector<int>& tabRound)
{
    EXPECT_TRUE(GetWindowLongPtrA(robot.Page(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_EQ(robot.DefaultButtonId(), static_cast<int>(ID_WIZNEXT));
    EXPECT_EQ(TabRound(robot), tabRound) << "Tab in reading order, page and buttons";
}

// The whole wizard with the keyboard alone: Tab, Escape that ends nothing,
// Enter for Next, and Enter for Finish once the installation is done.
TEST_F(WizardTest, KeyboardAloneWalksTheWizard)
{
    ASSERT_NO_FATAL_FAILURE(StartWizard());
    const HWND hLicence = m_robot.PageItem(IDC_LICENCE);
    EXPECT_EQ(SendMessageA(hLicence, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "licence at its top";
    DWORD dwStart = 1, dwEnd = 1;
    SendMessageA(hLicence, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                 reinterpret_cast<LPARAM>(&dwEnd));
    EXPECT_EQ(dwStart, 0u);
    EXPECT_EQ(dwEnd, 0u) << "nothing of the licence selected";
    EXPECT_EQ(FocusId(m_robot), IDC_LICENCE) << "the focus on the page's first control";

    m_robot.ClickPage(IDC_ACCEPT);
    ExpectKeyboardPage(m_robot, {ID_WIZNEXT, IDCANCEL, IDC_LICENCE, IDC_ACCEPT});

    m_robot.PressKeyOnFocus(VK_ESCAPE);
    EXPECT_TRUE(m_robot.FrameExists()) << "Escape on the welcome page";
    EXPECT_EQ(m_robot.PageShown(), 162u);

    m_robot.PressKey(m_robot.PageItem(IDC_ACCEPT), VK_RETURN);
    ASSERT_TRUE(m_robot.WaitForPage(163)) << "Enter is Next";
    EXPECT_EQ(FocusId(m_robot), IDC_INSTALL_FOLDER) << "the focus on the page's first control";
    ExpectKeyboardPage(m_robot, {IDC_BROWSE_INSTALL, IDC_INSTALL_SHORTCUTS, IDC_SHORTCUT_FOLDER,
                        IDC_BROWSE_SHORTCUT, ID_WIZBACK, ID_WIZNEXT, IDCANCEL, IDC_INSTALL_FOLDER});

    m_robot.PressKeyOnFocus(VK_ESCAPE);
    EXPECT_TRUE(m_robot.FrameExists()) << "Escape on the location page";
    EXPECT_EQ(m_robot.PageShown(), 163u);
    EXPECT_TRUE(m_robot.NoBoxAppears());

    const std::string strFolder = m_setup.Work().File("Kronvik") + "\\";
    WizardRobot::SetText(m_robot.PageItem(IDC_INSTALL_FOLDER), strFolder);
    m_robot.PressKey(m_robot.PageItem(IDC_INSTALL_FOLDER), VK_RETURN);
    const WizardRobot::Box box = m_robot.WaitForBox();
    ASSERT_EQ(box.strText, AskCreate(strFolder));
    m_robot.Answer(box, IDYES);
    ASSERT_TRUE(m_robot.WaitForPage(164));
    const WizardRobot::Box closing = m_robot.WaitForBox();
    ASSERT_NE(closing.hWnd, nullptr);
    m_robot.Answer(closing, IDOK);
    m_robot.Sync();
    EXPECT_EQ(FocusId(m_robot), static_cast<int>(ID_WIZFINISH)) << "the focus on Finish";
    EXPECT_EQ(m_robot.DefaultButtonId(), static_cast<int>(ID_WIZFINISH));
    m_robot.PressKeyOnFocus(VK_RETURN);
    ExpectEnded();
}

// A message of the wizard is owned by the frame and centred on it, and a
// long path in it is shortened in its middle to at most 80 characters.
TEST_F(WizardTest, MessageOverTheFrameWithALongPathShortened)
{
    ASSERT_NO_FATAL_FAILURE(GoToLocationPage());
    std::string strFolder = m_setup.Work().File("Kronvik");
    for (int i = 0; i < 8; ++i)
        strFolder += "\\a folder of the product " + std::to_string(i);
    strFolder += "\\";
    ASSERT_GT(strFolder.size(), 200u);
    WizardRobot::SetText(m_robot.PageItem(IDC_INSTALL_FOLDER), strFolder);
    m_robot.ClickFrame(ID_WIZNEXT);
    const WizardRobot::Box box = m_robot.WaitForBox();
    ASSERT_NE(box.hWnd, nullptr);
    const std::string strShown = box.strText.substr(1, box.strText.find("' does") - 1);
    EXPECT_EQ(box.strText, AskCreate(strShown));
    EXPECT_LE(strShown.size(), 80u);
    EXPECT_EQ(strShown.substr(0, 3), "C:\\");
    const std::string strEnd = "...\\a folder of the product 7\\";
    ASSERT_GE(strShown.size(), strEnd.size());
    EXPECT_EQ(strShown.substr(strShown.size() - strEnd.size()), strEnd);
    EXPECT_EQ(strFolder.rfind(strShown.substr(0, strShown.find("...")), 0), 0u)
        << "the beginning of the path kept";

    EXPECT_EQ(GetWindow(box.hWnd, GW_OWNER), m_robot.Frame());
    RECT rcBox{}, rcFrame{};
    GetWindowRect(box.hWnd, &rcBox);
    GetWindowRect(m_robot.Frame(), &rcFrame);
    EXPECT_NEAR((rcBox.left + rcBox.right) / 2, (rcFrame.left + rcFrame.right) / 2, 1);
    EXPECT_NEAR((rcBox.top + rcBox.bottom) / 2, (rcFrame.top + rcFrame.bottom) / 2, 1);
    m_robot.Answer(box, IDNO);
    EXPECT_TRUE(m_robot.WaitForPage(163));
}

// Next on the location page: each case types its entries, expects the
// messages in order (answering each as given) and the page it ends on.
struct ExpectedBox {
    std::string strText;
    int nAnswer;
};

struct LocationCase {
    const char* pszName;
    std::function<std::string(const TestFolder& work)> installFolder;
    const char* pszShortcutFolder; // null: the proposal stays
    bool bClearShortcuts;
    std::function<std::vector<ExpectedBox>(const TestFolder& work)> boxes;
    UINT nPageAfter;
    std::function<void(const TestFolder& work)> check;
};

std::string In(const TestFolder& work, const char* pszPath)
{
    return work.File(pszPath);
}

TEST(Wizard, LocationPageChecksItsEntriesOnNext)
{
    const LocationCase cases[] = {
        {"empty box", [](const TestFolder&) { return std::string(); }, nullptr, false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         nullptr},
        {"C becomes C\\, too short", [](const TestFolder&) { return std::string("C"); }, nullptr,
         false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         nullptr},
        {"C: becomes C:\\, a drive's root", [](const TestFolder&) { return std::string("C:"); },
         nullptr, false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         nullptr},
        {"a drive's root", [](const TestFolder&) { return std::string("C:\\"); }, nullptr, false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         nullptr},
        {"a .. in the path",
         [](const TestFolder& w) { return In(w, "Apps\\..\\Kronvik\\"); }, nullptr, false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         [](const TestFolder& w) { EXPECT_FALSE(FolderExists(In(w, "Apps"))); }},
        {"forward slashes",
         [](const TestFolder&) { return std::string("C:/Program Files/Kronvik"); }, nullptr, false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         nullptr},
        {"shortcuts on, no shortcut folder", [](const TestFolder& w) { return In(w, "a\\"); }, "",
         false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_SHORTCUTS, IDOK}}; }, 163,
         nullptr},
        {"shortcuts off, the empty shortcut folder is not tested",
         [](const TestFolder& w) { return In(w, "a\\"); }, "", true,
         [](const TestFolder& w) {
             return std::vector<ExpectedBox>{{AskCreate(In(w, "a\\")), IDNO}};
         },
         163, nullptr},
        {"network path: not below a drive's root",
         [](const TestFolder&) { return std::string("\\\\s\\apps\\Kronvik\\"); }, nullptr, false,
         [](const TestFolder&) { return std::vector<ExpectedBox>{{SELECT_LOCATION, IDOK}}; }, 163,
         nullptr},
        {"typed without backslash, declined",
         [](const TestFolder& w) { return In(w, "typed"); }, nullptr, false,
         [](const TestFolder& w) {
             return std::vector<ExpectedBox>{{AskCreate(In(w, "typed\\")), IDNO}};
         },
         163, [](const TestFolder& w) { EXPECT_FALSE(FolderExists(In(w, "typed"))); }},
        {"two levels missing, accepted",
         [](const TestFolder& w) { return In(w, "new\\sub\\"); }, nullptr, false,
         [](const TestFolder& w) {
             return std::vector<ExpectedBox>{{AskCreate(In(w, "new\\sub\\")), IDYES}};
         },
         164,
         [](const TestFolder& w) {
             EXPECT_TRUE(FolderExists(In(w, "new\\sub")));
             RemoveDirectoryA(In(w, "new\\sub").c_str());
             RemoveDirectoryA(In(w, "new").c_str());
         }},
        {"a drive that does not exist: the folder cannot be made, no word of space",
         [](const TestFolder&) { return MissingDriveRoot() + "Kronvik\\"; }, nullptr, false,
         [](const TestFolder&) {
             return std::vector<ExpectedBox>{{"Unable to create " + MissingDriveRoot() +
                                                  "Kronvik\\. The new directory was not created.",
                                              IDOK}};
         },
         163, nullptr},
        {"a level is a file",
         [](const TestFolder& w) {
             WriteFileBytes(In(w, "file"), "x");
             return In(w, "file\\sub\\");
         },
         nullptr, false,
         [](const TestFolder& w) {
             return std::vector<ExpectedBox>{
                 {AskCreate(In(w, "file\\sub\\")), IDYES},
                 {"Unable to create " + In(w, "file\\sub\\") + ". The new directory was not created.",
                  IDOK}};
         },
         163, nullptr},
        {"levels made before one that cannot be made are removed again",
         [](const TestFolder& w) { return In(w, "made\\deeper\\no|name\\"); }, nullptr, false,
         [](const TestFolder& w) {
             return std::vector<ExpectedBox>{
                 {AskCreate(In(w, "made\\deeper\\no|name\\")), IDYES},
                 {"Unable to create " + In(w, "made\\deeper\\no|name\\") +
                      ". The new directory was not created.",
                  IDOK}};
         },
         163, [](const TestFolder& w) { EXPECT_FALSE(FolderExists(In(w, "made"))); }},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetupProcess setup(SETUP_EXE);
        WizardRobot robot(setup.ProcessId());
        ASSERT_EQ(robot.WalkToLocationPage(), "");

        const std::string strTyped = c.installFolder(setup.Work());
        WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), strTyped);
        if (c.pszShortcutFolder)
            WizardRobot::SetText(robot.PageItem(IDC_SHORTCUT_FOLDER), c.pszShortcutFolder);
        if (c.bClearShortcuts)
            robot.ClickPage(IDC_INSTALL_SHORTCUTS);
        robot.ClickFrame(ID_WIZNEXT);
        for (const ExpectedBox& expected : c.boxes(setup.Work())) {
            const WizardRobot::Box box = robot.WaitForBox();
            ASSERT_NE(box.hWnd, nullptr) << "no box for: " << expected.strText;
            EXPECT_EQ(box.strCaption, "Setup");
            EXPECT_EQ(box.strText, expected.strText);
            robot.Answer(box, expected.nAnswer);
        }
        EXPECT_TRUE(robot.NoBoxAppears());
        ASSERT_TRUE(robot.WaitForPage(c.nPageAfter));
        if (c.nPageAfter == 163) {
            EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), strTyped)
                << "the box keeps the text as typed";
            EXPECT_EQ(robot.FrameButtons(), (Buttons{true, true, true, false}));
        }
        if (c.check)
            c.check(setup.Work());
    }
}

// A folder name the ANSI code page cannot hold is refused with message
// 19 rather than changed into a near one; the page stays and nothing is
// created under either name.
TEST_F(WizardTest, LocationPageRefusesNamesTheCodePageCannotHold)
{
    ASSERT_NO_FATAL_FAILURE(GoToLocationPage());
    const struct {
        const wchar_t* pszTyped;
        const char* pszNear; // what the code page would make of it
    } cases[] = {
        {L"C:\\\x03A9mega\\Kronvik\\", "C:\\Omega"},
        {L"C:\\\x041F\x0440\x043E\\Kronvik\\", "C:\\???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszNear);
        const HWND hBox = m_robot.PageItem(IDC_INSTALL_FOLDER);
        ASSERT_TRUE(SetWindowTextW(hBox, c.pszTyped));
        m_robot.ClickFrame(ID_WIZNEXT);
        const WizardRobot::Box box = m_robot.WaitForBox();
        ASSERT_NE(box.hWnd, nullptr);
        EXPECT_EQ(box.strText, SELECT_LOCATION);
        m_robot.Answer(box, IDOK);
        EXPECT_TRUE(m_robot.NoBoxAppears());
        EXPECT_EQ(m_robot.PageShown(), 163u);
        EXPECT_FALSE(FolderExists(c.pszNear));
        std::wstring strRoot(c.pszTyped);
        strRoot = strRoot.substr(0, strRoot.find(L'\\', 3));
        EXPECT_EQ(GetFileAttributesW(strRoot.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Run with drive T: on a tmpfs smaller than the package's payload
// (tests/e2e/small-drive-run); the page stays with message 18, and a
// folder on C: passes afterwards.
using WizardSmallDrive = WizardTest;

TEST_F(WizardSmallDrive, NoSpaceOnTheInstallDriveGivesMessage18)
{
    ASSERT_TRUE(FolderExists("T:\\")) << "drive T: is not mapped";
    ASSERT_NO_FATAL_FAILURE(GoToLocationPage());
    WizardRobot::SetText(m_robot.PageItem(IDC_INSTALL_FOLDER), "T:\\Kronvik\\");
    m_robot.ClickFrame(ID_WIZNEXT);
    const WizardRobot::Box box = m_robot.WaitForBox();
    EXPECT_EQ(box.strText, NO_SPACE);
    m_robot.Answer(box, IDOK);
    EXPECT_TRUE(m_robot.NoBoxAppears());
    EXPECT_EQ(m_robot.PageShown(), 163u);
    EXPECT_FALSE(FolderExists("T:\\Kronvik"));

    WizardRobot::SetText(m_robot.PageItem(IDC_INSTALL_FOLDER), "C:\\Program Files\\");
    m_robot.ClickFrame(ID_WIZNEXT);
    EXPECT_TRUE(m_robot.WaitForPage(164));
}

} // namespace
