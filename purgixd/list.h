// A singly linked list of folder paths; nodes go in at the front. The core
// reaches a node's path and its successor only through listData and
// listNext, as a host may keep the nodes where a List * cannot be
// dereferenced (DOS_LIST_IN_FAR_MEMORY in dosio.h), so that a tree of
// thousands of folders fits.
#ifndef PURGIXD_LIST_H
#define PURGIXD_LIST_H

#include "dosio/dosio.h"

#if DOS_LIST_IN_FAR_MEMORY
struct List;
#else
struct List {
    char szData[DOS_MAX_PATH];
    List *plNext;
};
#endif

bool listCreate(List **root);
// False when the path does not fit DOS_MAX_PATH or no memory is left.
bool listAdd(List **root, const char *data);
bool listDestroy(List **root);
bool listRemoveLast(List **root);
List *listNext(const List *node);
// The node's path. On DOS a copy in the data segment, which the next call
// replaces.
const char *listData(const List *node);

#endif
