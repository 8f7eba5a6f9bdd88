// -disk on a small tmpfs mapped as a drive: cluster tips and free space.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cli_expect.h"
#include "run_process.h"
#include "scratch_drive.h"

namespace {

using expect::BANNER;
using expect::CLEAR;

std::set<std::string> namesIn(const std::string &folder)
{
    std::set<std::string> names;
    if (DIR *pDir = opendir(folder.c_str())) {
        while (dirent *pEntry = readdir(pDir))
            names.insert(pEntry->d_name);
        closedir(pDir);
    }
    return names;
}

std::string marker(size_t uCounter, char cDrive)
{
    std::string bar(54, ' ');
    for (size_t i = 0; i < 3; ++i)
        bar[(uCounter + i) % 54] = '=';
    return "\r|" + bar + "| " + cDrive + ": (Cluster tips)";
}

void writeFile(const std::string &path, const std::string &contents)
{
    FILE *pFile = fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << path;
    fwrite(contents.data(), 1, contents.size(), pFile);
    fclose(pFile);
}

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class DiskWiping : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!drive.mounted())
            GTEST_SKIP() << "skipped: mounting a test tmpfs needs root";
    }

    test::ProcessResult run(const std::vector<std::string> &arguments, long lFileSizeLimit = 0)
    {
        test::ProcessOptions options;
        options.environment = { { "PURGIXD_DRIVE_T", drive.root() } };
        options.lFileSizeLimit = lFileSizeLimit;
        return test::runProcess(PURGIXD_BINARY, arguments, options);
    }

    test::ScratchDrive drive{ "3m" };
};

// The cluster tips of every file, then the free space; the files come out
// as they were, and the drive holds nothing of the tool's afterwards.
TEST_F(DiskWiping, ClusterTipsThenFreeSpace)
{
    const std::string tip = drive.path("tip.txt");
    writeFile(tip, std::string(100, 'T'));
    const timespec stamps[2] = { { 981173106, 123456789 }, { 981173106, 789000000 } };
    ASSERT_EQ(utimensat(AT_FDCWD, tip.c_str(), stamps, 0), 0);
    chmod(tip.c_str(), 0444);
    writeFile(drive.path(".hidden"), "hidden");
    mkdir(drive.path("SUB").c_str(), 0755);
    writeFile(drive.path("SUB/s"), std::string(5000, 'S'));
    const std::set<std::string> before = namesIn(drive.root());
    const unsigned long long uFreeBefore = drive.freeBytes();

    const test::ProcessResult result = run({ "-disk", "t:" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.err, "");
    // SUB's file first, then the root's: the marker moves one place a file.
    const std::string tips = BANNER + marker(0, 't') + marker(1, 't') + marker(2, 't') + CLEAR
        + "PurgixD: wiped cluster tips on drive t: (1 passes)\n";
    EXPECT_EQ(result.out.substr(0, tips.size()), tips);
    EXPECT_NE(result.out.find("| t: (Drive) | 100.00%"), std::string::npos);
    EXPECT_TRUE(endsWith(result.out, CLEAR + "PurgixD: wiped free space on drive T: (1 passes)\n")) << result.out;

    EXPECT_EQ(namesIn(drive.root()), before) << "no temporary file is left";
    EXPECT_EQ(drive.freeBytes(), uFreeBefore);
    struct stat st;
    ASSERT_EQ(stat(tip.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 100);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(st.st_mtim.tv_sec, stamps[1].tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, stamps[1].tv_nsec);
    FILE *pFile = fopen(tip.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    char buffer[200];
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, pFile), 100u);
    fclose(pFile);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, 'T'));
}

