// DOS wildcard matching, shared by every host so that a pattern selects the
// same names everywhere.
#include "dosio.h"

namespace {

char foldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool matchFrom(const char *szPattern, const char *szName)
{
    for (;;) {
        if (*szPattern == '*') {
            while (*szPattern == '*')
                ++szPattern;
            if (*szPattern == '\0')
                return true;
            for (const char *p = szName;; ++p) {
                if (matchFrom(szPattern, p))
                    return true;
                if (*p == '\0')
                    return false;
            }
        }
        // A trailing ".*" also stands for "no extension at all".
        if (szPattern[0] == '.' && szPattern[1] == '*' && *szName == '\0') {
            const char *pRest = szPattern + 1;
            while (*pRest == '*')
                ++pRest;
            if (*pRest == '\0')
                return true;
        }
        if (*szName == '\0')
            return *szPattern == '\0';
        if (*szPattern == '\0')
            return false;
        if (*szPattern != '?' && foldCase(*szPattern) != foldCase(*szName))
            return false;
        ++szPattern;
        ++szName;
    }
}

} // namespace

bool dosMatchWildcard(const char *szPattern, const char *szName)
{
    if (szPattern == nullptr || szName == nullptr)
        return false;
    return matchFrom(szPattern, szName);
}
