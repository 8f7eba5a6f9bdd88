// Stands in for a DLL an attacker drops beside a program: when it is
// mapped it appends its own file name, one line, to "planted.log" in its
// own folder, and does nothing else.
#include "framework/winsupport.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason != DLL_PROCESS_ATTACH)
        return TRUE;
    char szPath[MAX_PATH];
    const DWORD nLength = GetModuleFileNameA(hInstance, szPath, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return TRUE;
    char szLog[MAX_PATH];
    lstrcpyA(szLog, szPath);
    char* pszSlash = szLog;
    for (char* p = szLog; *p; ++p)
        if (*p == '\\')
            pszSlash = p + 1;
    lstrcpyA(pszSlash, "planted.log");
    const HANDLE hLog = CreateFileA(szLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hLog == INVALID_HANDLE_VALUE)
        return TRUE;
    DWORD dwWritten = 0;
    WriteFile(hLog, szPath, nLength, &dwWritten, nullptr);
    WriteFile(hLog, "\r\n", 2, &dwWritten, nullptr);
    CloseHandle(hLog);
    return TRUE;
}
