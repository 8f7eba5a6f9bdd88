#ifndef SETUP_FRAMEWORK_WINGUARD_H
#define SETUP_FRAMEWORK_WINGUARD_H

#include "framework/winsupport.h"

// Calls pfn(pContext) under a structured exception frame of its own. A
// fault raised inside the call (an access violation in a system DLL, for
// instance) is caught: the frames below are unwound and the call returns
// FALSE. TRUE when pfn returned normally.
//
// The compiler offers no __try/__except on this target, so the frame is
// registered in the thread's exception list by hand; the handler unwinds
// to it with RtlUnwind, as __except does, and jumps back here. Frames in
// that list are how every Win32 system hands out faults (vectored
// handlers came only with Windows XP).
BOOL CallWithFaultGuard(void (*pfn)(void*), void* pContext);

#endif
