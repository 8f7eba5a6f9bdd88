// FAT12, FAT16 and FAT32 folders read and written by sector (dosfat.h).
// Each operation flushes DOS's buffers (AH=0Dh), reads the boot sector and
// finds the folder from the root, part by part, through the FAT. A sector
// is written only after it was read again and still holds exactly what the
// decision was made on; it is written under the volume lock Windows 9x
// asks for, DOS's buffers are flushed again (so that none holds the old
// sector) and the sector is read back. Only folder entries are written: no
// cluster changes hands, so the FATs and FAT32's free count stay as DOS
// keeps them.
#include "dosfat.h"

#include <string.h>

#include "dosio.h"
#include "dosrt/dosrt.h"

namespace {

const uint16_t ENTRY_SIZE = 32;
const uint8_t NAME_SIZE = 11;
const uint8_t ATTR_VOLUME = 0x08;
const uint8_t ATTR_DIRECTORY = 0x10;
const uint8_t ATTR_LONG_NAME = 0x0F;
const uint8_t OFFSET_ATTRIB = 11;
const uint8_t OFFSET_CHECKSUM = 13;   // of a long-name entry
const uint8_t OFFSET_CLUSTER_HIGH = 20;   // FAT32 only: FAT16 keeps other data there
const uint8_t OFFSET_CLUSTER = 26;
const uint8_t ENTRY_FREE = 0xE5;
const uint8_t ENTRY_END = 0x00;
// A name that starts with the character E5h keeps 05h there instead.
const uint8_t ENTRY_E5_NAME = 0x05;
// A long name's entries come last part first; the first of them has this
// bit in its order, and the orders count down to 1 before the 8.3 entry.
const uint8_t LAST_LONG_ENTRY = 0x40;
const uint8_t LONG_ORDER = 0x1F;
enum { MAX_RUN = 31 };

const uint8_t INT_READ = 0x25;
const uint8_t INT_WRITE = 0x26;
const uint16_t MIN_SECTOR = 512;
const uint16_t MAX_SECTOR = 4096;
const uint32_t NO_SECTOR = 0xFFFFFFFFu;
const uint16_t REMOTE_DRIVE = 0x1000;
const uint16_t INVALID_FUNCTION = 1;
// The FAT12, FAT16 and FAT32 values from which on a cluster ends its chain,
// and FAT32's 28 bits of cluster number.
const uint16_t END_FAT12 = 0x0FF8;
const uint16_t END_FAT16 = 0xFFF8;
const uint32_t END_FAT32 = 0x0FFFFFF8u;
const uint32_t FAT32_CLUSTER_MASK = 0x0FFFFFFFu;
const uint32_t MIN_FAT16_CLUSTERS = 4085;
const uint32_t MIN_FAT32_CLUSTERS = 65525;
// AX=7305h's SI: bit 0 for a write, bits 13 and 14 what the sectors hold.
const uint16_t EXTENDED_WRITE_FOLDER = 0x4001;

// The far block holds one sector in each slot: the folder sector being
// looked at, the same sector read again to check it, an earlier sector of
// a long name, and a sector of the FAT.
enum { SLOT_SCAN, SLOT_CHECK, SLOT_OTHER, SLOT_FAT, SLOT_COUNT };

// The boot sector up to the end of FAT32's BPB and volume serial number.
const uint16_t BPB_SIZE = 71;

enum FatKind { FAT12, FAT16, FAT32 };

// How the drive's sectors are reached: INT 25h/26h with a sector count
// (large sector numbers through the packet), INT 25h/26h with the packet of
// the large-disk form, or the extended absolute disk read and write of DOS
// 7.1 (INT 21h AX=7305h), the one FAT32 drives answer there.
enum SectorAccess { ACCESS_COUNT, ACCESS_PACKET, ACCESS_EXTENDED, ACCESS_KINDS };

struct Volume {
    uint8_t uDrive;   // 0 for A
    uint8_t eAccess;
    uint16_t uBytesPerSector;
    uint16_t uEntriesPerSector;
    uint8_t uSectorsPerCluster;
    uint8_t eKind;
    uint32_t uFatStart;      // of the FAT DOS works with
    uint32_t uRootStart;     // FAT12 and FAT16: the root region
    uint32_t uRootSectors;
    uint32_t uRootCluster;   // FAT32: the root's first cluster
    uint32_t uDataStart;
    uint32_t uLastCluster;
    uint8_t aBoot[BPB_SIZE];   // the boot sector's start, to notice another disk
};

struct DiskPacket {
    uint32_t uSector;
    uint16_t uCount;
    uint16_t uOffset;
    uint16_t uSegment;
};

// A long-name entry of the run just before the entry being looked at.
struct RunEntry {
    uint32_t uSector;
    uint8_t uIndex;
    uint8_t uOrder;
};

enum ScanMode { FIND_FOLDER, ERASE_LONG_NAME, ERASE_FREE_NAMES };

// One pass over a folder. The long-name entries met since the last other
// entry form the run: each continues the one before it (same checksum,
// order one lower) or starts a new run, which leaves the old one without
// a file. At an 8.3 entry the run is its long name when it counts down to
// 1 with the entry's checksum, and whole when it also starts with the
// entry that has LAST_LONG_ENTRY and as many entries as that one's order.
struct Scan {
    uint8_t eMode;
    uint8_t aTarget[NAME_SIZE];   // FIND_FOLDER, ERASE_LONG_NAME: the 8.3 name
    uint32_t uSector;             // the sector in SLOT_SCAN
    uint8_t aPicked[MAX_SECTOR / ENTRY_SIZE / 8];   // its entries to overwrite
    bool bPicked;
    RunEntry aRun[MAX_RUN];
    uint8_t uRun;
    uint8_t uRunChecksum;
    bool bDone;                   // the target was met
    bool bFailed;
    uint32_t uCluster;            // FIND_FOLDER: where the folder found starts
};

Volume volume;
bool bVolumeKnown;
uint16_t uBlock;
uint16_t uBlockSector;
uint32_t uFatSector = NO_SECTOR;
Scan scan;
// The folder looked up last, as AH=60h wrote it, and its first cluster.
char szKnownFolder[128];
uint32_t uKnownCluster;
bool bFolderKnown;

bool call(uint16_t uAx, uint16_t uBx, uint16_t uCx, uint16_t uDx, DosRegs *pRegs)
{
    *pRegs = DosRegs { uAx, uBx, uCx, uDx, 0, 0 };
    return dosrtCall(pRegs);
}

bool call(uint16_t uAx, uint16_t uBx, uint16_t uCx, uint16_t uDx)
{
    DosRegs regs;
    return call(uAx, uBx, uCx, uDx, &regs);
}

uint16_t word(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t doubleWord(const uint8_t *p)
{
    return static_cast<uint32_t>(word(p)) | static_cast<uint32_t>(word(p + 2)) << 16;
}

uint16_t slotOffset(uint8_t uSlot)
{
    return static_cast<uint16_t>(uSlot * volume.uBytesPerSector);
}

// One sector between the volume and a slot, in the form the drive takes.
// The packet lives on the stack, in the data segment.
bool transfer(uint8_t uVector, uint32_t uSector, uint8_t uSlot)
{
    uint16_t uError = 0;
    if (volume.eAccess == ACCESS_COUNT && uSector <= 0xFFFF)
        return dosrtAbsoluteDisk(uVector, volume.uDrive, 1, uSector, farAddress(uBlock, slotOffset(uSlot)), &uError);
    DiskPacket packet = { uSector, 1, slotOffset(uSlot), uBlock };
    if (volume.eAccess != ACCESS_EXTENDED)
        return dosrtAbsoluteDisk(uVector, volume.uDrive, 0xFFFF, 0, farAddress(dosrtDataSegment(), nearOffset(&packet)), &uError);
    DosRegs regs = { 0x7305, nearOffset(&packet), 0xFFFF, static_cast<uint16_t>(volume.uDrive + 1),
                     uVector == INT_WRITE ? EXTENDED_WRITE_FOLDER : static_cast<uint16_t>(0), 0 };
    return dosrtCall(&regs);
}

bool readSector(uint32_t uSector, uint8_t uSlot)
{
    return transfer(INT_READ, uSector, uSlot);
}

void readEntry(uint8_t uSlot, uint16_t uIndex, uint8_t *pEntry)
{
    dosrtFarRead(uBlock, static_cast<uint16_t>(slotOffset(uSlot) + uIndex * ENTRY_SIZE), pEntry, ENTRY_SIZE);
}

// The free mark, then nothing: no name, time, size or cluster of what the
// entry held.
void blankEntry(uint8_t uSlot, uint16_t uIndex)
{
    uint8_t aBlank[ENTRY_SIZE];
    memset(aBlank, 0, sizeof aBlank);
    aBlank[0] = ENTRY_FREE;
    dosrtFarWrite(uBlock, static_cast<uint16_t>(slotOffset(uSlot) + uIndex * ENTRY_SIZE), aBlank, ENTRY_SIZE);
}

void clearSlot(uint8_t uSlot)
{
    const uint8_t aZero[ENTRY_SIZE] = {};
    for (uint16_t u = 0; u < volume.uEntriesPerSector; ++u)
        dosrtFarWrite(uBlock, static_cast<uint16_t>(slotOffset(uSlot) + u * ENTRY_SIZE), aZero, ENTRY_SIZE);
}

bool sameSlots(uint8_t uLeft, uint8_t uRight)
{
    for (uint16_t u = 0; u < volume.uEntriesPerSector; ++u) {
        uint8_t aLeft[ENTRY_SIZE];
        uint8_t aRight[ENTRY_SIZE];
        readEntry(uLeft, u, aLeft);
        readEntry(uRight, u, aRight);
        if (memcmp(aLeft, aRight, ENTRY_SIZE) != 0)
            return false;
    }
    return true;
}

bool isPicked(const uint8_t *aPicked, uint16_t uIndex)
{
    return (aPicked[uIndex / 8] & (1u << (uIndex % 8))) != 0;
}

void pick(uint8_t *aPicked, uint16_t uIndex)
{
    aPicked[uIndex / 8] = static_cast<uint8_t>(aPicked[uIndex / 8] | 1u << (uIndex % 8));
}

// Windows 9x lets a program write sectors only while it holds the drive's
// volume lock (AX=440Dh, CX=084Ah): level 0 where nothing on the drive is
// open, else levels 1, 2 and 3 in turn, each given back by one unlock
// (CX=086Ah). Plain DOS knows neither call and fails both with "invalid
// function", which changes nothing; *pbRefused tells a lock refused apart.
// Returns the count of unlocks owed.
uint8_t lockVolume(bool *pbRefused)
{
    const uint16_t uDrive = static_cast<uint16_t>(volume.uDrive + 1);
    DosRegs regs;
    *pbRefused = false;
    if (call(0x440D, uDrive, 0x084A, 0, &regs))
        return 1;
    const bool bKnown = regs.ax != INVALID_FUNCTION;
    uint8_t uLevels = 0;
    while (uLevels < 3 && call(0x440D, static_cast<uint16_t>((uLevels + 1) << 8 | uDrive), 0x084A, 0, &regs))
        ++uLevels;
    if (uLevels == 3)
        return uLevels;
    *pbRefused = bKnown || uLevels != 0 || regs.ax != INVALID_FUNCTION;
    for (; uLevels != 0; --uLevels)
        call(0x440D, uDrive, 0x086A, 0);
    return 0;
}

void unlockVolume(uint8_t uUnlocks)
{
    for (; uUnlocks != 0; --uUnlocks)
        call(0x440D, static_cast<uint16_t>(volume.uDrive + 1), 0x086A, 0);
}

// AH=0Dh writes DOS's modified buffers out and lets go of the others;
// Windows 9x drops its own cache with AX=710Dh (CX=1), which plain DOS
// fails.
void flushBuffers()
{
    call(0x710D, 0, 1, static_cast<uint16_t>(volume.uDrive + 1));
    call(0x0D00, 0, 0, 0);
}

// Writes the sector held in uSlot, as read from uSector, with its picked
// entries overwritten: only while the sector still holds exactly what the
// slot does, and true only when it reads back as written.
bool writePicked(uint32_t uSector, uint8_t uSlot, const uint8_t *aPicked)
{
    if (!readSector(uSector, SLOT_CHECK) || !sameSlots(uSlot, SLOT_CHECK))
        return false;
    for (uint16_t u = 0; u < volume.uEntriesPerSector; ++u) {
        if (isPicked(aPicked, u))
            blankEntry(uSlot, u);
    }
    bool bRefused = false;
    const uint8_t uUnlocks = lockVolume(&bRefused);
    const bool bWritten = !bRefused && transfer(INT_WRITE, uSector, uSlot);
    unlockVolume(uUnlocks);
    flushBuffers();
    return bWritten && readSector(uSector, SLOT_CHECK) && sameSlots(uSlot, SLOT_CHECK);
}

// The byte at uOffset of the first FAT.
bool fatByte(uint32_t uOffset, uint8_t *puByte)
{
    const uint32_t uSector = volume.uFatStart + uOffset / volume.uBytesPerSector;
    if (uSector != uFatSector) {
        uFatSector = NO_SECTOR;
        if (!readSector(uSector, SLOT_FAT))
            return false;
        uFatSector = uSector;
    }
    dosrtFarRead(uBlock, static_cast<uint16_t>(slotOffset(SLOT_FAT) + uOffset % volume.uBytesPerSector), puByte, 1);
    return true;
}

bool isCluster(uint32_t uCluster)
{
    return uCluster >= 2 && uCluster <= volume.uLastCluster;
}

// The FAT's entry for uCluster: 12, 16 or 28 bits (FAT32's top four are
// reserved).
bool fatEntry(uint32_t uCluster, uint32_t *puValue)
{
    const uint8_t uBytes = volume.eKind == FAT32 ? 4 : 2;
    const uint32_t uOffset = volume.eKind == FAT12 ? uCluster + uCluster / 2u : uCluster * uBytes;
    uint32_t uValue = 0;
    for (uint8_t i = uBytes; i-- != 0;) {
        uint8_t uByte;
        if (!fatByte(uOffset + i, &uByte))
            return false;
        uValue = uValue << 8 | uByte;
    }
    if (volume.eKind == FAT12)
        uValue = (uCluster & 1) != 0 ? uValue >> 4 : uValue & 0x0FFF;
    *puValue = volume.eKind == FAT32 ? uValue & FAT32_CLUSTER_MASK : uValue;
    return true;
}

// The cluster after uCluster in its chain, 0 at the chain's end; false when
// the FAT cannot be read or leads anywhere else.
bool nextCluster(uint32_t uCluster, uint32_t *puNext)
{
    uint32_t uValue = 0;
    if (!fatEntry(uCluster, &uValue))
        return false;
    const uint32_t uEnd = volume.eKind == FAT12 ? END_FAT12 : volume.eKind == FAT16 ? END_FAT16 : END_FAT32;
    if (uValue >= uEnd) {
        *puNext = 0;
        return true;
    }
    *puNext = uValue;
    return isCluster(uValue);
}

uint32_t clusterSector(uint32_t uCluster)
{
    return volume.uDataStart + (uCluster - 2) * volume.uSectorsPerCluster;
}

// The first cluster an entry names; FAT12 and FAT16 keep other data in the
// high word.
uint32_t entryCluster(const uint8_t *pEntry)
{
    const uint32_t uLow = word(pEntry + OFFSET_CLUSTER);
    if (volume.eKind != FAT32)
        return uLow;
    return (static_cast<uint32_t>(word(pEntry + OFFSET_CLUSTER_HIGH)) << 16 | uLow) & FAT32_CLUSTER_MASK;
}

// The sectors of a folder in order: the root region, or a cluster chain no
// longer than the drive has clusters (FAT32's root among them).
struct Cursor {
    uint32_t uCluster;   // 0 in the root region
    uint32_t uSector;
    uint32_t uLeft;      // sectors after this one in the cluster or region
    uint32_t uClustersLeft;
};

// uFirst is the folder's first cluster, 0 for the root.
bool startCursor(uint32_t uFirst, Cursor *pCursor)
{
    if (uFirst == 0 && volume.eKind == FAT32)
        uFirst = volume.uRootCluster;
    pCursor->uCluster = uFirst;
    if (uFirst == 0) {
        pCursor->uSector = volume.uRootStart;
        pCursor->uLeft = volume.uRootSectors - 1;
        return true;
    }
    pCursor->uSector = clusterSector(uFirst);
    pCursor->uLeft = volume.uSectorsPerCluster - 1u;
    pCursor->uClustersLeft = volume.uLastCluster;
    return isCluster(uFirst);
}

// Moves to the folder's next sector; false at its end, with *pbBroken set
// when the FAT could not be followed.
bool advance(Cursor *pCursor, bool *pbBroken)
{
    *pbBroken = false;
    if (pCursor->uLeft != 0) {
        ++pCursor->uSector;
        --pCursor->uLeft;
        return true;
    }
    if (pCursor->uCluster == 0)
        return false;
    uint32_t uNext = 0;
    if (!nextCluster(pCursor->uCluster, &uNext) || (uNext != 0 && pCursor->uClustersLeft-- == 0)) {
        *pbBroken = true;
        return false;
    }
    if (uNext == 0)
        return false;
    pCursor->uCluster = uNext;
    pCursor->uSector = clusterSector(uNext);
    pCursor->uLeft = volume.uSectorsPerCluster - 1u;
    return true;
}

uint8_t nameChecksum(const uint8_t *pName)
{
    uint8_t uSum = 0;
    for (uint8_t i = 0; i < NAME_SIZE; ++i)
        uSum = static_cast<uint8_t>(((uSum & 1) << 7) + (uSum >> 1) + pName[i]);
    return uSum;
}

// Overwrites the run entries [pFirst, pFirst + uCount), which all lie in
// one sector other than the one being looked at, once each is still the
// entry the run was made of.
bool pickElsewhere(const RunEntry *pFirst, uint8_t uCount)
{
    uint8_t aPicked[sizeof scan.aPicked] = {};
    if (!readSector(pFirst->uSector, SLOT_OTHER))
        return false;
    for (uint8_t i = 0; i < uCount; ++i) {
        uint8_t aEntry[ENTRY_SIZE];
        readEntry(SLOT_OTHER, pFirst[i].uIndex, aEntry);
        if (aEntry[OFFSET_ATTRIB] != ATTR_LONG_NAME || aEntry[0] != pFirst[i].uOrder || aEntry[OFFSET_CHECKSUM] != scan.uRunChecksum)
            return false;
        pick(aPicked, pFirst[i].uIndex);
    }
    return writePicked(pFirst->uSector, SLOT_OTHER, aPicked);
}

// Overwrites every entry of the run: those in the sector being looked at
// go with it, the others at once, a sector at a time.
void eraseRun()
{
    for (uint8_t i = 0; i < scan.uRun && !scan.bFailed;) {
        const uint32_t uSector = scan.aRun[i].uSector;
        uint8_t uEnd = i;
        while (uEnd < scan.uRun && scan.aRun[uEnd].uSector == uSector)
            ++uEnd;
        if (uSector == scan.uSector) {
            for (uint8_t j = i; j < uEnd; ++j)
                pick(scan.aPicked, scan.aRun[j].uIndex);
            scan.bPicked = true;
        } else if (!pickElsewhere(&scan.aRun[i], static_cast<uint8_t>(uEnd - i))) {
            scan.bFailed = true;
        }
        i = uEnd;
    }
    scan.uRun = 0;
}

// The run ended without naming a file: its entries are left over from one
// that is gone.
void dropRun()
{
    if (scan.eMode == ERASE_FREE_NAMES)
        eraseRun();
    scan.uRun = 0;
}

bool isBlank(const uint8_t *pEntry)
{
    for (uint8_t i = 1; i < ENTRY_SIZE; ++i) {
        if (pEntry[i] != 0)
            return false;
    }
    return true;
}

void visitLongName(uint16_t uIndex, const uint8_t *pEntry)
{
    const uint8_t uOrder = pEntry[0] & LONG_ORDER;
    const bool bContinues = scan.uRun != 0 && (pEntry[0] & LAST_LONG_ENTRY) == 0 && pEntry[OFFSET_CHECKSUM] == scan.uRunChecksum
        && uOrder + 1 == (scan.aRun[scan.uRun - 1].uOrder & LONG_ORDER);
    if (!bContinues || scan.uRun == MAX_RUN)
        dropRun();
    scan.aRun[scan.uRun++] = RunEntry { scan.uSector, static_cast<uint8_t>(uIndex), pEntry[0] };
    scan.uRunChecksum = pEntry[OFFSET_CHECKSUM];
}

void visitShortName(const uint8_t *pEntry)
{
    const bool bNamed = scan.uRun != 0 && (scan.aRun[scan.uRun - 1].uOrder & LONG_ORDER) == 1
        && scan.uRunChecksum == nameChecksum(pEntry);
    const bool bWhole = bNamed && (scan.aRun[0].uOrder & LAST_LONG_ENTRY) != 0 && (scan.aRun[0].uOrder & LONG_ORDER) == scan.uRun;
    const bool bTarget = scan.eMode != ERASE_FREE_NAMES && memcmp(pEntry, scan.aTarget, NAME_SIZE) == 0
        && (pEntry[OFFSET_ATTRIB] & ATTR_VOLUME) == 0;
    if (bTarget && scan.eMode == ERASE_LONG_NAME) {
        if (bNamed)
            eraseRun();
        scan.bDone = true;
    } else if (bTarget && (pEntry[OFFSET_ATTRIB] & ATTR_DIRECTORY) != 0) {
        scan.uCluster = entryCluster(pEntry);
        scan.bDone = true;
    }
    if (!bWhole)
        dropRun();
    scan.uRun = 0;
}

// A folder other than the root starts with its "." entry, which names its
// own first cluster.
bool startsFolder(uint32_t uCluster)
{
    uint8_t aEntry[ENTRY_SIZE];
    readEntry(SLOT_SCAN, 0, aEntry);
    return memcmp(aEntry, ".          ", NAME_SIZE) == 0 && (aEntry[OFFSET_ATTRIB] & ATTR_DIRECTORY) != 0
        && entryCluster(aEntry) == uCluster;
}

// Runs the scan set up in scan.eMode (and scan.aTarget) over the folder
// starting at cluster uFirst (0 for the root) until its end, its end mark
// or the target; false when a sector could not be read or written, or
// what was found is no folder of this disk.
bool runScan(uint32_t uFirst)
{
    Cursor cursor;
    scan.uRun = 0;
    scan.bDone = false;
    scan.bFailed = false;
    if (!startCursor(uFirst, &cursor))
        return false;
    for (bool bFirst = true;; bFirst = false) {
        scan.uSector = cursor.uSector;
        memset(scan.aPicked, 0, sizeof scan.aPicked);
        scan.bPicked = false;
        if (!readSector(cursor.uSector, SLOT_SCAN) || (bFirst && uFirst != 0 && !startsFolder(uFirst)))
            return false;
        bool bEnd = false;
        for (uint16_t u = 0; u < volume.uEntriesPerSector && !scan.bDone && !scan.bFailed && !bEnd; ++u) {
            uint8_t aEntry[ENTRY_SIZE];
            readEntry(SLOT_SCAN, u, aEntry);
            if (aEntry[0] == ENTRY_END) {
                dropRun();
                bEnd = true;
            } else if (aEntry[0] == ENTRY_FREE) {
                dropRun();
                if (scan.eMode == ERASE_FREE_NAMES && !isBlank(aEntry)) {
                    pick(scan.aPicked, u);
                    scan.bPicked = true;
                }
            } else if (aEntry[OFFSET_ATTRIB] == ATTR_LONG_NAME) {
                visitLongName(u, aEntry);
            } else {
                visitShortName(aEntry);
            }
        }
        if (!scan.bFailed && scan.bPicked && !writePicked(scan.uSector, SLOT_SCAN, scan.aPicked))
            scan.bFailed = true;
        if (scan.bFailed)
            return false;
        if (scan.bDone || bEnd)
            return true;
        bool bBroken = false;
        if (!advance(&cursor, &bBroken)) {
            scan.uSector = NO_SECTOR;
            dropRun();
            return !bBroken && !scan.bFailed;
        }
    }
}

// The 11 bytes an 8.3 entry holds for the name [pStart, pEnd); false for a
// name that does not fit 8.3, "." or "..".
bool entryName(const char *pStart, const char *pEnd, uint8_t *pName)
{
    memset(pName, ' ', NAME_SIZE);
    uint8_t i = 0;
    const char *p = pStart;
    for (; p < pEnd && *p != '.'; ++p) {
        if (i == 8)
            return false;
        pName[i++] = static_cast<uint8_t>(dosUpperCase(*p));
    }
    if (i == 0)
        return false;
    if (p < pEnd) {
        i = 8;
        for (++p; p < pEnd; ++p) {
            if (i == NAME_SIZE || *p == '.')
                return false;
            pName[i++] = static_cast<uint8_t>(dosUpperCase(*p));
        }
    }
    if (pName[0] == ENTRY_FREE)
        pName[0] = ENTRY_E5_NAME;
    return true;
}

bool isPowerOfTwo(uint32_t u)
{
    return u != 0 && (u & (u - 1)) == 0;
}

// The layout of a FAT12, FAT16 or FAT32 volume from its boot sector; false
// for anything else. FAT32's BPB has no sectors per FAT in the old field
// and no root region; the count of clusters tells FAT12, FAT16 and FAT32
// apart.
bool parseBoot(const uint8_t *pBoot, Volume *pVolume)
{
    const uint16_t uBytes = word(pBoot + 11);
    const uint8_t uPerCluster = pBoot[13];
    const uint16_t uReserved = word(pBoot + 14);
    const uint8_t uFats = pBoot[16];
    const uint16_t uRootEntries = word(pBoot + 17);
    const bool bFat32 = word(pBoot + 22) == 0;
    const uint32_t uPerFat = bFat32 ? doubleWord(pBoot + 36) : word(pBoot + 22);
    const uint16_t uExtFlags = word(pBoot + 40);
    uint32_t uTotal = word(pBoot + 19);
    if (uTotal == 0)
        uTotal = doubleWord(pBoot + 32);
    if (uBytes != pVolume->uBytesPerSector || !isPowerOfTwo(uPerCluster) || uReserved == 0 || uFats == 0 || uFats > 4
        || uPerFat == 0 || uPerFat > uTotal || (uRootEntries == 0) != bFat32)
        return false;
    // FAT32 version 0.0 only; with mirroring off (bit 7) DOS uses the FAT
    // that bits 0-3 name.
    if (bFat32 && (word(pBoot + 42) != 0 || ((uExtFlags & 0x80) != 0 && (uExtFlags & 0x0F) >= uFats)))
        return false;
    const uint32_t uActiveFat = bFat32 && (uExtFlags & 0x80) != 0 ? uExtFlags & 0x0F : 0;
    pVolume->uEntriesPerSector = static_cast<uint16_t>(uBytes / ENTRY_SIZE);
    pVolume->uSectorsPerCluster = uPerCluster;
    pVolume->uFatStart = uReserved + uActiveFat * uPerFat;
    pVolume->uRootStart = uReserved + static_cast<uint32_t>(uFats) * uPerFat;
    pVolume->uRootSectors = (static_cast<uint32_t>(uRootEntries) * ENTRY_SIZE + uBytes - 1) / uBytes;
    pVolume->uDataStart = pVolume->uRootStart + pVolume->uRootSectors;
    if (uTotal <= pVolume->uDataStart)
        return false;
    const uint32_t uClusters = (uTotal - pVolume->uDataStart) / uPerCluster;
    // The count of clusters must name the kind the BPB has the form of,
    // so that no reader of the drive takes it for another.
    if (uClusters == 0 || bFat32 != (uClusters >= MIN_FAT32_CLUSTERS) || uClusters > FAT32_CLUSTER_MASK - 10)
        return false;
    pVolume->eKind = bFat32 ? FAT32 : uClusters < MIN_FAT16_CLUSTERS ? FAT12 : FAT16;
    pVolume->uLastCluster = uClusters + 1;
    pVolume->uRootCluster = bFat32 ? doubleWord(pBoot + 44) & FAT32_CLUSTER_MASK : 0;
    if (bFat32 && (pVolume->uRootCluster < 2 || pVolume->uRootCluster > pVolume->uLastCluster))
        return false;
    // The FAT must have an entry for every cluster.
    const uint32_t uEntries = uClusters + 2;
    if (pVolume->eKind == FAT12 ? uPerFat * uBytes * 2 / 3 < uEntries
                                : uPerFat < (uEntries + uBytes / (bFat32 ? 4 : 2) - 1) / (uBytes / (bFat32 ? 4 : 2)))
        return false;
    if (pVolume->eAccess == ACCESS_COUNT && uTotal > 0xFFFF)
        pVolume->eAccess = ACCESS_PACKET;
    return true;
}

// The far block of the slots, for sectors of uBytes.
bool takeBlock(uint16_t uBytes)
{
    if (uBlock != 0 && uBlockSector >= uBytes)
        return true;
    if (uBlock != 0)
        dosrtFarFree(uBlock);
    uBlock = dosrtFarAlloc(static_cast<uint16_t>(SLOT_COUNT * (uBytes / 16u)));
    uBlockSector = uBlock != 0 ? uBytes : 0;
    return uBlock != 0;
}

// What openVolume finds when the far block cannot be had: nothing is known
// of the drive then, and the erasure fails.
const uint8_t NOT_READ = 0xFF;

// Reads sector 0 into SLOT_SCAN through eAccess. The slot is cleared
// first: an emulator's folder answers without filling it.
bool readBootSector(uint8_t eAccess)
{
    volume.eAccess = eAccess;
    clearSlot(SLOT_SCAN);
    return readSector(0, SLOT_SCAN);
}

// Reads the boot sector of drive uDrive (0 for A), after DOS's buffers were
// written out, through each form of sector access in turn until one gives a
// FAT boot sector: INT 25h refuses FAT32 drives under DOS 7.1, whose
// AX=7305h plain DOS does not know. A DosNameReach, or NOT_READ.
uint8_t openVolume(uint8_t uDrive)
{
    DosRegs regs;
    if (call(0x4409, static_cast<uint16_t>(uDrive + 1), 0, 0, &regs) && (regs.dx & REMOTE_DRIVE) != 0)
        return DOS_NAMES_REMOTE;
    call(0x3600, 0, 0, static_cast<uint16_t>(uDrive + 1), &regs);
    if (regs.ax == 0xFFFF)
        return DOS_NAMES_NO_SECTOR_ACCESS;
    if (regs.cx < MIN_SECTOR || regs.cx > MAX_SECTOR || !isPowerOfTwo(regs.cx))
        return DOS_NAMES_UNKNOWN_FORMAT;
    if (!takeBlock(regs.cx))
        return NOT_READ;
    uint8_t aBefore[BPB_SIZE];
    memcpy(aBefore, volume.aBoot, sizeof aBefore);
    const bool bSameDrive = bVolumeKnown && volume.uDrive == uDrive;
    bVolumeKnown = false;
    uFatSector = NO_SECTOR;
    memset(&volume, 0, sizeof volume);
    volume.uDrive = uDrive;
    volume.uBytesPerSector = regs.cx;
    volume.uEntriesPerSector = static_cast<uint16_t>(regs.cx / ENTRY_SIZE);
    flushBuffers();
    bool bRead = false;
    bool bParsed = false;
    for (uint8_t eAccess = ACCESS_COUNT; eAccess < ACCESS_KINDS && !bParsed; ++eAccess) {
        if (!readBootSector(eAccess))
            continue;
        bRead = true;
        dosrtFarRead(uBlock, 0, volume.aBoot, sizeof volume.aBoot);
        bParsed = parseBoot(volume.aBoot, &volume);
    }
    if (!bParsed)
        return bRead ? DOS_NAMES_UNKNOWN_FORMAT : DOS_NAMES_NO_SECTOR_ACCESS;
    if (!bSameDrive || memcmp(aBefore, volume.aBoot, sizeof aBefore) != 0)
        fatForgetFolders();
    bVolumeKnown = true;
    return DOS_NAMES_REACHED;
}

// The full path DOS makes of szPath (AH=60h) into szFull (128 bytes):
// "C:\DATA\FILE.TXT", the root "C:\". *pbLocal is false for a path of
// another form (a network path), which no sector of this machine holds.
bool fullPath(const char *szPath, char *szFull, bool *pbLocal)
{
    DosRegs regs = { 0x6000, 0, 0, 0, nearOffset(szPath), nearOffset(szFull) };
    if (!dosrtCall(&regs))
        return false;
    *pbLocal = szFull[0] >= 'A' && szFull[0] <= 'Z' && szFull[1] == ':' && szFull[2] == '\\';
    return true;
}

// The letter of the drive szPath lies on: its own, or DOS's current one.
char driveLetter(const char *szPath)
{
    if (szPath[0] != '\0' && szPath[1] == ':')
        return dosUpperCase(szPath[0]);
    DosRegs regs;
    call(0x1900, 0, 0, 0, &regs);
    return static_cast<char>('A' + (regs.ax & 0xFF));
}

// The first cluster of the folder szFull names (0 for the root), looked up
// part by part from the root unless it is the one looked up last.
bool findFolder(const char *szFull, uint32_t *puCluster)
{
    if (bFolderKnown && strcmp(szKnownFolder, szFull) == 0) {
        *puCluster = uKnownCluster;
        return true;
    }
    uint32_t uCluster = 0;
    for (const char *p = szFull + 3; *p != '\0';) {
        const char *pEnd = p;
        while (*pEnd != '\0' && *pEnd != '\\')
            ++pEnd;
        scan.eMode = FIND_FOLDER;
        if (!entryName(p, pEnd, scan.aTarget) || !runScan(uCluster) || !scan.bDone || !isCluster(scan.uCluster))
            return false;
        uCluster = scan.uCluster;
        p = *pEnd != '\0' ? pEnd + 1 : pEnd;
    }
    if (strlen(szFull) < sizeof szKnownFolder) {
        memcpy(szKnownFolder, szFull, strlen(szFull) + 1);
        uKnownCluster = uCluster;
        bFolderKnown = true;
    }
    *puCluster = uCluster;
    return true;
}

// The volume and first cluster of the folder szFull names, for a scan: a
// DosNameReach, or NOT_READ.
uint8_t openFolder(const char *szFull, uint32_t *puCluster)
{
    const uint8_t uReach = openVolume(static_cast<uint8_t>(szFull[0] - 'A'));
    if (uReach == DOS_NAMES_REACHED && !findFolder(szFull, puCluster))
        return NOT_READ;
    return uReach;
}

// Runs an erasing scan over the folder szFull names, for the 8.3 name
// pTarget where eMode needs one (set only now: finding the folder uses the
// scan too); true when nothing is left within reach, which a drive out of
// reach holds none of.
bool scanFolder(const char *szFull, uint8_t eMode, const uint8_t *pTarget)
{
    uint32_t uFolder = 0;
    const uint8_t uReach = openFolder(szFull, &uFolder);
    if (uReach != DOS_NAMES_REACHED)
        return uReach != NOT_READ;
    scan.eMode = eMode;
    if (pTarget != nullptr)
        memcpy(scan.aTarget, pTarget, NAME_SIZE);
    return runScan(uFolder) && (eMode != ERASE_LONG_NAME || scan.bDone);
}

} // namespace

uint8_t fatNamesReach(const char *szPath, char *pcDrive)
{
    char szFull[128];
    bool bLocal = false;
    *pcDrive = driveLetter(szPath);
    if (!fullPath(szPath, szFull, &bLocal))
        return DOS_NAMES_REACHED;
    if (!bLocal)
        return DOS_NAMES_REMOTE;
    *pcDrive = szFull[0];
    const uint8_t uReach = openVolume(static_cast<uint8_t>(szFull[0] - 'A'));
    if (uReach != DOS_NAMES_REACHED)
        return uReach == NOT_READ ? static_cast<uint8_t>(DOS_NAMES_REACHED) : uReach;
    bool bRefused = false;
    unlockVolume(lockVolume(&bRefused));
    return bRefused ? DOS_NAMES_LOCK_REFUSED : DOS_NAMES_REACHED;
}

bool fatEraseLongName(const char *szPath)
{
    char szFull[128];
    bool bLocal = false;
    if (!fullPath(szPath, szFull, &bLocal))
        return false;
    char *pName = strrchr(szFull, '\\');
    if (!bLocal || pName[1] == '\0')
        return true;
    uint8_t aName[NAME_SIZE];
    if (!entryName(pName + 1, pName + strlen(pName), aName))
        return false;
    pName[pName == szFull + 2 ? 1 : 0] = '\0';
    return scanFolder(szFull, ERASE_LONG_NAME, aName);
}

bool fatEraseFreeNames(const char *szPath)
{
    char szFull[128];
    bool bLocal = false;
    if (!fullPath(szPath, szFull, &bLocal))
        return false;
    return !bLocal || scanFolder(szFull, ERASE_FREE_NAMES, nullptr);
}

bool fatRootFull(uint8_t uDrive)
{
    if (uDrive == 0 || openVolume(static_cast<uint8_t>(uDrive - 1)) != DOS_NAMES_REACHED || volume.eKind == FAT32)
        return false;
    Cursor cursor;
    startCursor(0, &cursor);
    bool bBroken = false;
    do {
        if (!readSector(cursor.uSector, SLOT_SCAN))
            return false;
        for (uint16_t u = 0; u < volume.uEntriesPerSector; ++u) {
            uint8_t aEntry[ENTRY_SIZE];
            readEntry(SLOT_SCAN, u, aEntry);
            if (aEntry[0] == ENTRY_END || aEntry[0] == ENTRY_FREE)
                return false;
        }
    } while (advance(&cursor, &bBroken));
    return true;
}

void fatForgetFolders()
{
    bFolderKnown = false;
}
