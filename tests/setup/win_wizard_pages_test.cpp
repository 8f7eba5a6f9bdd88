// The setup's wizard and pages built in this process as CInstaller's
// RunWizard builds them, driven by the robot from a second thread: what
// only the program's own process can see (fonts, brushes, bitmaps, the
// folder browser's tree, the Installing page while it installs) and the
// keyboard on the pages.
#include "framework/winsupport.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/cmdline.h"
#include "engine/session.h"
#include "engine/systemfolders.h"
#include "engine/target.h"
#include "res/resource.h"
#include "win_test_support.h"
#include "wizard/installingpage.h"
#include "wizard/locationpage.h"
#include "wizard/setupwizard.h"
#include "wizard/welcomepage.h"
#include "wizard_robot.h"

namespace {

const int NEXT = 12324;
const int FINISH = 12325;
const int BROWSER_TREE_ID = 14145;
const int BROWSER_PROMPT_ID = 14146;

std::string CurrentDirectory()
{
    char szPath[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof szPath, szPath);
    return szPath;
}

// The frame and the three pages with a session whose setup information
// has the shipped package's folder name and the machine's folders.
class InProcessWizard {
public:
    InProcessWizard()
    {
        // As setup.exe's start-up does: the shell's browser needs COM.
        CoInitialize(nullptr);
        CSetupInfo& info = m_session.GetSetupInfo();
        info.SetFolderName("Kronvik");
        BuildTargetFolders(info);
        m_wizard.AddPage(&m_welcome, IDD_WELCOME);
        m_wizard.AddPage(&m_location, IDD_LOCATION);
        m_wizard.AddPage(&m_installing, IDD_INSTALLING);
        m_welcome.m_strLicense = "Licence text\r\nsecond line\r\n";
        m_location.m_pSession = &m_session;
        m_installing.m_pSession = &m_session;
    }

    // Runs the wizard modally while script drives it; whatever the script
    // leaves open is cancelled or finished. The result is DoModal's. The
    // location page proposes what a run without switches proposes.
    INT_PTR Run(const std::function<void(WizardRobot&)>& script)
    {
        m_location.Propose(ProposeTarget(m_session.GetSetupInfo(), SetupOptions()));
        const std::string strDirectory = CurrentDirectory();
        const INT_PTR nResult = RunWithRobot([this] { return m_wizard.DoModal(); }, script);
        // The location page's folder creation moves the current directory.
        SetCurrentDirectoryA(strDirectory.c_str());
        return nResult;
    }

    ~InProcessWizard() { CoUninitialize(); }

    CInstallSession m_session;
    CSetupWizard m_wizard;
    CInstallingPage m_installing;
    CWelcomePage m_welcome;
    CLocationPage m_location;
};

// Leaves the welcome page for the location page.
void GoToLocationPage(WizardRobot& robot)
{
    robot.ClickPage(IDC_ACCEPT);
    robot.ClickFrame(NEXT);
    ASSERT_TRUE(robot.WaitForPage(IDD_LOCATION));
}

// Leaves the location page for the installing page through a new folder
// and answers the closing message of the installation (an empty package:
// only the uninstall data is written).
void GoToInstallingPage(WizardRobot& robot, const std::string& strFolder)
{
    WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), strFolder);
    robot.ClickFrame(NEXT);
    const WizardRobot::Box box = robot.WaitForBox();
    ASSERT_NE(box.hWnd, nullptr);
    robot.Answer(box, IDYES);
    ASSERT_TRUE(robot.WaitForPage(IDD_INSTALLING));
    const WizardRobot::Box closing = robot.WaitForBox();
    ASSERT_NE(closing.hWnd, nullptr);
    EXPECT_EQ(closing.strText, "Installation was completed successfully.");
    robot.Answer(closing, IDOK);
    robot.Sync();
}

// Removes the folder the installation made, with its uninstall data.
void RemoveInstallFolder(const std::string& strFolder)
{
    DeleteFileA((strFolder + "\\uninstall.dat").c_str());
    RemoveDirectoryA(strFolder.c_str());
}

// What the Installing page's controls were told, as seen by a hook on the
// thread that runs the wizard: each status text with the number of steps
// the bar had taken when it came, and whether the page was visible then.
struct StatusEvent {
    std::string strText;
    int nSteps;
    bool bPageVisible;
};

std::vector<StatusEvent> g_events;
int g_nSteps = 0;

