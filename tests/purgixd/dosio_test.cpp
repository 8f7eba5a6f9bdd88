// The DOS services of this host, against real files in a temporary folder:
// the same table of cases holds on every host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "dosio/dosio.h"
#include "test_folder.h"

namespace {

// Each row is a pattern, a name and the expected answer. The checks don't stop at the first
// failure, and the trace names the pair, so one run shows which rules broke.
TEST(Wildcard, DosRules)
{
    struct Case {
        const char *szPattern;
        const char *szName;
        bool bMatch;
    };
    const Case cases[] = {
        { "*.*", "readme", true },          // *.* takes names without a dot too
        { "*.*", "a.b.c", true },
        { "*.*", ".hidden", true },
        { "*", "anything.txt", true },
        { "*.TXT", "notes.txt", true },     // case does not count
        { "*.txt", "notes.txt.bak", false },
        { "*.txt", "notes.txtx", false },
        { "a?c", "abc", true },
        { "a?c", "ac", false },
        { "a?c", "abbc", false },
        { "file.*", "file", true },         // a trailing .* also means no extension
        { "file.*", "file.x", true },
        { "file.*", "files", false },
        { "*b*", "abc", true },
        { "*b*", "acd", false },
        { "x*y*z", "xAAyBBz", true },
        { "x*y*z", "xAAzBBy", false },
        { "exact", "EXACT", true },
        { "exact", "exact2", false },
        { "*.", "readme", true },           // names without an extension
        { "*.", "notes.txt", false },
        { "*.", "trailing.", true },
        { "ab?.txt", "ab.txt", true },      // ? before the dot may match nothing
        { "ab?.txt", "abc.txt", true },
        { "ab?.txt", "abcd.txt", false },
        { "ab??", "ab", true },             // and so may ? at the end
        { "a?c", "a.c", false },            // ? never matches the dot
        { "*.txt", "a.b.txt", true },       // * runs up to the last dot
        { "file.?", "file", true },
        { "file.?", "file.c", true },
        { "file.?", "file.cc", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.szPattern) + " / " + c.szName);
        EXPECT_EQ(dosMatchWildcard(c.szPattern, c.szName), c.bMatch);
    }
}

// The rules written as plain backtracking, every * trying every length:
// exponential, but the plainest statement of them. The matcher must agree
// with it on every pattern and name of a small alphabet.
bool referenceMatch(const char *szPattern, const char *szName)
{
    // Folds only the letters a to z, independent of locale; other characters must match exactly.
    const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    const char c = *szPattern;
    if (c == '\0')
        return *szName == '\0';
    if (c == '*') {
        // A run of stars counts as one. Without this, the look at the next character would see a
        // star in "**." and miss the dot that limits how far the star may run.
        while (szPattern[1] == '*')
            ++szPattern;
        // A star directly before a dot may run no further than the name's last dot. That keeps
        // "*." from matching "notes.txt": running on to the end would let the dot rule below
        // accept it. "trailing." still matches, dot against dot. In a name without a dot this is
        // null, and the star may run to the end.
        const char *szLastDot = szPattern[1] == '.' ? strrchr(szName, '.') : nullptr;
        // The rest of the pattern is tried before the end test, so a star can match nothing and
        // the position at the terminator is tried too, as "*" against an empty rest needs.
        for (const char *p = szName;; ++p) {
            if (referenceMatch(szPattern + 1, p))
                return true;
            if (*p == '\0' || p == szLastDot)
                return false;
        }
    }
    // At a dot or at the end, ? uses up no character; elsewhere it uses exactly one. For "ab?.txt"
    // and "ab.txt" it stays on the dot, which the pattern's dot then matches. For "a?c" and "ac"
    // it takes the c, leaving nothing for the last letter.
    if (c == '?')
        return (*szName == '\0' || *szName == '.') ? referenceMatch(szPattern + 1, szName)
                                                    : referenceMatch(szPattern + 1, szName + 1);
    // At the end of the name a pattern dot may be dropped if a wildcard or nothing follows it.
    // "file.*" thus matches "file", while "file.txt" does not, since a letter follows the dot.
    if (c == '.' && (szPattern[1] == '*' || szPattern[1] == '?' || szPattern[1] == '\0') && *szName == '\0')
        return referenceMatch(szPattern + 1, szName);
    // The pattern character is not the terminator here, so a name that has ended fails the
    // comparison and the recursion never steps past its end.
    return fold(c) == fold(*szName) && referenceMatch(szPattern + 1, szName + 1);
}

