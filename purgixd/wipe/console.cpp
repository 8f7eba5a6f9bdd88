// Paths in result lines, and the progress line the sections share.
#include "wipe/console.h"

#include <stdio.h>

#include "wipe/paths.h"

namespace {

const char szClearProgress[] = "\r"
                               "                                        "
                               "                                       "
                               "\r";

} // namespace

const char MSG_FAILED_TO_LIST[] = "PurgixD: failed to list folder %s\n";

const char *shownName(const char *szName, char *szShown)
{
    static const char HEX[] = "0123456789abcdef";
    char *p = szShown;
    for (const unsigned char *q = reinterpret_cast<const unsigned char *>(szName); *q != '\0' && p < szShown + SHOWN_SIZE - 5; ++q) {
        if (*q >= 0x20 && *q != 0x7F) {
            *p++ = static_cast<char>(*q);
            continue;
        }
        *p++ = '\\';
        if (*q == '\n') {
            *p++ = 'n';
        } else if (*q == '\r') {
            *p++ = 'r';
        } else if (*q == '\t') {
            *p++ = 't';
        } else {
            *p++ = 'x';
            *p++ = HEX[*q >> 4];
            *p++ = HEX[*q & 0x0F];
        }
    }
    *p = '\0';
    return szShown;
}

void reportFile(const char *szFormat, const char *szPath)
{
    char szShown[SHOWN_SIZE];
    printf(szFormat, shownName(szPath, szShown));
}

void reportFolder(const char *szFormat, const char *szFolder)
{
    char szShown[DOS_MAX_PATH];
    if (folderShown(szFolder, szShown))
        reportFile(szFormat, szShown);
}

void reportListingFailure(const char *szFolder)
{
    reportFolder(MSG_FAILED_TO_LIST, szFolder);
}

void reportPath(const char *szFormat, const char *szFolder, const char *szName)
{
    char szFull[2 * DOS_MAX_PATH];
    snprintf(szFull, sizeof szFull, "%s%s", szFolder, szName);
    reportFile(szFormat, szFull);
}

void clearProgress()
{
    fputs(szClearProgress, stdout);
    fflush(stdout);
}
