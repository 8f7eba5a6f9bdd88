// What a drive may keep of erased data beyond the tool's reach: the names of
// deleted files, and the old copies of overwritten data. Each is asked of the
// host once a run and, where it lies beyond reach, said once.
#ifndef PURGIXD_WIPE_REACH_H
#define PURGIXD_WIPE_REACH_H

#include "purgix.h"

// Whether the names on the run's drive, the drive of szPath, are within
// reach. When they are not the run fails (main folds m_uNames into the exit
// code): the files are erased and deleted as well as the host lets them be,
// but what was erased there may still be found by its name.
bool namesWithinReach(PurgixContext *context, const char *szPath);

// The same for the old copies that a copy-on-write or log-structured file
// system keeps of what was overwritten: there the data itself stays.
bool copiesWithinReach(PurgixContext *context, const char *szPath);

#endif
