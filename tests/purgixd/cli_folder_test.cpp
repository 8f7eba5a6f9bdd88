// Folder trees and whole drives with the built purgixd.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_expect.h"
#include "run_process.h"
#include "test_folder.h"

namespace {

using expect::BANNER;
using expect::singleBlockProgress;

// GoogleTest builds a new fixture for each test, so no test sees files left by another. The tests
// name files relative to the root of drive, while purgixd gets the same files as T:/ paths.
class FolderWiping : public ::testing::Test {
protected:
    test::Folder drive;

    // PURGIXD_DRIVE_T makes the program take the test folder as drive T:. With the default empty
    // input a confirmation question gets no answer, which counts as a refusal.
    test::ProcessResult run(const std::vector<std::string> &arguments, const std::string &input = "")
    {
        test::ProcessOptions options;
        options.environment = { { "PURGIXD_DRIVE_T", drive.root() } };
        options.input = input;
        return test::runProcess(PURGIXD_BINARY, arguments, options);
    }

    // TEMP holds t1 and SUB, SUB holds s1.
    void makeTree()
    {
        drive.mkdir("TEMP");
        drive.write("TEMP/t1", "temp file");
        drive.mkdir("TEMP/SUB");
        drive.write("TEMP/SUB/s1", "sub file");
    }

