/*
 * Reports version 2.3 as 0x00020003: MAKELONG takes the low word first.
 */
#include "kronvik_dll.h"

extern "C" __declspec(dllexport) DWORD WINAPI KronvikGetVersion(void)
{
    return MAKELONG(3, 2);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
