// A hostile machine: signals, closed streams, names swapped or written by
// other processes while a file is overwritten, file size limits, names
// that differ only in case or hold control characters, a folder commit
// that fails. Each case once cost a user data or reported data as erased
// that was still there. Everything happens in the test's own folders.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_expect.h"
#include "run_process.h"
#include "test_folder.h"

namespace {

using expect::BANNER;
using expect::CLEAR;

const std::string BIG(1 << 20, 'B');

class Hostile : public ::testing::Test {
protected:
    test::Folder drive;   // mapped as T:

    test::ProcessResult run(const std::vector<std::string> &arguments, test::ProcessOptions options = {})
    {
        options.environment.push_back({ "PURGIXD_DRIVE_T", drive.root() });
        return test::runProcess(PURGIXD_BINARY, arguments, options);
    }

    // Calls action once, with the child's pid, when its output first holds
    // text.
    static test::ProcessOptions onceShown(const std::string &text, std::function<void(int)> action)
    {
        test::ProcessOptions options;
        auto bDone = std::make_shared<bool>(false);
        options.onOutput = [text, action, bDone](int iPid, const std::string &out) {
            if (!*bDone && out.find(text) != std::string::npos) {
                *bDone = true;
                action(iPid);
            }
        };
        return options;
    }

    // The same when the first progress line shows: the passes are then
    // under way.
    static test::ProcessOptions onceWorking(std::function<void(int)> action)
    {
        return onceShown("%", std::move(action));
    }

    // A run of purgixd with arguments under strace, and its steps by name
    // in order: each rename and deletion that succeeded, each commit of the
    // folder F, and a "result" for each "erased file" line it wrote (output
    // is buffered: one write may carry several lines).
    struct TracedRun {
        test::ProcessResult result;
        std::vector<std::string> steps;
    };
    TracedRun runTraced(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> strace = { "-f", "-y", "-s", "4096", "-o", drive.path("trace"), "-e",
                                            "trace=renameat2,renameat,unlinkat,fsync,write", PURGIXD_BINARY };
        strace.insert(strace.end(), arguments.begin(), arguments.end());
        test::ProcessOptions options;
        // LeakSanitizer cannot work under a tracer; a sanitizer build runs
        // without it here.
        options.environment = { { "PURGIXD_DRIVE_T", drive.root() }, { "ASAN_OPTIONS", "detect_leaks=0" } };
        TracedRun traced = { test::runProcess("/usr/bin/strace", strace, options), {} };
        std::istringstream lines(drive.read("trace"));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("renameat") != std::string::npos && line.find("= 0") != std::string::npos)
                traced.steps.push_back("rename");
            else if (line.find("unlinkat(") != std::string::npos && line.find("= 0") != std::string::npos)
                traced.steps.push_back("unlink");
            else if (line.find("fsync(") != std::string::npos && line.find(drive.path("F") + ">") != std::string::npos)
                traced.steps.push_back("commit");
            else if (line.find("write(1") != std::string::npos) {
                for (size_t uAt = line.find("erased file"); uAt != std::string::npos; uAt = line.find("erased file", uAt + 1))
                    traced.steps.push_back("result");
            }
        }
        return traced;
    }

    struct stat statOf(const std::string &name) const
    {
        struct stat st = {};
        EXPECT_EQ(stat(drive.path(name).c_str(), &st), 0) << name;
        return st;
    }
};

// What shutdowns, timeout and a closed terminal send stops a wipe as the
// first Ctrl-C does: the file being overwritten is reported failed and kept,
// the stop is reported, and the exit code is 1 (not death by the signal).
TEST_F(Hostile, StopSignalsEndAFileLikeCtrlC)
{
    for (int iSignal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT }) {
        SCOPED_TRACE(strsignal(iSignal));
        drive.write("big.bin", BIG);
        const test::ProcessResult result
            = run({ "-file", "T:/big.bin", "-passes", "65535" }, onceWorking([iSignal](int iPid) { kill(iPid, iSignal); }));
        EXPECT_EQ(result.iSignal, 0);
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_NE(result.out.find(CLEAR + "PurgixD: failed to erase file T:/big.bin\n"), std::string::npos);
        EXPECT_EQ(result.err, "PurgixD: erasing terminated by user\n");
        EXPECT_TRUE(drive.exists("big.bin"));
    }
}

// Started with standard output closed, the first file opened would take its
// descriptor and get the progress lines written into it.
TEST_F(Hostile, ClosedStandardOutputStaysOutOfTheFile)
{
    drive.mkdir("sub");
    drive.write("sub/kept.txt", std::string(100, 'k'));
    test::ProcessOptions options;
    options.bCloseOutput = true;
    const test::ProcessResult result = run({ "-file", "T:/sub/kept.txt", "-nodel" }, options);
    EXPECT_EQ(result.iExitCode, 0);
    const std::string contents = drive.read("sub/kept.txt");
    EXPECT_EQ(contents.size(), 32768u);
    EXPECT_EQ(contents.find("PurgixD"), std::string::npos);
    EXPECT_EQ(contents.find("kept.txt"), std::string::npos);
}