    // Expected output for one small file wiped with a single pass. The path must be spelled as the
    // command line gave it, including the case of the drive letter; name is its last component,
    // which the progress part shows.
    static std::string erased(const std::string &path, const std::string &name)
    {
        return singleBlockProgress(name) + "PurgixD: erased file " + path + " (1 passes)\n";
    }
};

// The deepest folder's files go first, each folder is removed before its
// parent; a trailing separator changes nothing.
TEST_F(FolderWiping, SubfoldersFirst)
{
    // The first run removes TEMP, so the tree is built anew for the second spelling.
    for (const char *szArgument : { "T:/TEMP", "T:/TEMP/" }) {
        SCOPED_TRACE(szArgument);
        makeTree();
        const test::ProcessResult result = run({ "-folder", szArgument, "-subfolders" });
        // "T:/TEMP" has seven characters, so index 7 is its terminating null, while in "T:/TEMP/"
        // it is the slash. Both give the base "T:/TEMP/".
        const std::string base = std::string(szArgument) + (szArgument[7] == '/' ? "" : "/");
        EXPECT_EQ(result.iExitCode, 0);
        EXPECT_EQ(result.out, BANNER + erased(base + "SUB/s1", "s1") + erased(base + "t1", "t1"));
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(drive.exists("TEMP"));
    }
}

TEST_F(FolderWiping, WithoutSubfoldersTheParentStays)
{
    makeTree();
    const test::ProcessResult result = run({ "-folder", "T:/TEMP/" });
    // SUB still holds s1, so TEMP cannot be removed and the run fails, although t1 is already
    // erased by then. The failure line names the folder without the trailing slash of the
    // argument.
    EXPECT_EQ(result.iExitCode, 1);
    EXPECT_EQ(result.out, BANNER + erased("T:/TEMP/t1", "t1") + "PurgixD: failed to remove T:/TEMP\n");
    EXPECT_EQ(drive.read("TEMP/SUB/s1"), "sub file");
    EXPECT_FALSE(drive.exists("TEMP/t1"));
}

TEST_F(FolderWiping, KeepFolderEmptyFolderAndHiddenFolders)
{
    drive.mkdir("KEEP");
    drive.write("KEEP/k", "k");
    EXPECT_EQ(run({ "-folder", "T:/KEEP", "-keepfolder", "-silent" }).iExitCode, 0);
    EXPECT_TRUE(drive.exists("KEEP"));
    EXPECT_FALSE(drive.exists("KEEP/k"));

    drive.mkdir("EMPTY");
    const test::ProcessResult empty = run({ "-folder", "T:/EMPTY" });
    EXPECT_EQ(empty.iExitCode, 0);
    // Removing a folder prints no line of its own.
    EXPECT_EQ(empty.out, BANNER);
    EXPECT_FALSE(drive.exists("EMPTY"));

    drive.mkdir("TOP");
    drive.mkdir("TOP/.HIDDEN");
    drive.write("TOP/.HIDDEN/.h", "h");
    const test::ProcessResult hidden = run({ "-folder", "T:/TOP", "-subfolders" });
    EXPECT_EQ(hidden.iExitCode, 0);
    EXPECT_EQ(hidden.out, BANNER + erased("T:/TOP/.HIDDEN/.h", ".h"));
    EXPECT_FALSE(drive.exists("TOP"));
}

// A link inside the tree goes as a link; what it points at stays.
TEST_F(FolderWiping, LinksOutOfTheTreeKeepTheirTargets)
{
    test::Folder outside;
    outside.write("file.txt", "outside file");
    outside.mkdir("dir");
    outside.write("dir/inner.txt", "outside folder");
    // The outside files are written once, before the loop, so the second turn would also notice
    // damage done by the first.
    for (const std::vector<std::string> &arguments :
         { std::vector<std::string>{ "-folder", "T:/TREE", "-subfolders", "-silent" },
           std::vector<std::string>{ "-allfiles", "T:", "-silent" } }) {
        SCOPED_TRACE(arguments[0]);
        drive.mkdir("TREE");
        drive.mkdir("TREE/SUB");
        drive.write("TREE/SUB/own", "own");
        drive.symlink(outside.path("file.txt"), "TREE/filelink");
        drive.symlink(outside.path("dir"), "TREE/SUB/dirlink");
        EXPECT_EQ(run(arguments).iExitCode, 0);
        EXPECT_FALSE(drive.exists("TREE"));
        // The contents are compared because overwriting through a link would leave the target's
        // name in place.
        EXPECT_EQ(outside.read("file.txt"), "outside file");
        EXPECT_EQ(outside.read("dir/inner.txt"), "outside folder");
    }
}

TEST_F(FolderWiping, AllFilesAsksFirst)
{
    struct Case {
        const char *szInput;
        bool bErases;
    };
    // An empty line and the end of input both mean no; a yes needs no line end.
    const Case cases[] = { { "n\n", false }, { "\n", false }, { "", false }, { "yes\n", true }, { "Y", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("answer '") + c.szInput + "'");
        drive.write("root.txt", "r");
        // A refused turn leaves the tree standing, so it is rebuilt only after a turn that erased
        // it.
        if (!drive.exists("TEMP"))
            makeTree();
        const test::ProcessResult result = run({ "-allfiles", "t:" }, c.szInput);
        // The drive appears as typed, and no line end follows the question, so the next output
        // continues on the same line.
        const std::string prompt = "Are you sure you want to erase all files on drive t: [y/N]? ";
        if (c.bErases) {
            EXPECT_EQ(result.iExitCode, 0);
            // The whole drive is walked without -subfolders, and the files in the root come last.
            EXPECT_EQ(result.out, BANNER + prompt + erased("t:/TEMP/SUB/s1", "s1") + erased("t:/TEMP/t1", "t1")
                          + erased("t:/root.txt", "root.txt"));
            EXPECT_FALSE(drive.exists("TEMP"));
            EXPECT_FALSE(drive.exists("root.txt"));
        } else {
            EXPECT_EQ(result.iExitCode, 1);
            EXPECT_EQ(result.out, BANNER + prompt + "Operation canceled.\n");
            EXPECT_EQ(drive.read("TEMP/SUB/s1"), "sub file");
            EXPECT_EQ(drive.read("root.txt"), "r");
        }
        EXPECT_EQ(result.err, "");
    }
    drive.write("root.txt", "r");
    const test::ProcessResult silent = run({ "-allfiles", "T:/", "-silent" });
    EXPECT_EQ(silent.iExitCode, 0);
    // The banner is printed even under -silent; progress and result lines are not.
    EXPECT_EQ(silent.out, BANNER) << "no question under -silent";
    EXPECT_FALSE(drive.exists("root.txt"));
    EXPECT_TRUE(drive.exists("")) << "the root stays";
}

// A folder whose path does not fit the buffers cannot be emptied, so
// nothing of the tree is removed and the run fails.
TEST_F(FolderWiping, TreeTooDeepForThePathBuffersFails)
{
    std::string made = "DEEP";
    drive.mkdir(made);
    // Six names of 45 characters, each with a slash, add 276 to the 4 of "DEEP": 280 in all. Each
    // name is short enough by itself; only the whole path is too long.
    for (int iLevel = 0; iLevel < 6; ++iLevel) {
        made += "/" + std::string(45, static_cast<char>('a' + iLevel));
        drive.mkdir(made);
    }
    drive.write(made + "/lost", "unreachable");
    const test::ProcessResult result = run({ "-folder", "T:/DEEP", "-subfolders" });
    EXPECT_EQ(result.iExitCode, 1);
    // Only this line is required, so other messages about the deeper folders may surround it.
    EXPECT_NE(result.out.find("PurgixD: failed to remove T:/DEEP\n"), std::string::npos) << result.out;
    EXPECT_EQ(drive.read(made + "/lost"), "unreachable");
}

} // namespace
