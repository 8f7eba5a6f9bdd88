// wizard_demo SETUP.EXE FOLDER
//
// Walks setup.exe's wizard as a user would and stops at each sight for a
// photograph: it writes FOLDER\<name>.ready holding the window's screen
// rectangle ("left top width height") and waits for FOLDER\<name>.done,
// which the demo script creates once it has taken the picture. The sights:
// the first question, the welcome page with the agreement accepted, the
// location page, the question whether to create the folder and the
// installing page. Exit code 0 when the whole walk was made.
#include "framework/winsupport.h"

#include <cstdio>
#include <string>

#include "win_test_support.h"
#include "wizard_robot.h"

namespace {

bool Photograph(const std::string& strFolder, const char* pszName, HWND hWnd)
{
    // Let the window paint before it is photographed.
    Sleep(500);
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    const std::string strReady = strFolder + "\\" + pszName + ".ready";
    const std::string strDone = strFolder + "\\" + pszName + ".done";
    WriteFileBytes(strReady, std::to_string(rc.left) + " " + std::to_string(rc.top) + " " +
                                 std::to_string(rc.right - rc.left) + " " +
                                 std::to_string(rc.bottom - rc.top) + "\n");
    for (int i = 0; i < 300 && !FileExists(strDone); ++i)
        Sleep(100);
    return FileExists(strDone);
}

int Fail(const char* pszWhat)
{
    std::fprintf(stderr, "wizard_demo: %s\n", pszWhat);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: wizard_demo SETUP.EXE FOLDER");
    const std::string strFolder = argv[2];
    SetupProcess setup(argv[1]);
    if (!setup.Started())
        return Fail("setup.exe did not start");
    WizardRobot robot(setup.ProcessId());

    const WizardRobot::Box question = robot.WaitForBox();
    if (!question.hWnd || !Photograph(strFolder, "1-question", question.hWnd))
        return Fail("no first question");
    robot.Answer(question, IDYES);

    if (!robot.WaitForFrame() || !robot.WaitForPage(162))
        return Fail("no welcome page");
    robot.ClickPage(1020);
    if (!Photograph(strFolder, "2-welcome", robot.Frame()))
        return Fail("welcome page not photographed");

    robot.ClickFrame(12324);
    if (!robot.WaitForPage(163) || !Photograph(strFolder, "3-location", robot.Frame()))
        return Fail("no location page");

    robot.ClickFrame(12324);
    const WizardRobot::Box create = robot.WaitForBox();
    if (!create.hWnd || !Photograph(strFolder, "4-create-folder", create.hWnd))
        return Fail("no question whether to create the folder");
    robot.Answer(create, IDYES);

    if (!robot.WaitForPage(164) || !Photograph(strFolder, "5-installing", robot.Frame()))
        return Fail("no installing page");
    robot.ClickFrame(12325);
    DWORD dwExitCode = 1;
    if (!setup.WaitForExit(&dwExitCode))
        return Fail("setup.exe did not end after Finish");
    return 0;
}
