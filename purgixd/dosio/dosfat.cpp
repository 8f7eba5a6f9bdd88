// FAT12 and FAT16 folders read and written by sector (dosfat.h). Each
// operation flushes DOS's buffers (AH=0Dh), reads the boot sector and finds
// the folder from the root, part by part, through the FAT. A sector is
// written only after it was read again and still holds exactly what the
// decision was made on; it is written under the volume lock Windows 9x
// asks for, DOS's buffers are flushed again (so that none holds the old
// sector) and the sector is read back.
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

// The far block holds one sector in each slot: the folder sector being
// looked at, the same sector read again to check it, an earlier sector of
// a long name, and a sector of the FAT.
enum { SLOT_SCAN, SLOT_CHECK, SLOT_OTHER, SLOT_FAT, SLOT_COUNT };

// The BPB fields of the boot sector, from offset 11.
const uint16_t BPB_SIZE = 62;

struct Volume {
    uint8_t uDrive;   // 0 for A
    bool bPacket;     // sectors go through the large-disk form of INT 25h/26h
    uint16_t uBytesPerSector;
    uint16_t uEntriesPerSector;
    uint8_t uSectorsPerCluster;
    bool bFat12;
    uint32_t uFatStart;
    uint32_t uRootStart;
    uint32_t uRootSectors;
    uint32_t uDataStart;
    uint16_t uLastCluster;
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
    uint16_t uCluster;            // FIND_FOLDER: where the folder found starts
};

Volume volume;
bool bVolumeKnown;
uint16_t uBlock;
uint16_t uBlockSector;
uint32_t uFatSector = NO_SECTOR;
Scan scan;
// The folder looked up last, as AH=60h wrote it, and its first cluster.
char szKnownFolder[128];
uint16_t uKnownCluster;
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

uint16_t slotOffset(uint8_t uSlot)
{
    return static_cast<uint16_t>(uSlot * volume.uBytesPerSector);
}