// Every string up to uMaxLength characters over szAlphabet.
std::vector<std::string> allStrings(const std::string &alphabet, size_t uMaxLength)
{
    std::vector<std::string> strings = { "" };
    // The list grows while it is walked, so it goes by index: push_back may move the elements and
    // would invalidate an iterator. Strings come out shortest first, and those of full length are
    // not extended, which ends the loop.
    for (size_t uFrom = 0; uFrom < strings.size(); ++uFrom) {
        if (strings[uFrom].size() == uMaxLength)
            continue;
        for (char c : alphabet)
            strings.push_back(strings[uFrom] + c);
    }
    return strings;
}

TEST(Wildcard, AgreesWithBacktrackingOnEverySmallCase)
{
    // Three letters up to length 4 give 1 + 3 + 9 + 27 + 81 = 121 names; the four pattern
    // characters up to length 5 give 1365 patterns, about 165,000 pairs in all. B occurs in no
    // pattern, so only a wildcard can match it.
    const std::vector<std::string> names = allStrings("aB.", 4);
    size_t uMismatches = 0;
    for (const std::string &pattern : allStrings("a*?.", 5)) {
        for (const std::string &name : names) {
            // The count goes up only when the two answers differ. The first five pairs are printed
            // and the rest just counted, so a broken rule does not flood the log.
            if (dosMatchWildcard(pattern.c_str(), name.c_str()) != referenceMatch(pattern.c_str(), name.c_str()) && ++uMismatches <= 5)
                ADD_FAILURE() << "pattern \"" << pattern << "\", name \"" << name << "\"";
        }
    }
    EXPECT_EQ(uMismatches, 0u);
}

// Many stars against a long name that almost matches once took longer than
// any user would wait, trying every length for every star.
TEST(Wildcard, ManyStarsAgainstALongName)
{
    // The name has no b, so every way of sharing out its letters among the stars fails only at the
    // very end. There is no time limit here: a matcher that tries them all shows itself by not
    // finishing.
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*b";
    const std::string name(200, 'a');
    EXPECT_FALSE(dosMatchWildcard(pattern.c_str(), name.c_str()));
    EXPECT_TRUE(dosMatchWildcard(pattern.c_str(), (name + "b").c_str()));
}

class DosServices : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so no test sees another's files
    // through this member.
    test::Folder folder;

    std::string path(const std::string &name) const { return folder.path(name); }

    // Gathers the names in the order the search returns them, so the tests can check order as
    // well. A failed search and one without matches both give an empty list; tests that need to
    // tell them apart call dosFindFirst themselves.
    std::vector<std::string> find(const std::string &pattern, uint8_t uMask)
    {
        std::vector<std::string> names;
        DosFind f;
        if (dosFindFirst(path(pattern).c_str(), uMask, &f)) {
            // The first call has already filled in a name, so it is stored before the next one is
            // asked for. The search is closed only if it was opened successfully.
            do
                names.push_back(f.szName);
            while (dosFindNext(&f));
            dosFindClose(&f);
        }
        return names;
    }
};

// Every kind of file but no folders: the directory bit is left out, so a search with this mask
// also omits "." and "..".
const uint8_t FILES = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