LRESULT CALLBACK RecordProgress(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION) {
        if (pMsg->message == PBM_STEPIT)
            ++g_nSteps;
        else if (pMsg->message == WM_SETTEXT && GetDlgCtrlID(pMsg->hwnd) == IDC_STATUS)
            g_events.push_back({reinterpret_cast<const char*>(pMsg->lParam), g_nSteps,
                                IsWindowVisible(GetParent(pMsg->hwnd)) != FALSE});
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// The display resolution this run was started for: "--logpixels=N", else 96.
int RequestedLogPixels()
{
    const std::string strLine = GetCommandLineA();
    const std::size_t nAt = strLine.find("--logpixels=");
    return nAt == std::string::npos ? 96 : std::atoi(strLine.c_str() + nAt + 12);
}

std::string BitmapBits(HBITMAP hBitmap)
{
    BITMAP bm{};
    GetObjectA(hBitmap, sizeof bm, &bm);
    std::string strBits(static_cast<std::size_t>(bm.bmWidthBytes) * bm.bmHeight, '\0');
    GetBitmapBits(hBitmap, static_cast<LONG>(strBits.size()), &strBits[0]);
    return strBits;
}

// The colour at a point given in fractions of the bitmap's width and height.
COLORREF PixelAt(HBITMAP hBitmap, double x, double y)
{
    BITMAP bm{};
    GetObjectA(hBitmap, sizeof bm, &bm);
    const HDC hDC = CreateCompatibleDC(nullptr);
    const HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    const COLORREF cr = GetPixel(hDC, static_cast<int>(bm.bmWidth * x), static_cast<int>(bm.bmHeight * y));
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    return cr;
}

struct PageLook {
    UINT nPage;
    UINT nSmallPicture;
    UINT nLargePicture;
    int nTextControl; // a label, box or button of the page drawn black on white
    UINT nCtlColorMessage;
};

// Title font, colours and picture of the page shown.
void ExpectPageLook(WizardRobot& robot, const PageLook& look, HBITMAP hLarge, bool bLarge)
{
    SCOPED_TRACE(look.nPage);
    ASSERT_EQ(robot.PageShown(), look.nPage);
    LOGFONTA font{};
    const HFONT hTitleFont =
        reinterpret_cast<HFONT>(SendMessageA(robot.PageItem(IDC_TITLE), WM_GETFONT, 0, 0));
    ASSERT_EQ(GetObjectA(hTitleFont, sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_FALSE(font.lfItalic);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");

    const HDC hDC = CreateCompatibleDC(nullptr);
    const COLORREF RED = RGB(255, 0, 0);
    const COLORREF GREEN = RGB(0, 255, 0);
    const struct {
        UINT nMsg;
        HWND hControl;
        bool bColoured;
    } requests[] = {{WM_CTLCOLORSTATIC, robot.PageItem(IDC_TITLE), true},
                    {look.nCtlColorMessage, robot.PageItem(look.nTextControl), true},
                    {WM_CTLCOLORDLG, robot.Page(), false}};
    for (const auto& request : requests) {
        SCOPED_TRACE(request.nMsg);
        SetTextColor(hDC, RED);
        SetBkColor(hDC, GREEN);
        const HBRUSH hBrush = reinterpret_cast<HBRUSH>(
            SendMessageA(robot.Page(), request.nMsg, reinterpret_cast<WPARAM>(hDC),
                         reinterpret_cast<LPARAM>(request.hControl)));
        LOGBRUSH brush{};
        ASSERT_EQ(GetObjectA(hBrush, sizeof brush, &brush), static_cast<int>(sizeof brush));
        EXPECT_EQ(brush.lbColor, RGB(255, 255, 255));
        EXPECT_EQ(GetTextColor(hDC), request.bColoured ? RGB(0, 0, 0) : RED);
        EXPECT_EQ(GetBkColor(hDC), request.bColoured ? RGB(255, 255, 255) : GREEN);
    }
    DeleteDC(hDC);

    // The large picture is loaded from 120 dpi on, the small one of the
    // template stays below; either is shown fitted to the picture column.
    EXPECT_EQ(hLarge != nullptr, bLarge);
    const HBITMAP hExpected =
        LoadBitmapA(GetModuleHandleA(nullptr),
                    MAKEINTRESOURCEA(bLarge ? look.nLargePicture : look.nSmallPicture));
    if (bLarge) {
        EXPECT_TRUE(BitmapBits(hLarge) == BitmapBits(hExpected)) << "another large picture";
    }
    const HBITMAP hShown = reinterpret_cast<HBITMAP>(
        SendMessageA(robot.PageItem(IDC_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(hShown, sizeof bm, &bm), static_cast<int>(sizeof bm));
    RECT rcColumn = {0, 0, 81, 157};
    MapDialogRect(robot.Page(), &rcColumn);
    EXPECT_EQ(bm.bmWidth, rcColumn.right);
    EXPECT_EQ(bm.bmHeight, rcColumn.bottom);
    // Where the page's own sign lies (a spark, a folder, an arrow), the
    // fitted picture has the colour of the one chosen.
    const COLORREF crShown = PixelAt(hShown, 0.5, 0.66);
    const COLORREF crChosen = PixelAt(hExpected, 0.5, 0.66);
    for (int nShift : {0, 8, 16})
        EXPECT_NEAR((crShown >> nShift) & 0xFF, (crChosen >> nShift) & 0xFF, 32)
            << "another picture is shown";
    DeleteObject(hExpected);
}

// Run at 96, 120 and 144 logical pixels per inch ("--logpixels=N").
TEST(PageLook, TitleFontColoursAndPictureOfEachPage)
{
    const HDC hScreen = GetDC(nullptr);
    const int nLogPixels = GetDeviceCaps(hScreen, LOGPIXELSX);
    ReleaseDC(nullptr, hScreen);
    ASSERT_EQ(nLogPixels, RequestedLogPixels());
    const bool bLarge = nLogPixels >= 120;

    TestFolder work("look");
    InProcessWizard wizard;
    wizard.Run([&](WizardRobot& robot) {
        ExpectPageLook(robot, {IDD_WELCOME, IDB_WELCOME_SMALL, IDB_WELCOME_LARGE, IDC_ACCEPT,
                               WM_CTLCOLORBTN},
                       wizard.m_welcome.m_bmpLarge, bLarge);
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        ExpectPageLook(robot, {IDD_LOCATION, IDB_LOCATION_SMALL, IDB_LOCATION_LARGE,
                               IDC_INSTALL_FOLDER, WM_CTLCOLOREDIT},
                       wizard.m_location.m_bmpLarge, bLarge);
        ASSERT_NO_FATAL_FAILURE(GoToInstallingPage(robot, work.File("Kronvik\\")));
        ExpectPageLook(robot, {IDD_INSTALLING, IDB_INSTALLING_SMALL, IDB_INSTALLING_LARGE,
                               IDC_STATUS, WM_CTLCOLORSTATIC},
                       wizard.m_installing.m_bmpLarge, bLarge);
    });
    RemoveInstallFolder(work.File("Kronvik"));
}

// The page is painted before the installation starts inside it, and its
// bar walks exactly to the end. The package is empty: 95 points go by
// before the uninstall data, the last 5 before "Finished.".
TEST(InstallingPage, ShownBeforeItInstallsAndItsBarWalksToTheEnd)
{
    TestFolder work("installing");
    InProcessWizard wizard;
    g_events.clear();
    g_nSteps = 0;
    const HHOOK hHook = SetWindowsHookExA(WH_CALLWNDPROCRET, &RecordProgress, nullptr,
                                          GetCurrentThreadId());
    ASSERT_NE(hHook, nullptr);
    wizard.Run([&](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        ASSERT_NO_FATAL_FAILURE(GoToInstallingPage(robot, work.File("Kronvik\\")));
    });
    UnhookWindowsHookEx(hHook);
    std::vector<std::pair<std::string, int>> seen;
    for (const StatusEvent& e : g_events) {
        seen.push_back({e.strText, e.nSteps});
        EXPECT_TRUE(e.bPageVisible) << e.strText << ": the page is shown before it installs";
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"Saving Uninstall Data...", 95},
                                                               {"Finished.", 100}}));
    EXPECT_EQ(g_nSteps, 100) << "exactly 100 steps in all";
    RemoveInstallFolder(work.File("Kronvik"));
}

// Enter as the keyboard gives it, to whatever window has the focus.
bool TypeEnter()
{
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RETURN;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, keys, sizeof(INPUT)) == 2;
}

// Types Enter on the wizard's thread once the walk has ended, between its
// last pause and the closing message.
LRESULT CALLBACK TypeEnterAtTheEnd(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pMsg->message == WM_SETTEXT && GetDlgCtrlID(pMsg->hwnd) == IDC_STATUS &&
        std::string(reinterpret_cast<const char*>(pMsg->lParam)) == "Finished.") {
        TypeEnter();
        PostMessageA(GetParent(GetParent(pMsg->hwnd)), WM_KEYDOWN, VK_RETURN, 1);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// While it installs the page keeps painting and the thread answers, and
// Enter typed meanwhile, or just before the closing message, does not
// answer that message.
TEST(InstallingPage, PaintsWhileItInstallsAndInputThenAnswersNoBox)
{
    TestFolder work("responsive");
    InProcessWizard wizard;
    const HHOOK hHook = SetWindowsHookExA(WH_CALLWNDPROCRET, &TypeEnterAtTheEnd, nullptr,
                                          GetCurrentThreadId());
    ASSERT_NE(hHook, nullptr);
    wizard.Run([&](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), work.File("Kronvik\\"));
        robot.ClickFrame(NEXT);
        const WizardRobot::Box create = robot.WaitForBox();
        ASSERT_NE(create.hWnd, nullptr);
        robot.Answer(create, IDYES);
        ASSERT_TRUE(robot.WaitForPage(IDD_INSTALLING));

        // The walk takes 5 s; each check here takes well under one.
        const HWND hPage = robot.Page();
        InvalidateRect(hPage, nullptr, TRUE);
        bool bPainted = false;
        for (int i = 0; i < 100 && !bPainted; ++i) {
            bPainted = !GetUpdateRect(hPage, nullptr, FALSE);
            if (!bPainted)
                Sleep(10);
        }
        EXPECT_TRUE(bPainted) << "the page was not painted while it installs";
        DWORD_PTR dwResult = 0;
        EXPECT_NE(SendMessageTimeoutA(robot.Frame(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &dwResult), 0)
            << "the thread does not answer while it installs";
        EXPECT_FALSE(robot.FrameButtons().bFinish) << "the checks came after the install";

        EXPECT_TRUE(TypeEnter());
        PostMessageA(robot.Focus() ? robot.Focus() : robot.Frame(), WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(robot.Frame(), WM_CHAR, VK_RETURN, 1);
        const WizardRobot::Box closing = robot.WaitForBox();
        ASSERT_NE(closing.hWnd, nullptr) << "no closing message, or one answered at once";
        EXPECT_EQ(closing.strText, "Installation was completed successfully.");
        robot.Sync();
        Sleep(300);
        EXPECT_TRUE(IsWindow(closing.hWnd) && IsWindowVisible(closing.hWnd))
            << "Enter typed during the install answered the closing message";
        robot.Answer(closing, IDOK);
        robot.Sync();
        EXPECT_TRUE(robot.FrameButtons().bFinish);
    });
    UnhookWindowsHookEx(hHook);
    RemoveInstallFolder(work.File("Kronvik"));
}

std::string ClassName(HWND hWnd)
{
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    return szClass;
}

RECT RectInPage(HWND hPage, HWND hControl)
{
    RECT rc{};
    GetWindowRect(hControl, &rc);
    MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The size the control's text takes in its font: wrapped at the control's
// width for a label, on one line for a button, and the box of a check box
// or radio button in front of it.
SIZE TextExtent(HWND hControl)
{
    const std::string strText = WizardRobot::Text(hControl);
    RECT rcClient{};
    GetClientRect(hControl, &rcClient);
    const HDC hDC = GetDC(hControl);
    const HGDIOBJ hOld =
        SelectObject(hDC, reinterpret_cast<HFONT>(SendMessageA(hControl, WM_GETFONT, 0, 0)));
    RECT rc = {0, 0, rcClient.right, 0};
    const bool bLabel = ClassName(hControl) == "Static";
    DrawTextA(hDC, strText.c_str(), -1, &rc,
              DT_CALCRECT | (bLabel ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(hDC, hOld);
    ReleaseDC(hControl, hDC);
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    const LONG_PTR nType = GetWindowLongPtrA(hControl, GWL_STYLE) & BS_TYPEMASK;
    if (!bLabel && nType != BS_PUSHBUTTON && nType != BS_DEFPUSHBUTTON)
        size.cx += GetSystemMetrics(SM_CXMENUCHECK) + 4;
    return size;
}

// Every control of the page shown lies inside the page, clear of the
// picture and of every other control, and its text fits in it.
void ExpectPageLayout(WizardRobot& robot)
{
    const HWND hPage = robot.Page();
    SCOPED_TRACE(robot.PageShown());
    RECT rcPage{};
    GetClientRect(hPage, &rcPage);
    std::vector<std::pair<HWND, RECT>> controls;
    for (HWND hWnd = GetWindow(hPage, GW_CHILD); hWnd; hWnd = GetWindow(hWnd, GW_HWNDNEXT))
        if (IsWindowVisible(hWnd))
            controls.push_back({hWnd, RectInPage(hPage, hWnd)});
    const RECT rcPicture = RectInPage(hPage, robot.PageItem(IDC_PICTURE));
    EXPECT_GT(rcPicture.right - rcPicture.left, 0);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const HWND hControl = controls[i].first;
        const RECT& rc = controls[i].second;
        const std::string strName =
            std::to_string(GetDlgCtrlID(hControl)) + " \"" + WizardRobot::Text(hControl) + "\"";
        SCOPED_TRACE(strName);
        RECT rcInside{};
        IntersectRect(&rcInside, &rc, &rcPage);
        EXPECT_TRUE(EqualRect(&rcInside, &rc)) << "reaches out of the page";
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            RECT rcBoth{};
            EXPECT_FALSE(IntersectRect(&rcBoth, &rc, &controls[j].second))
                << "overlaps control " << GetDlgCtrlID(controls[j].first) << " \""
                << WizardRobot::Text(controls[j].first) << "\"";
        }
        const std::string strClass = ClassName(hControl);
        const LONG_PTR nStyle = GetWindowLongPtrA(hControl, GWL_STYLE);
        const bool bText = (strClass == "Static" && (nStyle & SS_TYPEMASK) == SS_LEFT) ||
                           strClass == "Button";
        if (!bText || WizardRobot::Text(hControl).empty())
            continue;
        RECT rcClient{};
        GetClientRect(hControl, &rcClient);
        const SIZE text = TextExtent(hControl);
        EXPECT_LE(text.cx, rcClient.right) << "text wider than its control";
        EXPECT_LE(text.cy, rcClient.bottom) << "text taller than its control";
    }
}

// Whether the control's font draws as Tahoma of its size does.
bool DrawnAsTahoma(HWND hControl)
{
    const HFONT hFont = reinterpret_cast<HFONT>(SendMessageA(hControl, WM_GETFONT, 0, 0));
    LOGFONTA font{};
    if (!GetObjectA(hFont, sizeof font, &font))
        return false;
    lstrcpyA(font.lfFaceName, "Tahoma");
    const HFONT hTahoma = CreateFontIndirectA(&font);
    const HDC hDC = GetDC(hControl);
    const char SAMPLE[] = "Setup Wizard will now set up the application";
    SIZE sizes[2] = {};
    const HGDIOBJ hOld = SelectObject(hDC, hFont);
    GetTextExtentPoint32A(hDC, SAMPLE, lstrlenA(SAMPLE), &sizes[0]);
    SelectObject(hDC, hTahoma);
    GetTextExtentPoint32A(hDC, SAMPLE, lstrlenA(SAMPLE), &sizes[1]);
    SelectObject(hDC, hOld);
    ReleaseDC(hControl, hDC);
    DeleteObject(hTahoma);
    return sizes[0].cx == sizes[1].cx && sizes[0].cy == sizes[1].cy;
}

// At the run's resolution, with the dialog font drawn in Tahoma (the run's
// set-up): nothing on a page is covered by the picture or by another
// control, and no text is cut.
TEST(PageLayout, NothingCoveredAndNoTextCutOnAnyPage)
{
    const HDC hScreen = GetDC(nullptr);
    const int nLogPixels = GetDeviceCaps(hScreen, LOGPIXELSX);
    ReleaseDC(nullptr, hScreen);
    ASSERT_EQ(nLogPixels, RequestedLogPixels());
    TestFolder work("layout");
    InProcessWizard wizard;
    wizard.Run([&](WizardRobot& robot) {
        ASSERT_TRUE(robot.WaitForPage(IDD_WELCOME));
        ASSERT_TRUE(DrawnAsTahoma(robot.PageItem(IDC_ACCEPT))) << "the run's fonts are missing";
        ExpectPageLayout(robot);
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        ExpectPageLayout(robot);
        ASSERT_NO_FATAL_FAILURE(GoToInstallingPage(robot, work.File("Kronvik\\")));
        ExpectPageLayout(robot);
    });
    RemoveInstallFolder(work.File("Kronvik"));
}

// The location page's line that tells for whom the install is, for each
// scope, at the run's resolution: its text, clear of every other control
// and not cut.
TEST(PageLayout, ScopeLineOfEachScope)
{
    const struct {
        InstallScope scope;
        const char* pszLine;
    } cases[] = {
        {InstallScope::PerMachine, "For all users of this computer."},
        {InstallScope::PerUser, "For you alone, in your own folders."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine);
        InProcessWizard wizard;
        wizard.m_session.SetScope(c.scope);
        wizard.Run([&](WizardRobot& robot) {
            ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
            const HWND hLine = robot.PageItem(IDC_SCOPE);
            EXPECT_TRUE(IsWindowVisible(hLine));
            EXPECT_EQ(WizardRobot::Text(hLine), c.pszLine);
            ExpectPageLayout(robot);
        });
    }
}

// Escape never ends the wizard; Enter is Next, so it does nothing where
// Next is disabled (the agreement not yet accepted).
TEST(PageKeys, EnterAndEscapeOnAPageNeverEndTheWizard)
{
    InProcessWizard wizard;
    const INT_PTR nResult = wizard.Run([](WizardRobot& robot) {
        const struct {
            UINT nPage;
            int nControl;
            std::vector<WPARAM> keys;
        } places[] = {{IDD_WELCOME, IDC_LICENCE, {VK_RETURN, VK_ESCAPE}},
                      {IDD_WELCOME, IDC_DECLINE, {VK_RETURN, VK_ESCAPE}},
                      {IDD_LOCATION, IDC_INSTALL_FOLDER, {VK_ESCAPE}}};
        for (const auto& place : places) {
            SCOPED_TRACE(place.nControl);
            if (place.nPage == IDD_LOCATION) {
                ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
            }
            for (const WPARAM vk : place.keys) {
                robot.PressKey(robot.PageItem(place.nControl), vk);
                EXPECT_TRUE(robot.FrameExists());
                EXPECT_EQ(robot.PageShown(), place.nPage);
                EXPECT_TRUE(robot.NoBoxAppears());
            }
        }
    });
    EXPECT_EQ(nResult, IDCANCEL) << "ended by the script's Cancel";
}

// The licence box takes every key, yet Enter there is Next once the
// agreement is accepted, as on the page's other controls.
TEST(PageKeys, EnterInTheLicenceIsNextOnceTheAgreementIsAccepted)
{
    InProcessWizard wizard;
    wizard.Run([](WizardRobot& robot) {
        ASSERT_TRUE(robot.WaitForPage(IDD_WELCOME));
        const HWND hLicence = robot.PageItem(IDC_LICENCE);
        robot.PressKey(hLicence, VK_RETURN);
        EXPECT_EQ(robot.PageShown(), static_cast<UINT>(IDD_WELCOME)) << "Next is disabled";
        EXPECT_EQ(WizardRobot::Text(hLicence), "Licence text\r\nsecond line\r\n") << "no line added";
        robot.ClickPage(IDC_ACCEPT);
        robot.PressKey(hLicence, VK_RETURN);
        EXPECT_TRUE(robot.WaitForPage(IDD_LOCATION)) << "Enter in the licence is Next";
    });
}

TEST(WizardResult, FinishGivesItsIdAndCancelTheCancelResult)
{
    TestFolder work("result");
    InProcessWizard finished;
    EXPECT_EQ(finished.Run([&](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        ASSERT_NO_FATAL_FAILURE(GoToInstallingPage(robot, work.File("Kronvik\\")));
        robot.ClickFrame(FINISH);
    }),
              12325);
    RemoveInstallFolder(work.File("Kronvik"));

    InProcessWizard cancelled;
    EXPECT_EQ(cancelled.Run([](WizardRobot& robot) { robot.ClickFrame(IDCANCEL); }), IDCANCEL);
}

HTREEITEM TreeItem(HWND hTree, UINT nRelation, HTREEITEM hItem)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(hTree, TVM_GETNEXTITEM, nRelation, reinterpret_cast<LPARAM>(hItem)));
}

std::string ItemText(HWND hTree, HTREEITEM hItem)
{
    char szText[MAX_PATH] = "";
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = szText;
    item.cchTextMax = sizeof szText;
    SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return szText;
}

// The child of hParent whose text contains strPart, or null.
HTREEITEM FindChild(HWND hTree, HTREEITEM hParent, const std::string& strPart)
{
    SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hParent));
    for (HTREEITEM hItem = TreeItem(hTree, TVGN_CHILD, hParent); hItem;
         hItem = TreeItem(hTree, TVGN_NEXT, hItem))
        if (ItemText(hTree, hItem).find(strPart) != std::string::npos)
            return hItem;
    return nullptr;
}

