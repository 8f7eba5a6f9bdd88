// -verify: what the last pass wrote is read back from the storage and
// compared. A stand-in disk that does not keep what it is given (the shim
// changes a byte of every read of one file) shows the failures; a system
// call trace shows that a sound run reads the whole overwritten length back
// past the page cache.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_expect.h"
#include "run_process.h"
#include "scratch_drive.h"
#include "test_folder.h"

namespace {

using expect::BANNER;

test::ProcessOptions badReadsOf(const std::string &drive, const std::string &name)
{
    test::ProcessOptions options;
    options.environment = { { "PURGIXD_DRIVE_T", drive }, { "LD_PRELOAD", FAILING_IO_SHIM }, { "PURGIXD_TEST_FAIL", "pread" },
        { "PURGIXD_TEST_FAIL_NAME", name } };
    return options;
}

// A file that does not read back as written is kept as it is, overwritten
// but not cut, renamed or deleted, so that the user can run again; the
// others of a tree are erased, and the folder stays.
TEST(Verify, AFileThatDoesNotReadBackIsKept)
{
    test::Folder drive;
    drive.mkdir("F");
    drive.write("F/good1.txt", "good one");
    drive.write("F/bad.txt", std::string(40000, 'b'));
    drive.write("F/good2.txt", "good two");
    const test::ProcessResult tree
        = test::runProcess(PURGIXD_BINARY, { "-folder", "T:/F", "-verify", "-silent" }, badReadsOf(drive.root(), "bad.txt"));
    EXPECT_EQ(tree.iExitCode, 1);
    EXPECT_FALSE(drive.exists("F/good1.txt"));
    EXPECT_FALSE(drive.exists("F/good2.txt"));
    ASSERT_TRUE(drive.exists("F/bad.txt"));
    EXPECT_EQ(drive.read("F/bad.txt").size(), 65536u) << "overwritten, not cut";
    EXPECT_EQ(drive.read("F/bad.txt").find("bbbb"), std::string::npos);

    const test::ProcessResult file
        = test::runProcess(PURGIXD_BINARY, { "-file", "T:/F/bad.txt", "-verify" }, badReadsOf(drive.root(), "bad.txt"));
    EXPECT_EQ(file.iExitCode, 1);
    EXPECT_NE(file.out.find("PurgixD: failed to erase file T:/F/bad.txt\n"), std::string::npos);
    EXPECT_TRUE(drive.exists("F/bad.txt"));

    test::ProcessOptions sound;
    sound.environment = { { "PURGIXD_DRIVE_T", drive.root() } };
    const test::ProcessResult again = test::runProcess(PURGIXD_BINARY, { "-file", "T:/F/bad.txt", "-verify", "-passes", "3" }, sound);
    EXPECT_EQ(again.iExitCode, 0);
    EXPECT_NE(again.out.find("PurgixD: erased file T:/F/bad.txt (3 passes)\n"), std::string::npos);
}

// Every byte the last pass wrote is read back past the cache: with direct
// I/O, or after its pages were dropped; without -verify nothing is read.
TEST(Verify, TheWholeRangeIsReadBackPastTheCache)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "skipped: strace is not installed";
    struct Case {
        std::vector<std::string> options;
        size_t uRead;
    };
    const Case cases[] = {
        { { "-verify" }, 131072 },
        { { "-verify", "-passes", "4" }, 131072 },
        { {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.empty() ? "without -verify" : c.options.back());
        test::Folder drive;
        drive.write("data.bin", std::string(100000, 'd'));
        const std::string trace = drive.path("trace");
        std::vector<std::string> arguments = { "-f", "-y", "-o", trace, "-e", "trace=fcntl,fadvise64,pread64", PURGIXD_BINARY, "-file",
            "T:/data.bin", "-silent" };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        test::ProcessOptions options;
        // LeakSanitizer cannot work under a tracer; a sanitizer build runs
        // without it here.
        options.environment = { { "PURGIXD_DRIVE_T", drive.root() }, { "ASAN_OPTIONS", "detect_leaks=0" } };
        const test::ProcessResult result = test::runProcess("/usr/bin/strace", arguments, options);
        ASSERT_EQ(result.iExitCode, 0) << result.err;
        size_t uRead = 0;
        size_t uPastCache = 0;
        bool bPastCacheFirst = true;
        std::istringstream lines(drive.read("trace"));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("data.bin>") == std::string::npos)
                continue;
            if (line.find("POSIX_FADV_DONTNEED") != std::string::npos
                || (line.find("F_SETFL") != std::string::npos && line.find("O_DIRECT") != std::string::npos))
                ++uPastCache;
            else if (line.find("F_SETFL") != std::string::npos)
                uPastCache = 0;
            const size_t uAt = line.find("pread64(");
            const size_t uEquals = line.rfind("= ");
            if (uAt == std::string::npos || uEquals == std::string::npos)
                continue;
            uRead += std::stoul(line.substr(uEquals + 2));
            bPastCacheFirst = bPastCacheFirst && uPastCache > 0;
        }
        EXPECT_EQ(uRead, c.uRead);
        EXPECT_TRUE(bPastCacheFirst);
        EXPECT_FALSE(drive.exists("data.bin"));
    }
}

// The fill of -disk and the cluster tips are read back too: a tip that does
// not is reported and its file comes out as it was; a fill that does not
// gives no "wiped free space", and its files are still disposed of.
TEST(Verify, DiskFillAndTips)
{
    test::ScratchDrive drive("2m");
    if (!drive.mounted())
        GTEST_SKIP() << "skipped: mounting a test tmpfs needs root";
    {
        FILE *pFile = fopen(drive.path("kept.txt").c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        fputs("kept contents", pFile);
        fclose(pFile);
    }
    struct Case {
        const char *szBadName;
        int iExitCode;
        const char *szFound;
        bool bFreeSpaceWiped;
    };
    const Case cases[] = {
        { "nothing-of-this-name", 0, "PurgixD: wiped cluster tips on drive T: (1 passes)\n", true },
        { "kept.txt", 1, "PurgixD: failed to erase cluster tip area of file T:/kept.txt\n", true },
        { "prxd", 1, "PurgixD: wiped cluster tips on drive T: (1 passes)\n", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szBadName);
        const test::ProcessResult result
            = test::runProcess(PURGIXD_BINARY, { "-disk", "T:", "-verify" }, badReadsOf(drive.root(), c.szBadName));
        EXPECT_EQ(result.iExitCode, c.iExitCode);
        EXPECT_NE(result.out.find(c.szFound), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("PurgixD: wiped free space on drive T: (1 passes)\n") != std::string::npos, c.bFreeSpaceWiped);
        FILE *pFile = fopen(drive.path("kept.txt").c_str(), "rb");
        ASSERT_NE(pFile, nullptr);
        char buffer[64] = {};
        EXPECT_EQ(fread(buffer, 1, sizeof buffer, pFile), 13u);
        fclose(pFile);
        EXPECT_STREQ(buffer, "kept contents");
        EXPECT_EQ(access(drive.root().c_str(), F_OK), 0);
    }
}

} // namespace
