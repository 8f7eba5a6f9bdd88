// The DOS file and disk services purgixd uses, and every host difference the
// core needs to know about. The core includes no system header but this one's
// <stdint.h>; each host implements the services in its own file (posix.cpp,
// win32.cpp, dos.cpp), picked by the build.
//
// Conventions shared by all hosts:
// - Paths are the tool's own: an optional drive "X:" then folders split by
//   the host separator. Results are bool; handles are small signed numbers,
//   -1 for none.
// - Only regular files are ever opened; a link, device, FIFO or socket is
//   refused as if it did not exist.
// - A path is taken literally: no symbolic link, junction or other reparse
//   point is followed in any part of it (a drive's own mapping aside), and a
//   mount point is never entered nor opened. What a listing returned is
//   opened by exactly that name, without the host's path normalisation.
// - A write that runs out of space, or reaches the largest size a file may
//   have, succeeds with the bytes it managed, as DOS does; only a real I/O
//   error is a failure.
// - Sizes and offsets are 64-bit on the hosts, so files and free space
//   larger than 4 GiB are handled whole.
#ifndef PURGIXD_DOSIO_H
#define PURGIXD_DOSIO_H

#include <stdint.h>

typedef uint64_t ufsize;   // a file length, offset or byte count on a drive

#if defined(_WIN32) || defined(__MSDOS__)
#define DOS_SEPARATOR '\\'
#define DOS_SEPARATOR_STRING "\\"
inline bool dosIsSeparator(char c) { return c == '\\' || c == '/'; }
#else
#define DOS_SEPARATOR '/'
#define DOS_SEPARATOR_STRING "/"
inline bool dosIsSeparator(char c) { return c == '/'; }
#endif

// Case as DOS names know it: the ASCII letters only, on every host, so that
// a name compares and sorts the same everywhere. Names are compared with
// their letters upper-cased and sorted with them lower-cased (so "_" comes
// before the letters, as in DIR).
inline char dosUpperCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char dosLowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A path that starts with a drive: a letter, in either case, and a colon.
// Only that names a drive; anything else before a colon is part of a name.
inline bool dosIsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool dosHasDrive(const char *szPath)
{
    return dosIsDriveLetter(szPath[0]) && szPath[1] == ':';
}
// The number the drive services take for drive letter cDrive: 1 for A.
inline uint8_t dosDriveNumber(char cDrive)
{
    return static_cast<uint8_t>(dosUpperCase(cDrive) - 'A' + 1);
}

// The order of every host's search results: names compared with their
// letters lower-cased, ties by their bytes; below 0, 0 or above 0.
inline int dosCompareNames(const char *szLeft, const char *szRight)
{
    for (int i = 0;; ++i) {
        const int iLeft = static_cast<unsigned char>(dosLowerCase(szLeft[i]));
        const int iRight = static_cast<unsigned char>(dosLowerCase(szRight[i]));
        if (iLeft != iRight)
            return iLeft - iRight;
        if (szLeft[i] == '\0')
            break;
    }
    for (int i = 0;; ++i) {
        if (szLeft[i] != szRight[i])
            return static_cast<unsigned char>(szLeft[i]) - static_cast<unsigned char>(szRight[i]);
        if (szLeft[i] == '\0')
            return 0;
    }
}

// The generator's fill runs in blocks of 24 independent words on the hosts,
// where the compiler vectorises them or at least drops the wrap tests. The
// real-mode build, the one freestanding build, keeps the plain loop of one
// word per step.
#if __STDC_HOSTED__
enum { DOS_FILL_IN_BLOCKS = 1 };
#else
enum { DOS_FILL_IN_BLOCKS = 0 };
#endif

// Path buffers are 260 characters, the zero included; longer paths are
// refused, never truncated.
enum { DOS_MAX_PATH = 260 };

// DOS attribute bits.
enum {
    DOS_ATTR_NORMAL = 0x00,
    DOS_ATTR_READONLY = 0x01,
    DOS_ATTR_HIDDEN = 0x02,
    DOS_ATTR_SYSTEM = 0x04,
    DOS_ATTR_VOLUME = 0x08,
    DOS_ATTR_DIRECTORY = 0x10,
    DOS_ATTR_ARCHIVE = 0x20
};

// One directory search. The hosts take a snapshot of the folder at
// dosFindFirst, so entries renamed or deleted while the search runs are
// neither returned twice nor missed; pHost holds that snapshot.
struct DosFind {
    char szName[DOS_MAX_PATH];   // name of the current entry, without folder
    uint8_t uAttrib;             // its DOS attributes
    bool bFailed;                // see dosFindFirst
    void *pHost;
};

