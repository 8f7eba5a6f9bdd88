// Helpers of the Windows tests of purgixd that run under Wine: files with
// real attributes, the expected output texts, and a run of purgixd.exe with
// its exit code and the exact bytes of both output streams.
//
// The drives are made by purgixd-wine.sh:
//   E:           scratch; every test works in a folder of its own, and the
//                script adds folders holding Unix links into H: and
//                E:\unix-names, a file whose Unix name holds a backslash
//   H:           the link targets; nothing here may change
//   G:           -allfiles, with links into H: in its root
//   I: J: K:     -allfiles, declined
//   P:           a drive whose root a -folder start must not reach
//   L: M: N: O: R: S:  small tmpfs drives for -disk and full-disk cases, listed
//                in PURGIXD_TEST_DISKS only when the script could mount them
#ifndef PURGIXD_TESTS_E2E_WINE_SUPPORT_H
#define PURGIXD_TESTS_E2E_WINE_SUPPORT_H

#include "dosio/windows_support.h"

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_expect.h"

namespace wine {

using expect::BANNER;
using expect::CLEAR;

// The C runtime writes standard output in text mode: every "\n" becomes
// "\r\n", while the progress line's lone "\r" stays as it is.
std::string crlf(const std::string &text);

// The progress lines the overwrite engine draws for a range of uRange bytes
// written uPasses times, ending with the clearing line.
std::string progress(const std::string &name, uint64_t uRange, unsigned uPasses);
// The range wipeFile overwrites: the length rounded down to 32 KiB, plus
// 32 KiB.
uint64_t fileRange(uint64_t uLength);

struct Result {
    DWORD dwExitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

// Runs purgixd.exe (beside this test program) with input as its whole
// standard input. onStarted, when given, is called with the process id
// while the process is created but not yet running.
Result runPurgixd(const std::vector<std::string> &arguments, const std::string &input = std::string(),
    const std::function<void(DWORD)> &onStarted = nullptr);

// Writing and reading files through Win32; failures throw, which GoogleTest
// reports as a failed test.
void writeFile(const std::string &path, const std::string &contents, DWORD dwAttributes = 0);
void makeFolder(const std::string &path, DWORD dwAttributes = 0);
std::string readFile(const std::string &path);
// The same with wide paths, for names the ANSI code page cannot hold; the
// "\\?\" form reaches names that Win32 normalisation would change.
void writeFileW(const std::wstring &path, const std::string &contents);
void makeFolderW(const std::wstring &path);
std::string readFileW(const std::wstring &path);
bool existsW(const std::wstring &path);
// The ASCII paths of these tests as wide strings.
std::wstring widen(const std::string &text);
// The short (8.3) name the system gave the last part of path.
std::string shortNameOf(const std::string &path);
bool exists(const std::string &path);
// The attributes GetFileAttributesA reports, INVALID_FILE_ATTRIBUTES when
// the item is missing.
DWORD attributesOf(const std::string &path);
// Names in a folder, without "." and "..", sorted.
std::vector<std::string> entriesOf(const std::string &folder);

struct FileTimes {
    FILETIME ftCreation;
    FILETIME ftAccess;
    FILETIME ftWrite;
};
FileTimes timesOf(const std::string &path);
uint64_t ticksOf(const FILETIME &ft);

// A folder of its own on E: for the running test, named after it.
std::string testFolder();

// True when the script mounted a small tmpfs as this drive; the size is
// checked again, so that -disk never meets a real disk.
bool isScratchDisk(char cDrive);
uint64_t availableBytes(char cDrive);
// The free space as purgixd counts it: whole clusters only.
uint64_t availableClusterBytes(char cDrive);

// The known contents of the link targets on H:.
std::string targetContents(const std::string &name);

} // namespace wine

#endif
