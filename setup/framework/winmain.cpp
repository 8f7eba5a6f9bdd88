// The program's entry point, handed to the application object.
#include "framework/winsupport.h"

#include "framework/syslib.h"
#include "framework/winapp.h"

// Entry point of a GUI program built on the application object.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    AfxRestrictDllSearch();
    return AfxWinMain(hInstance);
}
