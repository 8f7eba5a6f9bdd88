// The Win32 DOS services where Windows differs from the other hosts: real
// attributes, device names, the handle table, file times, a full disk, and
// the Unix links that Wine shows as plain files. The cases every host shares
// are in tests/purgixd/dosio_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "purgixd-wine-support.h"

namespace {

const uint8_t ALL_FILES = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;
const uint64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000ULL;

std::vector<std::string> find(const std::string &pattern, uint8_t uMask)
{
    std::vector<std::string> names;
    DosFind f;
    if (dosFindFirst(pattern.c_str(), uMask, &f)) {
        do
            names.push_back(f.szName);
        while (dosFindNext(&f));
        dosFindClose(&f);
    }
    return names;
}

// Wine reports every file as archived, whatever was set; Windows keeps the
// bit as given.
TEST(Win32Attributes, EveryCombinationOfTheDosBitsRoundTrips)
{
    const std::string folder = wine::testFolder() + "\\";
    const uint8_t uKept = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM;
    for (uint8_t uBits = 0; uBits <= ALL_FILES; ++uBits) {
        if ((uBits & ~ALL_FILES) != 0)
            continue;
        SCOPED_TRACE(static_cast<int>(uBits));
        const std::string file = folder + "f" + std::to_string(uBits);
        wine::writeFile(file, "x");
        ASSERT_TRUE(dosSetAttributes(file.c_str(), uBits));
        uint8_t uAttrib = 0xFF;
        ASSERT_TRUE(dosGetAttributes(file.c_str(), &uAttrib));
        EXPECT_EQ(uAttrib & uKept, uBits & uKept);
        EXPECT_EQ(uAttrib & uBits, uBits);
        EXPECT_EQ(wine::attributesOf(file) & ALL_FILES, uAttrib) << "the system's own view";
        DosFind f;
        ASSERT_TRUE(dosFindFirst(file.c_str(), ALL_FILES, &f));
        EXPECT_EQ(f.uAttrib, uAttrib);
        dosFindClose(&f);
    }
    const std::string sub = folder + "sub";
    wine::makeFolder(sub);
    ASSERT_TRUE(dosSetAttributes(sub.c_str(), DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM));
    uint8_t uAttrib = 0;
    ASSERT_TRUE(dosGetAttributes(sub.c_str(), &uAttrib));
    EXPECT_EQ(uAttrib, DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM) << "the folder bit stays";
}

TEST(Win32Attributes, HiddenAndSystemEntriesNeedTheirMaskBits)
{
    const std::string folder = wine::testFolder() + "\\";
    wine::writeFile(folder + "h", "h", FILE_ATTRIBUTE_HIDDEN);
    wine::writeFile(folder + "n", "n");
    wine::writeFile(folder + "r", "r", FILE_ATTRIBUTE_READONLY);
    wine::writeFile(folder + "s", "s", FILE_ATTRIBUTE_SYSTEM);
    wine::makeFolder(folder + "d");
    struct Case {
        uint8_t uMask;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { 0, { "n", "r" } },
        { DOS_ATTR_HIDDEN, { "h", "n", "r" } },
        { DOS_ATTR_SYSTEM, { "n", "r", "s" } },
        { ALL_FILES, { "h", "n", "r", "s" } },
        { ALL_FILES | DOS_ATTR_DIRECTORY, { ".", "..", "d", "h", "n", "r", "s" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.uMask));
        EXPECT_EQ(find(folder + "*", c.uMask), c.names);
    }
}

// Devices and the device namespaces are refused before anything is opened,
// so dosCreateNew makes nothing through them either.
TEST(Win32Devices, OnlyDosPathsOfRegularFilesAreOpened)
{
    const std::string folder = wine::testFolder();
    const std::string file = folder + "\\regular.txt";
    wine::writeFile(file, "regular");
    for (const std::string &path : { std::string("NUL"), std::string("CON"), folder + "\\NUL", std::string("\\\\.\\PhysicalDrive0"),
             std::string("\\\\.\\E:"), "\\\\?\\" + file, "//?/" + file, "\\??\\" + file, folder }) {
        SCOPED_TRACE(path);
        const int16_t iOpened = dosOpen(path.c_str());
        EXPECT_LT(iOpened, 0);
        bool bExists = false;
        const int16_t iCreated = dosCreateNew(path.c_str(), &bExists);
        EXPECT_LT(iCreated, 0);
        dosClose(iOpened);
        dosClose(iCreated);
    }
    EXPECT_EQ(wine::readFile(file), "regular");
    const int16_t iFile = dosOpen(file.c_str());
    EXPECT_GE(iFile, 0) << "the same file by its DOS path";
    EXPECT_TRUE(dosClose(iFile));
}

// Handles are numbered from 5 as DOS numbers them; sixteen files can be open.
// A file is opened once at a time: dosOpen shares it with readers only.
TEST(Win32Handles, SixteenHandlesFromFive)
{
    const std::string folder = wine::testFolder();
    std::vector<std::string> files;
    for (int i = 0; i <= 17; ++i) {
        files.push_back(folder + "\\f" + std::to_string(i));
        wine::writeFile(files.back(), "f");
    }
    std::vector<int16_t> handles;
    for (int i = 0; i < 16; ++i)
        handles.push_back(dosOpen(files[i].c_str()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(handles[i], 5 + i);
    EXPECT_EQ(dosOpen(files[16].c_str()), -1) << "the table is full";
    EXPECT_EQ(dosOpen(files[0].c_str()), -1) << "an open file is not opened again";
    EXPECT_TRUE(dosClose(7));
    EXPECT_EQ(dosOpen(files[17].c_str()), 7) << "a closed slot is taken again";
    for (int16_t iFile : handles)
        EXPECT_TRUE(dosClose(iFile));
    for (int16_t iFile : { -1, 0, 4, 5, 21 })
        EXPECT_FALSE(dosClose(iFile)) << iFile;
    uint16_t uWritten = 1;
    EXPECT_FALSE(dosWrite(5, "x", 1, &uWritten)) << "a closed handle";
    EXPECT_EQ(uWritten, 0u);
}

// The times are set through the handle after the erase's last write, as
// the core does; closing the handle must not give the file the time of
// that write back.
TEST(Win32Times, SetTimesCountsFromTheUnixEpoch)
{
    const std::string file = wine::testFolder() + "\\t";
    wine::writeFile(file, "t");
    for (uint32_t uTime : { 0u, 86400u, 4000000000u }) {
        SCOPED_TRACE(uTime);
        const int16_t iFile = dosOpen(file.c_str());
        ASSERT_GE(iFile, 0);
        uint16_t uWritten = 0;
        EXPECT_TRUE(dosWrite(iFile, "written", 7, &uWritten));
        EXPECT_TRUE(dosSetLength(iFile, 0));
        EXPECT_TRUE(dosSetTimes(iFile, uTime));
        EXPECT_TRUE(dosCommit(iFile));
        ASSERT_TRUE(dosClose(iFile));
        const wine::FileTimes times = wine::timesOf(file);
        const uint64_t uExpected = UNIX_EPOCH_IN_FILETIME + uTime * 10000000ULL;
        EXPECT_EQ(wine::ticksOf(times.ftWrite), uExpected);
        EXPECT_EQ(wine::ticksOf(times.ftAccess), uExpected);
        EXPECT_EQ(wine::ticksOf(times.ftCreation), uExpected);
    }
}

TEST(Win32Times, DosStampOfTheModificationTimeInLocalTime)
{
    const std::string file = wine::testFolder() + "\\s";
    wine::writeFile(file, "s");
    HANDLE hFile = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    SYSTEMTIME stLocal = { 2001, 2, 0, 3, 4, 5, 6, 0 };
    FILETIME ftLocal;
    FILETIME ftUniversal;
    ASSERT_TRUE(SystemTimeToFileTime(&stLocal, &ftLocal) && LocalFileTimeToFileTime(&ftLocal, &ftUniversal));
    ASSERT_TRUE(SetFileTime(hFile, nullptr, nullptr, &ftUniversal));
    CloseHandle(hFile);

    const int16_t iFile = dosOpen(file.c_str());
    ASSERT_GE(iFile, 0);
    DosFileStamp stamp;
    ASSERT_TRUE(dosGetFileStamp(iFile, &stamp));
    EXPECT_EQ(stamp.uDate, ((2001 - 1980) << 9) | (2 << 5) | 3);
    EXPECT_EQ(stamp.uTime, (4 << 11) | (5 << 5) | (6 / 2));
    dosClose(iFile);
    // Before 1980 DOS has no stamp: the earliest one stands in.
    const int16_t iReset = dosOpen(file.c_str());
    ASSERT_GE(iReset, 0);
    ASSERT_TRUE(dosSetTimes(iReset, 0));
    ASSERT_TRUE(dosGetFileStamp(iReset, &stamp));
    EXPECT_EQ(stamp.uDate, (1 << 5) | 1);
    EXPECT_EQ(stamp.uTime, 0);
    dosClose(iReset);
}

TEST(Win32Length, SetLengthLeavesThePosition)
{
    const std::string file = wine::testFolder() + "\\l";
    wine::writeFile(file, "0123456789");
    const int16_t iFile = dosOpen(file.c_str());
    ASSERT_GE(iFile, 0);
    uint16_t uWritten = 0;
    ASSERT_TRUE(dosSeekSet(iFile, 4));
    ASSERT_TRUE(dosSetLength(iFile, 2));
    ASSERT_TRUE(dosWrite(iFile, "AB", 2, &uWritten));
    dosClose(iFile);
    EXPECT_EQ(wine::readFile(file), std::string("01\0\0AB", 6));
}

// The cluster tip is the rest of the file's last cluster, in the cluster
// size the system reports for the volume (Wine: the block size of the host
// folder's file system), whichever way the file was opened.
TEST(Win32Tips, TipIsTheRestOfTheLastClusterOfTheVolume)
{
    DWORD dwSectorsPerCluster = 0;
    DWORD dwBytesPerSector = 0;
    DWORD dwFree = 0;
    DWORD dwTotal = 0;
    ASSERT_TRUE(GetDiskFreeSpaceW(L"E:\\", &dwSectorsPerCluster, &dwBytesPerSector, &dwFree, &dwTotal));
    const uint64_t uCluster = static_cast<uint64_t>(dwSectorsPerCluster) * dwBytesPerSector;
    ASSERT_GT(uCluster, 1u);
    const std::string folder = wine::testFolder() + "\\";
    const uint64_t aLengths[] = { 0, 1, uCluster - 1, uCluster, uCluster + 1, 3 * uCluster + 100 };
    for (uint64_t uLength : aLengths) {
        SCOPED_TRACE(uLength);
        const std::string file = folder + "f" + std::to_string(uLength);
        wine::writeFile(file, std::string(uLength, 'x'));
        const uint64_t uExpected = uLength % uCluster != 0 ? uCluster - uLength % uCluster : 0;
        const int16_t iFile = dosOpen(file.c_str());
        ASSERT_GE(iFile, 0);
        EXPECT_EQ(dosTipLength(iFile), uExpected);
        EXPECT_TRUE(dosClose(iFile));
        bool bInUse = true;
        const int16_t iUnshared = dosOpenUnshared(file.c_str(), &bInUse);
        ASSERT_GE(iUnshared, 0);
        EXPECT_EQ(dosTipLength(iUnshared), uExpected);
        EXPECT_TRUE(dosClose(iUnshared));
    }
    bool bExists = true;
    const int16_t iNew = dosCreateNew((folder + "new").c_str(), &bExists);
    ASSERT_GE(iNew, 0);
    uint16_t uWritten = 0;
    EXPECT_TRUE(dosWrite(iNew, "n", 1, &uWritten));
    EXPECT_EQ(dosTipLength(iNew), uCluster - 1);
    EXPECT_TRUE(dosClose(iNew));
    EXPECT_EQ(dosTipLength(iNew), 0u) << "a closed handle";
}

// The handles this process holds on the file at path, found among all the
// system lists (SystemHandleInformation, which Wine answers) as those of the
// type of a handle opened here for the look, that reach the same file.
size_t handlesOnFile(const std::string &path)
{
    struct HandleEntry {
        ULONG uProcessId;
        BYTE uObjectType;
        BYTE uFlags;
        USHORT uHandle;
        PVOID pObject;
        ACCESS_MASK uAccess;
    };
    typedef LONG(WINAPI * QueryFunction)(ULONG, PVOID, ULONG, PULONG);
    const LONG STATUS_INFO_LENGTH_MISMATCH = static_cast<LONG>(0xC0000004);
    const ULONG SYSTEM_HANDLE_INFORMATION = 16;
    const FARPROC pfnFound = GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    const QueryFunction pfnQuery = reinterpret_cast<QueryFunction>(reinterpret_cast<void (*)()>(pfnFound));
    if (pfnQuery == nullptr)
        throw std::runtime_error("no NtQuerySystemInformation");
    // Reading attributes takes no part in sharing, so this open is never
    // refused.
    HANDLE hLook = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION file;
    if (hLook == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(hLook, &file))
        throw std::runtime_error("cannot look at " + path);
    std::vector<ULONG_PTR> buffer(16384);
    LONG iStatus;
    ULONG uNeeded = 0;
    while ((iStatus = pfnQuery(SYSTEM_HANDLE_INFORMATION, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)),
                &uNeeded))
        == STATUS_INFO_LENGTH_MISMATCH)
        buffer.resize(buffer.size() * 2);
    const HandleEntry *pBegin = reinterpret_cast<const HandleEntry *>(buffer.data() + 1);
    const HandleEntry *pEnd = pBegin + (iStatus == 0 ? buffer[0] : 0);
    const HandleEntry *pLook = std::find_if(pBegin, pEnd, [hLook](const HandleEntry &entry) {
        return entry.uProcessId == GetCurrentProcessId() && entry.uHandle == reinterpret_cast<ULONG_PTR>(hLook);
    });
    size_t uCount = 0;
    for (const HandleEntry *pEntry = pBegin; pLook != pEnd && pEntry != pEnd; ++pEntry) {
        BY_HANDLE_FILE_INFORMATION other;
        const HANDLE hOther = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(pEntry->uHandle));
        if (pEntry->uProcessId == GetCurrentProcessId() && pEntry->uObjectType == pLook->uObjectType && hOther != hLook
            && GetFileInformationByHandle(hOther, &other) && other.dwVolumeSerialNumber == file.dwVolumeSerialNumber
            && other.nFileIndexHigh == file.nFileIndexHigh && other.nFileIndexLow == file.nFileIndexLow)
            ++uCount;
    }
    CloseHandle(hLook);
    if (pLook == pEnd)
        throw std::runtime_error("the system's handles cannot be listed: " + std::to_string(iStatus));
    return uCount;
}

