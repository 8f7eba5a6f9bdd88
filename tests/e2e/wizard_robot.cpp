/*
 * Operates the setup wizard from outside by finding its windows and sending them messages, as a
 * user's clicks and keys would. WizardRobot polls for dialogs of the watched process; WaitForFrame
 * must succeed before the methods that use the frame or its pages, whereas message boxes can be
 * handled without it. SetupProcess runs a copy of setup.exe in folders of its own, and
 * RunWithRobot instead drives a wizard shown by the calling thread. The two walk functions combine
 * these steps and report a failure as text, with an empty string for success.
 */
#include "wizard_robot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "res/resource.h"
#include "wizard/wizarddialog.h"

namespace {

// The control id of the text in a system message box, by which NewBox tells such boxes from other
// dialogs.
const int MSGBOX_TEXT_ID = 0xFFFF;
const int BROWSER_TREE_ID = 14145;
const DWORD WAIT_MS = 10000;
const DWORD QUIET_MS = 700;
const DWORD CLICK_MS = 1500;

struct EnumState {
    std::vector<DWORD> processIds;
    std::vector<HWND> windows;
};

std::string ClassName(HWND hWnd)
{
    char szClass[64] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    return szClass;
}

// The class #32770 is shared by system dialogs and message boxes. Returning TRUE even after a
// match keeps the enumeration going, so that all of them are collected.
BOOL CALLBACK CollectDialog(HWND hWnd, LPARAM lParam)
{
    EnumState* pState = reinterpret_cast<EnumState*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    if (std::find(pState->processIds.begin(), pState->processIds.end(), dwProcessId) !=
            pState->processIds.end() &&
        ClassName(hWnd) == "#32770" && IsWindowVisible(hWnd))
        pState->windows.push_back(hWnd);
    return TRUE;
}

BOOL CALLBACK CollectVisibleChildDialog(HWND hWnd, LPARAM lParam)
{
    EnumState* pState = reinterpret_cast<EnumState*>(lParam);
    if (ClassName(hWnd) == "#32770" && IsWindowVisible(hWnd))
        pState->windows.push_back(hWnd);
    return TRUE;
}

// The predicate is tried before the clock is read, so it runs at least once even with a timeout of
// 0. A predicate that blocks can stretch the wait beyond the timeout.
template <typename Predicate>
bool WaitFor(Predicate predicate, DWORD dwTimeout = WAIT_MS)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeout);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

WizardRobot::WizardRobot(DWORD dwProcessId) : m_dwProcessId(dwProcessId) {}

WizardRobot::WizardRobot(DWORD dwProcessId, bool bChildrenToo)
    : m_dwProcessId(dwProcessId), m_bChildrenToo(bChildrenToo)
{
}

bool WizardRobot::Buttons::operator==(const Buttons& other) const
{
    return bBack == other.bBack && bNext == other.bNext && bCancel == other.bCancel &&
           bFinish == other.bFinish;
}

std::vector<HWND> WizardRobot::TopLevelDialogs() const
{
    EnumState state{ProcessAndChildren(m_dwProcessId, m_bChildrenToo), {}};
    EnumWindows(&CollectDialog, reinterpret_cast<LPARAM>(&state));
    return state.windows;
}

// The frame is the dialog that holds IDC_PAGE_FRAME. Its handle is kept in m_hFrame, on which
// Page, FrameItem, Sync and Focus depend.
HWND WizardRobot::WaitForFrame()
{
    WaitFor([this] {
        for (HWND hWnd : TopLevelDialogs())
            if (GetDlgItem(hWnd, IDC_PAGE_FRAME)) {
                m_hFrame = hWnd;
                return true;
            }
        return false;
    });
    return m_hFrame;
}

bool WizardRobot::FrameExists() const
{
    return m_hFrame && IsWindow(m_hFrame);
}

HWND WizardRobot::Page() const
{
    EnumState state{{}, {}};
    // EnumChildWindows with a null parent would walk the top-level windows instead, hence the
    // test.
    if (m_hFrame)
        EnumChildWindows(m_hFrame, &CollectVisibleChildDialog, reinterpret_cast<LPARAM>(&state));
    // None or several visible child dialogs, as may happen while pages change, count as no page,
    // so waiting callers simply look again.
    return state.windows.size() == 1 ? state.windows[0] : nullptr;
}

// Returns 0 when there is no page or none of the known controls is on it. The other results are
// compared by WaitForPage with the IDD_ values its callers pass, so they must stay in step with
// the resource ids.
UINT WizardRobot::PageShown() const
{
    // Each page is known by a control only it has.
    const HWND hPage = Page();
    if (!hPage)
        return 0;
    if (GetDlgItem(hPage, 1019))
        return 162;
    if (GetDlgItem(hPage, 1022))
        return 163;
    if (GetDlgItem(hPage, 1024))
        return 164;
    return 0;
}