TEST_F(DosServices, FindMaskAndOrder)
{
    folder.write("b.txt", "1");
    folder.write("A.TXT", "2");
    folder.write("c.dat", "3");
    folder.makeHidden(folder.write(".h.txt", "4"));
    folder.mkdir("sub.txt");

    // The files were made in another order, so this checks sorting by character code: '.' before
    // 'A' before 'b'. sub.txt fits the pattern but is a folder, which the mask leaves out.
    EXPECT_EQ(find("*.txt", FILES), (std::vector<std::string>{ ".h.txt", "A.TXT", "b.txt" }));
    EXPECT_EQ(find("*.txt", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE), (std::vector<std::string>{ "A.TXT", "b.txt" }))
        << "hidden files need the hidden bit";
    EXPECT_EQ(find("*.*", FILES | DOS_ATTR_DIRECTORY).size(), 7u) << ". .. and five entries";
    EXPECT_TRUE(find("nothing*", FILES).empty());
}

// The same names selected by a search on every host, wildcards by the DOS
// rules.
TEST_F(DosServices, FindSelectsByDosRules)
{
    for (const char *szName : { "readme", "notes.txt", "ab.txt", "abc.txt", "abcd.txt", "a.b.txt" })
        folder.write(szName, "x");
    EXPECT_EQ(find("*.", FILES), (std::vector<std::string>{ "readme" }));
    EXPECT_EQ(find("ab?.txt", FILES), (std::vector<std::string>{ "ab.txt", "abc.txt" }));
    EXPECT_EQ(find("*.txt", FILES), (std::vector<std::string>{ "a.b.txt", "ab.txt", "abc.txt", "abcd.txt", "notes.txt" }));
}

// A listing that fails is told apart from one that matched nothing.
TEST_F(DosServices, FailedListingIsNoEmptyOne)
{
    folder.mkdir("empty");
    DosFind f;
    // Both cases return false, and only bFailed separates them. The mask matters here: with the
    // directory bit, "." and ".." could match even in an empty folder.
    EXPECT_FALSE(dosFindFirst(path("empty" DOS_SEPARATOR_STRING "*.*").c_str(), FILES, &f));
    EXPECT_FALSE(f.bFailed);
    EXPECT_FALSE(dosFindFirst(path("missing" DOS_SEPARATOR_STRING "*.*").c_str(), FILES, &f));
    EXPECT_TRUE(f.bFailed);
    EXPECT_FALSE(dosFindFirst("W:" DOS_SEPARATOR_STRING "*.*", FILES, &f)) << "no drive W here";
    EXPECT_TRUE(f.bFailed);
}

TEST_F(DosServices, CreateNewNeverTouchesAnExistingFile)
{
    folder.write("taken", "keep");
    bool bExists = false;
    EXPECT_LT(dosCreateNew(path("taken").c_str(), &bExists), 0);
    EXPECT_TRUE(bExists);
    EXPECT_EQ(folder.read("taken"), "keep");
    // bExists is still true from the call before, so the check below also shows that a successful
    // create sets it to false.
    const int16_t iFile = dosCreateNew(path("fresh").c_str(), &bExists);
    ASSERT_GE(iFile, 0);
    EXPECT_FALSE(bExists);
    EXPECT_TRUE(dosClose(iFile));
    EXPECT_EQ(folder.read("fresh"), "");
}

TEST_F(DosServices, RootFolders)
{
    folder.mkdir("sub");
    test::ScopedDrive drive('Q', folder.root());
    const std::string sep = DOS_SEPARATOR_STRING;
    for (const std::string &root : { "Q:" + sep, "Q:" + sep + "sub" + sep + "..", "Q:" + sep + "." + sep })
        EXPECT_TRUE(dosIsRootFolder(root.c_str())) << root;
    // The folder that Q stands for is no root when named by its host path, although "Q:" with a
    // separator is one.
    for (const std::string &notRoot : { "Q:" + sep + "sub", folder.root(), std::string("Q:") + sep + "missing" })
        EXPECT_FALSE(dosIsRootFolder(notRoot.c_str())) << notRoot;
    if (DOS_SEPARATOR == '/') {
        // Adds one "/.." for each slash, enough to climb to the host's root: "/tmp/x" becomes
        // "/tmp/x/../..". Extra steps would do no harm, as ".." at the root stays there.
        std::string upwards = folder.root();
        for (char c : folder.root()) {
            if (c == '/')
                upwards += "/..";
        }
        for (const std::string &hostRoot : { std::string("/"), std::string("////"), std::string("/./"), upwards })
            EXPECT_TRUE(dosIsRootFolder(hostRoot.c_str())) << hostRoot;
    }
}

