#ifndef KRONVIK_DLL_H
#define KRONVIK_DLL_H

#include <windows.h>

// The library's version as major in the high word, minor in the low word.
extern "C" __declspec(dllexport) DWORD WINAPI KronvikGetVersion(void);

#endif