// The name swapped for a hard link to another file while the passes run:
// the times are reset and the renames made on what was opened, so the
// other file keeps its times, its contents and its name.
TEST_F(Hostile, NameSwappedForAnotherFileDuringThePasses)
{
    drive.write("victim.bin", BIG);
    drive.write("other.txt", "someone else's file");
    const timespec stamps[2] = { { 981173106, 0 }, { 981173106, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, drive.path("other.txt").c_str(), stamps, 0), 0);
    const std::string victim = drive.path("victim.bin");
    const std::string other = drive.path("other.txt");
    // Stopped while the name is swapped, and with passes enough left, the run
    // is still overwriting when it goes on.
    const test::ProcessResult result = run({ "-file", "T:/victim.bin", "-passes", "4000" }, onceWorking([&](int iPid) {
        kill(iPid, SIGSTOP);
        unlink(victim.c_str());
        link(other.c_str(), victim.c_str());
        kill(iPid, SIGCONT);
    }));
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_NE(result.out.find("PurgixD: managed to wipe (4000 passes) but not delete file T:/victim.bin\n"), std::string::npos);
    EXPECT_EQ(drive.read("other.txt"), "someone else's file");
    EXPECT_EQ(statOf("other.txt").st_mtim.tv_sec, 981173106);
    EXPECT_EQ(statOf("other.txt").st_nlink, 2u) << "neither name was renamed away or deleted";
    EXPECT_TRUE(drive.exists("victim.bin"));
}

// Another process that writes the file during the passes: what it wrote may
// not be overwritten, so the file is reported failed and kept. Its open
// waits until the tool lets the file go.
TEST_F(Hostile, FileWrittenByAnotherProcessIsNotReportedErased)
{
    struct Case {
        const char *szName;
        int iFlags;
        off_t iOffset;
        size_t uBytes;
    };
    const Case cases[] = {
        { "appended", O_WRONLY | O_APPEND, 0, 224 * 1024 },
        { "written at the start", O_WRONLY, 0, 64 * 1024 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        drive.write("report.doc", BIG);
        const std::string path = drive.path("report.doc");
        pid_t iWriter = -1;
        // The passes would run for minutes: only the other process's open
        // ends them.
        const test::ProcessResult result = run({ "-file", "T:/report.doc", "-passes", "65535" }, onceWorking([&](int) {
            iWriter = fork();
            if (iWriter == 0) {
                const int iFile = open(path.c_str(), c.iFlags);
                const std::string data(c.uBytes, 'W');
                const bool bWritten = iFile >= 0 && pwrite(iFile, data.data(), data.size(), c.iOffset) == static_cast<ssize_t>(data.size());
                _exit(bWritten ? 0 : 1);
            }
        }));
        int iStatus = -1;
        ASSERT_GT(iWriter, 0);
        ASSERT_EQ(waitpid(iWriter, &iStatus, 0), iWriter);
        EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "the other process wrote";
        EXPECT_EQ(result.iExitCode, 1);
        EXPECT_NE(result.out.find("PurgixD: failed to erase file T:/report.doc\n"), std::string::npos);
        EXPECT_EQ(result.out.find("erased file"), std::string::npos);
        EXPECT_NE(drive.read("report.doc").find(std::string(c.uBytes, 'W')), std::string::npos) << "kept, with what was written";
    }
}

// ulimit -f below the file's length: the write past it fails instead of
// the signal ending the program half-way.
TEST_F(Hostile, FileSizeLimitBelowTheFile)
{
    drive.write("big.bin", BIG);
    test::ProcessOptions options;
    options.lFileSizeLimit = 65536;
    const test::ProcessResult result = run({ "-file", "T:/big.bin", "-silent" }, options);
    EXPECT_EQ(result.iSignal, 0);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_TRUE(drive.exists("big.bin"));
}

// A plain name names exactly the file of that name where one exists; the
// DOS rules, case-insensitive, hold for wildcards and for a name no file
// has exactly.
TEST_F(Hostile, NamesThatDifferOnlyInCase)
{
    const std::vector<std::string> names = { "REPORT.TXT", "Report.Txt", "report.txt" };
    struct Case {
        const char *szPattern;
        std::vector<std::string> erased;
    };
    const Case cases[] = {
        { "T:/report.txt", { "report.txt" } },
        { "T:/REPORT.TXT", { "REPORT.TXT" } },
        { "T:/report.*", names },
        { "T:/rePort.txt", names },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szPattern);
        for (const std::string &name : names)
            drive.write(name, name);
        const test::ProcessResult result = run({ "-file", c.szPattern, "-silent" });
        EXPECT_EQ(result.iExitCode, 0);
        for (const std::string &name : names) {
            const bool bErased = std::find(c.erased.begin(), c.erased.end(), name) != c.erased.end();
            EXPECT_EQ(drive.exists(name), !bErased) << name;
        }
    }
}

