// The packed results of one folder search, sorted as every host returns
// them (dosCompareNames).
#include "find_results.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The results are packed so that a folder of many files costs little more
// than its names: one buffer holds each entry as its attribute byte followed
// by its name and zero, and one index holds where each entry starts. While
// the folder is listed the index holds offsets into the buffer, which may
// move as it grows; findResultsFirst turns them into addresses to sort them.
// An entry costs its name, two bytes and one index slot.
union FindIndex {
    size_t uOffset;
    const char *pEntry;
};

struct FindResults {
    char *pNames;
    size_t uNamesUsed;
    size_t uNamesCapacity;
    FindIndex *pIndex;
    size_t uCount;
    size_t uCapacity;
    size_t uNext;
};

// Grows a buffer of uItem-sized items so that uNeeded fit, at least
// doubling it; false, the buffer as it was, when out of memory.
bool reserve(void **ppBuffer, size_t *puCapacity, size_t uNeeded, size_t uItem, size_t uFirst)
{
    if (uNeeded <= *puCapacity)
        return true;
    size_t uCapacity = *puCapacity == 0 ? uFirst : *puCapacity;
    while (uCapacity < uNeeded)
        uCapacity *= 2;
    void *pGrown = realloc(*ppBuffer, uCapacity * uItem);
    if (pGrown == nullptr)
        return false;
    *ppBuffer = pGrown;
    *puCapacity = uCapacity;
    return true;
}

int compareEntries(const void *pLeft, const void *pRight)
{
    return dosCompareNames(static_cast<const FindIndex *>(pLeft)->pEntry + 1, static_cast<const FindIndex *>(pRight)->pEntry + 1);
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
    void *pNames = pResults->pNames;
    void *pIndex = pResults->pIndex;
    const bool bRoom = reserve(&pNames, &pResults->uNamesCapacity, pResults->uNamesUsed + uLength + 2, 1, 4096)
        && reserve(&pIndex, &pResults->uCapacity, pResults->uCount + 1, sizeof(FindIndex), 64);
    pResults->pNames = static_cast<char *>(pNames);
    pResults->pIndex = static_cast<FindIndex *>(pIndex);
    if (!bRoom)
        return false;
    char *pEntry = pResults->pNames + pResults->uNamesUsed;
    pEntry[0] = static_cast<char>(uAttrib);
    memcpy(pEntry + 1, szName, uLength + 1);
    pResults->pIndex[pResults->uCount++].uOffset = pResults->uNamesUsed;
    pResults->uNamesUsed += uLength + 2;
    return true;
}

bool findResultsFirst(DosFind *pFind, bool bListed)
{
    FindResults *pResults = resultsOf(pFind);
    if (!bListed) {
        dosFindClose(pFind);
        return false;
    }
    for (size_t i = 0; i < pResults->uCount; ++i) {
        const size_t uOffset = pResults->pIndex[i].uOffset;
        pResults->pIndex[i].pEntry = pResults->pNames + uOffset;
    }
    if (pResults->uCount > 1)
        qsort(pResults->pIndex, pResults->uCount, sizeof(FindIndex), compareEntries);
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
    const char *pEntry = pResults->pIndex[pResults->uNext++].pEntry;
    memcpy(pFind->szName, pEntry + 1, strlen(pEntry + 1) + 1);
    pFind->uAttrib = static_cast<uint8_t>(pEntry[0]);
    return true;
}

void dosFindClose(DosFind *pFind)
{
    FindResults *pResults = resultsOf(pFind);
    if (pResults != nullptr) {
        free(pResults->pNames);
        free(pResults->pIndex);
        free(pResults);
        pFind->pHost = nullptr;
    }
}