// Date and time of an open file, kept whole so that they can be put back
// exactly; uDate and uTime are the DOS stamp of the modification time.
struct DosFileStamp {
    uint16_t uDate;
    uint16_t uTime;
    int64_t iHost[6];
};

// Who keeps the free clusters a file of this process cannot take.
enum DosReserveOwner {
    DOS_RESERVE_NONE = 0,
    DOS_RESERVE_SUPERUSER,     // blocks kept for root (ext4's reserve, 5 % by default)
    DOS_RESERVE_FILE_SYSTEM,   // blocks the file system keeps for its own metadata
    DOS_RESERVE_QUOTA          // space beyond this user's disk quota
};

struct DosDiskFree {
    ufsize uTotalClusters;
    ufsize uAvailClusters;       // what a file of this process can take
    ufsize uSectorsPerCluster;
    ufsize uBytesPerSector;
    ufsize uReservedClusters;    // free, but out of this process's reach
    uint8_t uReserveOwner;       // a DosReserveOwner, for uReservedClusters
};

// A file's identity, to make sure a name still stands for the file that was
// opened under it before anything is done by that name.
struct DosFileId {
    uint64_t uVolume;
    uint64_t uIndex;
};

// Makes sure the standard handles 0, 1 and 2 are open, on the null device
// where one was closed, so that no file opened later takes the place of a
// standard stream and gets the tool's output written into it. Called before
// anything else is opened.
void dosOpenStandardStreams();

// Opens an existing regular file for reading and writing; -1 on failure.
// A file with more than one hard link is refused: its data belongs to names
// outside the target too. The file is held so that no other process writes
// it unseen while it is open: the open fails when another process has it
// open (on Windows: open for writing; one that only reads does not stop
// it), and dosHeldExclusively tells whether one opened it since.
int16_t dosOpen(const char *szPath);
// False once another process may have opened the file since dosOpen or
// dosOpenUnshared (POSIX: the write lease taken there was broken). A file
// the host could not hold that way (POSIX: one of another owner, a file
// system without leases; a file made by dosCreateNew) counts as held.
bool dosHeldExclusively(int16_t iFile);
// Opens a regular file, hard links allowed, that no other process has open,
// for work that leaves its contents as they were (the cluster tip); -1 with
// *pbInUse true when another process has it open.
int16_t dosOpenUnshared(const char *szPath, bool *pbInUse);
// Creates a new regular file with normal attributes, never touching an
// existing one; -1 on failure, with *pbExists true when the name was taken.
int16_t dosCreateNew(const char *szPath, bool *pbExists);
bool dosClose(int16_t iFile);
// Writes uLength bytes; *puWritten receives the count written. Running out
// of space is a success with a short count.
bool dosWrite(int16_t iFile, const void *pData, uint16_t uLength, uint16_t *puWritten);
// Forces the file's data out to the disk.
bool dosCommit(int16_t iFile);
// Reads up to uLength bytes at uOffset of the open file as the storage holds
// them, past the caches the host keeps: POSIX reads windows of 1 MiB with
// direct I/O, or, where the file system has none, drops each window from the
// page cache and fails when any of it stays there; Windows reads through a second handle that does not
// buffer (a file opened by dosOpenUnshared admits none and is read through
// its own; Wine ignores the flag); DOS reads plainly, so a disk cache such
// as SMARTDRV may answer.
// *puRead receives the count, fewer at the file's end. The position stays.
bool dosReadStored(int16_t iFile, ufsize uOffset, void *pData, uint16_t uLength, uint16_t *puRead);
// The read-back of -verify goes in pieces of this size: whole buffers on
// the hosts, a small one in the real-mode build's stack.
#if __STDC_HOSTED__
enum { DOS_READ_BACK_PIECE = 32768 };
#else
enum { DOS_READ_BACK_PIECE = 1024 };
#endif
bool dosSeekSet(int16_t iFile, ufsize uOffset);
// Positions at the end; *puLength receives the file's length.
bool dosSeekEnd(int16_t iFile, ufsize *puLength);
bool dosSetLength(int16_t iFile, ufsize uLength);
bool dosGetFileStamp(int16_t iFile, DosFileStamp *pStamp);
bool dosSetFileStamp(int16_t iFile, const DosFileStamp *pStamp);
// Sets the access and modification times of the open file (on Windows its
// creation time too) to uTime seconds after 1970-01-01.
bool dosSetTimes(int16_t iFile, uint32_t uTime);
bool dosGetFileId(int16_t iFile, DosFileId *pId);
// True when szPath still names the regular file *pId identifies. DOS, which
// runs nothing beside the tool and keeps no file numbers, only checks that
// the name names a regular file.
bool dosIsSameFile(const char *szPath, const DosFileId *pId);
// The first stretch of data of the open file at or after uFrom, as
// [*puStart, *puEnd); both are the file's length when only holes follow.
// A sparse file's holes hold nothing to overwrite. Where the host keeps no
// holes, or cannot tell, everything from uFrom on is data.
bool dosFindData(int16_t iFile, ufsize uFrom, ufsize *puStart, ufsize *puEnd);
// Bytes the drive holds for the open file beyond its end: the rest of its
// last cluster and, on POSIX, what was allocated ahead; 0 when the host
// cannot tell.
ufsize dosTipLength(int16_t iFile);
// Whether the open file keeps its data in its own record instead of in
// clusters of its own: NTFS's resident data, the inline data of ext4, f2fs
// and btrfs. Such data moves out once the file grows past what the record
// holds, and the record keeps the old bytes; so the core overwrites it in
// place, within the file's length, before it overwrites the whole range.
// FAT keeps no file data in its entries, so DOS answers no without a call.
#if defined(__MSDOS__)
inline bool dosDataInRecord(int16_t) { return false; }
#else
bool dosDataInRecord(int16_t iFile);
#endif
// Overwrites and removes what the file keeps beside its contents (POSIX:
// its user and trusted extended attributes, where Samba keeps Windows
// streams); true when none of it is left. Hosts that keep nothing of the
// kind have nothing to do; Windows leaves the streams of NTFS (a limit the
// README names).
bool dosEraseExtraData(int16_t iFile);

