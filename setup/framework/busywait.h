#ifndef SETUP_FRAMEWORK_BUSYWAIT_H
#define SETUP_FRAMEWORK_BUSYWAIT_H

#include "framework/winsupport.h"

// The interface thread at work outside its message loop (the install runs
// inside a button command) still paints its windows, answers the system
// and lets the user move the frame by its caption; what the user types or
// clicks meanwhile is thrown away, so that it cannot act later on a
// question not yet seen.

// Waits dwMilliseconds, handling every message of the thread but keyboard
// and mouse input, which is discarded; a drag of a caption is let through.
void AfxBusyWait(DWORD dwMilliseconds);

// Throws away the keyboard and mouse input waiting for the thread.
void AfxDiscardInput();

#endif
