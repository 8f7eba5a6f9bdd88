// Every wiping operation: the overwrite engine, files, folders, cluster tips
// and free space. Each returns true only when the whole job succeeded.
#ifndef PURGIXD_WIPE_H
#define PURGIXD_WIPE_H

#include "list.h"
#include "purgix.h"

bool wipeFileWithPseudoRandom(PurgixContext *context);

bool wipeFile(PurgixContext *context);
// Sets the open file's time stamps to time value 0.
bool resetFileTime(int16_t iFile);
// With pId, each rename is made only while the name still stands for that
// file; false as soon as it does not.
bool overwriteFileName(const char *szFile, char *szLastFileName, const DosFileId *pId = nullptr);
bool wipeMatchingFiles(PurgixContext *context);

bool parseMatchingDirectories(const char *szBase, const char *szSearch, List **root, bool bShow);
bool parseDirectories(const char *szBase, List **root, bool bShow);
bool removeFolders(List **root, bool bShowErrors);
bool wipeFolder(PurgixContext *context);
bool wipeAllFiles(PurgixContext *context);

bool wipeUnusedSpace(PurgixContext *context);
bool wipeClusterTipsOnDrive(PurgixContext *context);
bool wipeMatchingClusterTips(PurgixContext *context);
bool wipeClusterTip(PurgixContext *context);
bool wipeFreeSpace(PurgixContext *context);

#endif
