// The paths the wiping sections build, always within the 260 characters of
// a DOS path: a path that would not fit is refused, never cut short.
#ifndef PURGIXD_WIPE_PATHS_H
#define PURGIXD_WIPE_PATHS_H

#include <stddef.h>

#include "dosio/dosio.h"

// Appends szSuffix to the 260-character buffer szPath; false, leaving the
// buffer as it was, when the result would not fit.
bool appendPath(char *szPath, const char *szSuffix);
// szFirst followed by szSecond in a 260-character buffer; false when it
// would not fit.
bool joinPath(char *szOut, const char *szFirst, const char *szSecond);
// szPath with a separator added when it has none at its end.
bool folderPath(char *szOut, const char *szPath);
// Where the name part of a path starts: after its last separator, or after a
// drive "X:" when it has no separator.
size_t namePartStart(const char *szPath);
// The drive and folder part of a path, with its separator: C:\TEMP\ for
// C:\TEMP\*.TXT, empty for a bare name.
void splitFolderPart(const char *szPath, char *szFolder);
// The path of a listed entry. A name is always taken as a name: one in the
// current folder that reads like a drive ("t:x", possible on POSIX) is
// written ./t:x so that it cannot name drive T.
bool joinMatch(char *szOut, const char *szFolder, const char *szName);
// szFolder as the messages name a folder: without its separator, "." for
// the current one; false when it does not fit.
bool folderShown(const char *szFolder, char *szShown);
// Strips one trailing separator of a listed folder's path in place.
void stripSeparator(char *szPath);

#endif
