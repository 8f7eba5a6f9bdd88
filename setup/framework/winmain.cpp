#include "framework/winsupport.h"

#include "framework/winapp.h"

// Entry point of a GUI program built on the application object.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    return AfxWinMain(hInstance);
}
