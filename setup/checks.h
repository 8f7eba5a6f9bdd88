#ifndef SETUP_CHECKS_H
#define SETUP_CHECKS_H

#include "framework/winsupport.h"

#include "setupinfo.h"

// A 32-bit Windows of generation 4 or later: platform 1 (Windows 95
// family) or 2 (NT family) with a major version of at least 4. The test
// behind CSetupInfo::IsWindowsSupported.
BOOL IsWindowsVersionSupported(const OSVERSIONINFOA& osvi);

// The user may open the local service control manager with generic read,
// write and execute access; the only rights probe made.
BOOL IsAdministrator();


#endif