TEST_F(DosServices, FindIsASnapshot)
{
    for (const char *szName : { "1", "2", "3", "4" })
        folder.write(szName, "x");
    std::vector<std::string> seen;
    DosFind f;
    ASSERT_TRUE(dosFindFirst(path("*").c_str(), FILES, &f));
    do {
        seen.push_back(f.szName);
        const std::string current = path(f.szName);
        // The new name also matches "*". A search that read the folder as it went could return
        // "1renamed" as a further entry, and a walk that renames files might then never settle.
        ASSERT_TRUE(dosRename(current.c_str(), (current + "renamed").c_str()));
    } while (dosFindNext(&f));
    dosFindClose(&f);
    EXPECT_EQ(seen, (std::vector<std::string>{ "1", "2", "3", "4" }));
}

TEST_F(DosServices, RenameNeverReplaces)
{
    folder.write("old", "old");
    folder.write("taken", "keep");
    // The POSIX rename call silently replaces an existing target, so the service has to refuse
    // this case itself.
    EXPECT_FALSE(dosRename(path("old").c_str(), path("taken").c_str()));
    EXPECT_EQ(folder.read("taken"), "keep");
    EXPECT_TRUE(dosRename(path("old").c_str(), path("new").c_str()));
    EXPECT_EQ(folder.read("new"), "old");
}

TEST_F(DosServices, ReadOnlyAttributeRoundTrip)
{
    const std::string file = folder.write("ro", "data");
    // Starts with all bits set, so a call that reports success without storing anything fails the
    // last check.
    uint8_t uAttrib = 0xFF;
    ASSERT_TRUE(dosSetAttributes(file.c_str(), DOS_ATTR_READONLY));
    ASSERT_TRUE(dosGetAttributes(file.c_str(), &uAttrib));
    EXPECT_EQ(uAttrib & DOS_ATTR_READONLY, DOS_ATTR_READONLY);
    ASSERT_TRUE(dosSetAttributes(file.c_str(), DOS_ATTR_NORMAL));
    ASSERT_TRUE(dosGetAttributes(file.c_str(), &uAttrib));
    EXPECT_EQ(uAttrib & DOS_ATTR_READONLY, 0);
}

TEST_F(DosServices, FileHandleServices)
{
    const std::string file = folder.write("f", "0123456789");
    int16_t iFile = dosOpen(file.c_str());
    ASSERT_GE(iFile, 0);
    ufsize uLength = 0;
    ASSERT_TRUE(dosSeekEnd(iFile, &uLength));
    EXPECT_EQ(uLength, 10u);
    DosFileStamp stamp;
    // Taken before the write, which changes the file's time, and put back after the last change of
    // length, which would change it again.
    ASSERT_TRUE(dosGetFileStamp(iFile, &stamp));
    uint16_t uWritten = 0;
    // Four bytes at offset 8 of a 10-byte file overwrite two and add two, giving "01234567ABCD".
    // Cutting to 9 leaves "01234567A", as checked at the end.
    ASSERT_TRUE(dosSeekSet(iFile, 8));
    ASSERT_TRUE(dosWrite(iFile, "ABCD", 4, &uWritten));
    EXPECT_EQ(uWritten, 4u);
    EXPECT_TRUE(dosCommit(iFile));
    ASSERT_TRUE(dosSetLength(iFile, 9));
    ASSERT_TRUE(dosSetFileStamp(iFile, &stamp));
    DosFileStamp after;
    ASSERT_TRUE(dosGetFileStamp(iFile, &after));
    EXPECT_EQ(after.uDate, stamp.uDate);
    EXPECT_EQ(after.uTime, stamp.uTime);
    // DOS times count in steps of two seconds, so equal date and time fields alone would not prove
    // an exact restore.
    EXPECT_EQ(0, memcmp(after.iHost, stamp.iHost, sizeof stamp.iHost)) << "the stamp comes back exactly";
    EXPECT_TRUE(dosClose(iFile));
    EXPECT_EQ(folder.read("f"), "01234567A");

    EXPECT_LT(dosOpen(path("missing").c_str()), 0);
    EXPECT_LT(dosOpen(folder.mkdir("dir").c_str()), 0) << "a folder is not a file";
}

