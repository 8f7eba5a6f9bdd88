#ifndef SETUP_FRAMEWORK_CODEPAGE_H
#define SETUP_FRAMEWORK_CODEPAGE_H

#include "framework/types.h"

// Windows-1252, the ANSI code page the host tools and tests stand in with.
// The five bytes the code page leaves undefined map to the C1 controls of
// the same value, so every byte has exactly one code point and back.
DWORD Cp1252ToUnicode(BYTE by);
// The byte of a code point, or -1 if the code page has none.
int Cp1252FromUnicode(DWORD dwCodePoint);

#endif
