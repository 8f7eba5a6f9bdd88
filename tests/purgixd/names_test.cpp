#include <gtest/gtest.h>

#include <string>

#include "fake_dosio.h"
#include "list.h"
#include "random.h"
#include "wipe.h"

namespace {

const std::string SEP = DOS_SEPARATOR_STRING;

bool isSafeCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

TEST(OverwriteFileName, SevenNamesOfTheSameShape)
{
    struct Case {
        std::string path;
        size_t uNameStart;
    };
    const Case cases[] = {
        { "C:" + SEP + "TEMP" + SEP + "A.B.C", 8 },
        { "dir" + SEP + "sub" + SEP + "file.txt", 8 },
        { "A.B", 0 },           // no folder: the whole name changes
        { "C:FOO.TXT", 2 },     // the drive stays, so the file stays on it
        { ".hidden", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        fake::reset();
        fake::state().names.insert(c.path);
        ACSeed(31337u);
        char szLast[DOS_MAX_PATH];
        ASSERT_TRUE(overwriteFileName(c.path.c_str(), szLast));
        const std::vector<std::string> &renames = fake::state().renames;
        ASSERT_EQ(renames.size(), 7u);
        std::string previous = c.path;
        for (const std::string &rename : renames) {
            const std::string from = rename.substr(0, rename.find('>'));
            const std::string to = rename.substr(rename.find('>') + 1);
            EXPECT_EQ(from, previous) << "each step renames the last name";
            ASSERT_EQ(to.size(), c.path.size());
            EXPECT_EQ(to.substr(0, c.uNameStart), c.path.substr(0, c.uNameStart));
            for (size_t j = c.uNameStart; j < to.size(); ++j) {
                if (c.path[j] == '.')
                    EXPECT_EQ(to[j], '.');
                else
                    EXPECT_TRUE(isSafeCharacter(to[j])) << to;
            }
            previous = to;
        }
        EXPECT_EQ(std::string(szLast), previous);
    }
}

// A rename that fails leaves the last good name; every step still draws a
// character for every position of the name.
TEST(OverwriteFileName, FailedRenamesStillAdvanceTheGenerator)
{
    fake::reset();
    ACSeed(2024u);
    uIndex = 0;
    char szLast[DOS_MAX_PATH];
    EXPECT_TRUE(overwriteFileName("x.yz", szLast)) << "true even when no rename succeeds";
    EXPECT_STREQ(szLast, "x.yz");
    EXPECT_EQ(uIndex, 7u * 3u);
}

TEST(OverwriteFileName, TakenNameIsSkipped)
{
    // Seed 0 gives only zeros: every draw is '0', so the first new name is
    // taken and the later steps fail the same way.
    fake::reset();
    fake::state().names = { "ab", "00" };
    ACSeed(0u);
    char szLast[DOS_MAX_PATH];
    EXPECT_TRUE(overwriteFileName("ab", szLast));
    EXPECT_STREQ(szLast, "ab");
    EXPECT_TRUE(fake::state().renames.empty());
}

TEST(FolderList, FrontInsertionAndRemoval)
{
    List *plHead = nullptr;
    EXPECT_FALSE(listDestroy(&plHead));
    EXPECT_FALSE(listRemoveLast(&plHead));
    EXPECT_FALSE(listAdd(nullptr, "x"));
    ASSERT_TRUE(listAdd(&plHead, "first"));
    ASSERT_TRUE(listAdd(&plHead, "second"));
    ASSERT_TRUE(listAdd(&plHead, "third"));
    EXPECT_STREQ(plHead->szData, "third");
    EXPECT_STREQ(plHead->plNext->plNext->szData, "first");
    EXPECT_STREQ(listData(listNext(plHead)), "second");
    EXPECT_EQ(listNext(listNext(listNext(plHead))), nullptr);

    ASSERT_TRUE(listRemoveLast(&plHead));
    EXPECT_STREQ(plHead->plNext->szData, "second");
    EXPECT_EQ(plHead->plNext->plNext, nullptr);

    // A path that does not fit is refused, not cut short.
    EXPECT_FALSE(listAdd(&plHead, std::string(DOS_MAX_PATH, 'a').c_str()));
    EXPECT_TRUE(listAdd(&plHead, std::string(DOS_MAX_PATH - 1, 'a').c_str()));

    EXPECT_TRUE(listDestroy(&plHead));

    List *plOne = nullptr;
    ASSERT_TRUE(listAdd(&plOne, "only"));
    EXPECT_TRUE(listRemoveLast(&plOne));
    EXPECT_EQ(plOne, nullptr);
}

} // namespace
