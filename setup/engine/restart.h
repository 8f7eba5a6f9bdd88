#ifndef SETUP_ENGINE_RESTART_H
#define SETUP_ENGINE_RESTART_H

#include "framework/winsupport.h"

// Asks Windows for a forced restart; on the NT family the process first
// enables the shutdown privilege of its token, and any failure there (the
// privilege not held included) gives FALSE before the request.
BOOL RequestRestart(BOOL bWindowsNT);

#endif