// A name's control characters are shown escaped, so that a file name cannot
// forge a result line or drive the terminal.
TEST_F(Hostile, ControlCharactersInNamesAreEscaped)
{
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        { "a\nPurgixD: erased file C:\\thesis.doc (1 passes)", "a\\nPurgixD: erased file C:\\thesis.doc (1 passes)" },
        { "b\x1b[2Jc", "b\\x1b[2Jc" },
        { "d\x7f\r", "d\\x7f\\r" },
        { "t\tab", "t\\tab" },
    };
    std::string expected = BANNER;
    for (const Case &c : cases) {
        drive.write(c.name, "x");
        expected += expect::singleBlockProgress(c.shown) + "PurgixD: erased file T:/" + c.shown + " (1 passes)\n";
    }
    const test::ProcessResult result = run({ "-file", "T:/*" });
    EXPECT_EQ(result.iExitCode, 0);
    EXPECT_EQ(result.out, expected);
}

// The folder's entries are committed after the renames and the deletion;
// a commit that fails leaves nothing known of the name on the disk, so the
// file is not reported erased.
TEST_F(Hostile, FailedFolderCommitIsNoErasure)
{
    const std::string folder = drive.mkdir("commitfails");
    drive.write("commitfails/x.txt", "secret");
    test::ProcessOptions options;
    options.environment = { { "LD_PRELOAD", FAILING_IO_SHIM }, { "PURGIXD_TEST_FAIL", "fsync" },
        { "PURGIXD_TEST_FAIL_NAME", "commitfails" } };
    const test::ProcessResult result = run({ "-file", "T:/commitfails/x.txt" }, options);
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_NE(result.out.find("PurgixD: failed to erase file T:/commitfails/x.txt\n"), std::string::npos);
}

} // namespace

namespace {

// The order of the steps by name, read from a system call trace: the
// folder is committed after the last rename and after the deletion, both
// before the result line, so that a power cut after "erased file" brings
// the name back under none of its names.
TEST_F(Hostile, FolderCommittedBeforeTheResultLine)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "skipped: strace is not installed";
    drive.mkdir("F");
    drive.write("F/thesis.doc", "chapter one");
    const TracedRun traced = runTraced({ "-file", "T:/F/thesis.doc" });
    ASSERT_EQ(traced.result.iExitCode, 0) << traced.result.err;
    ASSERT_FALSE(drive.exists("F/thesis.doc"));
    EXPECT_EQ(traced.steps, (std::vector<std::string>{ "rename", "rename", "rename", "rename", "rename", "rename", "rename", "commit",
                         "unlink", "commit", "result" }));
}

} // namespace

namespace {

// A folder walk commits the names of a batch of the folder's files at
// once: what is done and said when the run is stopped, a name is swapped
// or a commit fails before the batch is settled must be what the order of
// one file at a time leaves. F holds a.txt, big.bin and c.txt, taken in
// that order; big.bin takes long enough for the action to fall into its
// passes, with a.txt renamed but not yet deleted.
class FolderBatch : public Hostile {
protected:
    void SetUp() override
    {
        drive.mkdir("F");
        drive.write("F/a.txt", "first");
        drive.write("F/big.bin", BIG);
        drive.write("F/c.txt", "third");
    }

    // Calls action once, with the child's pid, when big.bin's progress shows.
    static test::ProcessOptions duringBig(std::function<void(int)> action)
    {
        return onceShown("| big.bin |", std::move(action));
    }

    // The entries of the folder name of the drive, "." and ".." left out.
    std::vector<std::string> listed(const std::string &name)
    {
        std::vector<std::string> names;
        std::unique_ptr<DIR, int (*)(DIR *)> folder(opendir(drive.path(name).c_str()), closedir);
        for (dirent *pEntry; folder != nullptr && (pEntry = readdir(folder.get())) != nullptr;) {
            if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0)
                names.push_back(pEntry->d_name);
        }
        return names;
    }

    // The one entry of F that none of the given names is: a.txt under its
    // random name.
    std::string scrambledName(const std::vector<std::string> &known)
    {
        std::vector<std::string> names = listed("F");
        names.erase(std::remove_if(names.begin(), names.end(),
                        [&](const std::string &name) { return std::find(known.begin(), known.end(), name) != known.end(); }),
            names.end());
        return names.size() == 1 ? names[0] : std::string();
    }
};