// In the browser: selects the item and presses OK.
void ChooseInBrowser(WizardRobot& robot, HWND hBrowser, HTREEITEM hItem)
{
    const HWND hTree = GetDlgItem(hBrowser, BROWSER_TREE_ID);
    SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem));
    robot.Click(GetDlgItem(hBrowser, IDOK));
}

std::string SpecialFolderPath(int csidl)
{
    char szPath[MAX_PATH + 1] = "";
    SHGetSpecialFolderPathA(nullptr, szPath, csidl, FALSE);
    return szPath;
}

TEST(Browse, CancelLeavesBothBoxesAndTheShortcutBrowserOpensAtTheStartMenu)
{
    InProcessWizard wizard;
    wizard.Run([](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), "C:\\typed");
        const std::string strShortcuts = WizardRobot::Text(robot.PageItem(IDC_SHORTCUT_FOLDER));
        for (const int nBrowse : {IDC_BROWSE_INSTALL, IDC_BROWSE_SHORTCUT}) {
            SCOPED_TRACE(nBrowse);
            robot.ClickPage(nBrowse);
            const HWND hBrowser = robot.WaitForBrowser();
            ASSERT_NE(hBrowser, nullptr);
            robot.Click(GetDlgItem(hBrowser, IDCANCEL));
            EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), "C:\\typed");
            EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_SHORTCUT_FOLDER)), strShortcuts);
        }

        robot.ClickPage(IDC_BROWSE_SHORTCUT);
        const HWND hBrowser = robot.WaitForBrowser();
        ASSERT_NE(hBrowser, nullptr);
        EXPECT_EQ(WizardRobot::Text(GetDlgItem(hBrowser, BROWSER_PROMPT_ID)),
                  "Please select the folder for the program shortcut(s).");
        const HWND hTree = GetDlgItem(hBrowser, BROWSER_TREE_ID);
        const HTREEITEM hPrograms =
            FindChild(hTree, TreeItem(hTree, TVGN_ROOT, nullptr), "Programs");
        ASSERT_NE(hPrograms, nullptr)
            << "the root is not the Start menu";
        ChooseInBrowser(robot, hBrowser, hPrograms);
        EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_SHORTCUT_FOLDER)),
                  SpecialFolderPath(CSIDL_PROGRAMS) + "\\");
        EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), "C:\\typed");
    });
}