bool dosGetAttributes(const char *szPath, uint8_t *puAttrib);
bool dosSetAttributes(const char *szPath, uint8_t uAttrib);
// Fails when szNewPath exists.
bool dosRename(const char *szOldPath, const char *szNewPath);
bool dosDelete(const char *szPath);
bool dosRemoveFolder(const char *szPath);
// Forces the entries of the folder that holds szPath out to the disk, so
// that names given and removed there survive a power cut as they are. On
// Windows a commit refused for rights is left to the file system and counts
// as done.
bool dosCommitFolder(const char *szPath);
// The files of a folder whose names are committed together, once after
// their renames and once after their deletions: a commit of a journalling
// file system costs as much as many files' steps by name. DOS, whose
// commits write a sector or two and whose data segment is small, commits
// after each file.
#if __STDC_HOSTED__
enum { DOS_NAME_COMMIT_BATCH = 256 };
#else
enum { DOS_NAME_COMMIT_BATCH = 1 };
#endif
// Why the names a drive's folders keep of erased files lie beyond
// dosEraseLongName and dosEraseFreeNames.
enum DosNameReach {
    DOS_NAMES_REACHED = 0,        // within reach, or none the host lets a program reach (README)
    DOS_NAMES_REMOTE,             // a network drive: another machine's file system holds them
    DOS_NAMES_NO_SECTOR_ACCESS,   // the drive lets no sector be read or written
    DOS_NAMES_UNKNOWN_FORMAT,     // the drive holds no FAT12, FAT16 or FAT32 volume
    DOS_NAMES_LOCK_REFUSED,       // Windows gave no volume lock to write them under
    DOS_NAMES_KEPT_BY_FILE_SYSTEM // the file system keeps them where no program reaches (POSIX)
};
// Whether the names on the drive of szPath (any path there, relative ones
// too) are within reach: a DosNameReach; when they are not, *pcDrive gets
// the drive's letter, or 0 for a POSIX host path, which names no drive. DOS:
// reads the boot sector and takes and gives back the volume lock; what
// fails later is a failure of the erasure, not of the reach. Other hosts
// have nothing to reach: DOS_NAMES_REACHED; POSIX names the file systems
// that keep deleted entries' names in their folders or their old blocks
// (vfat, exFAT, NTFS, XFS, f2fs, btrfs), and a network drive.
uint8_t dosNamesReach(const char *szPath, char *pcDrive);
// Why a drive keeps the old copies of the data the tool overwrites, where
// no program reaches them.
enum DosCopyReach {
    DOS_COPIES_NONE = 0,          // the data is overwritten where it lies
    DOS_COPIES_COPY_ON_WRITE,     // btrfs, ZFS, bcachefs, ReFS: new data goes beside the old
    DOS_COPIES_LOG_STRUCTURED     // f2fs, NILFS: every write goes to the end of the log
};
// Whether the drive of szPath (any path there) keeps old copies of what is
// overwritten: a DosCopyReach, with *pcDrive as for dosNamesReach. FAT
// overwrites in place, so DOS answers none without a call.
#if defined(__MSDOS__)
inline uint8_t dosCopiesKept(const char *, char *) { return DOS_COPIES_NONE; }
#else
uint8_t dosCopiesKept(const char *szPath, char *pcDrive);
#endif
// What else the drive of szPath keeps beyond the tool's reach, as far as
// the host can tell: DosCoverage bits, for the warnings of a report.
// DOS_COVERAGE_TOLD says which bits a host can find out at all (and
// DOS_COPIES_TOLD whether dosCopiesKept can answer other than none): POSIX
// reads the block device's rotational flag and the mount's data=journal;
// Windows tells an NTFS volume, whose alternate streams it leaves (the
// README); DOS tells nothing of the kind, FAT has none of them.
enum DosCoverage {
    DOS_COVERAGE_SOLID_STATE = 0x01,   // wear levelling keeps old blocks out of any program's reach
    DOS_COVERAGE_DATA_JOURNAL = 0x02,  // file data goes through the journal, which keeps copies
    DOS_COVERAGE_STREAMS_KEPT = 0x04   // streams beside the files' contents stay unerased
};
#if defined(__MSDOS__)
enum { DOS_COVERAGE_TOLD = 0, DOS_COPIES_TOLD = 0 };
inline uint8_t dosCoverage(const char *) { return 0; }
#elif defined(_WIN32)
enum { DOS_COVERAGE_TOLD = DOS_COVERAGE_STREAMS_KEPT, DOS_COPIES_TOLD = 1 };
uint8_t dosCoverage(const char *szPath);
#else
enum { DOS_COVERAGE_TOLD = DOS_COVERAGE_SOLID_STATE | DOS_COVERAGE_DATA_JOURNAL, DOS_COPIES_TOLD = 1 };
uint8_t dosCoverage(const char *szPath);
#endif
// Overwrites the long name the host keeps for the file or folder szPath
// beside the name it goes by, and removes it, so that the renames and the
// deletion that follow leave none of it; true when none is left within
// reach (dosNamesReach tells whether the drive's names are). DOS: the
// long-name entries Windows 95 and later write before an 8.3 entry, which a
// DOS without long-name services leaves live. Hosts whose files have one
// name only have nothing to do.
bool dosEraseLongName(const char *szPath);
// Overwrites the names that the free entries of folder szFolder still hold,
// keeping the entries free; true when none is left within reach. DOS: a
// deleted entry keeps its name but the first byte, and a long name whose
// file is gone stays live. Hosts that give the tool no way to the raw
// entries of a folder have nothing to do (their limits are in the README).
bool dosEraseFreeNames(const char *szFolder);
// Whether the root folder of drive uDrive (1 for A) has no room for one
// more name: on DOS the FAT12 and FAT16 root holds a fixed number of
// entries (FAT32's grows like any folder). Never on the other hosts.
bool dosRootFolderFull(uint8_t uDrive);
// Removes the symbolic links, junctions and other reparse points of a folder
// as links, never touching their targets, so that the folder can be removed
// after its files were erased. Always true on DOS, which has none.
bool dosRemoveLinks(const char *szFolder);

