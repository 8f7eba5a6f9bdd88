// The built purgixd against real files: command line, exit codes and the
// exact bytes of both streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_expect.h"
#include "generator_reference.h"
#include "run_process.h"
#include "scratch_drive.h"
#include "test_folder.h"

namespace {

using expect::BANNER;
using expect::CLEAR;
using expect::USAGE;

test::ProcessResult purgixd(const std::vector<std::string> &arguments, const test::ProcessOptions &options = {})
{
    return test::runProcess(PURGIXD_BINARY, arguments, options);
}

TEST(CommandLine, UsageAndValidation)
{
    struct Case {
        std::vector<std::string> arguments;
        int iExitCode;
        bool bUsageOnOutput;   // else on standard error
    };
    const Case cases[] = {
        { {}, 1, false },
        { { "-file", "a.txt", "-help" }, 0, true },
        { { "/?" }, 0, true },
        { { "--HELP" }, 0, true },
        { { "-bogus", "-help" }, 1, false },   // the walk stops at the unknown option
        { { "-file" }, 1, false },
        { { "-silent" }, 1, false },
        { { "-folder", "C:/" }, 1, false },
        { { "-folder", "abc" }, 1, false },
        { { "-allfiles", "C:/A" }, 1, false },
        { { "-notips", "-file", "x" }, 1, false },
        { { "-nodel", "-disk", "C:" }, 1, false },
        { { "-subfolders", "-allfiles", "C:" }, 1, false },
        { { "-keepfolder", "-file", "x" }, 1, false },
        { { "-file", "x", "-passes", "3x" }, 1, false },
        { { "-file", "x", "-passes" }, 1, false },
        { { "-folder", "abc", "-file", "x" }, 1, false },   // a refused value stays refused
    };
    for (const Case &c : cases) {
        std::string trace;
        for (const std::string &argument : c.arguments)
            trace += argument + " ";
        SCOPED_TRACE(trace);
        const test::ProcessResult result = purgixd(c.arguments);
        EXPECT_EQ(result.iExitCode, c.iExitCode);
        EXPECT_EQ(result.out, c.bUsageOnOutput ? USAGE : "");
        EXPECT_EQ(result.err, c.bUsageOnOutput ? "" : USAGE);
    }
}

// The pass count shows in the cluster-tip summary. The drive is empty, so
// its tips are all done at once, and it has no inode left, so that its free
// space fails at the temporary file before a pass is written.
TEST(CommandLine, PassCountIsClamped)
{
    test::ScratchDrive drive("64k,nr_inodes=1");
    if (!drive.mounted())
        GTEST_SKIP() << "skipped: mounting a test tmpfs needs root";
    struct Case {
        const char *szPasses;
        const char *szShown;
    };
    const Case cases[] = {
        { "0", "1" }, { "", "1" }, { "70000", "65535" }, { "-1", "65535" }, { " 7", "7" }, { "+2", "2" },
        { "4294967296", "65535" }, { "-4294967295", "1" }, { "-4294967296", "65535" }, { "-65535", "65535" },
    };
    test::ProcessOptions options;
    options.environment = { { "PURGIXD_DRIVE_W", drive.root() } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("-passes '") + c.szPasses + "'");
        const test::ProcessResult result = purgixd({ "-passes", c.szPasses, "-disk", "w:" }, options);
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_EQ(result.out, BANNER + CLEAR + "PurgixD: wiped cluster tips on drive w: (" + c.szShown + " passes)\n"
                      + "PurgixD: failed to create a temporary file\n");
        EXPECT_EQ(result.err, "");
    }
}

// An unmapped drive: its listing fails, so no tip was reached and none is
// reported wiped; then its free space cannot be found.
TEST(CommandLine, UnmappedDriveReportsNoTipsWiped)
{
    const test::ProcessResult result = purgixd({ "-disk", "w:" });
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + CLEAR + "PurgixD: failed to list folder w:/\n" + CLEAR
                  + "PurgixD: failed to get the amount of free space on drive W:\n");
    EXPECT_EQ(result.err, "");
}

class FileWiping : public ::testing::Test {
protected:
    test::Folder folder;

    test::ProcessResult run(const std::vector<std::string> &arguments, const std::string &input = "")
    {
        test::ProcessOptions options;
        options.environment = { { "PURGIXD_DRIVE_T", folder.root() } };
        options.input = input;
        return purgixd(arguments, options);
    }

    off_t sizeOf(const std::string &name)
    {
        struct stat st;
        return lstat(folder.path(name).c_str(), &st) == 0 ? st.st_size : -1;
    }
};

