// The yardstick of the planting test: a Win32 program of a few lines that
// shows one message box and ends. What the system maps for it from its
// folder is what any program gets. Given a DLL name, it first loads that by
// its bare name, as setup must not: the test's proof that a planted DLL
// is seen at all.
#include "framework/winsupport.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCmdLine, int)
{
    if (pszCmdLine && *pszCmdLine)
        LoadLibraryA(pszCmdLine);
    MessageBoxA(nullptr, "minimal", "minimal", MB_OK);
    return 0;
}