// Walks from the browser's root through items whose texts contain the
// given parts; null when one is missing.
HTREEITEM FindPath(HWND hTree, const std::vector<std::string>& parts)
{
    HTREEITEM hItem = TreeItem(hTree, TVGN_ROOT, nullptr);
    for (const std::string& strPart : parts)
        if (hItem)
            hItem = FindChild(hTree, hItem, strPart);
    return hItem;
}

TEST(Browse, ChosenParentGetsTheProductFolderAndItemsOutsideTheFileSystemChangeNothing)
{
    const struct {
        std::vector<std::string> path; // below the Desktop
        const char* pszShown;
    } cases[] = {
        {{"My Computer"}, "C:\\Program Files\\Kronvik\\"},
        {{"My Computer", "(D:)", "Apps"}, "D:\\Apps\\Kronvik\\"},
        {{"My Computer", "(D:)"}, "D:\\Kronvik\\"},
    };
    InProcessWizard wizard;
    wizard.Run([&](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path.back());
            robot.ClickPage(IDC_BROWSE_INSTALL);
            const HWND hBrowser = robot.WaitForBrowser();
            ASSERT_NE(hBrowser, nullptr);
            EXPECT_EQ(WizardRobot::Text(GetDlgItem(hBrowser, BROWSER_PROMPT_ID)),
                      "Please select the root directory for \\Kronvik");
            const HTREEITEM hItem = FindPath(GetDlgItem(hBrowser, BROWSER_TREE_ID), c.path);
            ASSERT_NE(hItem, nullptr);
            ChooseInBrowser(robot, hBrowser, hItem);
            EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), c.pszShown);
        }
    });
}

