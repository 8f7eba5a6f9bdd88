// A program written for Windows Vista, which the import check must refuse:
// it imports GetTickCount64, which came with Vista, and Beep, a call of every
// Win32 system that the table of what Windows 95 and NT 4.0 export leaves
// out; it is linked for subsystem version 6.0.
#define _WIN32_WINNT 0x0600
#include <windows.h>

int main()
{
    return GetTickCount64() == 0 && Beep(440, 1) ? 1 : 0;
}