// Starts a search for szPattern (a path whose last part may hold the DOS
// wildcards * and ?) with a DOS attribute mask: entries whose hidden, system
// or folder bits are not all in the mask are skipped. False when nothing
// matches or the folder cannot be listed; then nothing needs to be closed,
// and pFind->bFailed tells the two apart: it is true when the folder does
// not exist, is no real folder, cannot be read, lies on an invalid drive or
// its path does not fit, false when the folder was listed and no entry
// matched.
bool dosFindFirst(const char *szPattern, uint8_t uMask, DosFind *pFind);
bool dosFindNext(DosFind *pFind);
void dosFindClose(DosFind *pFind);

// The DOS wildcard rules of the search, the same on every host:
// case-insensitive; * matches any run of characters; ? matches one
// character, or none at the end of the name or before its dot; a * before a
// dot runs up to the name's last dot or its end; a dot before * or ? or at
// the end of the pattern also matches the end of a name without one. So *.*
// matches every name, *. the names without an extension, and ab?.txt both
// abc.txt and ab.txt.
bool dosMatchWildcard(const char *szPattern, const char *szName);

// True when szPath, by whatever spelling, names the root folder of a drive
// or of the host's file system (C:\, T:\A\.., / or /home/.. on POSIX).
bool dosIsRootFolder(const char *szPath);

