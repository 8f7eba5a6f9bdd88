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

// The pattern run as a set of positions in it, all advanced together one
// name character at a time: the time is the pattern's length times the
// name's, whatever the number of stars, where trying every length for
// every * grows exponentially with them.
enum { MAX_PATTERN = DOS_MAX_PATH };

// The first character after the run of stars at szPattern[j].
char afterStars(const char *szPattern, size_t j)
{
    while (szPattern[j] == '*')
        ++j;
    return szPattern[j];
}

// Adds the positions reachable without taking a character at iAt of the
// name (its length at the end): a * taking nothing, a ? at a dot or at the
// end, a dot before * or ? or at the pattern's end, at the end of the name.
void addEmptySteps(const char *szPattern, size_t uPattern, const char *szName, size_t iAt, bool *pbState)
{
    const char cName = szName[iAt];
    for (size_t j = 0; j < uPattern; ++j) {
        if (!pbState[j])
            continue;
        const char c = szPattern[j];
        const char cNext = szPattern[j + 1];
        if (c == '*' || (c == '?' && (cName == '\0' || cName == '.'))
            || (c == '.' && cName == '\0' && (cNext == '*' || cNext == '?' || cNext == '\0')))
            pbState[j + 1] = true;
    }
}

bool matchFrom(const char *szPattern, const char *szName)
{
    const size_t uPattern = strlen(szPattern);
    if (uPattern > MAX_PATTERN)
        return false;
    const char *szLastDot = strrchr(szName, '.');
    bool abCurrent[MAX_PATTERN + 1] = {};
    bool abNext[MAX_PATTERN + 1];
    abCurrent[0] = true;
    addEmptySteps(szPattern, uPattern, szName, 0, abCurrent);
    for (size_t i = 0; szName[i] != '\0'; ++i) {
        memset(abNext, 0, sizeof abNext);
        const char cName = szName[i];
        for (size_t j = 0; j < uPattern; ++j) {
            if (!abCurrent[j])
                continue;
            const char c = szPattern[j];
            if (c == '*') {
                // Before a dot, a * never takes the name's last dot.
                if (afterStars(szPattern, j) != '.' || szName + i != szLastDot)
                    abNext[j] = true;
            } else if (c == '?') {
                if (cName != '.')
                    abNext[j + 1] = true;
            } else if (dosUpperCase(c) == dosUpperCase(cName)) {
                abNext[j + 1] = true;
            }
        }
        addEmptySteps(szPattern, uPattern, szName, i + 1, abNext);
        memcpy(abCurrent, abNext, sizeof abCurrent);
    }
    return abCurrent[uPattern];
}

} // namespace

bool dosMatchWildcard(const char *szPattern, const char *szName)
{
    if (szPattern == nullptr || szName == nullptr)
        return false;
    return matchFrom(szPattern, szName);
}
