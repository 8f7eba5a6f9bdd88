#ifndef SETUP_SETUPINFO_SYSTEM_H
#define SETUP_SETUPINFO_SYSTEM_H

#include "framework/types.h"

// What the setup information takes from the running system when it is
// made. setupinfo_win32.cpp provides it on Windows; setupinfo_host.cpp on
// the build host, where there is no Windows to ask.

// Fills the version info (its size field set) from the system; on the
// host it stays as it is.
void QuerySystemVersion(OSVERSIONINFOA& osvi);

// Holds on the process-wide binding of the shell's special-folder
// function: the first hold loads the shell's library, the last release
// frees it.
void AcquireShellBinding();
void ReleaseShellBinding();

#endif