TEST_F(DiskWiping, NoTipsAndPasses)
{
    writeFile(drive.path("f"), "f");
    const test::ProcessResult result = run({ "-disk", "T:", "-notips", "-passes", "2" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out.find("Cluster tips"), std::string::npos);
    EXPECT_EQ(result.out.find("cluster tips"), std::string::npos);
    EXPECT_EQ(result.out.substr(0, BANNER.size() + 2), BANNER + "\r|");
    EXPECT_TRUE(endsWith(result.out, CLEAR + "PurgixD: wiped free space on drive T: (2 passes)\n"));
    EXPECT_EQ(namesIn(drive.root()), (std::set<std::string>{ ".", "..", "f" }));
}

TEST_F(DiskWiping, FullDriveHasNothingToWipe)
{
    const int iFile = open(drive.path("filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(iFile, 0);
    const std::string chunk(65536, 'F');
    while (write(iFile, chunk.data(), chunk.size()) > 0) {
    }
    close(iFile);
    ASSERT_EQ(drive.freeBytes(), 0u);

    const test::ProcessResult result = run({ "-disk", "T:", "-notips" });
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + "\r|" + std::string(54, ' ') + "| T: (Drive) | 0.00%" + CLEAR);
    EXPECT_EQ(namesIn(drive.root()), (std::set<std::string>{ ".", "..", "filler" }));
}

// Where one file cannot grow as large as the free space, further temporary
// files take the rest, and all of them go.
TEST_F(DiskWiping, FreeSpaceBeyondOneFilesLimit)
{
    const unsigned long long uFreeBefore = drive.freeBytes();
    const test::ProcessResult result = run({ "-disk", "T:", "-notips" }, 1 << 20);
    EXPECT_EQ(result.iExitCode, 0);
    size_t uFiles = 0;
    for (size_t uAt = result.out.find("| T: (Drive) | 0.00%"); uAt != std::string::npos;
         uAt = result.out.find("| T: (Drive) | 0.00%", uAt + 1))
        ++uFiles;
    EXPECT_EQ(uFiles, (uFreeBefore + (1 << 20) - 1) / (1 << 20)) << "one file per MiB of free space";
    EXPECT_TRUE(endsWith(result.out, CLEAR + "PurgixD: wiped free space on drive T: (1 passes)\n"));
    EXPECT_EQ(namesIn(drive.root()), (std::set<std::string>{ ".", ".." }));
    EXPECT_EQ(drive.freeBytes(), uFreeBefore);
}

} // namespace

namespace {

// A stop during the free-space step still disposes of the temporary file.
TEST_F(DiskWiping, InterruptDuringFreeSpaceLeavesNoTemporaryFile)
{
    test::ProcessOptions options;
    options.environment = { { "PURGIXD_DRIVE_T", drive.root() } };
    bool bSent = false;
    options.onOutput = [&bSent](int pid, const std::string &out) {
        if (!bSent && out.find("| T: (Drive) |") != std::string::npos) {
            kill(pid, SIGINT);
            bSent = true;
        }
    };
    const test::ProcessResult result = test::runProcess(PURGIXD_BINARY, { "-disk", "T:", "-notips", "-passes", "65535" }, options);
    ASSERT_TRUE(bSent);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.err, "PurgixD: erasing terminated by user\n");
    EXPECT_EQ(result.out.find("wiped free space"), std::string::npos);
    EXPECT_EQ(namesIn(drive.root()), (std::set<std::string>{ ".", ".." }));
}

// A file system mounted inside the tree is another drive: the walk does not
// enter it, so its files stay and the folder holding it cannot go.
TEST_F(DiskWiping, FolderWalkStaysOnItsFileSystem)
{
    test::Folder tree;
    tree.mkdir("TOP");
    tree.write("TOP/own.txt", "own");
    tree.mkdir("TOP/mounted");
    ASSERT_EQ(mount(drive.root().c_str(), tree.path("TOP/mounted").c_str(), nullptr, MS_BIND, nullptr), 0);
    writeFile(drive.path("other-drive.txt"), "not ours");
    test::ProcessOptions options;
    options.environment = { { "PURGIXD_DRIVE_T", tree.root() } };
    const test::ProcessResult result = test::runProcess(PURGIXD_BINARY, { "-folder", "T:/TOP", "-subfolders" }, options);
    umount2(tree.path("TOP/mounted").c_str(), MNT_DETACH);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_TRUE(endsWith(result.out, "PurgixD: erased file T:/TOP/own.txt (1 passes)\nPurgixD: failed to remove T:/TOP\n"))
        << result.out;
    FILE *pFile = fopen(drive.path("other-drive.txt").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, pFile), 8u);
    fclose(pFile);
    EXPECT_STREQ(buffer, "not ours");
}

} // namespace