TEST_F(DosServices, DriveLetters)
{
    folder.write("onq", "q");
    test::ScopedDrive drive('Q', folder.root());
    int16_t iFile = dosOpen("Q:" DOS_SEPARATOR_STRING "onq");
    ASSERT_GE(iFile, 0);
    dosClose(iFile);
    DosDiskFree free_;
    // Drives are numbered from A as 1, so Q is 17. The calls with 0 and 27 lie just outside the
    // range of letters.
    EXPECT_TRUE(dosGetDiskFree(17, &free_));
    EXPECT_GT(free_.uBytesPerSector, 0u);
    EXPECT_FALSE(dosGetDiskFree(0, &free_));
    EXPECT_FALSE(dosGetDiskFree(27, &free_));
}

#ifndef _WIN32
// Links, FIFOs and devices are never returned by a search nor opened.
TEST_F(DosServices, OnlyRegularFilesAndRealFolders)
{
    const std::string target = folder.write("target", "keep me");
    folder.symlink(target, "link.txt");
    folder.mkfifo("fifo.txt");
    folder.mkdir("realdir");
    folder.symlink(folder.path("realdir"), "dirlink");
    EXPECT_EQ(find("*.*", FILES | DOS_ATTR_DIRECTORY), (std::vector<std::string>{ ".", "..", "realdir", "target" }));
    EXPECT_LT(dosOpen(path("link.txt").c_str()), 0);
    // Opening a FIFO can block until another process opens its other end, so this must be refused
    // without waiting.
    EXPECT_LT(dosOpen(path("fifo.txt").c_str()), 0);
    EXPECT_LT(dosOpen("/dev/null"), 0);
    bool bExists = false;
    EXPECT_LT(dosCreateNew(path("link.txt").c_str(), &bExists), 0) << "create does not follow a link";
    EXPECT_TRUE(bExists);
    EXPECT_EQ(folder.read("target"), "keep me");

    EXPECT_TRUE(dosRemoveLinks(folder.root().c_str()));
    EXPECT_EQ(folder.read("target"), "keep me");
    EXPECT_FALSE(folder.exists("link.txt"));
    EXPECT_FALSE(folder.exists("dirlink"));
    EXPECT_TRUE(folder.exists("fifo.txt")) << "only links are removed";
}

// A link in any part of a path is refused, so that a folder swapped for a
// link between its listing and its use leads nowhere.
TEST_F(DosServices, NoLinkIsFollowedInAPath)
{
    test::Folder outside;
    outside.write("secret", "outside");
    folder.symlink(outside.root(), "swapped");
    DosFind f;
    EXPECT_FALSE(dosFindFirst(path("swapped/*.*").c_str(), FILES, &f));
    EXPECT_TRUE(f.bFailed);
    EXPECT_LT(dosOpen(path("swapped/secret").c_str()), 0);
    EXPECT_FALSE(dosDelete(path("swapped/secret").c_str()));
    EXPECT_FALSE(dosRename(path("swapped/secret").c_str(), path("moved").c_str()));
    struct stat st;
    ASSERT_EQ(stat(outside.path("secret").c_str(), &st), 0);
    const DosFileId id = { st.st_dev, st.st_ino };
    EXPECT_FALSE(dosIsSameFile(path("swapped/secret").c_str(), &id)) << "not even the right file behind a link";
    // The same id is accepted by the direct path, so the refusal above comes from the link and not
    // from a wrong id.
    EXPECT_TRUE(dosIsSameFile(outside.path("secret").c_str(), &id));
    EXPECT_EQ(outside.read("secret"), "outside");
}

