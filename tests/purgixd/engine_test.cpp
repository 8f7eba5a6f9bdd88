#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "fake_dosio.h"
#include "generator_reference.h"
#include "random.h"
#include "wipe.h"

namespace {

// A return, 79 blanks and another return blank out a drawn line and leave the cursor at column 0.
const std::string CLEAR = "\r" + std::string(79, ' ') + "\r";

class Engine : public ::testing::Test {
protected:
    // Loops over cases call this by hand as well, so it has to put back the fake's records, the
    // context and the generator state each time, not just set them once.
    void SetUp() override
    {
        fake::reset();
        memset(&context, 0, sizeof context);
        context.m_iFile = 3;
        context.m_uPasses = 1;
        context.m_puBuffer = buffer.data();
        context.m_uBufferSize = 32768;
        context.m_szShowName = "a.txt";
        ACSeed(4242u);
    }

    // Sizes fit 16 bits because dosWrite takes its length as one. With bRecordData off the fake
    // keeps no bytes, and each size would come out as 0.
    std::vector<uint16_t> writeSizes() const
    {
        std::vector<uint16_t> sizes;
        for (const fake::Write &write : fake::state().writes)
            sizes.push_back(static_cast<uint16_t>(write.bytes.size()));
        return sizes;
    }

    std::vector<uint32_t> buffer = std::vector<uint32_t>(8192);
    PurgixContext context;
};

TEST_F(Engine, BlocksPerPass)
{
    struct Case {
        ufsize uSize;
        uint16_t uPasses;
        std::vector<uint16_t> sizes;
        bool bResult;
    };
    const Case cases[] = {
        { 32768, 1, { 32768 }, true },
        { 32769, 1, { 32768, 1 }, true },
        { 65536, 2, { 32768, 32768, 32768, 32768 }, true },
        { 100, 3, { 100, 100, 100 }, true },
        { 0, 2, {}, false },   // nothing written is no success
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.uSize) + ", passes " + std::to_string(c.uPasses));
        SetUp();
        context.m_uSize = c.uSize;
        context.m_uPasses = c.uPasses;
        EXPECT_EQ(wipeFileWithPseudoRandom(&context), c.bResult);
        EXPECT_EQ(writeSizes(), c.sizes);
    }
}

// Every pass starts at m_uStart, every block is committed before the next
// one, and a partial block still costs a whole fill of the buffer.
TEST_F(Engine, WritesTheGeneratorStreamAndCommitsEveryBlock)
{
    context.m_uStart = 100;
    context.m_uSize = 32769;
    context.m_uPasses = 2;
    // Copied before the run, since the wipe stores new words in uRandomArray at its end.
    const std::vector<uint32_t> seeded(uRandomArray, uRandomArray + 55);
    ASSERT_TRUE(wipeFileWithPseudoRandom(&context));

    const std::vector<std::string> expectedEvents = { "seek 100", "write 32768", "commit", "write 1", "commit",
                                                      "seek 100", "write 32768", "commit", "write 1", "commit" };
    EXPECT_EQ(fake::state().events, expectedEvents);

    const std::vector<uint32_t> stream = reference::continueSequence(seeded, 4 * 8192);
    const std::vector<fake::Write> &writes = fake::state().writes;
    ASSERT_EQ(writes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        // Fill i covers stream words i * 8192 up to (i + 1) * 8192. blockBytes puts the newest
        // first, so a 1-byte write must hold the low byte of the last word of its fill.
        const std::vector<uint32_t> fill(stream.begin() + i * 8192, stream.begin() + (i + 1) * 8192);
        std::vector<unsigned char> expected = reference::blockBytes(fill);
        expected.resize(writes[i].bytes.size());
        EXPECT_EQ(writes[i].bytes, expected);
        EXPECT_EQ(writes[i].uOffset, i % 2 == 0 ? 100u : 100u + 32768u);
    }
    // The newest 55 words go back into the state for the next file.
    const std::vector<uint32_t> next(stream.end() - 55, stream.end());
    // The state keeps the newest word at index 0 and the oldest at 54, the reverse of the stream,
    // hence the reversed copy.
    EXPECT_EQ(std::vector<uint32_t>(uRandomArray, uRandomArray + 55), std::vector<uint32_t>(next.rbegin(), next.rend()));
}