// What the passes wrote through the file's handle is read back exactly, at
// any offset and length, a short count at the end, and the file's position
// stays. A file the tool shares with readers is read through one more
// handle, which does not buffer: opened at the first read, kept for the
// others, closed with the file. One opened unshared is read through its own.
TEST(Win32ReadStored, WhatWasWrittenReadsBackAndThePositionStays)
{
    DWORD dwSectorsPerCluster = 0;
    DWORD dwSector = 0;
    DWORD dwFree = 0;
    DWORD dwTotal = 0;
    ASSERT_TRUE(GetDiskFreeSpaceW(L"E:\\", &dwSectorsPerCluster, &dwSector, &dwFree, &dwTotal));
    ASSERT_GT(dwSector, 1u);
    const size_t uLength = 70000;
    struct Read {
        size_t uOffset;
        uint16_t uLength;
        size_t uPosition;
    };
    const Read reads[] = {
        { 0, 10, 0 },                          // the start of the file
        { dwSector - 3, 7, 5 },                // across a sector boundary
        { 3 * dwSector, 1, 3 * dwSector },     // one byte on a boundary
        { 100, 65535, 40000 },                 // more than the bounce buffer holds
        { uLength - 5, 5, uLength - 1 },       // the last bytes
        { uLength - 5, 40, 33333 },            // past the end: a short count
        { uLength, 10, 7 },                    // at the end: nothing
        { uLength + 600, 10, 1 },              // beyond the end: nothing
    };
    struct Opening {
        const char *szName;
        bool bExisting;
        size_t uExtraHandles;
        int16_t (*open)(const std::string &path);
    };
    const Opening openings[] = {
        { "opened", true, 1, [](const std::string &path) { return dosOpen(path.c_str()); } },
        { "created", false, 1,
            [](const std::string &path) {
                bool bExists = true;
                return dosCreateNew(path.c_str(), &bExists);
            } },
        { "unshared", true, 0,
            [](const std::string &path) {
                bool bInUse = true;
                return dosOpenUnshared(path.c_str(), &bInUse);
            } },
    };
    const std::string folder = wine::testFolder() + "\\";
    for (const Opening &o : openings) {
        SCOPED_TRACE(o.szName);
        const std::string path = folder + o.szName;
        if (o.bExisting)
            wine::writeFile(path, std::string(uLength, 'o'));
        std::string expected(uLength, '\0');
        for (size_t i = 0; i < uLength; ++i)
            expected[i] = static_cast<char>(i * 7 % 251);
        const int16_t iFile = o.open(path);
        ASSERT_GE(iFile, 0);
        EXPECT_EQ(handlesOnFile(path), 1u);
        for (size_t uDone = 0; uDone < uLength; uDone += 32768) {
            const uint16_t uPiece = static_cast<uint16_t>(std::min<size_t>(32768, uLength - uDone));
            uint16_t uWritten = 0;
            ASSERT_TRUE(dosWrite(iFile, expected.data() + uDone, uPiece, &uWritten));
            ASSERT_EQ(uWritten, uPiece);
        }
        ASSERT_TRUE(dosCommit(iFile));
        std::vector<char> stored(65536);
        for (const Read &r : reads) {
            SCOPED_TRACE(std::to_string(r.uOffset) + "+" + std::to_string(r.uLength));
            ASSERT_TRUE(dosSeekSet(iFile, r.uPosition));
            uint16_t uRead = 0xFFFF;
            EXPECT_TRUE(dosReadStored(iFile, r.uOffset, stored.data(), r.uLength, &uRead));
            const size_t uHeld = r.uOffset < uLength ? std::min<size_t>(r.uLength, uLength - r.uOffset) : 0;
            ASSERT_EQ(uRead, uHeld);
            EXPECT_EQ(std::string(stored.data(), uRead), expected.substr(std::min(r.uOffset, uLength), uHeld));
            // A byte written now lands where the position was left.
            const char cMark = static_cast<char>('A' + (&r - reads));
            uint16_t uWritten = 0;
            ASSERT_TRUE(dosWrite(iFile, &cMark, 1, &uWritten));
            expected[r.uPosition] = cMark;
            EXPECT_EQ(handlesOnFile(path), 1 + o.uExtraHandles);
        }
        EXPECT_TRUE(dosClose(iFile));
        EXPECT_EQ(handlesOnFile(path), 0u) << "every handle of the file is closed with it";
        EXPECT_EQ(wine::readFile(path), expected);
    }
}

