// purgixd.exe under Wine on drive letters: real Windows attributes, the
// spellings of drive paths, folders, whole drives, free space and cluster
// tips, and Unix links that must never lead the tool out of its tree. Every
// case compares the exit code and the exact bytes of both streams.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "purgixd-wine-support.h"

namespace {

using wine::BANNER;
using wine::CLEAR;
using wine::crlf;
using wine::Result;

const DWORD R = FILE_ATTRIBUTE_READONLY;
const DWORD H = FILE_ATTRIBUTE_HIDDEN;
const DWORD S = FILE_ATTRIBUTE_SYSTEM;
const DWORD A = FILE_ATTRIBUTE_ARCHIVE;
const DWORD DOS_BITS = R | H | S | A;

std::string erased(const std::string &path, unsigned uPasses = 1)
{
    return "PurgixD: erased file " + path + " (" + std::to_string(uPasses) + " passes)\n";
}

// The progress lines and the result line of one erased file.
std::string erasedFile(const std::string &folder, const std::string &name, size_t uLength)
{
    return wine::progress(name, wine::fileRange(uLength), 1) + erased(folder + name);
}

std::string marker(unsigned uCounter, char cDrive)
{
    std::string bar(54, ' ');
    for (unsigned i = 0; i < 3; ++i)
        bar[(uCounter + i) % 54] = '=';
    return "\r|" + bar + "| " + cDrive + ": (Cluster tips)";
}

std::string prompt(char cDrive)
{
    return std::string("Are you sure you want to erase all files on drive ") + cDrive + ": [y/N]? ";
}

void expectTargetsIntact()
{
    for (const char *szName : { "file-target.txt", "folder-target.txt", "all-target.txt", "tip-target.txt" }) {
        SCOPED_TRACE(szName);
        EXPECT_EQ(wine::readFile(std::string("H:\\") + szName), wine::targetContents(szName));
    }
    EXPECT_EQ(wine::readFile("H:\\dir\\keep.txt"), wine::targetContents("keep.txt"));
    EXPECT_NE(wine::attributesOf("H:\\empty"), INVALID_FILE_ATTRIBUTES);
}

// Writes a file and checks that Wine keeps its attributes, so that a case
// tests what it says.
void writeWithAttributes(const std::string &path, const std::string &contents, DWORD dwAttributes)
{
    wine::writeFile(path, contents, dwAttributes);
    ASSERT_EQ(wine::attributesOf(path) & (R | H | S), dwAttributes & (R | H | S)) << path;
}

TEST(FileWiping, ReadOnlyHiddenAndSystemFilesAreErased)
{
    struct Case {
        const char *szName;
        DWORD dwAttributes;
        size_t uLength;
    };
    // In find order; the lengths give one block, two blocks and the
    // whole extra block of a length on a block boundary.
    const Case cases[] = {
        { "all.txt", R | H | S, 10 },
        { "hidden.txt", H, 0 },
        { "normal.txt", A, 40000 },
        { "readonly.txt", R, 32768 },
        { "system.sys", S, 100 },
    };
    const std::string folder = wine::testFolder() + "\\";
    std::string expected = BANNER;
    for (const Case &c : cases) {
        writeWithAttributes(folder + c.szName, std::string(c.uLength, 'x'), c.dwAttributes);
        expected += erasedFile(folder, c.szName, c.uLength);
    }
    const Result run = wine::runPurgixd({ "-file", folder + "*.*" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(expected));
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(wine::entriesOf(folder).empty());
}

TEST(FileWiping, NoDeleteKeepsTheFilesWithTheirAttributes)
{
    const DWORD cases[] = { 0, R, H, S, A, R | H | S, R | H | S | A };
    const std::string folder = wine::testFolder() + "\\";
    std::string expected = BANNER;
    std::vector<DWORD> before;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        writeWithAttributes(folder + name, "secret " + name, cases[i]);
        before.push_back(wine::attributesOf(folder + name));
        expected += erasedFile(folder, name, 10);
    }
    const Result run = wine::runPurgixd({ "-file", folder + "*.txt", "-nodel" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(expected));
    EXPECT_EQ(run.err, "");
    for (size_t i = 0; i < before.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        SCOPED_TRACE(name);
        EXPECT_EQ(wine::attributesOf(folder + name), before[i]);
        const std::string contents = wine::readFile(folder + name);
        EXPECT_EQ(contents.size(), 32768u);
        EXPECT_EQ(contents.find("secret"), std::string::npos);
    }
}

// The result lines name the file with its folder as the pattern spells it.
TEST(FileWiping, DrivePathSpellings)
{
    struct Case {
        const char *szSubfolder;
        const char *szFile;
        std::string pattern;
        std::string printedFolder;
    };
    const std::string folder = wine::testFolder();
    const std::string rest = folder.substr(3);
    const Case cases[] = {
        { "lower", "a.txt", "e:\\" + rest + "\\lower\\A.TXT", "e:\\" + rest + "\\lower\\" },
        { "slash", "b.txt", "E:/" + rest + "/slash/*.txt", "E:/" + rest + "/slash/" },
        { "case", "c.txt", folder + "\\case\\*.TXT", folder + "\\case\\" },
        { "mixed", "d.dat", folder + "\\mixed/d.*", folder + "\\mixed/" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string file = folder + "\\" + c.szSubfolder + "\\" + c.szFile;
        wine::makeFolder(folder + "\\" + c.szSubfolder);
        wine::writeFile(file, "data");
        const Result run = wine::runPurgixd({ "-file", c.pattern });
        EXPECT_EQ(run.dwExitCode, 0u);
        EXPECT_EQ(run.out, crlf(BANNER + erasedFile(c.printedFolder, c.szFile, 4)));
        EXPECT_FALSE(wine::exists(file));
    }
}

TEST(FileWiping, PatternsThatMatchNothing)
{
    const std::string folder = wine::testFolder();
    wine::writeFile(folder + "\\present.txt", "stays");
    for (const std::string &pattern : { folder + "\\*.zzz", folder + "\\missing\\*.*", std::string("Q:\\*.*") }) {
        SCOPED_TRACE(pattern);
        const Result run = wine::runPurgixd({ "-file", pattern });
        EXPECT_EQ(run.dwExitCode, 1u);
        EXPECT_EQ(run.out, crlf(BANNER + "PurgixD: no such file (" + pattern + ")\n"));
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(wine::readFile(folder + "\\present.txt"), "stays");
}

// The short name the system gives the last part of path.
std::string shortPathName(const std::string &path)
{
    WCHAR wszShort[MAX_PATH];
    const DWORD dwLength = GetShortPathNameW(wine::widen(path).c_str(), wszShort, MAX_PATH);
    if (dwLength == 0 || dwLength >= MAX_PATH)
        throw std::runtime_error("no short path for " + path);
    std::string shortPath;
    for (DWORD i = 0; i < dwLength; ++i)
        shortPath += static_cast<char>(wszShort[i]);
    return shortPath.substr(shortPath.find_last_of('\\') + 1);
}

// Wine, like DIR, gives b.txt2 and c.docx short names ending in .TXT and
// .DOC, and its own search matches a wildcard against those too; purgixd
// matches wildcards against long names only. A name without wildcards may
// still be the short one.
TEST(FileWiping, WildcardsMatchLongNamesOnly)
{
    struct Case {
        const char *szFolder;
        const char *szPattern;   // nullptr: the short name of b.txt2
        const char *szErased;    // nullptr: nothing matches
    };
    const Case cases[] = {
        { "txt", "*.txt", "a.txt" },
        { "doc", "*.doc", nullptr },
        { "short", nullptr, "b.txt2" },
    };
    const std::vector<std::string> names = { "a.txt", "b.txt2", "c.docx" };
    const std::string base = wine::testFolder() + "\\";
    for (const Case &c : cases) {
        const std::string folder = base + c.szFolder + "\\";
        wine::makeFolder(folder);
        for (const std::string &name : names)
            wine::writeFile(folder + name, "contents of " + name);
        const std::string pattern = c.szPattern != nullptr ? c.szPattern : shortPathName(folder + "b.txt2");
        SCOPED_TRACE(pattern);
        const Result run = wine::runPurgixd({ "-file", folder + pattern });
        std::vector<std::string> left = names;
        if (c.szErased == nullptr) {
            EXPECT_EQ(run.dwExitCode, 1u);
            EXPECT_EQ(run.out, crlf(BANNER + "PurgixD: no such file (" + folder + pattern + ")\n"));
        } else {
            const std::string shown = c.szPattern != nullptr ? c.szErased : pattern;
            EXPECT_EQ(run.dwExitCode, 0u);
            EXPECT_EQ(run.out, crlf(BANNER + erasedFile(folder, shown, strlen("contents of ") + strlen(c.szErased))));
            left.erase(std::find(left.begin(), left.end(), c.szErased));
        }
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(wine::entriesOf(folder), left);
        for (const std::string &name : left) {
            if (wine::exists(folder + name)) {
                EXPECT_EQ(wine::readFile(folder + name), "contents of " + name);
            }
        }
    }
}

// Another program holds the file open without sharing; it is reported and
// kept whole, and the files after it are still erased.
TEST(FileWiping, FileInUseIsReportedAndTheOthersAreErased)
{
    const std::string folder = wine::testFolder() + "\\";
    for (const char *szName : { "1.dat", "2.dat", "3.dat" })
        wine::writeFile(folder + szName, std::string("contents of ") + szName);
    HANDLE hHeld = CreateFileA((folder + "2.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const Result run = wine::runPurgixd({ "-file", folder + "*.dat" });
    CloseHandle(hHeld);
    EXPECT_EQ(run.dwExitCode, 1u);
    EXPECT_EQ(run.out, crlf(BANNER + erasedFile(folder, "1.dat", 13) + "PurgixD: failed to erase file " + folder + "2.dat\n"
                           + erasedFile(folder, "3.dat", 13)));
    EXPECT_EQ(wine::entriesOf(folder), std::vector<std::string>{ "2.dat" });
    EXPECT_EQ(wine::readFile(folder + "2.dat"), "contents of 2.dat");
}

// Another program has the file open while purgixd runs. One that may write
// it keeps the file whole, as what it wrote would not be overwritten. One
// that only reads it cannot change what is overwritten, so the file is
// erased; where that program does not share deletion the renames and the
// deletion fail, and the file keeps its name, empty and with all three times
// at zero, as they are reset through the open handle before the renames.
TEST(FileWiping, AFileOpenElsewhereIsErasedOnlyWhenNoOneMayWriteIt)
{
    enum Outcome { Refused, Erased, Kept };
    struct Case {
        const char *szName;
        DWORD dwAccess;
        DWORD dwShare;
        Outcome eOutcome;
    };
    const DWORD READ_WRITE = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD ALL = READ_WRITE | FILE_SHARE_DELETE;
    const Case cases[] = {
        { "writer.dat", GENERIC_READ | GENERIC_WRITE, READ_WRITE, Refused },
        { "appender.dat", FILE_APPEND_DATA, ALL, Refused },
        { "reader.dat", GENERIC_READ, ALL, Erased },
        { "keeper.dat", GENERIC_READ, READ_WRITE, Kept },
    };
    const uint64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000ULL;
    std::string contents(40000, '\0');
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7 % 251);
    const std::string base = wine::testFolder() + "\\";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string folder = base + c.szName + ".d\\";
        const std::string path = folder + c.szName;
        wine::makeFolder(folder);
        wine::writeFile(path, contents);
        HANDLE hHeld = CreateFileA(path.c_str(), c.dwAccess, c.dwShare, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
        const Result run = wine::runPurgixd({ "-file", path });
        LARGE_INTEGER liSeen = {};
        const BOOL bSized = GetFileSizeEx(hHeld, &liSeen);
        CloseHandle(hHeld);
        std::string expected = BANNER;
        if (c.eOutcome == Refused)
            expected += "PurgixD: failed to erase file " + path + "\n";
        else if (c.eOutcome == Erased)
            expected += erasedFile(folder, c.szName, contents.size());
        else
            expected += wine::progress(c.szName, wine::fileRange(contents.size()), 1)
                + "PurgixD: managed to wipe (1 passes) but not delete file " + path + "\n";
        EXPECT_EQ(run.dwExitCode, c.eOutcome == Erased ? 0u : 1u);
        EXPECT_EQ(run.out, crlf(expected));
        EXPECT_EQ(run.err, "");
        if (c.eOutcome != Refused) {
            EXPECT_TRUE(bSized && liSeen.QuadPart == 0) << "the reader finds nothing of the old contents";
        }
        if (c.eOutcome == Erased) {
            EXPECT_TRUE(wine::entriesOf(folder).empty());
            continue;
        }
        if (!wine::exists(path)) {
            ADD_FAILURE() << "the file is gone";
            continue;
        }
        // Before the file is read, which sets its access time.
        if (c.eOutcome == Kept) {
            const wine::FileTimes times = wine::timesOf(path);
            EXPECT_EQ(wine::ticksOf(times.ftCreation), UNIX_EPOCH_IN_FILETIME);
            EXPECT_EQ(wine::ticksOf(times.ftAccess), UNIX_EPOCH_IN_FILETIME);
            EXPECT_EQ(wine::ticksOf(times.ftWrite), UNIX_EPOCH_IN_FILETIME);
        }
        const std::string left = wine::readFile(path);
        EXPECT_TRUE(left == (c.eOutcome == Refused ? contents : std::string())) << "length " << left.size();
    }
}

// With -verify the last pass is read back before the file is cut, renamed
// and deleted; a sound file goes with the usual lines.
TEST(FileWiping, VerifiedFilesAreErasedWithTheUsualLines)
{
    struct Case {
        const char *szName;
        size_t uLength;
        std::vector<std::string> options;
        unsigned uPasses;
    };
    const Case cases[] = {
        { "empty.dat", 0, { "-verify" }, 1 },
        { "small.dat", 100, { "-verify" }, 1 },
        { "blocks.dat", 70000, { "-verify" }, 1 },
        { "passes.dat", 40000, { "-verify", "-passes", "3" }, 3 },
        { "silent.dat", 32768, { "-silent", "-verify" }, 1 },
    };
    const std::string base = wine::testFolder() + "\\";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string folder = base + c.szName + ".d\\";
        wine::makeFolder(folder);
        wine::writeFile(folder + c.szName, std::string(c.uLength, 'v'));
        std::vector<std::string> arguments = { "-file", folder + c.szName };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result run = wine::runPurgixd(arguments);
        const bool bSilent = c.options.front() == "-silent";
        EXPECT_EQ(run.dwExitCode, 0u);
        EXPECT_EQ(run.out, crlf(BANNER + (bSilent ? ""
            : wine::progress(c.szName, wine::fileRange(c.uLength), c.uPasses) + erased(folder + c.szName, c.uPasses))));
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(wine::entriesOf(folder).empty());
    }
}

// Folder read-only attributes are not part of these cases: Wine drops the
// read-only bit of folders.
TEST(FolderWiping, SubfoldersWithHiddenAndSystemItems)
{
    const std::string tree = wine::testFolder() + "\\tree\\";
    wine::makeFolder(tree);
    writeWithAttributes(tree + "a.txt", "a", R);
    wine::makeFolder(tree + ".HIDDEN", H);
    writeWithAttributes(tree + ".HIDDEN\\h.txt", "h", H);
    wine::makeFolder(tree + "SYS", S);
    writeWithAttributes(tree + "SYS\\s.txt", "s", S);
    wine::makeFolder(tree + "SYS\\DEEP", H | S);
    writeWithAttributes(tree + "SYS\\DEEP\\d.txt", std::string(40000, 'd'), R | H | S);

    const std::string start = tree.substr(0, tree.size() - 1);
    const Result run = wine::runPurgixd({ "-folder", start, "-subfolders" });
    EXPECT_EQ(run.dwExitCode, 0u);
    // Every folder's files before those of the folder that holds it.
    EXPECT_EQ(run.out, crlf(BANNER + erasedFile(tree + "SYS\\DEEP\\", "d.txt", 40000) + erasedFile(tree + "SYS\\", "s.txt", 1)
                           + erasedFile(tree + ".HIDDEN\\", "h.txt", 1) + erasedFile(tree, "a.txt", 1)));
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(wine::exists(start));
}

TEST(FolderWiping, WithoutSubfoldersAndKeepingTheFolder)
{
    struct Case {
        const char *szName;
        bool bKeepFolder;
        bool bTrailingSeparator;
    };
    const Case cases[] = {
        { "flat", false, false },
        { "flatslash", false, true },
        { "keep", true, false },
        { "keepslash", true, true },
    };
    const std::string base = wine::testFolder() + "\\";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string folder = base + c.szName;
        wine::makeFolder(folder);
        writeWithAttributes(folder + "\\a.txt", "a", H);
        wine::makeFolder(folder + "\\SUB");
        wine::writeFile(folder + "\\SUB\\b.txt", "b stays");
        std::vector<std::string> arguments = { "-folder", folder + (c.bTrailingSeparator ? "\\" : "") };
        if (c.bKeepFolder)
            arguments.push_back("-keepfolder");
        const Result run = wine::runPurgixd(arguments);
        // Without -subfolders SUB stays, so the folder cannot go; the message
        // names it without a trailing separator.
        const std::string removal = c.bKeepFolder ? "" : "PurgixD: failed to remove " + folder + "\n";
        EXPECT_EQ(run.dwExitCode, c.bKeepFolder ? 0u : 1u);
        EXPECT_EQ(run.out, crlf(BANNER + erasedFile(folder + "\\", "a.txt", 1) + removal));
        EXPECT_EQ(wine::entriesOf(folder), std::vector<std::string>{ "SUB" });
        EXPECT_EQ(wine::readFile(folder + "\\SUB\\b.txt"), "b stays");
    }
}

TEST(FolderWiping, VerifiedTreeIsErasedWithTheUsualLines)
{
    const std::string tree = wine::testFolder() + "\\tree\\";
    wine::makeFolder(tree);
    wine::writeFile(tree + "a.txt", std::string(40000, 'a'));
    wine::makeFolder(tree + "SUB", H);
    writeWithAttributes(tree + "SUB\\b.txt", "b", R | S);
    wine::makeFolder(tree + "SUB\\DEEP");
    wine::writeFile(tree + "SUB\\DEEP\\c.txt", std::string(32768, 'c'));
    const std::string start = tree.substr(0, tree.size() - 1);
    const Result run = wine::runPurgixd({ "-folder", start, "-subfolders", "-verify" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(BANNER + erasedFile(tree + "SUB\\DEEP\\", "c.txt", 32768) + erasedFile(tree + "SUB\\", "b.txt", 1)
                           + erasedFile(tree, "a.txt", 40000)));
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(wine::exists(start));
}

TEST(FolderWiping, EmptyFolderGoesSilently)
{
    const std::string folder = wine::testFolder() + "\\empty";
    wine::makeFolder(folder, H | S);
    const Result run = wine::runPurgixd({ "-folder", folder, "-subfolders" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(BANNER));
    EXPECT_FALSE(wine::exists(folder));
}

// purgixd-wine.sh made E:\links-file and E:\links-folder with Unix links
// into H:. Wine shows a link to a file as the file itself, so the platform
// layer has to find it out; a link cannot be removed through Wine without
// reaching its target, so it stays, and so does its folder.
TEST(Links, FilePatternSkipsALinkToAFile)
{
    const Result direct = wine::runPurgixd({ "-file", "E:\\links-file\\target.txt" });
    EXPECT_EQ(direct.dwExitCode, 1u);
    EXPECT_EQ(direct.out, crlf(BANNER + "PurgixD: no such file (E:\\links-file\\target.txt)\n"));

    const Result run = wine::runPurgixd({ "-file", "E:\\links-file\\*.*" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(BANNER + erasedFile("E:\\links-file\\", "real.txt", 5)));
    EXPECT_EQ(wine::entriesOf("E:\\links-file"), std::vector<std::string>{ "target.txt" });
    expectTargetsIntact();
}

TEST(Links, FolderWalkNeverFollowsLinks)
{
    const Result run = wine::runPurgixd({ "-folder", "E:\\links-folder", "-subfolders" });
    EXPECT_EQ(run.dwExitCode, 1u);
    EXPECT_EQ(run.out, crlf(BANNER + erasedFile("E:\\links-folder\\sub\\", "x.txt", 5)
                           + erasedFile("E:\\links-folder\\", "real.txt", 5) + "PurgixD: failed to remove E:\\links-folder\n"));
    EXPECT_EQ(wine::entriesOf("E:\\links-folder"), (std::vector<std::string>{ "dir", "empty", "target.txt" }));
    expectTargetsIntact();
}

// G: holds links into H: in its root, made by the script.
TEST(AllFiles, EveryFileOnTheDriveGoesButNoLinkTarget)
{
    writeWithAttributes("G:\\root.txt", "root", R | H | S);
    wine::makeFolder("G:\\DATA", H);
    writeWithAttributes("G:\\DATA\\d.txt", "d", 0);
    wine::makeFolder("G:\\DATA\\DEEP", S);
    writeWithAttributes("G:\\DATA\\DEEP\\e.txt", std::string(70000, 'e'), R);

    const Result run = wine::runPurgixd({ "-allfiles", "g:\\" }, "y\n");
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(BANNER + prompt('g') + erasedFile("g:\\DATA\\DEEP\\", "e.txt", 70000)
                           + erasedFile("g:\\DATA\\", "d.txt", 1) + erasedFile("g:\\", "root.txt", 4)));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(wine::entriesOf("G:\\"), (std::vector<std::string>{ "outdir", "outfile.txt" }));
    expectTargetsIntact();
}

TEST(AllFiles, DeclinedLeavesTheDriveAsItWas)
{
    struct Case {
        char cDrive;
        const char *szInput;
    };
    const Case cases[] = { { 'I', "n\n" }, { 'J', "\n" }, { 'K', "" } };
    for (const Case &c : cases) {
        const std::string root = std::string(1, c.cDrive) + ":\\";
        SCOPED_TRACE(root);
        writeWithAttributes(root + "keep.txt", "keep", H);
        const Result run = wine::runPurgixd({ "-allfiles", std::string(1, c.cDrive) + ":" }, c.szInput);
        EXPECT_EQ(run.dwExitCode, 1u);
        EXPECT_EQ(run.out, crlf(BANNER + prompt(c.cDrive) + "Operation canceled.\n"));
        EXPECT_EQ(wine::readFile(root + "keep.txt"), "keep");
    }
}

class DiskWiping : public ::testing::Test {
protected:
    void requireScratchDisk(char cDrive)
    {
        if (!wine::isScratchDisk(cDrive))
            GTEST_SKIP() << "skipped: no small tmpfs drive " << cDrive << ": (mounting one needs root)";
    }
};

// L: holds a link to H:\tip-target.txt in its root, made by the script.
TEST_F(DiskWiping, ClusterTipsAndFreeSpaceLeaveTheFilesAsTheyWere)
{
    requireScratchDisk('L');
    writeWithAttributes("L:\\tip.txt", std::string(100, 'T'), R | H | S);
    wine::makeFolder("L:\\HIDDEN", H);
    writeWithAttributes("L:\\HIDDEN\\inner.txt", std::string(5000, 'I'), S);
    const std::vector<std::string> entries = wine::entriesOf("L:\\");
    const DWORD dwTipAttributes = wine::attributesOf("L:\\tip.txt");
    const wine::FileTimes tipTimes = wine::timesOf("L:\\tip.txt");
    const uint64_t uAvailable = wine::availableBytes('L');
    const uint64_t uFreeRange = wine::availableClusterBytes('L');

    const Result run = wine::runPurgixd({ "-disk", "L:" });
    EXPECT_EQ(run.dwExitCode, 0u);
    // HIDDEN's file first, then the root's; the link is no file to the tool.
    EXPECT_EQ(run.out, crlf(BANNER + marker(0, 'L') + marker(1, 'L') + CLEAR
                           + "PurgixD: wiped cluster tips on drive L: (1 passes)\n"
                           + wine::progress("L: (Drive)", uFreeRange, 1) + "PurgixD: wiped free space on drive L: (1 passes)\n"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(wine::entriesOf("L:\\"), entries) << "no temporary file is left";
    EXPECT_EQ(wine::availableBytes('L'), uAvailable);
    EXPECT_EQ(wine::attributesOf("L:\\tip.txt"), dwTipAttributes);
    const wine::FileTimes after = wine::timesOf("L:\\tip.txt");
    // The access time is not compared: under Wine the type check of the
    // opened file (GetFileType) touches it before purgixd reads the stamp.
    EXPECT_EQ(wine::ticksOf(after.ftWrite), wine::ticksOf(tipTimes.ftWrite));
    EXPECT_EQ(wine::ticksOf(after.ftCreation), wine::ticksOf(tipTimes.ftCreation));
    EXPECT_EQ(wine::readFile("L:\\tip.txt"), std::string(100, 'T'));
    EXPECT_EQ(wine::readFile("L:\\HIDDEN\\inner.txt"), std::string(5000, 'I'));
    expectTargetsIntact();
}

TEST_F(DiskWiping, NoTipsTwoPassesOnALowerCaseDrive)
{
    requireScratchDisk('M');
    writeWithAttributes("M:\\f.txt", "f", H);
    const uint64_t uFreeRange = wine::availableClusterBytes('M');
    const Result run = wine::runPurgixd({ "-disk", "m:", "-notips", "-passes", "2" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.out, crlf(BANNER + wine::progress("m: (Drive)", uFreeRange, 2)
                           + "PurgixD: wiped free space on drive M: (2 passes)\n"));
    EXPECT_EQ(wine::entriesOf("M:\\"), std::vector<std::string>{ "f.txt" });
    EXPECT_EQ(wine::readFile("M:\\f.txt"), "f");
}

TEST_F(DiskWiping, FullDriveHasNoFreeSpaceToWipe)
{
    requireScratchDisk('N');
    HANDLE hFiller = CreateFileA("N:\\filler", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hFiller, INVALID_HANDLE_VALUE);
    const std::string chunk(4096, 'F');
    DWORD dwWritten = 0;
    while (WriteFile(hFiller, chunk.data(), static_cast<DWORD>(chunk.size()), &dwWritten, nullptr) && dwWritten != 0) {
    }
    CloseHandle(hFiller);
    ASSERT_EQ(wine::availableBytes('N'), 0u);
    const size_t uFillerLength = wine::readFile("N:\\filler").size();

    const Result run = wine::runPurgixd({ "-disk", "N:" });
    EXPECT_EQ(run.dwExitCode, 1u);
    EXPECT_EQ(run.out, crlf(BANNER + marker(0, 'N') + CLEAR + "PurgixD: wiped cluster tips on drive N: (1 passes)\n" + "\r|"
                           + std::string(54, ' ') + "| N: (Drive) | 0.00%" + CLEAR));
    EXPECT_EQ(wine::entriesOf("N:\\"), std::vector<std::string>{ "filler" });
    EXPECT_EQ(wine::readFile("N:\\filler").size(), uFillerLength);
}

// With -verify the fill, and the cluster tips where they are wiped, are read
// back; a sound drive gives the usual lines and keeps its files as they were.
TEST_F(DiskWiping, VerifiedFreeSpaceAndTipsGiveTheUsualLines)
{
    requireScratchDisk('O');
    struct Case {
        std::vector<std::string> options;
        bool bTips;
        unsigned uPasses;
    };
    const Case cases[] = {
        { { "-verify", "-notips" }, false, 1 },
        { { "-verify" }, true, 1 },
        { { "-notips", "-passes", "2", "-verify" }, false, 2 },
    };
    wine::writeFile("O:\\v.txt", std::string(100, 'V'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        const std::string passes = " (" + std::to_string(c.uPasses) + " passes)\n";
        const uint64_t uFreeRange = wine::availableClusterBytes('O');
        std::vector<std::string> arguments = { "-disk", "O:" };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Result run = wine::runPurgixd(arguments);
        EXPECT_EQ(run.dwExitCode, 0u);
        const std::string tips = c.bTips ? marker(0, 'O') + CLEAR + "PurgixD: wiped cluster tips on drive O:" + passes : "";
        EXPECT_EQ(run.out, crlf(BANNER + tips + wine::progress("O: (Drive)", uFreeRange, c.uPasses)
                               + "PurgixD: wiped free space on drive O:" + passes));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(wine::entriesOf("O:\\"), std::vector<std::string>{ "v.txt" }) << "no temporary file is left";
        EXPECT_EQ(wine::readFile("O:\\v.txt"), std::string(100, 'V'));
    }
    EXPECT_TRUE(DeleteFileA("O:\\v.txt"));
}

// A file of the temporary file's name is someone's: it is neither
// truncated nor removed, and the free space goes into the next name.
TEST_F(DiskWiping, AnExistingTemporaryFileNameIsLeftAlone)
{
    requireScratchDisk('R');
    std::string planted;
    const Result run = wine::runPurgixd({ "-disk", "R:", "-notips" }, "", [&planted](DWORD dwProcessId) {
        char szName[32];
        snprintf(szName, sizeof szName, "R:\\prxd%04X.tmp", static_cast<unsigned>(dwProcessId & 0xFFFF));
        planted = szName;
        wine::writeFile(planted, "the user's own file");
    });
    EXPECT_EQ(run.dwExitCode, 0u);
    const std::string wiped = "PurgixD: wiped free space on drive R: (1 passes)\n";
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), crlf(wiped).size())), crlf(wiped));
    EXPECT_EQ(wine::readFile(planted), "the user's own file");
    EXPECT_EQ(wine::entriesOf("R:\\"), std::vector<std::string>{ planted.substr(3) });
}

// A file another program has open may grow while its tip is written and
// cut back: it is left alone without a word, and the run still succeeds.
TEST_F(DiskWiping, AFileOpenElsewhereIsLeftAlone)
{
    requireScratchDisk('S');
    wine::writeFile("S:\\free.txt", "free");
    wine::writeFile("S:\\held.txt", "held");
    HANDLE hHeld = CreateFileA("S:\\held.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const Result run = wine::runPurgixd({ "-disk", "S:" });
    CloseHandle(hHeld);
    EXPECT_EQ(run.dwExitCode, 0u);
    const std::string tips = crlf(BANNER + marker(0, 'S') + marker(1, 'S') + CLEAR
        + "PurgixD: wiped cluster tips on drive S: (1 passes)\n");
    EXPECT_EQ(run.out.substr(0, tips.size()), tips);
    EXPECT_EQ(wine::readFile("S:\\held.txt"), "held");
    EXPECT_EQ(wine::readFile("S:\\free.txt"), "free");
}

TEST(DiskWipingUnmapped, InvalidDriveLetter)
{
    const Result run = wine::runPurgixd({ "-disk", "Q:" });
    EXPECT_EQ(run.dwExitCode, 1u);
    EXPECT_EQ(run.out, crlf(BANNER + CLEAR + "PurgixD: failed to list folder Q:\\\n" + CLEAR
                           + "PurgixD: failed to get the amount of free space on drive Q:\n"));
    EXPECT_EQ(run.err, "");
}


// Hostile names and typed paths that Windows itself would read otherwise;
// the files are made with the wide functions. Before, the names came back
// from an ANSI listing by best fit (fullwidth ．．＼ as ..\, ā as a), typed
// paths were normalised (d.txt. opened d.txt), a -folder start at a drive's
// root erased the drive, a path too long for the buffers and a folder that
// could not be listed passed in silence, and short names were not found.
struct HostileCase {
    const char *szName;
    void (*make)(const std::string &folder);
    std::vector<std::string> (*arguments)(const std::string &folder);
    const char *szInput;
    DWORD dwExitCode;
    bool bUsage;
    // Standard output after the banner, worked out before the run.
    std::string (*output)(const std::string &folder);
    // What must be as it was, or gone, afterwards.
    void (*check)(const std::string &folder);
};

std::wstring exactPath(const std::string &path)
{
    return L"\\\\?\\" + wine::widen(path);
}

// A folder of 246 characters and a file in it whose full path has 281.
std::string longFolder(const std::string &folder)
{
    return folder + "\\" + std::string(245 - folder.size(), 'f');
}

std::string longFile(const std::string &folder)
{
    return longFolder(folder) + "\\" + std::string(34, 'n');
}

const HostileCase HOSTILE_CASES[] = {
    { "fullwidth-file",
        [](const std::string &f) {
            wine::makeFolder(f + "\\target");
            wine::writeFileW(exactPath(f + "\\target\\") + L"\xFF0E\xFF0E\xFF3C" L"outside.txt", "hostile");
            wine::writeFile(f + "\\outside.txt", "outside");
        },
        [](const std::string &f) { return std::vector<std::string>{ "-folder", f + "\\target" }; }, "", 1, false,
        [](const std::string &f) { return "PurgixD: failed to erase file " + f + "\\target\\???outside.txt\n"; },
        [](const std::string &f) {
            EXPECT_EQ(wine::readFile(f + "\\outside.txt"), "outside");
            EXPECT_EQ(wine::readFileW(exactPath(f + "\\target\\") + L"\xFF0E\xFF0E\xFF3C" L"outside.txt"), "hostile");
        } },
    { "fullwidth-folder",
        [](const std::string &f) {
            wine::makeFolder(f + "\\target");
            wine::makeFolderW(exactPath(f + "\\target\\") + L"\xFF0E\xFF0E\xFF3C" L"other");
            wine::makeFolder(f + "\\other");
            wine::writeFile(f + "\\other\\keep.txt", "keep");
        },
        [](const std::string &f) { return std::vector<std::string>{ "-folder", f + "\\target", "-subfolders" }; }, "", 1,
        false, [](const std::string &f) { return "PurgixD: failed to list folder " + f + "\\target\\???other\n"; },
        [](const std::string &f) {
            EXPECT_EQ(wine::readFile(f + "\\other\\keep.txt"), "keep");
            EXPECT_TRUE(wine::existsW(exactPath(f + "\\target\\") + L"\xFF0E\xFF0E\xFF3C" L"other"));
        } },
    { "unconvertible",
        [](const std::string &f) {
            wine::writeFileW(exactPath(f + "\\") + L"\x0101.txt", "macron");
            wine::writeFile(f + "\\a.txt", "plain");
        },
        [](const std::string &f) { return std::vector<std::string>{ "-file", f + "\\*.txt" }; }, "", 1, false,
        [](const std::string &f) { return "PurgixD: failed to erase file " + f + "\\?.txt\n" + erasedFile(f + "\\", "a.txt", 5); },
        [](const std::string &f) {
            EXPECT_EQ(wine::readFileW(exactPath(f + "\\") + L"\x0101.txt"), "macron");
            EXPECT_FALSE(wine::exists(f + "\\a.txt"));
        } },
    // d.txt. matches d.txt too, as DIR d.txt. does.
    { "trailing-dot",
        [](const std::string &f) {
            wine::writeFile(f + "\\d.txt", "plain");
            wine::writeFileW(exactPath(f + "\\d.txt."), "dotted");
        },
        [](const std::string &f) { return std::vector<std::string>{ "-file", f + "\\d.txt." }; }, "", 1, false,
        [](const std::string &f) { return erasedFile(f + "\\", "d.txt", 5) + "PurgixD: failed to erase file " + f + "\\d.txt.\n"; },
        [](const std::string &f) {
            EXPECT_EQ(wine::readFileW(exactPath(f + "\\d.txt.")), "dotted");
            EXPECT_FALSE(wine::exists(f + "\\d.txt"));
        } },
    { "trailing-space",
        [](const std::string &f) {
            wine::writeFile(f + "\\s.txt", "plain");
            wine::writeFileW(exactPath(f + "\\s.txt "), "spaced");
        },
        [](const std::string &f) { return std::vector<std::string>{ "-file", f + "\\s.txt " }; }, "", 1, false,
        [](const std::string &f) { return "PurgixD: failed to erase file " + f + "\\s.txt \n"; },
        [](const std::string &f) {
            EXPECT_EQ(wine::readFileW(exactPath(f + "\\s.txt ")), "spaced");
            EXPECT_EQ(wine::readFile(f + "\\s.txt"), "plain");
        } },
    { "drive-root-start",
        [](const std::string &) {
            wine::makeFolder("P:\\a");
            wine::writeFile("P:\\a\\inner.txt", "inner");
            wine::writeFile("P:\\keep.txt", "keep");
        },
        [](const std::string &) { return std::vector<std::string>{ "-folder", "P:\\a\\..", "-subfolders" }; }, "", 1, false,
        [](const std::string &) { return std::string("PurgixD: refused to erase root folder P:\\a\\..\n"); },
        [](const std::string &) {
            EXPECT_EQ(wine::readFile("P:\\a\\inner.txt"), "inner");
            EXPECT_EQ(wine::readFile("P:\\keep.txt"), "keep");
        } },
    // Declined, so that a run before the fix asked and erased nothing.
    { "empty-drive", [](const std::string &) {},
        [](const std::string &) { return std::vector<std::string>{ "-allfiles", "" }; }, "n\n", 1, true,
        [](const std::string &) { return std::string(); }, [](const std::string &) {} },
    { "dot-drive", [](const std::string &) {},
        [](const std::string &) { return std::vector<std::string>{ "-allfiles", "." }; }, "n\n", 1, true,
        [](const std::string &) { return std::string(); }, [](const std::string &) {} },
    { "long-path",
        [](const std::string &f) {
            wine::makeFolderW(exactPath(longFolder(f)));
            wine::writeFileW(exactPath(longFile(f)), "long");
            ASSERT_EQ(longFolder(f).size(), 246u);
            ASSERT_EQ(longFile(f).size(), 281u);
        },
        [](const std::string &f) { return std::vector<std::string>{ "-folder", longFolder(f), "-keepfolder" }; }, "", 1,
        false, [](const std::string &f) { return "PurgixD: failed to erase file " + longFile(f) + "\n"; },
        [](const std::string &f) { EXPECT_EQ(wine::readFileW(exactPath(longFile(f))), "long"); } },
    { "short-file-name", [](const std::string &f) { wine::writeFile(f + "\\a-long-file-name.text", "long"); },
        [](const std::string &f) {
            return std::vector<std::string>{ "-file", f + "\\" + wine::shortNameOf(f + "\\a-long-file-name.text") };
        },
        "", 0, false,
        [](const std::string &f) { return erasedFile(f + "\\", wine::shortNameOf(f + "\\a-long-file-name.text"), 4); },
        [](const std::string &f) { EXPECT_TRUE(wine::entriesOf(f).empty()); } },
    { "short-folder-name",
        [](const std::string &f) {
            wine::makeFolder(f + "\\a-long-folder-name");
            wine::writeFile(f + "\\a-long-folder-name\\inner.txt", "inner");
        },
        [](const std::string &f) {
            return std::vector<std::string>{ "-folder", f + "\\" + wine::shortNameOf(f + "\\a-long-folder-name") };
        },
        "", 0, false,
        [](const std::string &f) {
            return erasedFile(f + "\\" + wine::shortNameOf(f + "\\a-long-folder-name") + "\\", "inner.txt", 5);
        },
        [](const std::string &f) { EXPECT_TRUE(wine::entriesOf(f).empty()); } },
    { "hard-link",
        [](const std::string &f) {
            wine::writeFile(f + "\\outside.txt", "outside");
            wine::makeFolder(f + "\\dir");
            ASSERT_TRUE(CreateHardLinkW(wine::widen(f + "\\dir\\linked.txt").c_str(), wine::widen(f + "\\outside.txt").c_str(),
                nullptr));
        },
        [](const std::string &f) { return std::vector<std::string>{ "-folder", f + "\\dir" }; }, "", 1, false,
        [](const std::string &f) { return "PurgixD: failed to erase file " + f + "\\dir\\linked.txt\n"; },
        [](const std::string &f) {
            EXPECT_EQ(wine::readFile(f + "\\outside.txt"), "outside");
            EXPECT_EQ(wine::readFile(f + "\\dir\\linked.txt"), "outside");
        } },
    { "missing-folder", [](const std::string &) {},
        [](const std::string &f) { return std::vector<std::string>{ "-folder", f + "\\missing", "-keepfolder" }; }, "", 1,
        false, [](const std::string &f) { return "PurgixD: failed to list folder " + f + "\\missing\n"; },
        [](const std::string &) {} },
    // purgixd-wine.sh made it: a Unix name "..\victim.txt" beside victim.txt.
    { "unix-backslash", [](const std::string &) {},
        [](const std::string &) { return std::vector<std::string>{ "-folder", "E:\\unix-names\\inner", "-keepfolder" }; },
        "", 1, false,
        [](const std::string &) { return std::string("PurgixD: failed to erase file E:\\unix-names\\inner\\..?victim.txt\n"); },
        [](const std::string &) { EXPECT_EQ(wine::readFile("E:\\unix-names\\victim.txt"), "outside\n"); } },
};

TEST(HostileNames, ANameIsNeverAPathAndWhatCannotBeErasedIsReported)
{
    const std::string base = wine::testFolder();
    for (const HostileCase &c : HOSTILE_CASES) {
        SCOPED_TRACE(c.szName);
        // A file that is gone makes the helpers throw; the other cases
        // still run.
        try {
            const std::string folder = base + "\\" + c.szName;
            wine::makeFolder(folder);
            c.make(folder);
            const std::string expected = c.bUsage ? "" : crlf(BANNER + c.output(folder));
            const Result run = wine::runPurgixd(c.arguments(folder), c.szInput);
            EXPECT_EQ(run.dwExitCode, c.dwExitCode);
            EXPECT_EQ(run.out, expected);
            EXPECT_EQ(run.err, c.bUsage ? crlf(expect::USAGE) : "");
            c.check(folder);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }
}


} // namespace
