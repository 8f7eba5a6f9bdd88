#ifndef SETUP_APP_CHECKS_H
#define SETUP_APP_CHECKS_H

#include "framework/winsupport.h"

#include "core/installscope.h"
#include "framework/cstring.h"

class CSetupInfo;

// Reads the running system's version into the setup information, for the
// checks below and for the choice between the NT family's and the 95
// family's ways of replacing files at the next start.
void ReadWindowsVersion(CSetupInfo& info);

// A 32-bit Windows of generation 4 or later: platform 1 (Windows 95
// family) or 2 (NT family) with a major version of at least 4.
BOOL IsWindowsVersionSupported(const OSVERSIONINFOA& osvi);
// The same for the version the setup information holds.
BOOL IsWindowsSupported(const CSetupInfo& info);

// The user may open the local service control manager with generic read,
// write and execute access; the only rights probe made.
BOOL IsAdministrator();

// Message 1, the question whether to install the product in its version.
CString ConfirmInstallText(const CSetupInfo& info);

// Refuses an unsupported Windows (message 3), asks to confirm the product
// and version (message 1) and, for an install for all users on the NT
// family without administrator rights, asks again (message 17) once
// message 1 was confirmed. FALSE ends setup quietly.
BOOL CheckSystem(const CSetupInfo& info, InstallScope scope = InstallScope::PerMachine);

#endif
