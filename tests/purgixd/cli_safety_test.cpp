// What purgixd refuses, and failures that must never pass for success: each
// case here once destroyed data outside its target or reported data as
// erased that was still there. Every case is built so that a build that
// gets it wrong can harm nothing but the test's own folders: whole-drive
// runs are answered "n" or have no drive mapped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_expect.h"
#include "run_process.h"
#include "test_folder.h"

namespace {

using expect::BANNER;
using expect::USAGE;

const std::string OUTSIDE_DATA = "data that belongs to someone else";

class Refusals : public ::testing::Test {
protected:
    test::Folder drive;     // mapped as T:
    test::Folder outside;   // nothing in it may change

    test::ProcessResult run(const std::vector<std::string> &arguments, test::ProcessOptions options = {})
    {
        options.environment.push_back({ "PURGIXD_DRIVE_T", drive.root() });
        return test::runProcess(PURGIXD_BINARY, arguments, options);
    }

    void expectOutsideIntact() { EXPECT_EQ(outside.read("secret.txt"), OUTSIDE_DATA); }

    void SetUp() override { outside.write("secret.txt", OUTSIDE_DATA); }
};

TEST_F(Refusals, ListingsThatFailAreFailures)
{
    drive.mkdir("D");
    drive.write("D/kept.txt", "still here");
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        { { "-folder", "T:/MISSING", "-keepfolder" }, "PurgixD: failed to list folder T:/MISSING\n" },
        { { "-folder", "T:/MISSING", "-subfolders" }, "PurgixD: failed to list folder T:/MISSING\n" },
        { { "-allfiles", "W:", "-silent" }, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const test::ProcessResult result = run(c.arguments);
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_EQ(result.out, BANNER + c.out);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(drive.read("D/kept.txt"), "still here");
}

// ".." never climbs above a drive's root. The drive lies inside a folder of
// the test's own, so that a build that climbed would still stay in it.
TEST(DriveRoots, DotDotStopsAtTheRoot)
{
    test::Folder sandbox;
    sandbox.mkdir("drive");
    sandbox.mkdir("drive/D");
    sandbox.write("beside.txt", "beside the drive");
    test::ProcessOptions options;
    options.environment = { { "PURGIXD_DRIVE_T", sandbox.path("drive") } };
    const test::ProcessResult result
        = test::runProcess(PURGIXD_BINARY, { "-folder", "T:/D/../..", "-subfolders" }, options);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + "PurgixD: failed to list folder T:/D/../..\n");
    EXPECT_EQ(sandbox.read("beside.txt"), "beside the drive");
}

// A folder this user cannot read keeps its files, so the run fails. As
// root, the run is made as the unprivileged user nobody.
TEST_F(Refusals, UnreadableFolderIsAFailure)
{
    std::vector<std::string> arguments = { "-folder", "T:/D", "-subfolders", "-keepfolder" };
    std::string program = PURGIXD_BINARY;
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "skipped: setpriv is needed to drop root";
        arguments.insert(arguments.begin(), { "--reuid=65534", "--regid=65534", "--clear-groups", program });
        program = "/usr/bin/setpriv";
        ASSERT_EQ(chmod(drive.root().c_str(), 0755), 0);
    }
    drive.mkdir("D");
    drive.write("D/kept.txt", "unreadable for the run");
    ASSERT_EQ(chmod(drive.path("D").c_str(), 0311), 0);
    test::ProcessOptions options;
    options.environment.push_back({ "PURGIXD_DRIVE_T", drive.root() });
    const test::ProcessResult result = test::runProcess(program, arguments, options);
    chmod(drive.path("D").c_str(), 0755);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + "PurgixD: failed to list folder T:/D\n");
    EXPECT_EQ(drive.read("D/kept.txt"), "unreadable for the run");
}

