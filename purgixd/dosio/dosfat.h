// The entries of FAT12 and FAT16 folders by sector, for the real-mode
// build: what DOS leaves of names. A DOS without the long-name services of
// Windows 95 and later knows nothing of the long-name entries those write
// before a file's 8.3 entry, so it renames and deletes the 8.3 entry and
// leaves them live; and every deleted entry keeps all of its name but the
// first byte. The long-name services (INT 21h AX=71xxh) would only mark the
// entries deleted too, so the folder's sectors are read with INT 25h and
// written with INT 26h here.
#ifndef PURGIXD_DOSFAT_H
#define PURGIXD_DOSFAT_H

#include <stdint.h>

// Overwrites the long-name entries of the file or folder szPath, whose
// parts fit 8.3, and marks them free; true when none is left. A drive that
// gives no FAT12 or FAT16 boot sector through INT 25h (a network drive, a
// CD-ROM, FAT32, an emulator's folder) holds none within reach: true.
bool fatEraseLongName(const char *szPath);
// Overwrites every free entry of the folder szPath names (a path DOS can
// resolve, "C:\DATA\." for one) but its free mark, the long-name entries
// whose file is gone among them; true when no name is left in them.
bool fatEraseFreeNames(const char *szPath);
// Whether the root folder of drive uDrive (1 for A) has no free entry left;
// false where that cannot be read.
bool fatRootFull(uint8_t uDrive);
// Forgets where the folders looked up lie: one was renamed or removed.
void fatForgetFolders();

#endif
