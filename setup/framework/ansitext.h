#ifndef SETUP_FRAMEWORK_ANSITEXT_H
#define SETUP_FRAMEWORK_ANSITEXT_H

#include "framework/winsupport.h"

#include <string>

// Text between the system's Unicode and the ANSI code page a program of
// narrow strings works in. Windows' own conversion puts a near character
// for one the code page lacks ("O" for an omega, "?" for Cyrillic), so a
// name can silently become another one.

// The text converts to the ANSI code page with no character replaced.
bool FitsAnsiCodePage(const wchar_t* pszText);

// The text in the ANSI code page with no near characters: each one the
// code page lacks becomes chMissing.
std::string ToAnsiExactly(const wchar_t* pszText, char chMissing);

#endif