// A folder chosen in either browser whose name the ANSI code page cannot
// hold is refused as a typed one is (message 19, or 20 for the shortcuts),
// and the box keeps what it showed, not the near name.
TEST(Browse, FolderTheCodePageCannotHoldIsRefused)
{
    const std::wstring strStartMenu = [] {
        wchar_t szPath[MAX_PATH + 1] = L"";
        SHGetSpecialFolderPathW(nullptr, szPath, CSIDL_STARTMENU, FALSE);
        return std::wstring(szPath);
    }();
    const struct {
        int nBrowse;
        int nBox;
        std::wstring strFolder;
        std::vector<std::string> path; // below the browser's root
        const char* pszMessage;
    } cases[] = {
        {IDC_BROWSE_INSTALL, IDC_INSTALL_FOLDER, L"D:\\\x03A9mega",
         {"My Computer", "(D:)", "mega"}, "Please select location."},
        {IDC_BROWSE_SHORTCUT, IDC_SHORTCUT_FOLDER, strStartMenu + L"\\\x041F\x0443\x0441\x043A",
         {}, "Please select location for the shortcuts."},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(CreateDirectoryW(c.strFolder.c_str(), nullptr));
    InProcessWizard wizard;
    wizard.Run([&](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pszMessage);
            const std::string strBefore = WizardRobot::Text(robot.PageItem(c.nBox));
            robot.ClickPage(c.nBrowse);
            const HWND hBrowser = robot.WaitForBrowser();
            ASSERT_NE(hBrowser, nullptr);
            const HWND hTree = GetDlgItem(hBrowser, BROWSER_TREE_ID);
            HTREEITEM hItem = FindPath(hTree, c.path);
            // Below the Start menu the new folder is the one whose name
            // came out as near characters.
            if (c.path.empty())
                hItem = FindChild(hTree, hItem, "?");
            ASSERT_NE(hItem, nullptr);
            ChooseInBrowser(robot, hBrowser, hItem);
            const WizardRobot::Box box = robot.WaitForBox();
            ASSERT_NE(box.hWnd, nullptr) << "no message";
            EXPECT_EQ(box.strText, c.pszMessage);
            robot.Answer(box, IDOK);
            EXPECT_EQ(WizardRobot::Text(robot.PageItem(c.nBox)), strBefore);
        }
    });
    for (const auto& c : cases)
        RemoveDirectoryW(c.strFolder.c_str());
}

