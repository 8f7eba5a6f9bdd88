// The paths the wiping sections build.
#include "wipe/paths.h"

#include <string.h>

bool appendPath(char *szPath, const char *szSuffix)
{
    const size_t uHave = strlen(szPath);
    const size_t uAdd = strlen(szSuffix);
    if (uHave + uAdd >= DOS_MAX_PATH)
        return false;
    memcpy(szPath + uHave, szSuffix, uAdd + 1);
    return true;
}

bool joinPath(char *szOut, const char *szFirst, const char *szSecond)
{
    szOut[0] = '\0';
    return appendPath(szOut, szFirst) && appendPath(szOut, szSecond);
}

namespace {

bool endsWithSeparator(const char *szPath)
{
    size_t uLength = strlen(szPath);
    return uLength != 0 && dosIsSeparator(szPath[uLength - 1]);
}

} // namespace

bool folderPath(char *szOut, const char *szPath)
{
    return joinPath(szOut, szPath, endsWithSeparator(szPath) ? "" : DOS_SEPARATOR_STRING);
}

size_t namePartStart(const char *szPath)
{
    size_t uStart = 0;
    for (size_t i = 0; szPath[i] != '\0'; ++i) {
        if (dosIsSeparator(szPath[i]))
            uStart = i + 1;
    }
    if (uStart == 0 && dosHasDrive(szPath))
        uStart = 2;
    return uStart;
}

void splitFolderPart(const char *szPath, char *szFolder)
{
    size_t uLength = namePartStart(szPath);
    memcpy(szFolder, szPath, uLength);
    szFolder[uLength] = '\0';
}

bool joinMatch(char *szOut, const char *szFolder, const char *szName)
{
    if (szFolder[0] == '\0' && dosHasDrive(szName))
        return joinPath(szOut, "." DOS_SEPARATOR_STRING, szName);
    return joinPath(szOut, szFolder, szName);
}

bool folderShown(const char *szFolder, char *szShown)
{
    if (!joinPath(szShown, szFolder[0] != '\0' ? szFolder : ".", ""))
        return false;
    const size_t uLength = strlen(szShown);
    if (uLength > 1 && dosIsSeparator(szShown[uLength - 1]) && szShown[uLength - 2] != ':')
        szShown[uLength - 1] = '\0';
    return true;
}

void stripSeparator(char *szPath)
{
    size_t uLength = strlen(szPath);
    if (uLength >= 1 && uLength <= DOS_MAX_PATH && dosIsSeparator(szPath[uLength - 1]))
        szPath[uLength - 1] = '\0';
}
