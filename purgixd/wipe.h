// Every wiping operation: the overwrite engine, files, folders, cluster tips
// and free space, one file each in wipe/. Each returns true only when the
// whole job succeeded. The operations take their target from m_szFileName,
// what the command line gave, and leave it as it was; what they work on
// below that (each matched file, each folder's pattern, each temporary
// file) they pass down themselves.
#ifndef PURGIXD_WIPE_H
#define PURGIXD_WIPE_H

#include "list.h"
#include "purgix.h"

// The engine (wipe/engine.cpp): [m_uStart, m_uStart + m_uSize) of the open
// m_iFile, m_uPasses times.
bool wipeFileWithPseudoRandom(PurgixContext *context);

// Files (wipe/files.cpp).
bool wipeFile(PurgixContext *context);
// Sets the open file's time stamps to time value 0.
bool resetFileTime(int16_t iFile);
// With pId, each rename is made only while the name still stands for that
// file; false as soon as it does not.
bool overwriteFileName(const char *szFile, char *szLastFileName, const DosFileId *pId = nullptr);
bool wipeMatchingFiles(PurgixContext *context);

// Folder trees (wipe/folders.cpp).
bool parseMatchingDirectories(const char *szBase, const char *szSearch, List **root, bool bShow);
bool parseDirectories(const char *szBase, List **root, bool bShow);
// Removes the listed folders; each failure is said unless -silent.
bool removeFolders(const PurgixContext *context, List **root);
bool wipeFolder(PurgixContext *context);
bool wipeAllFiles(PurgixContext *context);

// Cluster tips (wipe/clustertips.cpp) and free space (wipe/freespace.cpp).
bool wipeUnusedSpace(PurgixContext *context);
bool wipeClusterTipsOnDrive(PurgixContext *context);
bool wipeMatchingClusterTips(PurgixContext *context);
bool wipeClusterTip(PurgixContext *context);
bool wipeFreeSpace(PurgixContext *context);

#endif
