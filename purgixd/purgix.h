// The run context every wiping operation works on, and the requested action.
#ifndef PURGIXD_PURGIX_H
#define PURGIXD_PURGIX_H

#include "dosio/dosio.h"

// The tool's bool is one byte holding 0 or 1.
static_assert(sizeof(bool) == 1, "bool must be one byte");

enum PurgixAction {
    NoAction = 0,
    File = 1,
    AllFiles = 2,
    Folder = 3,
    Disk = 4
};

// What the run knows of the names its drive keeps of erased files.
enum PurgixNames {
    NamesNotAsked = 0,
    NamesWithinReach,
    NamesOutOfReach   // said once; the run fails
};

// m_uStart and m_uSize are 64-bit on the hosts (ufsize), so that files and
// free space beyond 4 GiB are covered whole.
struct PurgixContext {
    const char *m_szFileName;   // the target the command line named
    int16_t m_iFile;
    uint16_t m_uPasses;
    ufsize m_uStart;
    ufsize m_uSize;
    uint32_t *m_puBuffer;
    uint16_t m_uBufferSize;
    const char *m_szShowName;
    bool m_bShowProgress;
    bool m_bNoMatchError;
    bool m_bSilent;
    bool m_bNoDelete;
    bool m_bKeepFolder;
    bool m_bSubFolders;
    bool m_bNoClusterTips;
    bool m_bVerify;          // read back what the last pass wrote
    uint8_t m_uNames;        // a PurgixNames
    uint8_t m_uCopies;       // a PurgixNames, for the old copies of overwritten data
    volatile bool m_bStop;   // set by the interrupt handler
};

enum { PURGIX_BUFFER_SIZE = 32768 };

#endif
