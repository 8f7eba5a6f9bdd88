#include "setupinfo_system.h"

// The build host has no Windows version and no shell to bind.

void QuerySystemVersion(OSVERSIONINFOA&)
{
}

void AcquireShellBinding()
{
}

void ReleaseShellBinding()
{
}
