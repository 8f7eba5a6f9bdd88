// The entries of FAT12, FAT16 and FAT32 folders by sector, for the real-mode
// build: what DOS leaves of names. A DOS without the long-name services of
// Windows 95 and later knows nothing of the long-name entries those write
// before a file's 8.3 entry, so it renames and deletes the 8.3 entry and
// leaves them live; and every deleted entry keeps all of its name but the
// first byte. The long-name services (INT 21h AX=71xxh) would only mark the
// entries deleted too, so the folder's sectors are read with INT 25h and
// written with INT 26h here (on FAT32 under DOS 7.1, with INT 21h
// AX=7305h).
#ifndef PURGIXD_DOSFAT_H
#define PURGIXD_DOSFAT_H

#include <stdint.h>

// Whether the names on the drive of szPath are within reach, a
// DosNameReach (dosio.h), with *pcDrive the drive's letter.
uint8_t fatNamesReach(const char *szPath, char *pcDrive);
// Overwrites the long-name entries of the file or folder szPath, whose
// parts fit 8.3, and marks them free; true when none is left. A drive out
// of reach (a network drive, a CD-ROM, an emulator's folder, no FAT boot
// sector through any of the sector services) holds none within reach:
// true, and fatNamesReach says why.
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