// O: is a small tmpfs: a write that meets the end of the space succeeds
// with what fitted, down to the last byte, and the drive is full afterwards.
TEST(Win32FullDisk, WritesFillTheDriveAndReportShortCounts)
{
    if (!wine::isScratchDisk('O'))
        GTEST_SKIP() << "skipped: no small tmpfs drive O: (mounting one needs root)";
    DosDiskFree dtFree;
    ASSERT_TRUE(dosGetDiskFree(15, &dtFree));
    const uint64_t uCluster = dtFree.uSectorsPerCluster * dtFree.uBytesPerSector;
    EXPECT_EQ(dtFree.uAvailClusters * uCluster, wine::availableClusterBytes('O'));
    EXPECT_GE(dtFree.uTotalClusters, dtFree.uAvailClusters);

    bool bExists = false;
    const int16_t iFile = dosCreateNew("O:\\fill", &bExists);
    ASSERT_GE(iFile, 0);
    static char block[32768];
    uint64_t uTotal = 0;
    uint16_t uWritten = 0;
    do {
        ASSERT_TRUE(dosWrite(iFile, block, sizeof block, &uWritten));
        uTotal += uWritten;
    } while (uWritten == sizeof block);
    EXPECT_TRUE(dosWrite(iFile, block, sizeof block, &uWritten));
    EXPECT_EQ(uWritten, 0u) << "nothing more fits, and that is no error";
    ufsize uLength = 0;
    ASSERT_TRUE(dosSeekEnd(iFile, &uLength));
    EXPECT_EQ(uLength, uTotal);
    EXPECT_EQ(wine::availableBytes('O'), 0u);
    EXPECT_TRUE(dosSetLength(iFile, 0));
    EXPECT_TRUE(dosClose(iFile));
    EXPECT_TRUE(dosDelete("O:\\fill"));
}

