// The folder list of list.h on the hosts whose nodes live on the heap.
#include "list.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool listCreate(List **root)
{
    if (root == nullptr)
        return false;
    *root = static_cast<List *>(calloc(1, sizeof(List)));
    return *root != nullptr;
}

bool listAdd(List **root, const char *data)
{
    // A path that does not fit is refused: cut short it would name another
    // folder.
    if (root == nullptr || strlen(data) >= sizeof(List::szData))
        return false;
    List *plNode;
    if (!listCreate(&plNode))
        return false;
    snprintf(plNode->szData, sizeof plNode->szData, "%s", data);
    plNode->plNext = *root;
    *root = plNode;
    return true;
}

bool listDestroy(List **root)
{
    if (root == nullptr || *root == nullptr)
        return false;
    for (List *plNode = *root; plNode != nullptr;) {
        List *plNext = plNode->plNext;
        free(plNode);
        plNode = plNext;
    }
    return true;
}

bool listRemoveLast(List **root)
{
    if (root == nullptr || *root == nullptr)
        return false;
    List **pplLink = root;
    while ((*pplLink)->plNext != nullptr)
        pplLink = &(*pplLink)->plNext;
    free(*pplLink);
    *pplLink = nullptr;
    return true;
}

List *listNext(const List *node)
{
    return node->plNext;
}

const char *listData(const List *node)
{
    return node->szData;
}
