// Mount points, files other processes hold, and the temporary files of the
// free-space step, on test drives only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_expect.h"
#include "run_process.h"
#include "scratch_drive.h"
#include "test_folder.h"

namespace {

using expect::BANNER;

const std::string OUTSIDE_DATA = "data that belongs to someone else";

// A bind mount for the life of the object.
class BindMount {
public:
    BindMount(const std::string &source, const std::string &target) : m_target(target)
    {
        m_bMounted = mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (m_bMounted)
            umount2(m_target.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;
    bool mounted() const { return m_bMounted; }

private:
    std::string m_target;
    bool m_bMounted = false;
};

test::ProcessResult runOn(const std::string &root, const std::vector<std::string> &arguments,
                          test::ProcessOptions options = {})
{
    options.environment.push_back({ "PURGIXD_DRIVE_T", root });
    return test::runProcess(PURGIXD_BINARY, arguments, options);
}

void writeFile(const std::string &path, const std::string &contents)
{
    FILE *pFile = fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << path;
    fwrite(contents.data(), 1, contents.size(), pFile);
    fclose(pFile);
}

// A bind mount of the same file system shows in no st_dev: an outside
// folder or file mounted inside the tree is neither entered nor written.
TEST(MountPoints, BindMountsInsideATreeAreNotCrossed)
{
    test::Folder drive;
    test::Folder outside;
    outside.write("secret.txt", OUTSIDE_DATA);
    const std::string outsideFile = outside.write("single.txt", OUTSIDE_DATA);
    drive.mkdir("tree");
    drive.mkdir("tree/inner");
    drive.write("tree/file", "");
    drive.write("tree/own.txt", "erase me");
    BindMount folderMount(outside.root(), drive.path("tree/inner"));
    BindMount fileMount(outsideFile, drive.path("tree/file"));
    ASSERT_TRUE(folderMount.mounted() && fileMount.mounted());

    const test::ProcessResult result = runOn(drive.root(), { "-folder", "T:/tree", "-subfolders", "-silent" });
    EXPECT_EQ(result.iExitCode, 1) << "the tree cannot be removed while mounts are in it";
    EXPECT_EQ(outside.read("secret.txt"), OUTSIDE_DATA);
    EXPECT_EQ(outside.read("single.txt"), OUTSIDE_DATA);
    EXPECT_FALSE(drive.exists("tree/own.txt"));

    const test::ProcessResult direct = runOn(drive.root(), { "-file", "T:/tree/file" });
    EXPECT_EQ(direct.iExitCode, 1);
    EXPECT_EQ(outside.read("single.txt"), OUTSIDE_DATA);
}

// Writes numbered lines as fast as it can to a file it keeps open.
pid_t startAppender(const std::string &path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int iFile = open(path.c_str(), O_WRONLY | O_APPEND);
        if (iFile < 0)
            _exit(1);
        for (unsigned uLine = 0;; ++uLine) {
            const std::string line = std::to_string(uLine) + "\n";
            if (write(iFile, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                _exit(1);
        }
    }
    return pid;
}

// The cluster tip of a file another process holds open is left alone: the
// tip would be cut back over what that process appends meanwhile.
TEST(MountPoints, TipsOfFilesInUseAreLeftAlone)
{
    test::ScratchDrive drive("64m");
    ASSERT_TRUE(drive.mounted());
    const std::string log = drive.path("log.txt");
    close(open(log.c_str(), O_WRONLY | O_CREAT, 0644));
    const pid_t appender = startAppender(log);
    ASSERT_GT(appender, 0);
    usleep(20000);
    const test::ProcessResult result = runOn(drive.root(), { "-disk", "T:", "-passes", "200" });
    kill(appender, SIGKILL);
    waitpid(appender, nullptr, 0);
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out.find("failed"), std::string::npos) << result.out;

    FILE *pFile = fopen(log.c_str(), "r");
    ASSERT_NE(pFile, nullptr);
    unsigned uExpected = 0;
    unsigned uLine = 0;
    while (fscanf(pFile, "%u", &uLine) == 1 && uLine == uExpected)
        ++uExpected;
    const bool bAtEnd = feof(pFile) != 0;
    fclose(pFile);
    EXPECT_TRUE(bAtEnd) << "line " << uExpected << " is followed by " << uLine << ": lines were lost";
    EXPECT_GT(uExpected, 10u);
}

// Times before 1980 do not fit a DOS stamp; the file still gets its own
// back exactly.
TEST(MountPoints, TipOfAFileFromBefore1980)
{
    test::ScratchDrive drive("2m");
    ASSERT_TRUE(drive.mounted());
    const std::string old = drive.path("old.txt");
    writeFile(old, "from 1969");
    const timespec stamps[2] = { { -86400, 0 }, { -86400, 5 } };
    ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), stamps, 0), 0);
    const test::ProcessResult result = runOn(drive.root(), { "-disk", "T:", "-silent" });
    EXPECT_EQ(result.iExitCode, 0);
    struct stat st;
    ASSERT_EQ(stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 9);
    EXPECT_EQ(st.st_mtim.tv_sec, -86400);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5);
}

// A cluster tip whose truncation fails would leave 32 KiB of random bytes
// in the user's file: that is reported.
TEST(MountPoints, TipThatCannotBeCutBack)
{
    test::ScratchDrive drive("2m");
    ASSERT_TRUE(drive.mounted());
    writeFile(drive.path("victim.txt"), "short");
    test::ProcessOptions options;
    options.environment = { { "LD_PRELOAD", FAILING_IO_SHIM }, { "PURGIXD_TEST_FAIL", "ftruncate" },
        { "PURGIXD_TEST_FAIL_NAME", "victim.txt" } };
    const test::ProcessResult result = runOn(drive.root(), { "-disk", "T:" }, options);
    EXPECT_NE(result.out.find("PurgixD: failed to erase cluster tip area of file T:/victim.txt\n"), std::string::npos)
        << result.out;
}

// Every name the temporary file could take is someone's file (here hard
// links to one): none of them is truncated, and the step fails.
TEST(MountPoints, TemporaryNamesThatExistAreNeverTruncated)
{
    test::ScratchDrive drive("2m");
    ASSERT_TRUE(drive.mounted());
    mkdir(drive.path("keep").c_str(), 0755);
    const std::string planted = drive.path("keep/planted");
    writeFile(planted, OUTSIDE_DATA);
    for (unsigned uNumber = 0; uNumber < 0x10000; ++uNumber) {
        char szName[32];
        snprintf(szName, sizeof szName, "prxd%04X.tmp", uNumber);
        ASSERT_EQ(link(planted.c_str(), drive.path(szName).c_str()), 0) << szName;
    }
    const test::ProcessResult result = runOn(drive.root(), { "-disk", "T:", "-notips" });
    EXPECT_EQ(result.iExitCode, 1);
    // Each name is reported as a possible leftover of an earlier run.
    std::string found;
    for (unsigned uNumber = 0; uNumber < 0x10000; ++uNumber) {
        char szLine[128];
        snprintf(szLine, sizeof szLine,
                 "PurgixD: found T:/prxd%04X.tmp, a temporary file left by an earlier run; erase it with -file\n", uNumber);
        found += szLine;
    }
    EXPECT_TRUE(result.out == BANNER + found + "PurgixD: failed to create a temporary file\n")
        << result.out.substr(0, 400);
    struct stat st;
    ASSERT_EQ(stat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(OUTSIDE_DATA.size()));
    EXPECT_EQ(st.st_nlink, 0x10001u);
}

} // namespace