// A failed write ends its pass; the later passes still run, but the range
// has parts with fewer passes than asked for and fails.
TEST_F(Engine, FailedWritesEndOnlyTheirPass)
{
    struct Case {
        const char *szName;
        std::vector<size_t> failing;
        bool bResult;
        size_t uWrites;
    };
    // Three passes of two blocks each: writes 0-1, 2-3, 4-5.
    const Case cases[] = {
        { "first write of the last pass fails", { 4 }, false, 5 },
        { "earlier passes fail, last pass succeeds", { 0, 2 }, false, 5 },
        { "last write fails", { 5 }, false, 6 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        SetUp();
        context.m_uSize = 65536;
        context.m_uPasses = 3;
        fake::state().failingWrites.insert(c.failing.begin(), c.failing.end());
        EXPECT_EQ(wipeFileWithPseudoRandom(&context), c.bResult);
        EXPECT_EQ(fake::state().writes.size(), c.uWrites);
    }
}

// A full disk cuts writes short: past the file's data that is the expected
// end of the free space, inside it the data was not overwritten.
TEST_F(Engine, ShortWritesCountOnlyPastTheFilesData)
{
    context.m_uSize = 65536;
    fake::state().shortWrites.insert(1);
    EXPECT_TRUE(wipeFileWithPseudoRandom(&context)) << "empty file: all of it is slack";

    SetUp();
    // Bytes 32768 to 39999 are file data inside the block that is cut short, so 7232 bytes keep
    // their old content and the wipe must fail.
    fake::state().uLength = 40000;
    context.m_uSize = 65536;
    fake::state().shortWrites.insert(1);
    EXPECT_FALSE(wipeFileWithPseudoRandom(&context)) << "second block holds file data up to 40000";

    SetUp();
    // The boundary case: data ends at offset 32767, just before the block that is cut short
    // starts.
    fake::state().uLength = 32768;
    context.m_uSize = 65536;
    fake::state().shortWrites.insert(1);
    EXPECT_TRUE(wipeFileWithPseudoRandom(&context)) << "second block lies wholly past the data";
}

// The largest pass count ends after exactly that many passes.
TEST_F(Engine, MostPasses)
{
    // Without recorded bytes each write still adds an entry, so the count below works. 65535 is
    // the largest 16-bit value; a counter of that width tested with <= would wrap to 0 and loop
    // for ever.
    fake::state().bRecordData = false;
    context.m_uSize = 1;
    context.m_uPasses = 65535;
    EXPECT_TRUE(wipeFileWithPseudoRandom(&context));
    EXPECT_EQ(fake::state().writes.size(), 65535u);
}

TEST_F(Engine, StopRequest)
{
    context.m_uSize = 65536;
    context.m_uPasses = 3;
    context.m_bStop = true;
    EXPECT_FALSE(wipeFileWithPseudoRandom(&context));
    EXPECT_TRUE(fake::state().writes.empty());
    const std::vector<std::string> seeks = { "seek 0", "seek 0", "seek 0" };
    EXPECT_EQ(fake::state().events, seeks) << "each pass still positions the file";
}

TEST_F(Engine, ProgressLine)
{
    context.m_uSize = 65536;
    context.m_uPasses = 2;
    context.m_bShowProgress = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(wipeFileWithPseudoRandom(&context));
    const std::string output = testing::internal::GetCapturedStdout();

    // The bar is 54 columns wide and rounds to the nearest column: 25% is 13.5 and shows 14, 75%
    // is 40.5 and shows 41. 50% appears twice, after pass one and before the first write of pass
    // two.
    auto line = [](int iBars, const char *szPercent) {
        return "\r|" + std::string(static_cast<size_t>(iBars), '=') + std::string(static_cast<size_t>(54 - iBars), ' ')
            + "| a.txt | " + szPercent + "%";
    };
    // Drawn before each of the four writes and after each pass; the bar
    // only grows and fills once over both passes.
    const std::string expected = line(0, "0.00") + line(14, "25.00") + line(27, "50.00") + line(27, "50.00")
        + line(41, "75.00") + line(54, "100.00") + CLEAR;
    EXPECT_EQ(output, expected);
}

TEST_F(Engine, NoProgressNoOutput)
{
    context.m_uSize = 70000;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(wipeFileWithPseudoRandom(&context));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// More than 2^32 bytes over all passes: the percentage still runs to 100.
TEST_F(Engine, ProgressOverMoreThanFourGigabytes)
{
    fake::state().bRecordData = false;
    // 50000000 bytes times 100 passes is 5000000000, above 4294967296, so a total kept in 32 bits
    // would wrap to 705032704.
    context.m_uSize = 50000000;
    context.m_uPasses = 100;
    context.m_bShowProgress = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(wipeFileWithPseudoRandom(&context));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fake::state().uWrittenTotal, 5000000000u);
    const std::string last = "\r|" + std::string(54, '=') + "| a.txt | 100.00%" + CLEAR;
    ASSERT_GE(output.size(), last.size());
    EXPECT_EQ(output.substr(output.size() - last.size()), last);
    EXPECT_NE(output.find("| a.txt | 50.00%"), std::string::npos);
}

// The range reaches past the end of the file to the next 32 KiB boundary,
// by a whole granule when the length is already a multiple; files beyond
// 4 GiB are covered whole.
TEST_F(Engine, WipeFileRange)
{
    struct Case {
        ufsize uLength;
        ufsize uRange;
    };
    // The range is (length / 32768 + 1) * 32768: length 10 gives 32768, and 32768 gives 65536. The
    // last length has only 5 in its low 32 bits, so dropping the high part would wipe a single
    // granule.
    const Case cases[] = {
        { 0, 32768 },
        { 10, 32768 },
        { 32768, 65536 },
        { 32769, 65536 },
        { 4294967296ull + 5, 4294967296ull + 32768 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.uLength));
        SetUp();
        fake::state().bOpenable = true;
        // Keeping the bytes would need over 4 GiB of memory for the last case.
        fake::state().bRecordData = false;
        fake::state().uLength = c.uLength;
        context.m_szFileName = "f";
        context.m_bSilent = true;
        ASSERT_TRUE(wipeFile(&context));
        EXPECT_EQ(context.m_uSize, c.uRange);
        EXPECT_EQ(fake::state().uWrittenTotal, c.uRange);
        EXPECT_EQ(fake::state().lengthsSet, std::vector<ufsize>{ 0 }) << "truncated after wiping";
        EXPECT_EQ(context.m_iFile, -1);
    }

    SetUp();
    fake::state().bOpenable = true;
    context.m_szFileName = "f";
    context.m_bNoDelete = true;
    context.m_bSilent = true;
    ASSERT_TRUE(wipeFile(&context));
    EXPECT_TRUE(fake::state().lengthsSet.empty()) << "-nodel keeps the overwritten length";
}