// Free space of drive uDrive (1 for A, 2 for B, ...).
bool dosGetDiskFree(uint8_t uDrive, DosDiskFree *pFree);
// Lets files of this process take what the file system of drive uDrive keeps
// back for itself (as root, ext4's reserved clusters), so that the free-space
// fill reaches it; false when nothing was lowered. dosRestoreReserve puts it
// back; it may be called more than once, and from a signal handler.
bool dosReleaseReserve(uint8_t uDrive);
void dosRestoreReserve();
// Makes the file system of drive uDrive write the bookkeeping it took for
// its files so far (ext4's extent blocks of a fill file among free space in
// many pieces) to its place on the drive. ext4 with a journal writes it to
// the journal first and to its place only later: a file deleted before that
// drops it unwritten, and the blocks it took keep what they held before.
// True when it is in its place, or the file system keeps none of it
// elsewhere (ext4 without a journal; FAT on DOS); false when that is not
// known (another file system, Windows) or cannot be done (only root may ask
// ext4 for it).
#if defined(__MSDOS__)
inline bool dosSettleBookkeeping(uint8_t) { return true; }
#else
bool dosSettleBookkeeping(uint8_t uDrive);
#endif
uint16_t dosGetProcessId();

// The folder list of list.h is the one piece of the core that a host
// builds in its own way: on DOS the near heap is part of the one 64 KiB
// data segment, so the nodes lie in conventional memory beyond it
// (dosio/doslist.cpp) and a List * there is a far address the core never
// dereferences; the other hosts build list.cpp, with the nodes on the heap.
#if defined(__MSDOS__)
#define DOS_LIST_IN_FAR_MEMORY 1
#else
#define DOS_LIST_IN_FAR_MEMORY 0
#endif

// What a report of the run tells of the host, its clock and its names.

// The time of day as the host's clock keeps it: UTC on the hosts; DOS keeps
// local time only, and bUtc is false there.
struct DosClock {
    uint16_t uYear;
    uint8_t uMonth, uDay, uHour, uMinute, uSecond;
    bool bUtc;
};
void dosNow(DosClock *pClock);
// A count of milliseconds that only goes forward, for throughput; it may
// wrap. DOS counts the BIOS timer's ticks of 55 ms.
uint32_t dosMilliseconds();
// The machine's name into szName (uSize bytes); false, with szName empty,
// where the host keeps none a program can ask for (DOS).
bool dosHostName(char *szName, uint16_t uSize);
// The operating system and its version ("Linux 6.1.0-18-amd64",
// "Windows 6.1 build 7601", "DOS 7.10"); empty when the host will not say.
void dosHostOs(char *szOs, uint16_t uSize);
// The host's error number for the last call that failed: errno on POSIX,
// GetLastError on Windows, the INT 21h error code on DOS; 0 when there was
// none. A file POSIX refuses by the rules above (more than one hard link,
// not a regular file, a mount point) gives EMLINK or EPERM. Read at once:
// any later call may change it.
uint32_t dosLastError();
// A name (or any text of the host) as UTF-8, handed to pSink in pieces of
// whole characters: the bytes themselves on POSIX, through the ANSI code
// page on Windows, and through the active OEM code page (INT 21h AX=6601h;
// 437 when DOS does not say or the page is not one this build carries) on
// DOS. False when the name is not valid in the host's encoding: each byte
// that is not comes as U+FFFD, and only the raw bytes tell the name exactly.
typedef void (*DosTextSink)(void *pTarget, const char *pUtf8, uint16_t uLength);
bool dosNameToUtf8(const char *szName, DosTextSink pSink, void *pTarget);
// The buffer of the report's writer: the data segment of the real-mode
// build has little room left.
#if __STDC_HOSTED__
enum { DOS_REPORT_BUFFER = 512 };
#else
enum { DOS_REPORT_BUFFER = 64 };
#endif
// The full path of szPath (its folder resolved, its last part as given)
// into szFull (DOS_MAX_PATH bytes), so that two spellings of one place
// compare equal: POSIX resolves the drive mapping and the folder's real
// path, Windows asks GetFullPathNameA, DOS the TRUENAME service (AH=60h).
// False when the folder does not exist or the result does not fit.
bool dosFullPath(const char *szPath, char *szFull);
// Whether full paths are compared regardless of the case of their letters.
#if defined(_WIN32) || defined(__MSDOS__)
enum { DOS_PATHS_IGNORE_CASE = 1 };
#else
enum { DOS_PATHS_IGNORE_CASE = 0 };
#endif
// Moves the file szOldPath over szNewPath, which may exist. POSIX and
// Windows replace it in one step, so a reader finds the old file or the new
// one; DOS, whose rename refuses an existing name, deletes it first, so a
// reader may find none for a moment but never half of one.
bool dosReplace(const char *szOldPath, const char *szNewPath);

#endif
