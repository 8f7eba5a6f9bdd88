// DOS wildcard matching, shared by every host so that a pattern selects the
// same names everywhere. The rules are those of the DOS and Windows
// find-first calls, which users know from DIR:
// - ? matches one character other than a dot, and at a dot or at the end
//   of the name it matches nothing (so ab?.txt matches ab.txt);
// - * before a dot matches up to, never past, the name's last dot;
// - a dot before * or ? or at the end of the pattern matches a dot, or the
//   end of a name that has none (so *.* matches every name, *. the names
//   without an extension);
// - any other * matches any run of characters, dots included;
// - everything else matches itself without regard to case.
#include "dosio.h"

#include <string.h>

namespace {

char foldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool matchFrom(const char *szPattern, const char *szName)
{
    for (;;) {
        const char c = *szPattern;
        if (c == '\0')
            return *szName == '\0';
        if (c == '*') {
            while (szPattern[1] == '*')
                ++szPattern;
            ++szPattern;
            // Before a dot the run stops at the name's last dot.
            const char *szLastDot = *szPattern == '.' ? strrchr(szName, '.') : nullptr;
            for (const char *p = szName;; ++p) {
                if (matchFrom(szPattern, p))
                    return true;
                if (*p == '\0' || p == szLastDot)
                    return false;
            }
        }
        if (c == '?') {
            if (*szName == '\0' || *szName == '.')
                return matchFrom(szPattern + 1, szName);
            ++szPattern;
            ++szName;
            continue;
        }
        if (c == '.' && (szPattern[1] == '*' || szPattern[1] == '?' || szPattern[1] == '\0') && *szName == '\0')
            return matchFrom(szPattern + 1, szName);
        if (foldCase(c) != foldCase(*szName))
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