bool WizardRobot::WaitForPage(UINT nPageId)
{
    return WaitFor([&] { return PageShown() == nPageId; });
}

HWND WizardRobot::PageItem(int nID) const
{
    return GetDlgItem(Page(), nID);
}

HWND WizardRobot::FrameItem(int nID) const
{
    return GetDlgItem(m_hFrame, nID);
}

WizardRobot::Buttons WizardRobot::FrameButtons() const
{
    return {Enabled(FrameItem(12323)), Enabled(FrameItem(12324)), Enabled(FrameItem(IDCANCEL)),
            Enabled(FrameItem(12325))};
}

bool WizardRobot::Enabled(HWND hWnd)
{
    return hWnd && IsWindowEnabled(hWnd);
}

bool WizardRobot::Checked(HWND hWnd)
{
    return SendMessageA(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// WM_GETTEXT is sent because GetWindowText does not read a control that belongs to another
// process. Text beyond 4095 characters is cut off.
std::string WizardRobot::Text(HWND hWnd)
{
    char szText[4096] = "";
    const LRESULT n = SendMessageA(hWnd, WM_GETTEXT, sizeof szText, reinterpret_cast<LPARAM>(szText));
    return std::string(szText, static_cast<std::size_t>(n > 0 ? n : 0));
}

void WizardRobot::SetText(HWND hWnd, const std::string& strText)
{
    SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(strText.c_str()));
}

void WizardRobot::Sync() const
{
    // A sent message is handled when the thread next reads its queue: the
    // first one comes before what was posted, the second one after it (or
    // inside the modal loop that the posted message started).
    DWORD_PTR dwResult = 0;
    for (int i = 0; i < 2; ++i)
        SendMessageTimeoutA(m_hFrame, WM_NULL, 0, 0, SMTO_NORMAL, WAIT_MS, &dwResult);
}

void WizardRobot::Click(HWND hButton)
{
    // As for a user: a disabled button cannot be pressed (Wine would
    // carry out BM_CLICK on it all the same), but it may be about to be
    // enabled by what the program is still doing.
    if (!WaitFor([&] { return Enabled(hButton); })) {
        // This records a failure without ending the test, so the script carries on after the
        // return. A null handle counts as disabled and gets here after the full WAIT_MS.
        ADD_FAILURE() << "the robot was asked to click a disabled or missing button (id "
                      << GetDlgCtrlID(hButton) << ")";
        return;
    }
    // Returns when the click has been handled, or after a while when the
    // handler went into a modal loop (a message box, the folder browser),
    // which the caller then waits for.
    DWORD_PTR dwResult = 0;
    SendMessageTimeoutA(hButton, BM_CLICK, 0, 0, SMTO_NORMAL, CLICK_MS, &dwResult);
}

void WizardRobot::PressKey(HWND hWnd, WPARAM vk)
{
    // Posted like real input, so that the program's message loop sees the
    // key before any window does.
    PostMessageA(hWnd, WM_KEYDOWN, vk, 1);
    // Bits 30 and 31 mark the key as previously down and now released, as in a real key-up; the
    // low part is a repeat count of 1.
    PostMessageA(hWnd, WM_KEYUP, vk, 0xC0000001);
    Sync();
}

// GetFocus would see only the calling thread's windows, so the focus is read from the thread that
// owns the frame.
HWND WizardRobot::Focus() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!m_hFrame || !GetGUIThreadInfo(GetWindowThreadProcessId(m_hFrame, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

int WizardRobot::DefaultButtonId() const
{
    const LRESULT nResult = SendMessageA(m_hFrame, DM_GETDEFID, 0, 0);
    return HIWORD(nResult) == DC_HASDEFID ? LOWORD(nResult) : 0;
}

// A box already answered may stay on screen for a moment; skipping the handles in m_answered keeps
// it from being taken for the next one.
HWND WizardRobot::NewBox() const
{
    for (HWND hWnd : TopLevelDialogs())
        if (GetDlgItem(hWnd, MSGBOX_TEXT_ID) &&
            std::find(m_answered.begin(), m_answered.end(), hWnd) == m_answered.end())
            return hWnd;
    return nullptr;
}

WizardRobot::Box WizardRobot::WaitForBox()
{
    return WaitForBoxWithin(WAIT_MS);
}

WizardRobot::Box WizardRobot::WaitForBoxWithin(DWORD dwTimeout)
{
    Box box{nullptr, {}, {}};
    // The predicate stores what it finds, so box.hWnd is null after a timeout and callers must
    // test it before using the box.
    WaitFor([&] { return (box.hWnd = NewBox()) != nullptr; }, dwTimeout);
    if (box.hWnd) {
        // Let the box finish its initialisation before it is read.
        DWORD_PTR dwResult = 0;
        SendMessageTimeoutA(box.hWnd, WM_NULL, 0, 0, SMTO_NORMAL, WAIT_MS, &dwResult);
        box.strCaption = Text(box.hWnd);
        box.strText = Text(GetDlgItem(box.hWnd, MSGBOX_TEXT_ID));
    }
    return box;
}

void WizardRobot::Answer(const Box& box, int nID)
{
    // Recorded before the click, because Click may return while the box is still closing or its
    // handler is busy, and NewBox must not offer it again.
    m_answered.push_back(box.hWnd);
    Click(GetDlgItem(box.hWnd, nID));
    WaitFor([&] { return !IsWindow(box.hWnd) || !IsWindowVisible(box.hWnd); });
}

// A true result always takes the full QUIET_MS, since only the passing of that time shows that
// nothing came.
bool WizardRobot::NoBoxAppears()
{
    return !WaitFor([this] { return NewBox() != nullptr; }, QUIET_MS);
}

void WizardRobot::CloseOtherDialogs()
{
    for (HWND hWnd : TopLevelDialogs()) {
        if (hWnd == m_hFrame)
            continue;
        const HWND hButton = GetDlgItem(hWnd, IDCANCEL) ? GetDlgItem(hWnd, IDCANCEL)
                                                       : GetDlgItem(hWnd, IDOK);
        Click(hButton);
        WaitFor([&] { return !IsWindow(hWnd) || !IsWindowVisible(hWnd); });
    }
}

HWND WizardRobot::WaitForBrowser()
{
    HWND hBrowser = nullptr;
    WaitFor([&] {
        for (HWND hWnd : TopLevelDialogs())
            if (GetDlgItem(hWnd, BROWSER_TREE_ID)) {
                hBrowser = hWnd;
                return true;
            }
        return false;
    });
    return hBrowser;
}

// runModal blocks the calling thread until the wizard closes, so the robot has to start first on a
// thread of its own. The join makes sure the script and its clean-up are over before the result is
// returned.
INT_PTR RunWithRobot(const std::function<INT_PTR()>& runModal,
                     const std::function<void(WizardRobot&)>& script)
{
    std::thread driver([&] {
        WizardRobot robot;
        if (!robot.WaitForFrame()) {
            ADD_FAILURE() << "the wizard did not open";
            return;
        }
        script(robot);
        // The program may still be changing its buttons (the installing
        // page turns Cancel off and Finish on once its walk of some
        // seconds is over, answering messages all the while): look again
        // until the frame is gone.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * WAIT_MS);
        // Closes whatever the script left open, since runModal would otherwise not return; this
        // goes on for at most 30 seconds.
        while (robot.FrameExists() && std::chrono::steady_clock::now() < giveUp) {
            // Other dialogs go first, because a modal box keeps its owner disabled and the frame's
            // buttons would not respond.
            robot.CloseOtherDialogs();
            robot.Sync();
            const HWND hCancel = robot.FrameItem(IDCANCEL);
            const HWND hFinish = robot.FrameItem(12325);
            if (WizardRobot::Enabled(hCancel))
                robot.Click(hCancel);
            else if (WizardRobot::Enabled(hFinish))
                robot.Click(hFinish);
            WaitFor([&] { return !robot.FrameExists(); }, QUIET_MS);
        }
    });
    const INT_PTR nResult = runModal();
    driver.join();
    return nResult;
}

// If the copy or the start fails the constructor does not throw; callers find out through Started.
// The temp override is still in scope when CreateProcessA, given no environment block, hands the
// current environment to the child.
SetupProcess::SetupProcess(const std::string& strSetupExe, const std::string& strArguments)
    : m_work("work"), m_temp("tmp")
{
    const std::string strExe = m_work.File("setup.exe");
    if (!CopyFileA(strSetupExe.c_str(), strExe.c_str(), FALSE))
        return;
    const TempPathOverride tempOverride(m_temp.Path());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string strCommand = "\"" + strExe + "\"";
    if (!strArguments.empty())
        strCommand += " " + strArguments;
    // The command line must be writable, hence the pointer into the string. Clearing m_pi on
    // failure leaves a null hProcess, which the destructor and WaitForExit test.
    if (!CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                        m_work.Path().c_str(), &si, &m_pi))
        m_pi = PROCESS_INFORMATION{};
}

SetupProcess::SetupProcess(const std::string& strSetupExe, const std::wstring& strArguments)
    : m_work("work"), m_temp("tmp")
{
    const std::string strExe = m_work.File("setup.exe");
    if (!CopyFileA(strSetupExe.c_str(), strExe.c_str(), FALSE))
        return;
    const TempPathOverride tempOverride(m_temp.Path());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // The test's paths are plain ASCII.
    const std::wstring strWideExe(strExe.begin(), strExe.end());
    const std::wstring strWork(m_work.Path().begin(), m_work.Path().end());
    std::wstring strCommand = L"\"" + strWideExe + L"\" " + strArguments;
    if (!CreateProcessW(strWideExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                        strWork.c_str(), &si, &m_pi))
        m_pi = PROCESS_INFORMATION{};
}

// TerminateProcess returns before the process is gone, so a wait follows; m_work and m_temp, the
// folders it ran with, are destroyed right after this body.
SetupProcess::~SetupProcess()
{
    if (!m_pi.hProcess)
        return;
    if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_pi.hProcess, 1);
        WaitForSingleObject(m_pi.hProcess, WAIT_MS);
    }
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
}

