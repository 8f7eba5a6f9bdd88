// Paths and names as the uninstaller compares and checks them.
#include "framework/winsupport.h"

#include "uninstaller/pathnames.h"

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(),
                                                  -1, b.c_str(), -1) == CSTR_EQUAL;
}

bool StartsWithNoCase(const std::string& str, const std::string& strPrefix)
{
    return str.size() >= strPrefix.size() &&
           EqualNoCase(str.substr(0, strPrefix.size()), strPrefix);
}

bool IsSafeName(const std::string& str)
{
    return !str.empty() && str != "." && str != ".." &&
           str.find_first_of("\\/:") == std::string::npos;
}

bool IsAbsolute(const std::string& str)
{
    return str.size() >= 3 && str[1] == ':' && str[2] == '\\';
}

std::string SystemFolder()
{
    char sz[MAX_PATH] = "";
    const UINT n = GetSystemDirectoryA(sz, sizeof sz);
    return n == 0 || n >= sizeof sz ? std::string() : std::string(sz) + "\\";
}

std::string ModulePath()
{
    char sz[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(nullptr, sz, sizeof sz);
    return n == 0 || n >= sizeof sz ? std::string() : std::string(sz);
}
