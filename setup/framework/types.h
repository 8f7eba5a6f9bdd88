#ifndef SETUP_FRAMEWORK_TYPES_H
#define SETUP_FRAMEWORK_TYPES_H

// The Windows integer and string types the setup code is written in. On
// Windows they come from <windows.h>; elsewhere they are defined here with
// the same widths, so the portable code builds and is tested on the host.

#ifdef _WIN32

// The one header that includes <windows.h>, with its settings.
#include "winsupport.h"

#else

#include <cstdint>

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::int32_t LONG;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef int BOOL;
typedef char* LPSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Same layout as the Windows structure (148 bytes); on the host nothing fills it.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

#endif

#endif