// purgixd-wine.sh made E:\links-dosio holding real.txt and Unix links into
// H:. Wine follows them on every call, so none may be found or changed.
TEST(WineLinks, LinksAreNeitherFoundNorChanged)
{
    EXPECT_EQ(find("E:\\links-dosio\\*.*", ALL_FILES | DOS_ATTR_DIRECTORY), (std::vector<std::string>{ ".", "..", "real.txt" }));
    EXPECT_LT(dosOpen("E:\\links-dosio\\file.txt"), 0);
    bool bExists = false;
    EXPECT_LT(dosCreateNew("E:\\links-dosio\\file.txt", &bExists), 0);
    EXPECT_FALSE(dosSetAttributes("E:\\links-dosio\\file.txt", DOS_ATTR_READONLY));
    EXPECT_FALSE(dosRename("E:\\links-dosio\\file.txt", "E:\\links-dosio\\renamed.txt"));
    EXPECT_FALSE(dosDelete("E:\\links-dosio\\file.txt"));
    EXPECT_FALSE(dosRename("E:\\links-dosio\\dir", "E:\\links-dosio\\moved"));
    EXPECT_FALSE(dosRemoveFolder("E:\\links-dosio\\empty"));
    EXPECT_TRUE(dosRemoveLinks("E:\\links-dosio"));

    EXPECT_EQ(wine::entriesOf("E:\\links-dosio"), (std::vector<std::string>{ "dir", "empty", "file.txt", "real.txt" }));
    EXPECT_EQ(wine::readFile("H:\\dosio-target.txt"), wine::targetContents("dosio-target.txt"));
    EXPECT_EQ(wine::readFile("H:\\dir\\keep.txt"), wine::targetContents("keep.txt"));
    EXPECT_NE(wine::attributesOf("H:\\empty"), INVALID_FILE_ATTRIBUTES);
    const int16_t iReal = dosOpen("E:\\links-dosio\\real.txt");
    EXPECT_GE(iReal, 0) << "a real file beside the links";
    dosClose(iReal);
}

} // namespace