TEST_F(FileWiping, EmptyFileShowsItsProgressAndGoes)
{
    folder.write("e.txt", "");
    const test::ProcessResult result = run({ "-file", "T:/e.txt" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out, BANNER + expect::singleBlockProgress("e.txt") + "PurgixD: erased file T:/e.txt (1 passes)\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(folder.exists("e.txt"));
}

TEST_F(FileWiping, PatternErasesEveryKindOfRegularFile)
{
    folder.write("block.bin", std::string(32768, 'x'));
    const std::string readOnly = folder.write("ro.bin", "read only");
    chmod(readOnly.c_str(), 0444);
    folder.write(".hidden.bin", "hidden");
    folder.write("keep.txt", "not matched");
    const test::ProcessResult result = run({ "-file", "T:/*.bin", "-passes", "2", "-silent" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out, BANNER) << "-silent leaves only the banner";
    EXPECT_EQ(result.err, "");
    for (const char *szGone : { "block.bin", "ro.bin", ".hidden.bin" })
        EXPECT_FALSE(folder.exists(szGone)) << szGone;
    EXPECT_EQ(folder.read("keep.txt"), "not matched");
}

// Three passes of one block each: the line is drawn before every write and
// after every pass, so each intermediate state shows twice.
TEST_F(FileWiping, MessagesNameTheFullPath)
{
    folder.write("a.txt", "a");
    folder.write("b.txt", "b");
    const test::ProcessResult result = run({ "-file", "T:/*.txt", "-passes", "3" });
    auto progress = [](const std::string &name) {
        auto line = [&name](size_t uBars, const char *szPercent) {
            return "\r|" + std::string(uBars, '=') + std::string(54 - uBars, ' ') + "| " + name + " | " + szPercent + "%";
        };
        return line(0, "0.00") + line(18, "33.33") + line(18, "33.33") + line(36, "66.67") + line(36, "66.67")
            + line(54, "100.00") + CLEAR;
    };
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out, BANNER + progress("a.txt") + "PurgixD: erased file T:/a.txt (3 passes)\n" + progress("b.txt")
                  + "PurgixD: erased file T:/b.txt (3 passes)\n");
}

// With -nodel the file keeps its name and attributes and holds one block of
// generator output from a clock seed: the seed is one of 65536 values.
TEST_F(FileWiping, NoDeleteLeavesGeneratorDataAndAttributes)
{
    const std::string file = folder.write("ten.txt", "0123456789");
    chmod(file.c_str(), 0444);
    const test::ProcessResult result = run({ "-file", "T:/ten.txt", "-nodel", "-silent" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out, BANNER);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 32768);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "read-only again";

    const std::string contents = folder.read("ten.txt");
    bool bFound = false;
    for (uint32_t uLow = 0; uLow < 65536 && !bFound; ++uLow) {
        const uint32_t uSeed = uLow < 0x8000 ? uLow : 0xFFFF0000u | uLow;
        const std::vector<uint32_t> state = reference::seededState(uSeed);
        // The first word produced lands at the top of the block.
        const uint32_t uTop = state[54] + state[23];
        const unsigned char *pTop = reinterpret_cast<const unsigned char *>(contents.data()) + 32764;
        if (uTop != (pTop[0] | pTop[1] << 8 | pTop[2] << 16 | static_cast<uint32_t>(pTop[3]) << 24))
            continue;
        const std::vector<unsigned char> expected = reference::blockBytes(reference::continueSequence(state, 8192));
        bFound = std::string(expected.begin(), expected.end()) == contents;
    }
    EXPECT_TRUE(bFound) << "the block is the generator's first fill for some clock seed";
}

TEST_F(FileWiping, NoMatch)
{
    const test::ProcessResult result = run({ "-FILE", "T:/none*.x" });
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + "PurgixD: no such file (T:/none*.x)\n");
    EXPECT_EQ(run({ "-file", "T:/none*.x", "-silent" }).out, BANNER);
}

// Root may write anything, so the file is made immutable instead.
bool makeUnopenable(const std::string &path, bool bOn)
{
    if (geteuid() != 0)
        return chmod(path.c_str(), bOn ? 0 : 0644) == 0;
    int iFile = open(path.c_str(), O_RDONLY);
    int iFlags = 0;
    bool bOk = iFile >= 0 && ioctl(iFile, FS_IOC_GETFLAGS, &iFlags) == 0;
    iFlags = bOn ? (iFlags | FS_IMMUTABLE_FL) : (iFlags & ~FS_IMMUTABLE_FL);
    bOk = bOk && ioctl(iFile, FS_IOC_SETFLAGS, &iFlags) == 0;
    if (iFile >= 0)
        close(iFile);
    return bOk;
}

TEST_F(FileWiping, UnopenableFileIsReportedAndTheRestErased)
{
    folder.write("1.dat", "one");
    const std::string locked = folder.write("2.dat", "locked");
    folder.write("3.dat", "three");
    if (!makeUnopenable(locked, true))
        GTEST_SKIP() << "skipped: this file system cannot make a file unwritable for this user";
    const test::ProcessResult result = run({ "-file", "T:/*.dat" });
    makeUnopenable(locked, false);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + expect::singleBlockProgress("1.dat") + "PurgixD: erased file T:/1.dat (1 passes)\n"
                  + "PurgixD: failed to erase file T:/2.dat\n" + expect::singleBlockProgress("3.dat")
                  + "PurgixD: erased file T:/3.dat (1 passes)\n");
    EXPECT_EQ(folder.read("2.dat"), "locked");
    EXPECT_FALSE(folder.exists("1.dat"));
    EXPECT_FALSE(folder.exists("3.dat"));
}

