// One full install of the shipped package, driven through the wizard, timed
// from the Installing page to its closing message; the sequence pauses 50 ms
// per point of the bar, 5 s in all, and what it spends beyond the time 100
// such sleeps take in the same prefix is the figure. The reference copies
// the installed files once more with a plain copy command in the same prefix.
#include "framework/winsupport.h"

#include <cstdio>
#include <string>

#include "wizard_robot.h"

namespace {

double Now()
{
    LARGE_INTEGER liCount;
    LARGE_INTEGER liFrequency;
    QueryPerformanceCounter(&liCount);
    QueryPerformanceFrequency(&liFrequency);
    return static_cast<double>(liCount.QuadPart) / static_cast<double>(liFrequency.QuadPart);
}

int Fail(const char* pszWhat)
{
    std::fprintf(stderr, "install_bench: %s\n", pszWhat);
    return 1;
}

// Seconds the command line takes to run to its end, or -1.
double TimeCommand(const std::string& strCommand)
{
    std::string strLine = strCommand;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double dStart = Now();
    if (!CreateProcessA(nullptr, &strLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    const double dSeconds = Now() - dStart;
    DWORD dwExitCode = 1;
    GetExitCodeProcess(pi.hProcess, &dwExitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return dwExitCode == 0 ? dSeconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Fail("usage: install_bench SETUP.EXE");
    SetupProcess setup(argv[1]);
    double dStart = 0;
    double dInstall = 0;
    const std::string strFailure =
        WalkWithTheProposals(setup, [&](const char* pszSight, HWND) {
            if (std::string(pszSight) == "5-installing")
                dStart = Now();
            else if (std::string(pszSight) == "6-installed")
                dInstall = Now() - dStart;
            return true;
        });
    if (!strFailure.empty())
        return Fail(strFailure.c_str());

    // The pauses as this prefix sleeps them: 100 sleeps of 50 ms.
    const double dPausesStart = Now();
    for (int i = 0; i < 100; ++i)
        Sleep(50);
    const double dPauses = Now() - dPausesStart;

    CreateDirectoryA("C:\\bench-copy", nullptr);
    const double dCopy = TimeCommand("cmd /c copy /y \"C:\\Program Files\\Kronvik\\*\" C:\\bench-copy\\ >nul");
    if (dCopy < 0)
        return Fail("the plain copy failed");
    std::printf("   install %.2f s; the bar's 100 pauses of 50 ms take %.2f s here: %.2f s beyond them (goal <= 1.00 s)\n",
                dInstall, dPauses, dInstall - dPauses);
    std::printf("   plain copy of the installed files in the same prefix: %.3f s\n", dCopy);
    return 0;
}
