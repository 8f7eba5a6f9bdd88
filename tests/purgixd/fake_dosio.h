// An in-memory stand-in for the DOS services, for the unit tests of the
// engine and the name scrambler: one open file whose writes are recorded and
// can be made to fail, and a set of names for renames.
#ifndef PURGIXD_TESTS_FAKE_DOSIO_H
#define PURGIXD_TESTS_FAKE_DOSIO_H

#include <set>
#include <string>
#include <vector>

#include "dosio/dosio.h"

namespace fake {

struct Write {
    ufsize uOffset;
    std::vector<unsigned char> bytes;
};

struct State {
    ufsize uPosition = 0;
    ufsize uLength = 0;                 // length of the open file
    std::vector<Write> writes;
    std::vector<std::string> events;    // "seek N", "write N", "commit"
    std::set<size_t> failingWrites;     // 0-based write calls that fail
    std::set<size_t> shortWrites;       // 0-based write calls that write nothing
    std::set<std::string> names;        // existing names, for dosRename
    std::vector<std::string> renames;   // "old>new" of every successful rename
    uint16_t uProcessId = 0x1A2F;
    bool bRecordData = true;            // keep the bytes of every write
    bool bOpenable = false;             // dosOpen succeeds on any name
    std::vector<ufsize> lengthsSet;     // every dosSetLength
    ufsize uWrittenTotal = 0;           // bytes handed to dosWrite
    std::vector<std::pair<ufsize, ufsize>> holes;   // [start, end) of the open file's holes, in order
    size_t uHeldFor = SIZE_MAX;         // dosHeldExclusively answers true this often
    size_t uHeldChecks = 0;
    bool bDataInRecord = false;         // dosDataInRecord's answer
};

State &state();
void reset();

} // namespace fake

#endif