// A per-user install takes no folder outside the user's own from the
// browser: message 19, as for a folder that cannot be used, and the box
// keeps what it showed.
TEST(Browse, FolderOfTheOtherScopeIsRefused)
{
    InProcessWizard wizard;
    wizard.m_session.SetScope(InstallScope::PerUser);
    wizard.Run([&](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        const std::string strBefore = WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER));
        robot.ClickPage(IDC_BROWSE_INSTALL);
        const HWND hBrowser = robot.WaitForBrowser();
        ASSERT_NE(hBrowser, nullptr);
        const HTREEITEM hItem =
            FindPath(GetDlgItem(hBrowser, BROWSER_TREE_ID), {"My Computer", "(D:)", "Apps"});
        ASSERT_NE(hItem, nullptr);
        ChooseInBrowser(robot, hBrowser, hItem);
        const WizardRobot::Box box = robot.WaitForBox();
        ASSERT_NE(box.hWnd, nullptr) << "no message";
        EXPECT_EQ(box.strText, "Please select location.");
        robot.Answer(box, IDOK);
        EXPECT_EQ(WizardRobot::Text(robot.PageItem(IDC_INSTALL_FOLDER)), strBefore);
    });
}

// What Next on the location page writes into the setup information: the
// folders with one trailing backslash, and the check box state.
TEST(LocationChoices, NextWritesThemIntoTheSetupInformation)
{
    TestFolder work("choices");
    const struct {
        const char* pszName;
        std::string strTyped;
        bool bClearShortcuts;
        std::string strStored;
        BOOL bShortcuts;
    } cases[] = {
        {"typed without backslash", work.File("a"), false, work.File("a") + "\\", TRUE},
        {"shortcuts off", work.File("b\\"), true, work.File("b") + "\\", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        InProcessWizard wizard;
        std::string strShortcutFolder;
        wizard.Run([&](WizardRobot& robot) {
            ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
            strShortcutFolder = WizardRobot::Text(robot.PageItem(IDC_SHORTCUT_FOLDER));
            if (c.bClearShortcuts)
                robot.ClickPage(IDC_INSTALL_SHORTCUTS);
            WizardRobot::SetText(robot.PageItem(IDC_INSTALL_FOLDER), c.strTyped);
            robot.ClickFrame(NEXT);
            const WizardRobot::Box box = robot.WaitForBox();
            ASSERT_NE(box.hWnd, nullptr);
            robot.Answer(box, IDYES);
            EXPECT_TRUE(robot.WaitForPage(IDD_INSTALLING));
        });
        const CSetupInfo& info = wizard.m_session.GetSetupInfo();
        EXPECT_STREQ(info.GetInstallLocation(), c.strStored.c_str());
        EXPECT_STREQ(info.GetShortcutFolder(), strShortcutFolder.c_str());
        EXPECT_EQ(info.GetInstallShortcuts(), c.bShortcuts);
        RemoveDirectoryA(c.strStored.c_str());
    }
}

// A package that switches shortcuts off shows the check box cleared and
// the shortcut folder disabled; the user may still switch them on.
TEST(LocationChoices, PackageWithoutShortcutsStartsWithTheCheckBoxCleared)
{
    InProcessWizard wizard;
    wizard.m_session.GetSetupInfo().SetInstallShortcuts(FALSE);
    wizard.Run([](WizardRobot& robot) {
        ASSERT_NO_FATAL_FAILURE(GoToLocationPage(robot));
        EXPECT_FALSE(WizardRobot::Checked(robot.PageItem(IDC_INSTALL_SHORTCUTS)));
        EXPECT_FALSE(WizardRobot::Enabled(robot.PageItem(IDC_SHORTCUT_FOLDER)));
        EXPECT_FALSE(WizardRobot::Enabled(robot.PageItem(IDC_BROWSE_SHORTCUT)));
        EXPECT_TRUE(WizardRobot::Enabled(robot.PageItem(IDC_INSTALL_SHORTCUTS)));
        robot.ClickPage(IDC_INSTALL_SHORTCUTS);
        EXPECT_TRUE(WizardRobot::Enabled(robot.PageItem(IDC_SHORTCUT_FOLDER)));
        EXPECT_TRUE(WizardRobot::Enabled(robot.PageItem(IDC_BROWSE_SHORTCUT)));
    });
}

} // namespace