// False covers a process that never started, one still running after WAIT_MS and a failed query. A
// process that is still running is left alone.
bool SetupProcess::WaitForExit(DWORD* pdwExitCode)
{
    if (!m_pi.hProcess || WaitForSingleObject(m_pi.hProcess, WAIT_MS) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(m_pi.hProcess, pdwExitCode) != 0;
}

// The question appears before the frame exists, so it is answered first. On success the robot is
// left on the location page with nothing there clicked.
std::string WizardRobot::WalkToLocationPage()
{
    const Box question = WaitForBox();
    if (!question.hWnd)
        return "no first question";
    Answer(question, IDYES);
    if (!WaitForFrame() || !WaitForPage(IDD_WELCOME))
        return "no welcome page";
    ClickPage(IDC_ACCEPT);
    ClickFrame(ID_WIZNEXT);
    if (!WaitForPage(IDD_LOCATION))
        return "no location page";
    return "";
}

// atSight is called while each window is still open and before it is answered, so the callback can
// inspect it; returning false ends the walk there. An early return leaves setup.exe running, and
// the SetupProcess destructor then ends it.
std::string WalkWithTheProposals(SetupProcess& setup,
                                 const std::function<bool(const char* pszSight, HWND hWnd)>& atSight)
{
    if (!setup.Started())
        return "setup.exe did not start";
    WizardRobot robot(setup.ProcessId());
    const auto stopped = [](const char* pszSight) { return std::string("stopped at ") + pszSight; };

    const WizardRobot::Box question = robot.WaitForBox();
    if (!question.hWnd)
        return "no first question";
    if (!atSight("1-question", question.hWnd))
        return stopped("1-question");
    robot.Answer(question, IDYES);

    if (!robot.WaitForFrame() || !robot.WaitForPage(IDD_WELCOME))
        return "no welcome page";
    robot.ClickPage(IDC_ACCEPT);
    if (!atSight("2-welcome", robot.Frame()))
        return stopped("2-welcome");

    robot.ClickFrame(ID_WIZNEXT);
    if (!robot.WaitForPage(IDD_LOCATION))
        return "no location page";
    if (!atSight("3-location", robot.Frame()))
        return stopped("3-location");

    robot.ClickFrame(ID_WIZNEXT);
    const WizardRobot::Box create = robot.WaitForBox();
    if (!create.hWnd)
        return "no question whether to create the folder";
    if (!atSight("4-create-folder", create.hWnd))
        return stopped("4-create-folder");
    robot.Answer(create, IDYES);

    if (!robot.WaitForPage(IDD_INSTALLING))
        return "no installing page";
    if (!atSight("5-installing", robot.Frame()))
        return stopped("5-installing");
    // The installation itself runs during this wait, so it gets 60 seconds instead of the usual
    // 10.
    const WizardRobot::Box closing = robot.WaitForBoxWithin(60000);
    if (!closing.hWnd)
        return "no closing message";
    if (!atSight("6-installed", closing.hWnd))
        return stopped("6-installed");
    robot.Answer(closing, IDOK);
    robot.Sync();
    robot.ClickFrame(ID_WIZFINISH);
    DWORD dwExitCode = 1;
    if (!setup.WaitForExit(&dwExitCode))
        return "setup.exe did not end after Finish";
    return std::string();
}
