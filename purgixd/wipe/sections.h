// What one wiping section takes from another, beside the operations of
// wipe.h.
#ifndef PURGIXD_WIPE_SECTIONS_H
#define PURGIXD_WIPE_SECTIONS_H

#include "list.h"
#include "purgix.h"

// Every overwrite range is counted in 32 KiB granules, the buffer's size.
const ufsize WIPE_GRANULE = 32768;

const uint8_t FILE_SEARCH_MASK = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;
const uint8_t FOLDER_SEARCH_MASK = FILE_SEARCH_MASK | DOS_ATTR_DIRECTORY;
const char ALL_NAMES[] = "*.*";

// The engine (engine.cpp).

// Starts the tally of a target of uSize bytes: nothing done yet.
void startTally(PurgixContext *context, ufsize uSize);
// Notes uFailure, with the host's error number read now, unless a failure
// was noted before.
void noteFailure(PurgixContext *context, uint8_t uFailure);

// Files (files.cpp).

// A close that fails may have lost written data, so its result counts.
// m_iFile holds -1 afterwards.
bool closeTarget(PurgixContext *context);
// wipeMatchingFiles for the pattern szPattern.
bool wipeFilesMatching(PurgixContext *context, const char *szPattern);
// The disposal of one overwritten file on its own, by name: its long name
// erased, seven new names, deleted, the folder committed; true when it was
// deleted and the deletion committed. Says nothing.
bool deleteWipedFile(const char *szPath, const DosFileId *pId);
// Overwrites what the free entries of a folder keep of deleted names (a
// rename that moved an entry left the old name behind); a failure is said
// unless -silent, after the progress line is cleared where one may be
// showing, and recorded.
bool eraseFreeNames(const PurgixContext *context, const char *szFolder, bool bClearProgress);

// Folder trees (folders.cpp).

// The pattern of every entry of a listed folder; a folder whose pattern
// does not fit cannot be listed, which is said.
bool folderPattern(const PurgixContext *context, char *szPattern, const char *szFolder);

#endif