namespace {

// What shutdowns, timeout and a closed terminal send, while a cluster tip is
// being written: the kept file gets its length and time back, the temporary
// file is disposed of, the stop is reported and the exit code is 1.
TEST_F(DiskWiping, StopSignalsDuringAClusterTip)
{
    for (int iSignal : { SIGTERM, SIGHUP, SIGQUIT }) {
        SCOPED_TRACE(strsignal(iSignal));
        const std::string report = drive.path("report.txt");
        writeFile(report, std::string(100, 'R'));
        const timespec stamps[2] = { { 981173106, 0 }, { 981173106, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, report.c_str(), stamps, 0), 0);
        test::ProcessOptions options;
        options.environment = { { "PURGIXD_DRIVE_T", drive.root() } };
        bool bSent = false;
        options.onOutput = [&bSent, iSignal](int pid, const std::string &out) {
            if (!bSent && out.find("(Cluster tips)") != std::string::npos) {
                kill(pid, iSignal);
                bSent = true;
            }
        };
        const test::ProcessResult result = test::runProcess(PURGIXD_BINARY, { "-disk", "T:", "-passes", "65535" }, options);
        ASSERT_TRUE(bSent);
        EXPECT_EQ(result.iSignal, 0);
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_EQ(result.err, "PurgixD: erasing terminated by user\n");
        struct stat st;
        ASSERT_EQ(stat(report.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 100);
        EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
        EXPECT_EQ(namesIn(drive.root()), (std::set<std::string>{ ".", "..", "report.txt" }));
    }
}

// Temporary files of an earlier run cut off by a power failure are named,
// so that the user can erase them, and left as they are.
TEST_F(DiskWiping, LeftOverTemporaryFilesAreNamed)
{
    writeFile(drive.path("prxd1234.tmp"), "left over");
    writeFile(drive.path("PRXDBEEF.TMP"), "left over too");
    writeFile(drive.path("prxd12345.tmp"), "not of this tool's making");
    const test::ProcessResult result = run({ "-disk", "T:", "-notips" });
    EXPECT_EQ(result.iExitCode, 0);
    const std::string named = BANNER
        + "PurgixD: found T:/prxd1234.tmp, a temporary file left by an earlier run; erase it with -file\n"
          "PurgixD: found T:/PRXDBEEF.TMP, a temporary file left by an earlier run; erase it with -file\n";
    EXPECT_EQ(result.out.substr(0, named.size()), named);
    EXPECT_EQ(namesIn(drive.root()), (std::set<std::string>{ ".", "..", "prxd1234.tmp", "PRXDBEEF.TMP", "prxd12345.tmp" }));
}

// A folder whose entries' paths do not fit the 260-character buffers keeps
// its files' tips: it is named, and the run fails.
TEST_F(DiskWiping, FolderBeyondThePathLimitIsNamed)
{
    std::string relative;
    for (int i = 0; i < 6; ++i) {
        relative += (i == 0 ? "" : "/") + std::string(50, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(drive.path(relative).c_str(), 0755), 0);
    }
    writeFile(drive.path(relative + "/deep.txt"), "deep");
    const test::ProcessResult result = run({ "-disk", "T:" });
    EXPECT_EQ(result.iExitCode, 1);
    const std::string parent = relative.substr(0, relative.rfind('/'));
    EXPECT_NE(result.out.find("PurgixD: failed to list folder T:/" + parent + "\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("PurgixD: wiped free space on drive T: (1 passes)\n"), std::string::npos);
}

// A sparse file larger than the drive: only its data is overwritten, the
// holes hold nothing and stay holes, so the drive never fills up.
TEST_F(DiskWiping, SparseFileLargerThanTheDrive)
{
    const std::string sparse = drive.path("sparse.img");
    const off_t iFar = off_t(1) << 39;
    const std::string secret(10000, 'S');
    const int iFile = open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(iFile, 0);
    ASSERT_EQ(pwrite(iFile, secret.data(), secret.size(), 0), static_cast<ssize_t>(secret.size()));
    ASSERT_EQ(pwrite(iFile, secret.data(), secret.size(), iFar), static_cast<ssize_t>(secret.size()));
    ASSERT_EQ(ftruncate(iFile, off_t(1) << 40), 0);
    close(iFile);

    const test::ProcessResult result = run({ "-file", "T:/sparse.img", "-nodel", "-silent" });
    EXPECT_EQ(result.iExitCode, 0);
    char buffer[10000];
    const int iRead = open(sparse.c_str(), O_RDONLY);
    ASSERT_GE(iRead, 0);
    for (off_t iAt : { off_t(0), iFar }) {
        ASSERT_EQ(pread(iRead, buffer, sizeof buffer, iAt), static_cast<ssize_t>(sizeof buffer));
        EXPECT_EQ(std::string(buffer, sizeof buffer).find("SSSS"), std::string::npos) << "at " << iAt;
    }
    struct stat st;
    ASSERT_EQ(fstat(iRead, &st), 0);
    close(iRead);
    EXPECT_LT(static_cast<unsigned long long>(st.st_blocks) * 512, 1ull << 20) << "the holes stayed holes";
    const test::ProcessResult erased = run({ "-file", "T:/sparse.img", "-silent" });
    EXPECT_EQ(erased.iExitCode, 0);
    EXPECT_FALSE(access(sparse.c_str(), F_OK) == 0);
}

} // namespace