// Stopped during big.bin: a.txt, already renamed, is deleted, committed and
// reported before the stop is; big.bin is failed and kept; c.txt was never
// reached.
TEST_F(FolderBatch, StopSettlesTheFilesBeforeIt)
{
    const test::ProcessResult result
        = run({ "-folder", "T:/F", "-passes", "65535" }, duringBig([](int iPid) { kill(iPid, SIGINT); }));
    EXPECT_EQ(result.iExitCode, 1);
    const size_t uErased = result.out.find("PurgixD: erased file T:/F/a.txt (65535 passes)\n");
    const size_t uFailed = result.out.find("PurgixD: failed to erase file T:/F/big.bin\n");
    EXPECT_NE(uErased, std::string::npos) << result.out;
    EXPECT_NE(uFailed, std::string::npos) << result.out;
    EXPECT_LT(uErased, uFailed);
    EXPECT_EQ(result.out.find("c.txt"), std::string::npos);
    EXPECT_EQ(result.err, "PurgixD: erasing terminated by user\n");
    EXPECT_FALSE(drive.exists("F/a.txt"));
    EXPECT_TRUE(drive.exists("F/big.bin"));
    EXPECT_EQ(drive.read("F/c.txt"), "third");
    EXPECT_EQ(listed("F").size(), 2u) << "no random name left behind";
}

// a.txt's random name swapped for a hard link to another file while it
// waits for its deletion: the other file is neither deleted nor renamed,
// and a.txt is reported not deleted; the rest of the folder is erased.
TEST_F(FolderBatch, NameSwappedBeforeTheDeletion)
{
    drive.write("other.txt", "someone else's file");
    const std::string other = drive.path("other.txt");
    std::string swapped;
    const test::ProcessResult result = run({ "-folder", "T:/F", "-passes", "40" }, duringBig([&](int iPid) {
        kill(iPid, SIGSTOP);
        swapped = scrambledName({ "big.bin", "c.txt" });
        if (!swapped.empty()) {
            unlink(drive.path("F/" + swapped).c_str());
            link(other.c_str(), drive.path("F/" + swapped).c_str());
        }
        kill(iPid, SIGCONT);
    }));
    ASSERT_FALSE(swapped.empty());
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_NE(result.out.find("PurgixD: managed to wipe (40 passes) but not delete file T:/F/a.txt\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("PurgixD: erased file T:/F/big.bin (40 passes)\n"), std::string::npos);
    EXPECT_NE(result.out.find("PurgixD: erased file T:/F/c.txt (40 passes)\n"), std::string::npos);
    EXPECT_EQ(drive.read("other.txt"), "someone else's file");
    EXPECT_EQ(statOf("other.txt").st_nlink, 2u) << "the swapped name was neither renamed away nor deleted";
    EXPECT_EQ(drive.read("F/" + swapped), "someone else's file");
}

// A folder commit that fails leaves every file of the batch unreported as
// erased.
TEST_F(FolderBatch, FailedCommitIsNoErasureForAnyFile)
{
    test::ProcessOptions options;
    options.environment = { { "LD_PRELOAD", FAILING_IO_SHIM }, { "PURGIXD_TEST_FAIL", "fsync" }, { "PURGIXD_TEST_FAIL_NAME", "/F" } };
    const test::ProcessResult result = run({ "-folder", "T:/F" }, options);
    EXPECT_EQ(result.iExitCode, 1);
    for (const char *szName : { "a.txt", "big.bin", "c.txt" })
        EXPECT_NE(result.out.find(std::string("PurgixD: failed to erase file T:/F/") + szName + "\n"), std::string::npos) << szName;
    EXPECT_EQ(result.out.find("erased file"), std::string::npos) << result.out;
}

// The order of the steps by name of a batch, read from a system call trace:
// the files' renames, one commit of the folder, their deletions, one more
// commit, and only after that their result lines.
TEST_F(FolderBatch, FolderCommittedOnceForTheBatch)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "skipped: strace is not installed";
    const TracedRun traced = runTraced({ "-folder", "T:/F" });
    ASSERT_EQ(traced.result.iExitCode, 0) << traced.result.err;
    ASSERT_FALSE(drive.exists("F"));
    const std::vector<std::string> &steps = traced.steps;
    std::vector<std::string> expected(21, "rename");
    for (const char *szStep : { "commit", "unlink", "unlink", "unlink", "commit" })
        expected.push_back(szStep);
    ASSERT_GE(steps.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(std::count(steps.begin() + static_cast<long>(expected.size()), steps.end(), "result"), 3);
}

} // namespace
