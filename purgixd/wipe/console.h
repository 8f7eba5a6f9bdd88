// What the wiping sections write to the console: paths in result lines, and
// the progress line they share.
#ifndef PURGIXD_WIPE_CONSOLE_H
#define PURGIXD_WIPE_CONSOLE_H

#include "dosio/dosio.h"

// The progress bar's width in characters.
enum { BAR_LENGTH = 54 };

// A name as the messages show it: control characters, which could forge
// result lines or drive the terminal, are written as \n, \r, \t or \xHH;
// every other byte stays as it is. The buffer holds the worst case of two
// joined paths.
enum { SHOWN_SIZE = 4 * 2 * DOS_MAX_PATH + 1 };
const char *shownName(const char *szName, char *szShown);

// Writes a result message whose one %s is a path.
void reportFile(const char *szFormat, const char *szPath);
// Writes a result message naming a folder without its separator.
void reportFolder(const char *szFormat, const char *szFolder);
// Writes a result message naming szFolder followed by szName, also when the
// two do not fit a path buffer together.
void reportPath(const char *szFormat, const char *szFolder, const char *szName);
// A folder that could not be listed: its files stay.
extern const char MSG_FAILED_TO_LIST[];
void reportListingFailure(const char *szFolder);

// Blanks the progress line, so that the next message starts on a clean one.
void clearProgress();

#endif
