// The one place that includes <windows.h>, with the settings every file of
// ours that talks to Win32 needs before it: the API level of Windows NT 4.0,
// the oldest system of its family that purgixd.exe starts on (what came
// later is looked up at run time), no rarely used headers, and no min/max
// macros.
#ifndef PURGIXD_DOSIO_WINDOWS_SUPPORT_H
#define PURGIXD_DOSIO_WINDOWS_SUPPORT_H

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0400
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#endif