namespace {

const uint8_t ALL_ENTRIES = ALL_FILES | DOS_ATTR_DIRECTORY;

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Names made with the wide functions that Win32 would change, or that the
// ANSI code page cannot hold: each is listed, so that the core reports it,
// under a name that no call takes, so that it never becomes another file's
// name or a path. Best fit turned the fullwidth ．．＼ into ..\ and ā into a.
TEST(Win32Names, NamesThatAreNoPlainNamesAreListedButNeverTaken)
{
    struct Case {
        const wchar_t *wszName;
        const char *szListed;
        bool bTaken;
    };
    const Case cases[] = {
        { L"\xFF0E\xFF0E\xFF3Coutside.txt", "???outside.txt", false },
        { L"\xFF0F" L"etc", "?etc", false },
        { L"\x0101.txt", "?.txt", false },
        { L"d.txt.", "d.txt.", false },
        { L"s.txt ", "s.txt ", false },
        { L"nul.txt", "nul.txt", false },
        { L"caf\x00E9.txt", "caf\xE9.txt", true },
        { L"plain.txt", "plain.txt", true },
    };
    const std::string folder = wine::testFolder() + "\\";
    const std::wstring wide = L"\\\\?\\" + wine::widen(folder);
    // What normalisation would pick instead.
    const char *const aNeighbours[] = { "a.txt", "d.txt", "s.txt" };
    std::vector<std::string> expected;
    for (const char *szName : aNeighbours) {
        wine::writeFile(folder + szName, szName);
        expected.push_back(szName);
    }
    for (const Case &c : cases) {
        wine::writeFileW(wide + c.wszName, c.szListed);
        expected.push_back(c.szListed);
    }
    EXPECT_EQ(sorted(find(folder + "*", ALL_FILES)), sorted(expected));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szListed);
        const std::string path = folder + c.szListed;
        const int16_t iFile = dosOpen(path.c_str());
        EXPECT_EQ(iFile >= 0, c.bTaken);
        DosFileId id = {};
        EXPECT_EQ(iFile >= 0 && dosGetFileId(iFile, &id), c.bTaken);
        dosClose(iFile);
        uint8_t uAttrib = 0;
        EXPECT_EQ(dosGetAttributes(path.c_str(), &uAttrib), c.bTaken);
        EXPECT_EQ(dosIsSameFile(path.c_str(), &id), c.bTaken);
        if (!c.bTaken) {
            EXPECT_FALSE(dosRename(path.c_str(), (folder + "renamed").c_str()));
            EXPECT_FALSE(dosDelete(path.c_str()));
            EXPECT_EQ(wine::readFileW(wide + c.wszName), c.szListed);
        }
    }
    for (const char *szName : aNeighbours)
        EXPECT_EQ(wine::readFile(folder + szName), szName);
}