// The DOS form of a drive's root, typed on Linux, is the drive's root.
TEST_F(Refusals, DriveRootTypedTheDosWay)
{
    drive.write("a.txt", "erase me");
    const test::ProcessResult result = run({ "-allfiles", "T:\\", "-silent" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_FALSE(drive.exists("a.txt"));
}

// A drive argument is a drive, never a host path: "" once erased "/". The
// question is answered "n" and no drive is mapped, so that a build that
// took these for paths would still erase nothing.
TEST(DriveArguments, ThoseThatAreNoDriveAreUsageErrors)
{
    for (const char *szDrive : { "", "/", ".", "T", "TT:", "T:x", "1:", "T:." }) {
        SCOPED_TRACE(std::string("'") + szDrive + "'");
        test::ProcessOptions options;
        options.input = "n\n";
        const test::ProcessResult allFiles = test::runProcess(PURGIXD_BINARY, { "-allfiles", szDrive }, options);
        EXPECT_EQ(allFiles.iExitCode, 1);
        EXPECT_EQ(allFiles.out, "");
        EXPECT_EQ(allFiles.err, USAGE);
        const test::ProcessResult disk = test::runProcess(PURGIXD_BINARY, { "-disk", szDrive, "-notips", "-silent" });
        EXPECT_EQ(disk.iExitCode, 1);
        EXPECT_EQ(disk.out, "");
        EXPECT_EQ(disk.err, USAGE);
    }
}

// -folder never starts at a drive's root, by whatever spelling: that is
// -allfiles, with its question.
TEST_F(Refusals, FolderStartAtADrivesRoot)
{
    drive.write("keep.txt", "kept");
    drive.mkdir("sub");
    for (const char *szStart : { "T://", "T:/sub/..", "T:/./sub/../" }) {
        SCOPED_TRACE(szStart);
        const test::ProcessResult result = run({ "-folder", szStart, "-subfolders" });
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_EQ(result.out, BANNER + "PurgixD: refused to erase root folder " + szStart + "\n");
    }
    EXPECT_EQ(drive.read("keep.txt"), "kept");
    EXPECT_TRUE(drive.exists("sub"));
}

// A matched name is a name: "t:x" in the current folder is not drive T's x,
// and only a letter before a colon names a drive: "1:x" is a name too.
TEST_F(Refusals, MatchedNameThatReadsLikeADrive)
{
    const struct {
        const char *szPattern;
        const char *szName;
        const char *szShown;
    } cases[] = {
        { "*", "t:x", "./t:x" },
        { "1:x", "1:x", "1:x" },
    };
    drive.write("x", "drive T's own file");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szPattern);
        test::Folder current;
        current.write(c.szName, "erase me");
        test::ProcessOptions options;
        options.workingFolder = current.root();
        const test::ProcessResult result = run({ "-file", c.szPattern }, options);
        EXPECT_EQ(result.iExitCode, 0);
        EXPECT_EQ(result.out, BANNER + expect::singleBlockProgress(c.szName) + "PurgixD: erased file " + c.szShown + " (1 passes)\n");
        EXPECT_FALSE(current.exists(c.szName));
    }
    EXPECT_EQ(drive.read("x"), "drive T's own file");
}

// A hard link's data belongs to its other names too.
TEST_F(Refusals, HardLinkIntoTheTree)
{
    drive.mkdir("tree");
    ASSERT_EQ(chmod(outside.path("secret.txt").c_str(), 0444), 0);
    ASSERT_EQ(link(outside.path("secret.txt").c_str(), drive.path("tree/h").c_str()), 0);
    const test::ProcessResult result = run({ "-folder", "T:/tree", "-subfolders" });
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + "PurgixD: failed to erase file T:/tree/h\n");
    expectOutsideIntact();
    struct stat st;
    ASSERT_EQ(stat(outside.path("secret.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "its read-only attribute stays";
    EXPECT_TRUE(drive.exists("tree/h"));
}

// Links are never followed: not as the start of a walk, nor in any part of
// a path, where a folder swapped for a link would lead out of the tree.
TEST_F(Refusals, LinksInThePath)
{
    drive.symlink(outside.root(), "link");
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        { { "-folder", "T:/link", "-subfolders" }, "PurgixD: failed to list folder T:/link\n" },
        { { "-folder", "T:/link/", "-keepfolder" }, "PurgixD: failed to list folder T:/link\n" },
        { { "-file", "T:/link/secret.txt" }, "PurgixD: no such file (T:/link/secret.txt)\n" },
        { { "-file", "T:/link/*.*" }, "PurgixD: no such file (T:/link/*.*)\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const test::ProcessResult result = run(c.arguments);
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_EQ(result.out, BANNER + c.out);
    }
    expectOutsideIntact();
}

// A wipe goes on to its end when the reader of its output goes away (the
// progress lines of 40 passes overflow the pipe long before the end).
TEST_F(Refusals, OutputThatGoesAway)
{
    drive.write("big.bin", std::string(1 << 20, 'B'));
    const std::string script = "\"$0\" -file T:/big.bin -passes 40 | head -c 200 >/dev/null; echo ${PIPESTATUS[0]}";
    test::ProcessOptions options;
    options.environment.push_back({ "PURGIXD_DRIVE_T", drive.root() });
    const test::ProcessResult shell = test::runProcess("/bin/bash", { "-c", script, PURGIXD_BINARY }, options);
    EXPECT_EQ(shell.out, "0\n");
    EXPECT_FALSE(drive.exists("big.bin"));
}

// A commit, truncation or close that fails leaves the file reported as not
// erased and in place; a stand-in file system fails the one call.
TEST_F(Refusals, FailedCommitTruncationOrClose)
{
    const std::string failed = "PurgixD: failed to erase file T:/victim.bin\n";
    for (const char *szCall : { "fdatasync", "ftruncate", "close" }) {
        SCOPED_TRACE(szCall);
        drive.write("victim.bin", "secret");
        test::ProcessOptions options;
        options.environment = { { "LD_PRELOAD", FAILING_IO_SHIM }, { "PURGIXD_TEST_FAIL", szCall },
            { "PURGIXD_TEST_FAIL_NAME", "victim.bin" } };
        const test::ProcessResult result = run({ "-file", "T:/victim.bin" }, options);
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), failed.size())), failed);
        EXPECT_TRUE(drive.exists("victim.bin"));
    }
}

} // namespace
