/*
 * Collects the entries of one directory search in a growing array behind pHost and hands them out
 * one at a time. findResultsStart must come first, since findResultsAdd and findResultsFirst work
 * on the list it allocates. Once adding is done, findResultsFirst sorts the array, and dosFindNext
 * then moves uNext through it until dosFindClose frees it.
 */
#include "find_results.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct FindEntry {
    char szName[DOS_MAX_PATH];
    uint8_t uAttrib;
};

struct FindResults {
    FindEntry *pEntries;
    size_t uCount;
    size_t uCapacity;
    size_t uNext;
};

int compareEntries(const void *pLeft, const void *pRight)
{
    return dosCompareNames(static_cast<const FindEntry *>(pLeft)->szName, static_cast<const FindEntry *>(pRight)->szName);
}

FindResults *resultsOf(DosFind *pFind)
{
    return static_cast<FindResults *>(pFind->pHost);
}

} // namespace

bool findResultsStart(DosFind *pFind)
{
    // Zeroed memory is a valid empty list: no array, capacity 0, and uNext at the first entry.
    pFind->pHost = calloc(1, sizeof(FindResults));
    return pFind->pHost != nullptr;
}

bool findResultsAdd(DosFind *pFind, const char *szName, uint8_t uAttrib)
{
    FindResults *pResults = resultsOf(pFind);
    const size_t uLength = strlen(szName);
    if (uLength >= DOS_MAX_PATH)
        return true;   // a name the tool cannot hold is no result
    if (pResults->uCount == pResults->uCapacity) {
        const size_t uCapacity = pResults->uCapacity == 0 ? 16 : pResults->uCapacity * 2;
        // Capacity goes 0, 16, 32, 64; realloc of the initial null pointer simply allocates. On
        // failure the old array stays in pEntries, so dosFindClose can still free it.
        void *pGrown = realloc(pResults->pEntries, uCapacity * sizeof(FindEntry));
        if (pGrown == nullptr)
            return false;
        pResults->pEntries = static_cast<FindEntry *>(pGrown);
        pResults->uCapacity = uCapacity;
    }
    FindEntry *pEntry = &pResults->pEntries[pResults->uCount++];
    memcpy(pEntry->szName, szName, uLength + 1);
    pEntry->uAttrib = uAttrib;
    return true;
}

bool findResultsFirst(DosFind *pFind, bool bListed)
{
    FindResults *pResults = resultsOf(pFind);
    if (!bListed) {
        dosFindClose(pFind);
        return false;
    }
    if (pResults->uCount > 1)
        qsort(pResults->pEntries, pResults->uCount, sizeof(FindEntry), compareEntries);
    if (dosFindNext(pFind))
        return true;
    dosFindClose(pFind);
    return false;
}

bool dosFindNext(DosFind *pFind)
{
    FindResults *pResults = resultsOf(pFind);
    if (pResults == nullptr || pResults->uNext >= pResults->uCount)
        return false;
    const FindEntry *pEntry = &pResults->pEntries[pResults->uNext++];
    memcpy(pFind->szName, pEntry->szName, sizeof pFind->szName);
    pFind->uAttrib = pEntry->uAttrib;
    return true;
}

void dosFindClose(DosFind *pFind)
{
    FindResults *pResults = resultsOf(pFind);
    if (pResults != nullptr) {
        free(pResults->pEntries);
        free(pResults);
        // Cleared so that a later dosFindNext returns false and a second close does nothing.
        pFind->pHost = nullptr;
    }
}
