#ifndef TESTS_SETUP_WIZARD_ROBOT_H
#define TESTS_SETUP_WIZARD_ROBOT_H

#include "framework/winsupport.h"

#include <functional>
#include <string>
#include <vector>

#include "win_test_support.h"

// Drives the setup wizard of one process (setup.exe, or the test program
// itself when the wizard runs on its main thread) from another thread, the
// way a user would: it finds the windows by class and control id, reads
// and sets controls with messages, clicks with BM_CLICK and answers
// message boxes. Every wait gives up after a few seconds, so a test fails
// instead of hanging.
class WizardRobot {
public:
    explicit WizardRobot(DWORD dwProcessId = GetCurrentProcessId());
    // With bChildrenToo the windows of the processes it started count as
    // its own (a program that hands its work to another).
    WizardRobot(DWORD dwProcessId, bool bChildrenToo);

    struct Buttons {
        bool bBack, bNext, bCancel, bFinish;
        bool operator==(const Buttons& other) const;
    };

    struct Box {
        HWND hWnd;
        std::string strCaption;
        std::string strText;
    };

    // The wizard frame (the dialog with the page placeholder), once shown.
    HWND WaitForFrame();
    HWND Frame() const { return m_hFrame; }
    bool FrameExists() const;
    // The template number of the page shown (162, 163, 164), 0 if none.
    UINT PageShown() const;
    // Waits until that page is shown; false when it does not come.
    bool WaitForPage(UINT nPageId);
    HWND Page() const;
    HWND PageItem(int nID) const;
    HWND FrameItem(int nID) const;

    Buttons FrameButtons() const;
    static bool Enabled(HWND hWnd);
    static bool Checked(HWND hWnd);
    static std::string Text(HWND hWnd);
    static void SetText(HWND hWnd, const std::string& strText);

    // Clicks and waits until the program has handled the click or has been
    // in a modal loop of its own (a message box, the folder browser) for a
    // moment.
    void Click(HWND hButton);
    void ClickFrame(int nID) { Click(FrameItem(nID)); }
    void ClickPage(int nID) { Click(PageItem(nID)); }
    // Sends a keystroke to a control as the keyboard would.
    void PressKey(HWND hWnd, WPARAM vk);
    // The same to the window that has the focus.
    void PressKeyOnFocus(WPARAM vk) { PressKey(Focus(), vk); }
    // The window with the keyboard focus in the frame's thread, or null.
    HWND Focus() const;
    // The control id of the frame's default button (DM_GETDEFID), 0 if none.
    int DefaultButtonId() const;

    // The next message box not yet answered, or one with a null handle
    // when none comes.
    Box WaitForBox();
    // The same, giving up after dwTimeout milliseconds.
    Box WaitForBoxWithin(DWORD dwTimeout);
    // Presses the button nID of the box and waits until it is gone.
    void Answer(const Box& box, int nID);
    // True when no message box appears for a short while.
    bool NoBoxAppears();

    // Takes a wizard that has just started to its location page: yes to
    // the first question, the agreement accepted, Next. "" when there, else
    // what did not come.
    std::string WalkToLocationPage();

    // Cancels every dialog of the process but the frame (message boxes,
    // the folder browser), so that the frame can be closed.
    void CloseOtherDialogs();

    // The shell's folder browser, or null when none comes.
    HWND WaitForBrowser();

    // Waits until the program's thread has handled what was posted so far.
    void Sync() const;

private:
    std::vector<HWND> TopLevelDialogs() const;
    HWND NewBox() const;

    DWORD m_dwProcessId;
    bool m_bChildrenToo = false;
    HWND m_hFrame = nullptr;
    std::vector<HWND> m_answered;
};

// Runs a wizard of this process modally on this thread (runModal calls
// DoModal) while script drives it from a second thread. Whatever the
// script leaves open is closed: dialogs over the frame are cancelled, then
// the frame with Cancel, or Finish when Cancel is disabled. The result is
// runModal's.
INT_PTR RunWithRobot(const std::function<INT_PTR()>& runModal,
                     const std::function<void(WizardRobot&)>& script);

// A copy of setup.exe started with its temporary folder pointed at a
// folder of the test's own; the process is ended when the object goes, if
// it still runs.
class SetupProcess {
public:
    // strSetupExe is copied into the work folder and started from there,
    // with strArguments after its quoted path.
    explicit SetupProcess(const std::string& strSetupExe, const std::string& strArguments = "");
    // The same with arguments the ANSI code page may not hold.
    SetupProcess(const std::string& strSetupExe, const std::wstring& strArguments);
    ~SetupProcess();
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    DWORD ProcessId() const { return m_pi.dwProcessId; }
    bool Started() const { return m_pi.hProcess != nullptr; }
    // Waits for the end of the process; false when it does not end.
    bool WaitForExit(DWORD* pdwExitCode);
    const TestFolder& Work() const { return m_work; }
    const TestFolder& Temp() const { return m_temp; }

private:
    TestFolder m_work;
    TestFolder m_temp;
    PROCESS_INFORMATION m_pi{};
};

// The walk of a user who takes every proposal: Yes to the first question,
// the agreement accepted, the proposed folders, Yes to creating the install
// folder, OK to the closing message, then Finish. atSight is called at each
// sight with its name and window: "1-question", "2-welcome" (agreement
// accepted), "3-location", "4-create-folder", "5-installing" as soon as
// the Installing page is up, "6-installed" with the closing message. Empty
// when setup.exe ended after Finish, else what went wrong; a false from
// atSight stops the walk there.
std::string WalkWithTheProposals(SetupProcess& setup,
                                 const std::function<bool(const char* pszSight, HWND hWnd)>& atSight);

#endif
