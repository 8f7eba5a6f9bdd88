#ifndef SETUP_UNINSTALLER_PATHNAMES_H
#define SETUP_UNINSTALLER_PATHNAMES_H

#include "framework/winsupport.h"

#include <string>

// Paths and names as the uninstaller compares and checks them: without
// regard to case, by the system's invariant comparison.

bool EqualNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& str, const std::string& strPrefix);

// A plain name: no folder part, no drive, not "." or "..".
bool IsSafeName(const std::string& str);

// "X:\..." : a path with a drive, not relative to anything.
bool IsAbsolute(const std::string& str);

// The system folder with a trailing backslash; empty when its path does not fit.
std::string SystemFolder();

// This program's file; empty when its path does not fit.
std::string ModulePath();

#endif
