#include "fake_dosio.h"

#include <string.h>

namespace fake {

State &state()
{
    static State s;
    return s;
}

void reset()
{
    // Assigning a fresh State keeps the object's address, so references from state() remain valid,
    // while the recorded elements are gone.
    state() = State();
}

} // namespace fake

using fake::state;

bool dosWrite(int16_t, const void *pData, uint16_t uLength, uint16_t *puWritten)
{
    fake::State &s = state();
    // The index is taken before the entry is added, so the first call is 0, and failing and short
    // calls use up a number too.
    const size_t uCall = s.writes.size();
    const unsigned char *pBytes = static_cast<const unsigned char *>(pData);
    if (s.bRecordData) {
        s.events.push_back("write " + std::to_string(uLength));
        s.writes.push_back({ s.uPosition, std::vector<unsigned char>(pBytes, pBytes + uLength) });
    } else {
        s.writes.push_back({ s.uPosition, {} });
    }
    s.uWrittenTotal += uLength;
    if (s.failingWrites.count(uCall) != 0) {
        *puWritten = 0;
        return false;
    }
    // A short write still returns true, with 0 as its count, and leaves position and length alone.
    // A failing index wins over a short one, as it has returned above.
    const uint16_t uDone = s.shortWrites.count(uCall) != 0 ? 0 : uLength;
    s.uPosition += uDone;
    if (s.uPosition > s.uLength)
        s.uLength = s.uPosition;
    *puWritten = uDone;
    return true;
}

bool dosCommit(int16_t)
{
    state().events.push_back("commit");
    return true;
}

bool dosSeekSet(int16_t, ufsize uOffset)
{
    state().events.push_back("seek " + std::to_string(uOffset));
    state().uPosition = uOffset;
    return true;
}

bool dosSeekEnd(int16_t, ufsize *puLength)
{
    state().uPosition = state().uLength;
    *puLength = state().uLength;
    return true;
}

bool dosRename(const char *szOldPath, const char *szNewPath)
{
    fake::State &s = state();
    // The new name must be free: a rename never replaces an entry, and a refused one changes
    // nothing.
    if (s.names.count(szOldPath) == 0 || s.names.count(szNewPath) != 0)
        return false;
    s.names.erase(szOldPath);
    s.names.insert(szNewPath);
    s.renames.push_back(std::string(szOldPath) + ">" + szNewPath);
    return true;
}

uint16_t dosGetProcessId()
{
    return state().uProcessId;
}

// The services below are not exercised through the fake: the command-line
// tests run them against real files.
// The file holds data from uFrom on, but for the holes given.
bool dosFindData(int16_t, ufsize uFrom, ufsize *puStart, ufsize *puEnd)
{
    // With holes [100, 200) and [300, 400), a start of 150 moves to 200 and the data ends at 300.
    // The holes must be in ascending order, since each loop walks them once.
    ufsize uAt = uFrom;
    for (const auto &hole : state().holes) {
        if (uAt >= hole.first && uAt < hole.second)
            uAt = hole.second;
    }
    *puStart = uAt;
    *puEnd = UINT64_MAX;
    for (const auto &hole : state().holes) {
        if (hole.first >= uAt) {
            *puEnd = hole.first;
            break;
        }
    }
    return true;
}

bool dosHeldExclusively(int16_t)
{
    // Counted before the comparison: uHeldFor = 2 answers true twice and false from the third call
    // on.
    ++state().uHeldChecks;
    return state().uHeldChecks <= state().uHeldFor;
}

int16_t dosOpen(const char *)
{
    return state().bOpenable ? 3 : -1;
}

bool dosSetLength(int16_t, ufsize uLength)
{
    state().lengthsSet.push_back(uLength);
    state().uLength = uLength;
    return true;
}

int16_t dosCreateNew(const char *, bool *pbExists)
{
    *pbExists = false;
    return -1;
}
int16_t dosOpenUnshared(const char *, bool *pbInUse)
{
    *pbInUse = false;
    return -1;
}
bool dosIsRootFolder(const char *) { return false; }
bool dosClose(int16_t) { return true; }
bool dosGetFileStamp(int16_t, DosFileStamp *) { return false; }
bool dosSetFileStamp(int16_t, const DosFileStamp *) { return false; }
bool dosGetAttributes(const char *, uint8_t *) { return false; }
bool dosSetAttributes(const char *, uint8_t) { return false; }
bool dosSetTimes(int16_t, uint32_t) { return true; }
bool dosGetFileId(int16_t, DosFileId *pId) { *pId = DosFileId(); return true; }
bool dosIsSameFile(const char *, const DosFileId *) { return false; }
ufsize dosTipLength(int16_t) { return 0; }
bool dosDataInRecord(int16_t) { return fake::state().bDataInRecord; }
bool dosEraseExtraData(int16_t) { return true; }
bool dosCommitFolder(const char *) { return false; }
bool dosReleaseReserve(uint8_t) { return false; }
bool dosSettleBookkeeping(uint8_t) { return true; }
void dosRestoreReserve() {}
void dosOpenStandardStreams() {}
bool dosReadStored(int16_t, ufsize, void *, uint16_t, uint16_t *puRead)
{
    *puRead = 0;
    return false;
}
bool dosDelete(const char *) { return false; }
bool dosRemoveFolder(const char *) { return false; }
bool dosRemoveLinks(const char *) { return false; }
uint8_t dosNamesReach(const char *, char *) { return DOS_NAMES_REACHED; }
uint8_t dosCopiesKept(const char *, char *) { return DOS_COPIES_NONE; }
bool dosEraseLongName(const char *) { return false; }
bool dosEraseFreeNames(const char *) { return false; }
bool dosRootFolderFull(uint8_t) { return false; }
bool dosFindFirst(const char *, uint8_t, DosFind *pFind)
{
    pFind->bFailed = false;
    return false;
}
bool dosFindNext(DosFind *) { return false; }
void dosFindClose(DosFind *) {}
bool dosGetDiskFree(uint8_t, DosDiskFree *) { return false; }

// The report's host facts: a fixed clock, no host, names as they are.
void dosNow(DosClock *pClock) { *pClock = DosClock { 2027, 1, 2, 3, 4, 5, true }; }
uint32_t dosMilliseconds() { return 0; }
bool dosHostName(char *szName, uint16_t) { szName[0] = '\0'; return false; }
void dosHostOs(char *szOs, uint16_t) { szOs[0] = '\0'; }
uint32_t dosLastError() { return 0; }
bool dosNameToUtf8(const char *szName, DosTextSink pSink, void *pTarget)
{
    pSink(pTarget, szName, static_cast<uint16_t>(strlen(szName)));
    return true;
}
bool dosFullPath(const char *, char *) { return false; }
bool dosReplace(const char *, const char *) { return false; }
uint8_t dosCoverage(const char *) { return 0; }
