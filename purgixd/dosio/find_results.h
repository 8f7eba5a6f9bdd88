// The results of one directory search, shared by the hosts so that a search
// hands out the same entries in the same order everywhere: the host lists
// the folder once (the snapshot), adds what the mask and the wildcard admit,
// and the results are then sorted without regard to case, ties by bytes.
// For the host files only; the core sees DosFind alone.
#ifndef PURGIXD_DOSIO_FIND_RESULTS_H
#define PURGIXD_DOSIO_FIND_RESULTS_H

#include "dosio.h"

// Gives pFind an empty result list; false when out of memory.
bool findResultsStart(DosFind *pFind);
// Adds one entry; false when out of memory.
bool findResultsAdd(DosFind *pFind, const char *szName, uint8_t uAttrib);
// Ends the listing: when it succeeded (bListed), sorts the results and
// hands out the first. False, with the list freed, when the listing failed
// or found nothing.
bool findResultsFirst(DosFind *pFind, bool bListed);

#endif