// Links, FIFOs and devices are never opened for overwriting; what they point
// at stays as it was.
TEST_F(FileWiping, LinksAndSpecialFilesAreLeftAlone)
{
    test::Folder outside;
    const std::string target = outside.write("target.txt", "precious");
    folder.symlink(target, "link.txt");
    folder.mkfifo("fifo.txt");
    folder.write("real.txt", "erase me");
    const test::ProcessResult result = run({ "-file", "T:/*.txt", "-silent" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(outside.read("target.txt"), "precious");
    EXPECT_TRUE(folder.exists("link.txt"));
    EXPECT_TRUE(folder.exists("fifo.txt"));
    EXPECT_FALSE(folder.exists("real.txt"));

    const test::ProcessResult onlyLink = run({ "-file", "T:/link.txt" });
    EXPECT_EQ(onlyLink.iExitCode, 1);
    EXPECT_EQ(onlyLink.out, BANNER + "PurgixD: no such file (T:/link.txt)\n");
}

// A path that does not fit the 260-character buffers is refused, never cut
// short: cut, it could name another file.
TEST_F(FileWiping, OverlongPathsAreRefused)
{
    const std::string longPattern = "T:/" + std::string(300, 'p');
    const test::ProcessResult pattern = run({ "-file", longPattern });
    EXPECT_EQ(pattern.iExitCode, 1);
    EXPECT_EQ(pattern.out, BANNER + "PurgixD: failed to erase file " + longPattern + "\n");

    // Six levels of 40 characters: the folder part fits, folder and name not.
    std::string made;
    for (int iLevel = 0; iLevel < 6; ++iLevel) {
        made += std::string(40, static_cast<char>('a' + iLevel));
        folder.mkdir(made);
        made += "/";
    }
    const std::string name(30, 'n');
    folder.write(made + name, "too deep");
    folder.write(made + "ok", "short enough");
    const test::ProcessResult deep = run({ "-file", "T:/" + made + "*" });
    EXPECT_EQ(deep.iExitCode, 1);
    EXPECT_NE(deep.out.find("PurgixD: failed to erase file T:/" + made + name + "\n"), std::string::npos) << deep.out;
    EXPECT_NE(deep.out.find("PurgixD: erased file T:/" + made + "ok (1 passes)\n"), std::string::npos);
    EXPECT_EQ(folder.read(made + name), "too deep");
}

// Ctrl-C: the file being overwritten is reported as failed and kept, the
// run ends with the stop message and exit code 1.
TEST_F(FileWiping, InterruptStopsTheRun)
{
    folder.write("big.bin", std::string(1 << 20, 'b'));
    folder.write("next.bin", "next");
    test::ProcessOptions options;
    options.environment = { { "PURGIXD_DRIVE_T", folder.root() } };
    bool bSent = false;
    options.onOutput = [&bSent](int pid, const std::string &out) {
        if (!bSent && out.find("| big.bin |") != std::string::npos) {
            kill(pid, SIGINT);
            bSent = true;
        }
    };
    const test::ProcessResult result = purgixd({ "-file", "T:/*.bin", "-passes", "1000" }, options);
    ASSERT_TRUE(bSent);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.err, "PurgixD: erasing terminated by user\n");
    const std::string failed = "PurgixD: failed to erase file T:/big.bin\n";
    ASSERT_GE(result.out.size(), failed.size());
    EXPECT_EQ(result.out.substr(result.out.size() - failed.size()), failed);
    EXPECT_TRUE(folder.exists("big.bin"));
    EXPECT_GE(sizeOf("big.bin"), 1 << 20) << "an interrupted file is not truncated";
    EXPECT_EQ(folder.read("next.bin"), "next") << "the search ends at the stop";
}

} // namespace