// Typed paths are taken as Windows spells them only where normalisation
// would not change what they name.
TEST(Win32Names, PathsThatNormalisationWouldChangeAreRefused)
{
    const std::string folder = wine::testFolder();
    wine::makeFolder(folder + "\\sub");
    wine::writeFile(folder + "\\sub\\d.txt", "d");
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    struct Case {
        std::string path;
        bool bTaken;
    };
    const Case cases[] = {
        { folder + "\\sub\\d.txt", true },
        { folder + "/sub/d.txt", true },
        { folder + "\\sub\\.\\d.txt", true },
        { folder + "\\sub\\..\\sub\\d.txt", true },
        { folder + "\\..\\" + name + "\\sub\\d.txt", true },
        { folder + "\\sub\\d.txt.", false },
        { folder + "\\sub\\d.txt ", false },
        { folder + "\\sub.\\d.txt", false },
        { folder + "\\sub \\d.txt", false },
        { folder + "\\sub\\d.txt::$DATA", false },
        { folder + "\\sub\\d.tx?", false },
        { folder + "\\sub\\d.*", false },
        { folder + "\\sub\\d<txt", false },
        { folder + "\\sub\\con", false },
        { folder + "\\sub\\Com1.txt", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const int16_t iFile = dosOpen(c.path.c_str());
        EXPECT_EQ(iFile >= 0, c.bTaken);
        dosClose(iFile);
        uint8_t uAttrib = 0;
        EXPECT_EQ(dosGetAttributes(c.path.c_str(), &uAttrib), c.bTaken);
    }
    DosFind f;
    EXPECT_FALSE(dosFindFirst((folder + "\\sub.\\*").c_str(), ALL_FILES, &f));
    EXPECT_TRUE(f.bFailed) << "a folder typed with a trailing dot is not listed";
    EXPECT_EQ(wine::readFile(folder + "\\sub\\d.txt"), "d");
}

// A name without wildcards matches a short name too, and the item is then
// reached by it: a search returns the name that matched, and a folder is
// renamed and removed by the name it was reached by. A wildcard matches
// long names only.
TEST(Win32Names, ShortNamesAreMatchedAndTaken)
{
    const std::string folder = wine::testFolder() + "\\";
    const std::string longFolder = folder + "a-long-folder-name";
    const std::string longFile = "a-long-file-name.text";
    wine::makeFolder(longFolder);
    wine::writeFile(longFolder + "\\" + longFile, "long");
    const std::string shortFolder = folder + wine::shortNameOf(longFolder);
    const std::string shortFile = wine::shortNameOf(longFolder + "\\" + longFile);
    EXPECT_EQ(find(shortFolder + "\\" + shortFile, ALL_FILES), std::vector<std::string>{ shortFile });
    EXPECT_EQ(find(shortFolder + "\\*.text", ALL_FILES), std::vector<std::string>{ longFile }) << "the long name first";
    EXPECT_TRUE(find(shortFolder + "\\*.tex", ALL_FILES).empty()) << "no wildcard through " << shortFile;
    EXPECT_EQ(find(folder + "*", ALL_ENTRIES), (std::vector<std::string>{ ".", "..", "a-long-folder-name" }));
    const std::string path = shortFolder + "\\" + shortFile;
    const int16_t iFile = dosOpen(path.c_str());
    EXPECT_GE(iFile, 0);
    EXPECT_TRUE(dosClose(iFile));
    EXPECT_TRUE(dosDelete(path.c_str()));
    EXPECT_TRUE(dosRename(shortFolder.c_str(), (folder + "RENAMED8").c_str()));
    EXPECT_TRUE(dosRemoveFolder((folder + "RENAMED8").c_str()));
    EXPECT_TRUE(wine::entriesOf(folder).empty());
}

// A hard link's data belongs to its other names too: it is never opened
// for overwriting; the cluster tip, which leaves the data as it was, may.
TEST(Win32Links, HardLinkedFilesAreNotOpenedForOverwriting)
{
    const std::string folder = wine::testFolder() + "\\";
    wine::writeFile(folder + "outside.txt", "outside");
    ASSERT_TRUE(CreateHardLinkA((folder + "linked.txt").c_str(), (folder + "outside.txt").c_str(), nullptr));
    for (const char *szName : { "linked.txt", "outside.txt" }) {
        SCOPED_TRACE(szName);
        const std::string path = folder + szName;
        EXPECT_LT(dosOpen(path.c_str()), 0);
        bool bInUse = true;
        const int16_t iFile = dosOpenUnshared(path.c_str(), &bInUse);
        EXPECT_GE(iFile, 0);
        EXPECT_FALSE(bInUse);
        EXPECT_TRUE(dosClose(iFile));
    }
    EXPECT_EQ(wine::readFile(folder + "outside.txt"), "outside");
}

TEST(Win32Sharing, AFileOpenElsewhereIsInUse)
{
    const std::string file = wine::testFolder() + "\\held.txt";
    wine::writeFile(file, "held");
    HANDLE hHeld = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    bool bInUse = false;
    EXPECT_LT(dosOpenUnshared(file.c_str(), &bInUse), 0);
    EXPECT_TRUE(bInUse);
    const int16_t iShared = dosOpen(file.c_str());
    EXPECT_GE(iShared, 0) << "the shared open of an erase is not refused";
    EXPECT_TRUE(dosClose(iShared));
    CloseHandle(hHeld);
    const int16_t iFile = dosOpenUnshared(file.c_str(), &bInUse);
    EXPECT_GE(iFile, 0);
    EXPECT_FALSE(bInUse);
    EXPECT_TRUE(dosClose(iFile));
    EXPECT_LT(dosOpenUnshared((file + ".missing").c_str(), &bInUse), 0);
    EXPECT_FALSE(bInUse) << "a missing file is not in use";
}

TEST(Win32Create, CreateNewNeverTouchesAnExistingName)
{
    const std::string folder = wine::testFolder() + "\\";
    wine::writeFile(folder + "prxd1234.tmp", "the user's");
    wine::makeFolder(folder + "sub");
    struct Case {
        std::string path;
        bool bCreated;
        bool bExists;
    };
    const Case cases[] = {
        { folder + "prxd1234.tmp", false, true },
        { folder + "PRXD1234.TMP", false, true },
        { folder + "sub", false, true },
        { folder + "missing\\prxd1234.tmp", false, false },
        { folder + "prxd1235.tmp", true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        bool bExists = !c.bExists;
        const int16_t iFile = dosCreateNew(c.path.c_str(), &bExists);
        EXPECT_EQ(iFile >= 0, c.bCreated);
        EXPECT_EQ(bExists, c.bExists);
        dosClose(iFile);
    }
    EXPECT_EQ(wine::readFile(folder + "prxd1234.tmp"), "the user's");
    EXPECT_EQ(wine::readFile(folder + "prxd1235.tmp"), "");
}

TEST(Win32Roots, EverySpellingOfADriveRoot)
{
    struct Case {
        const char *szPath;
        bool bRoot;
    };
    const Case cases[] = {
        { "E:\\", true },
        { "e:/", true },
        { "E:", true },
        { "E:\\a\\..", true },
        { "e:\\a\\..\\", true },
        { "E:\\.\\", true },
        { "E:\\a\\b\\..\\..\\.", true },
        { "\\\\server\\share", true },
        { "\\\\server\\share\\", true },
        { "E:\\a", false },
        { "E:\\a\\..\\b", false },
        { "\\\\server\\share\\a", false },
        { "E:\\a.\\..", false },
        { "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szPath);
        EXPECT_EQ(dosIsRootFolder(c.szPath), c.bRoot);
    }
}

// A folder that cannot be listed is told apart from one that was listed
// and had nothing to match.
TEST(Win32Find, AFolderThatCannotBeListedIsAFailure)
{
    const std::string folder = wine::testFolder() + "\\";
    wine::makeFolder(folder + "empty");
    wine::writeFile(folder + "file.txt", "f");
    struct Case {
        std::string pattern;
        bool bFailed;
    };
    const Case cases[] = {
        { folder + "empty\\*.*", false },
        { folder + "*.zzz", false },
        { folder + "missing\\*.*", true },
        { folder + "file.txt\\*.*", true },
        { "Q:\\*.*", true },
        { folder + "empty.\\*.*", true },
        { "E:\\links-dosio\\dir\\*.*", true },
        { folder + std::string(DOS_MAX_PATH, 'x') + "\\*.*", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        DosFind f;
        f.bFailed = !c.bFailed;
        EXPECT_FALSE(dosFindFirst(c.pattern.c_str(), ALL_FILES, &f));
        EXPECT_EQ(f.bFailed, c.bFailed);
    }
    DosFind f;
    f.bFailed = true;
    ASSERT_TRUE(dosFindFirst((folder + "*.txt").c_str(), ALL_FILES, &f));
    EXPECT_FALSE(f.bFailed);
    dosFindClose(&f);
}

} // namespace