// One sector between the volume and a slot, in the form the drive takes.
// The packet lives on the stack, in the data segment.
bool transfer(uint8_t uVector, uint32_t uSector, uint8_t uSlot)
{
    uint16_t uError = 0;
    if (!volume.bPacket && uSector <= 0xFFFF)
        return dosrtAbsoluteDisk(uVector, volume.uDrive, 1, uSector, farAddress(uBlock, slotOffset(uSlot)), &uError);
    DiskPacket packet = { uSector, 1, slotOffset(uSlot), uBlock };
    return dosrtAbsoluteDisk(uVector, volume.uDrive, 0xFFFF, 0, farAddress(dosrtDataSegment(), nearOffset(&packet)), &uError);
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
// (CX=086Ah). Plain DOS knows neither call and fails both, which changes
// nothing. Returns the count of unlocks owed.
uint8_t lockVolume()
{
    const uint16_t uDrive = static_cast<uint16_t>(volume.uDrive + 1);
    if (call(0x440D, uDrive, 0x084A, 0))
        return 1;
    uint8_t uLevels = 0;
    while (uLevels < 3 && call(0x440D, static_cast<uint16_t>((uLevels + 1) << 8 | uDrive), 0x084A, 0))
        ++uLevels;
    if (uLevels == 3)
        return uLevels;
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
    const uint8_t uUnlocks = lockVolume();
    const bool bWritten = transfer(INT_WRITE, uSector, uSlot);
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

bool isCluster(uint16_t uCluster)
{
    return uCluster >= 2 && uCluster <= volume.uLastCluster;
}

// The cluster after uCluster in its chain, 0 at the chain's end; false when
// the FAT cannot be read or leads anywhere else.
bool nextCluster(uint16_t uCluster, uint16_t *puNext)
{
    const uint32_t uOffset = volume.bFat12 ? uCluster + uCluster / 2u : uCluster * 2u;
    uint8_t uLow;
    uint8_t uHigh;
    if (!fatByte(uOffset, &uLow) || !fatByte(uOffset + 1, &uHigh))
        return false;
    uint16_t uValue = static_cast<uint16_t>(uLow | uHigh << 8);
    if (volume.bFat12)
        uValue = (uCluster & 1) != 0 ? static_cast<uint16_t>(uValue >> 4) : static_cast<uint16_t>(uValue & 0x0FFF);
    if (uValue >= (volume.bFat12 ? 0x0FF8 : 0xFFF8)) {
        *puNext = 0;
        return true;
    }
    *puNext = uValue;
    return isCluster(uValue);
}

uint32_t clusterSector(uint16_t uCluster)
{
    return volume.uDataStart + static_cast<uint32_t>(uCluster - 2) * volume.uSectorsPerCluster;
}

// The sectors of a folder in order: the root region, or a cluster chain no
// longer than the drive has clusters.
struct Cursor {
    uint16_t uCluster;   // 0 in the root region
    uint32_t uSector;
    uint32_t uLeft;      // sectors after this one in the cluster or region
    uint16_t uClustersLeft;
};

bool startCursor(uint16_t uFirst, Cursor *pCursor)
{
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
    uint16_t uNext = 0;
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
        scan.uCluster = word(pEntry + OFFSET_CLUSTER);
        scan.bDone = true;
    }
    if (!bWhole)
        dropRun();
    scan.uRun = 0;
}

// A folder other than the root starts with its "." entry, which names its
// own first cluster.
bool startsFolder(uint16_t uCluster)
{
    uint8_t aEntry[ENTRY_SIZE];
    readEntry(SLOT_SCAN, 0, aEntry);
    return memcmp(aEntry, ".          ", NAME_SIZE) == 0 && (aEntry[OFFSET_ATTRIB] & ATTR_DIRECTORY) != 0
        && word(aEntry + OFFSET_CLUSTER) == uCluster;
}

// Runs the scan set up in scan.eMode (and scan.aTarget) over the folder
// starting at cluster uFirst (0 for the root) until its end, its end mark
// or the target; false when a sector could not be read or written, or
// what was found is no folder of this disk.
bool runScan(uint16_t uFirst)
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

// The layout of a FAT12 or FAT16 volume from its boot sector; false for
// anything else (FAT32 has no sectors per FAT there).
bool parseBoot(const uint8_t *pBoot, Volume *pVolume)
{
    const uint16_t uBytes = word(pBoot + 11);
    const uint8_t uPerCluster = pBoot[13];
    const uint16_t uReserved = word(pBoot + 14);
    const uint8_t uFats = pBoot[16];
    const uint16_t uRootEntries = word(pBoot + 17);
    const uint16_t uPerFat = word(pBoot + 22);
    uint32_t uTotal = word(pBoot + 19);
    if (uTotal == 0)
        uTotal = static_cast<uint32_t>(word(pBoot + 32)) | static_cast<uint32_t>(word(pBoot + 34)) << 16;
    if (uBytes != pVolume->uBytesPerSector || !isPowerOfTwo(uPerCluster) || uReserved == 0 || uFats == 0 || uRootEntries == 0
        || uPerFat == 0)
        return false;
    pVolume->uEntriesPerSector = static_cast<uint16_t>(uBytes / ENTRY_SIZE);
    pVolume->uSectorsPerCluster = uPerCluster;
    pVolume->uFatStart = uReserved;
    pVolume->uRootStart = uReserved + static_cast<uint32_t>(uFats) * uPerFat;
    pVolume->uRootSectors = (static_cast<uint32_t>(uRootEntries) * ENTRY_SIZE + uBytes - 1) / uBytes;
    pVolume->uDataStart = pVolume->uRootStart + pVolume->uRootSectors;
    if (uTotal <= pVolume->uDataStart)
        return false;
    const uint32_t uClusters = (uTotal - pVolume->uDataStart) / uPerCluster;
    if (uClusters == 0 || uClusters >= 65525)
        return false;
    pVolume->bFat12 = uClusters < 4085;
    pVolume->uLastCluster = static_cast<uint16_t>(uClusters + 1);
    const uint32_t uFatEntries = static_cast<uint32_t>(uPerFat) * uBytes * 2 / (pVolume->bFat12 ? 3 : 4);
    if (uFatEntries < uClusters + 2)
        return false;
    pVolume->bPacket = pVolume->bPacket || uTotal > 0xFFFF;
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

enum Reach { REACHED, OUT_OF_REACH, NOT_READ };

// Reads the boot sector of drive uDrive (0 for A), after DOS's buffers were
// written out, in the older form of INT 25h and else the large-disk one. A
// drive that answers with no FAT12 or FAT16 boot sector (the slot is
// cleared first: an emulator's folder answers without filling it) is out
// of reach.
Reach openVolume(uint8_t uDrive)
{
    DosRegs regs;
    if (call(0x4409, static_cast<uint16_t>(uDrive + 1), 0, 0, &regs) && (regs.dx & REMOTE_DRIVE) != 0)
        return OUT_OF_REACH;
    call(0x3600, 0, 0, static_cast<uint16_t>(uDrive + 1), &regs);
    if (regs.ax == 0xFFFF || regs.cx < MIN_SECTOR || regs.cx > MAX_SECTOR || !isPowerOfTwo(regs.cx))
        return OUT_OF_REACH;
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
    clearSlot(SLOT_SCAN);
    if (!readSector(0, SLOT_SCAN)) {
        volume.bPacket = true;
        clearSlot(SLOT_SCAN);
        if (!readSector(0, SLOT_SCAN))
            return OUT_OF_REACH;
    }
    dosrtFarRead(uBlock, 0, volume.aBoot, sizeof volume.aBoot);
    if (!parseBoot(volume.aBoot, &volume))
        return OUT_OF_REACH;
    if (!bSameDrive || memcmp(aBefore, volume.aBoot, sizeof aBefore) != 0)
        fatForgetFolders();
    bVolumeKnown = true;
    return REACHED;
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

// The first cluster of the folder szFull names (0 for the root), looked up
// part by part from the root unless it is the one looked up last.
bool findFolder(const char *szFull, uint16_t *puCluster)
{
    if (bFolderKnown && strcmp(szKnownFolder, szFull) == 0) {
        *puCluster = uKnownCluster;
        return true;
    }
    uint16_t uCluster = 0;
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

// The volume and first cluster of the folder szFull names, for a scan.
Reach openFolder(const char *szFull, uint16_t *puCluster)
{
    const Reach eReach = openVolume(static_cast<uint8_t>(szFull[0] - 'A'));
    if (eReach == REACHED && !findFolder(szFull, puCluster))
        return NOT_READ;
    return eReach;
}

} // namespace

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
    uint16_t uFolder = 0;
    const Reach eReach = openFolder(szFull, &uFolder);
    if (eReach != REACHED)
        return eReach == OUT_OF_REACH;
    scan.eMode = ERASE_LONG_NAME;
    memcpy(scan.aTarget, aName, sizeof aName);
    return runScan(uFolder) && scan.bDone;
}

bool fatEraseFreeNames(const char *szPath)
{
    char szFull[128];
    bool bLocal = false;
    if (!fullPath(szPath, szFull, &bLocal))
        return false;
    if (!bLocal)
        return true;
    uint16_t uFolder = 0;
    const Reach eReach = openFolder(szFull, &uFolder);
    if (eReach != REACHED)
        return eReach == OUT_OF_REACH;
    scan.eMode = ERASE_FREE_NAMES;
    return runScan(uFolder);
}

bool fatRootFull(uint8_t uDrive)
{
    if (uDrive == 0 || openVolume(static_cast<uint8_t>(uDrive - 1)) != REACHED)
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