// Data kept in the file's own record is overwritten in place first, within
// the file's length and committed every pass, before a block reaches past
// the record; a file without such data, or an empty one, gets the range
// alone.
TEST_F(Engine, DataInTheRecordIsOverwrittenInPlaceFirst)
{
    struct Case {
        bool bInRecord;
        ufsize uLength;
        uint16_t uPasses;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { true, 300, 2, { "seek 0", "write 300", "commit", "seek 0", "write 300", "commit",
                          "seek 0", "write 32768", "commit", "seek 0", "write 32768", "commit" } },
        { false, 300, 1, { "seek 0", "write 32768", "commit" } },
        { true, 0, 1, { "seek 0", "write 32768", "commit" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("in record " + std::to_string(c.bInRecord) + ", length " + std::to_string(c.uLength));
        SetUp();
        fake::state().bOpenable = true;
        fake::state().bDataInRecord = c.bInRecord;
        fake::state().uLength = c.uLength;
        context.m_szFileName = "f";
        context.m_uPasses = c.uPasses;
        context.m_bNoDelete = true;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(wipeFile(&context));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(fake::state().events, c.events);
        // Only the range draws the line: before its block and after it, each pass.
        size_t uDrawings = 0;
        for (size_t i = output.find("| a.txt | "); i != std::string::npos; i = output.find("| a.txt | ", i + 1))
            ++uDrawings;
        EXPECT_EQ(uDrawings, 2u * c.uPasses);
    }
}

TEST(NullContext, EveryOperationRefusesIt)
{
    EXPECT_FALSE(wipeFileWithPseudoRandom(nullptr));
    EXPECT_FALSE(wipeFile(nullptr));
    EXPECT_FALSE(wipeMatchingFiles(nullptr));
    EXPECT_FALSE(wipeFolder(nullptr));
    EXPECT_FALSE(wipeAllFiles(nullptr));
    EXPECT_FALSE(wipeUnusedSpace(nullptr));
    EXPECT_FALSE(wipeClusterTipsOnDrive(nullptr));
    EXPECT_FALSE(wipeMatchingClusterTips(nullptr));
    EXPECT_FALSE(wipeClusterTip(nullptr));
    EXPECT_FALSE(wipeFreeSpace(nullptr));
    char szName[DOS_MAX_PATH];
    EXPECT_FALSE(overwriteFileName(nullptr, szName));
    EXPECT_FALSE(overwriteFileName("a", nullptr));
}

} // namespace

// What the engine tells the report: the bytes it wrote, the passes it took
// to their end, and the first failure of a range that failed.
TEST_F(Engine, TalliesWhatItDid)
{
    struct Case {
        const char *szName;
        std::vector<size_t> failing;
        std::vector<size_t> shortened;
        ufsize uFileLength;
        bool bStop;
        uint32_t uPassesCompleted;
        ufsize uOverwritten;
        uint8_t uFailure;
    };
    // Three passes of two blocks each over a range of 65536 bytes (writes
    // 0-1, 2-3, 4-5).
    const Case cases[] = {
        { "every write done", {}, {}, 0, false, 3, 3 * 65536, FailureNone },
        { "the last write fails", { 5 }, {}, 0, false, 2, 2 * 65536 + 32768, FailureWrite },
        { "a short write inside the data", {}, { 5 }, 65536, false, 2, 2 * 65536 + 32768, FailureDiskFull },
        { "an earlier pass fails, the last one does not", { 3 }, {}, 0, false, 2, 3 * 65536 - 32768, FailureWrite },
        { "stopped before the first block", {}, {}, 0, true, 0, 0, FailureStopped },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        SetUp();
        memset(&context.m_tally, 0, sizeof context.m_tally);
        context.m_uSize = 65536;
        context.m_uPasses = 3;
        context.m_bStop = c.bStop;
        fake::state().uLength = c.uFileLength;
        fake::state().failingWrites.insert(c.failing.begin(), c.failing.end());
        fake::state().shortWrites.insert(c.shortened.begin(), c.shortened.end());
        EXPECT_EQ(wipeFileWithPseudoRandom(&context), c.uFailure == FailureNone);
        EXPECT_EQ(context.m_tally.uPassesCompleted, c.uPassesCompleted);
        EXPECT_EQ(context.m_tally.uOverwritten, c.uOverwritten);
        EXPECT_EQ(context.m_tally.uFailure, c.uFailure);
    }
}

// A read-back that finds nothing stored fails at the range's first byte.
TEST_F(Engine, TalliesTheFirstBadOffsetOfTheReadBack)
{
    memset(&context.m_tally, 0, sizeof context.m_tally);
    context.m_uStart = 4096;
    context.m_uSize = 100;
    context.m_bVerify = true;
    EXPECT_FALSE(wipeFileWithPseudoRandom(&context));
    EXPECT_EQ(context.m_tally.uVerify, VerifyFailed);
    EXPECT_EQ(context.m_tally.uFirstBadOffset, 4096u);
    EXPECT_EQ(context.m_tally.uFailure, FailureVerify);
    EXPECT_EQ(context.m_tally.uPassesCompleted, 1u);
}
