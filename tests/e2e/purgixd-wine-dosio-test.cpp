// The Win32 DOS services where Windows differs from the other hosts: real
// attributes, device names, the handle table, file times, a full disk, and
// the Unix links that Wine shows as plain files. The cases every host shares
// are in tests/purgixd/dosio_test.cpp.
#include <gtest/gtest.h>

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
TEST(Win32Handles, SixteenHandlesFromFive)
{
    const std::string file = wine::testFolder() + "\\f";
    wine::writeFile(file, "f");
    std::vector<int16_t> handles;
    for (int i = 0; i < 16; ++i)
        handles.push_back(dosOpen(file.c_str()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(handles[i], 5 + i);
    EXPECT_EQ(dosOpen(file.c_str()), -1) << "the table is full";
    EXPECT_TRUE(dosClose(7));
    EXPECT_EQ(dosOpen(file.c_str()), 7) << "a closed slot is taken again";
    for (int16_t iFile : handles)
        EXPECT_TRUE(dosClose(iFile));
    for (int16_t iFile : { -1, 0, 4, 5, 21 })
        EXPECT_FALSE(dosClose(iFile)) << iFile;
    uint16_t uWritten = 1;
    EXPECT_FALSE(dosWrite(5, "x", 1, &uWritten)) << "a closed handle";
    EXPECT_EQ(uWritten, 0u);
}

TEST(Win32Times, SetTimesCountsFromTheUnixEpoch)
{
    const std::string file = wine::testFolder() + "\\t";
    wine::writeFile(file, "t", FILE_ATTRIBUTE_READONLY);
    for (uint32_t uTime : { 0u, 86400u, 4000000000u }) {
        SCOPED_TRACE(uTime);
        ASSERT_TRUE(dosSetTimes(file.c_str(), uTime));
        const wine::FileTimes times = wine::timesOf(file);
        const uint64_t uExpected = UNIX_EPOCH_IN_FILETIME + uTime * 10000000ULL;
        EXPECT_EQ(wine::ticksOf(times.ftWrite), uExpected);
        EXPECT_EQ(wine::ticksOf(times.ftAccess), uExpected);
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
    ASSERT_TRUE(dosSetTimes(file.c_str(), 0));
    const int16_t iReset = dosOpen(file.c_str());
    ASSERT_GE(iReset, 0);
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
    EXPECT_FALSE(dosSetTimes("E:\\links-dosio\\file.txt", 0));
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