// A folder worked in, then moved away and its name given to a link: the
// next step in it still happens in the folder that was checked (the one
// moved away), never behind the link.
TEST_F(DosServices, FolderSwappedForALinkAfterItWasWorkedIn)
{
    test::Folder outside;
    outside.write("f", "outside");
    folder.mkdir("work");
    folder.write("work/f", "inside");
    uint8_t uAttrib = 0;
    // This call is what makes the folder one already worked in before it is moved and its name
    // given to the link.
    ASSERT_TRUE(dosGetAttributes(path("work/f").c_str(), &uAttrib));
    ASSERT_EQ(rename(path("work").c_str(), path("moved").c_str()), 0);
    folder.symlink(outside.root(), "work");
    const int16_t iFile = dosOpen(path("work/f").c_str());
    // Either outcome is accepted: the open may fail, or it may reach the file in the moved folder.
    // Only the outside file has to stay unchanged.
    if (iFile >= 0) {
        uint16_t uWritten = 0;
        EXPECT_TRUE(dosWrite(iFile, "XXXXXX", 6, &uWritten));
        dosClose(iFile);
    }
    EXPECT_EQ(outside.read("f"), "outside");
}

TEST_F(DosServices, FileWithFurtherHardLinksIsNotOpened)
{
    const std::string file = folder.write("one", "shared data");
    ASSERT_EQ(link(file.c_str(), path("two").c_str()), 0);
    // Overwriting this file would also destroy what "two" shows, since both names share one set of
    // data.
    EXPECT_LT(dosOpen(file.c_str()), 0);
    bool bInUse = true;
    const int16_t iFile = dosOpenUnshared(file.c_str(), &bInUse);
    EXPECT_GE(iFile, 0) << "the cluster tip leaves the data as it is";
    dosClose(iFile);
}

// A stamp before 1980 is clamped to the first DOS day; the host's own time
// is kept whole.
TEST_F(DosServices, StampBefore1980)
{
    const std::string file = folder.write("old", "x");
    // One day before the start of 1970, for both the access and the modification time.
    const timespec stamps[2] = { { -86400, 0 }, { -86400, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), stamps, 0), 0);
    const int16_t iFile = dosOpen(file.c_str());
    ASSERT_GE(iFile, 0);
    DosFileStamp stamp;
    ASSERT_TRUE(dosGetFileStamp(iFile, &stamp));
    // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day in the
    // lowest bits, so year 0, month 1, day 1 is 33.
    EXPECT_EQ(stamp.uDate, (1 << 5) | 1);
    EXPECT_EQ(stamp.uTime, 0);
    EXPECT_EQ(stamp.iHost[2], -86400);
    dosClose(iFile);
}

TEST(DosDrives, UnmappedLetterIsAnInvalidDrive)
{
    // Removes any mapping inherited from the environment, so the letter is unmapped wherever the
    // tests run. W is drive number 23 below.
    unsetenv("PURGIXD_DRIVE_W");
    EXPECT_LT(dosOpen("W:/x"), 0);
    DosDiskFree free_;
    EXPECT_FALSE(dosGetDiskFree(23, &free_));
    DosFind f;
    EXPECT_FALSE(dosFindFirst("W:/*.*", FILES, &f));
}
#endif

} // namespace
