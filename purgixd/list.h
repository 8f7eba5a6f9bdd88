// A singly linked list of folder paths; nodes go in at the front.
#ifndef PURGIXD_LIST_H
#define PURGIXD_LIST_H

#include "dosio/dosio.h"

struct List {
    char szData[DOS_MAX_PATH];
    List *plNext;
};

bool listCreate(List **root);
bool listAdd(List **root, const char *data);
bool listDestroy(List **root);
bool listRemoveLast(List **root);

#endif
