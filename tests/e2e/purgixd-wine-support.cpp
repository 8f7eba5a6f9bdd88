/*
 * Runs purgixd.exe for GoogleTest cases and works out the output it should give. runPurgixd passes
 * input and both output streams through files and returns them with the exit code, while progress
 * and crlf build text to compare them with. The other functions prepare files and folders, inspect
 * them afterwards or measure drives. Failures handed to check become exceptions carrying the Win32
 * error code.
 */
#include "purgixd-wine-support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <stdexcept>

namespace wine {

namespace {

const uint64_t BLOCK = 32768;
const int BAR_LENGTH = 54;
const DWORD RUN_TIMEOUT_MS = 5 * 60 * 1000;
// -disk is only ever run on drives this small.
const uint64_t MAX_SCRATCH_DISK = 16 * 1024 * 1024;

void check(bool bOk, const std::string &what)
{
    if (!bOk)
        throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

std::string folderOfThisProgram()
{
    char szPath[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    // When the path is truncated the call returns the buffer size itself, so a length equal to the
    // buffer counts as a failure too.
    check(dwLength != 0 && dwLength < sizeof szPath, "GetModuleFileName");
    std::string path(szPath, dwLength);
    return path.substr(0, path.find_last_of('\\') + 1);
}

// The TRUE in the security attributes makes the handle inheritable, without which the child could
// not use it as a standard stream. The caller closes it.
HANDLE openInheritable(const std::string &path, DWORD dwAccess, DWORD dwDisposition)
{
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    HANDLE hFile = CreateFileA(path.c_str(), dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, dwDisposition,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    check(hFile != INVALID_HANDLE_VALUE, "open " + path);
    return hFile;
}

// The arguments of these tests hold no quotes; one that is empty or holds
// a space is quoted, with the backslashes before the closing quote doubled
// so that they stay backslashes.
std::string commandLineArgument(const std::string &argument)
{
    if (argument.find('"') != std::string::npos)
        throw std::invalid_argument("argument holds a quote: " + argument);
    if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos)
        return argument;
    size_t uBackslashes = 0;
    while (uBackslashes < argument.size() && argument[argument.size() - 1 - uBackslashes] == '\\')
        ++uBackslashes;
    return "\"" + argument + std::string(uBackslashes, '\\') + "\"";
}

} // namespace

std::string crlf(const std::string &text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

// Replays the writing loop with counters alone. The percentage runs over all passes together, so a
// second pass starts at the value where the first ended. With 65536 bytes and one pass the lines
// show 0.00, 50.00 and 100.00, with 0, 27 and 54 equal signs.
std::string progress(const std::string &name, uint64_t uRange, unsigned uPasses)
{
    std::string bar(BAR_LENGTH, ' ');
    std::string lines;
    const uint64_t uTotal = uRange * uPasses;
    uint64_t uWiped = 0;
    float fProgress = 0.0f;
    int iProgress = 0;
    auto draw = [&]() {
        // Replaces as many characters as it inserts, so the bar stays BAR_LENGTH wide.
        if (iProgress > 0 && iProgress <= BAR_LENGTH)
            bar.replace(0, static_cast<size_t>(iProgress), static_cast<size_t>(iProgress), '=');
        char szPercent[32];
        snprintf(szPercent, sizeof szPercent, "%.02f", static_cast<double>(fProgress));
        lines += "\r|" + bar + "| " + name + " | " + szPercent + "%";
    };
    for (unsigned uPass = 0; uPass < uPasses; ++uPass) {
        // A line is drawn before each block and once more after the last, so a pass has one line
        // more than it has blocks. With a range of 0 this loop is skipped, which also avoids
        // dividing by a zero uTotal.
        for (uint64_t uLeft = uRange; uLeft != 0;) {
            draw();
            const uint64_t uBlock = std::min(BLOCK, uLeft);
            uLeft -= uBlock;
            uWiped += uBlock;
            const double dPercentage = static_cast<double>(uWiped) / static_cast<double>(uTotal) * 100.0;
            fProgress = static_cast<float>(dPercentage);
            // Adding 0.5 rounds to the nearest sign: 40 percent gives 22.1, cut to 22, where a
            // plain cast would give 21.
            iProgress = static_cast<int>(dPercentage * static_cast<double>(0.54f) + 0.5);
        }
        draw();
    }
    return lines + CLEAR;
}

uint64_t fileRange(uint64_t uLength)
{
    // A length that is already a multiple still gains a block: 0 gives 32768, while 32768 and
    // 40000 both give 65536.
    return uLength / BLOCK * BLOCK + BLOCK;
}

// The stream files have fixed names beside the test program, so runs must follow one another; two
// at once would share them.
Result runPurgixd(const std::vector<std::string> &arguments, const std::string &input,
    const std::function<void(DWORD)> &onStarted)
{
    const std::string folder = folderOfThisProgram();
    const std::string inputPath = folder + "purgixd-input.txt";
    const std::string outputPath = folder + "purgixd-output.txt";
    const std::string errorPath = folder + "purgixd-errors.txt";
    // writeFile refuses an existing file, so the input of an earlier run has to go first. On a
    // first run there is nothing to delete, hence the ignored result.
    DeleteFileA(inputPath.c_str());
    writeFile(inputPath, input);

    std::string commandLine = folder + "purgixd.exe";
    for (const std::string &argument : arguments)
        commandLine += " " + commandLineArgument(argument);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = openInheritable(inputPath, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = openInheritable(outputPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = openInheritable(errorPath, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process = {};
    // Inheritance must be TRUE for the three handles to reach the child. CREATE_SUSPENDED holds
    // its main thread until ResumeThread, so onStarted finishes before the program runs.
    const BOOL bStarted = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
        &startup, &process);
    // The child has its own inherited copies by now. Closing these before check can throw keeps
    // them from leaking after a failed start.
    CloseHandle(startup.hStdInput);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    check(bStarted != 0, "start " + commandLine);
    if (onStarted)
        onStarted(process.dwProcessId);
    ResumeThread(process.hThread);

    Result run;
    const DWORD dwWait = WaitForSingleObject(process.hProcess, RUN_TIMEOUT_MS);
    // After a timeout the process is killed and its handles are closed before check throws, so the
    // caller gets an exception and not the 0xDEAD exit code.
    if (dwWait != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0xDEAD);
    GetExitCodeProcess(process.hProcess, &run.dwExitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    check(dwWait == WAIT_OBJECT_0, "purgixd.exe did not end: " + commandLine);
    run.out = readFile(outputPath);
    run.err = readFile(errorPath);
    return run;
}

// CREATE_NEW makes an existing file an error instead of overwriting it. Attributes are set last,
// after the contents are written; 0 skips that step.
void writeFile(const std::string &path, const std::string &contents, DWORD dwAttributes)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(hFile != INVALID_HANDLE_VALUE, "create " + path);
    DWORD dwWritten = 0;
    const bool bWritten = WriteFile(hFile, contents.data(), static_cast<DWORD>(contents.size()), &dwWritten, nullptr)
        && dwWritten == contents.size();
    CloseHandle(hFile);
    check(bWritten, "write " + path);
    if (dwAttributes != 0)
        check(SetFileAttributesA(path.c_str(), dwAttributes) != 0, "attributes of " + path);
}

void makeFolder(const std::string &path, DWORD dwAttributes)
{
    check(CreateDirectoryA(path.c_str(), nullptr) != 0, "create folder " + path);
    if (dwAttributes != 0)
        check(SetFileAttributesA(path.c_str(), dwAttributes) != 0, "attributes of " + path);
}

std::string readFile(const std::string &path)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    check(hFile != INVALID_HANDLE_VALUE, "open " + path);
    std::string contents;
    char buffer[65536];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof buffer, &dwRead, nullptr) && dwRead > 0)
        contents.append(buffer, dwRead);
    CloseHandle(hFile);
    return contents;
}

void writeFileW(const std::wstring &path, const std::string &contents)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // check takes a narrow string, which may be unable to hold this path, so the message leaves it
    // out.
    check(hFile != INVALID_HANDLE_VALUE, "create a file by its wide name");
    DWORD dwWritten = 0;
    const bool bWritten = WriteFile(hFile, contents.data(), static_cast<DWORD>(contents.size()), &dwWritten, nullptr)
        && dwWritten == contents.size();
    CloseHandle(hFile);
    check(bWritten, "write a file by its wide name");
}

void makeFolderW(const std::wstring &path)
{
    check(CreateDirectoryW(path.c_str(), nullptr) != 0, "create a folder by its wide name");
}

std::string readFileW(const std::wstring &path)
{
    HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    check(hFile != INVALID_HANDLE_VALUE, "open a file by its wide name");
    std::string contents;
    char buffer[4096];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof buffer, &dwRead, nullptr) && dwRead > 0)
        contents.append(buffer, dwRead);
    CloseHandle(hFile);
    return contents;
}

bool existsW(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring widen(const std::string &text)
{
    // Each char is widened on its own, without a code page, which is right for ASCII only.
    return std::wstring(text.begin(), text.end());
}

std::string shortNameOf(const std::string &path)
{
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(path.c_str(), &data);
    check(hFind != INVALID_HANDLE_VALUE, "find " + path);
    FindClose(hFind);
    // The alternate name is empty when the item has no separate short name; that stops the test
    // here.
    check(data.cAlternateFileName[0] != '\0', "no short name for " + path);
    return data.cAlternateFileName;
}

bool exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD attributesOf(const std::string &path)
{
    return GetFileAttributesA(path.c_str());
}

std::vector<std::string> entriesOf(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const std::string pattern = folder + (folder.back() == '\\' ? "*" : "\\*");
    HANDLE hFind = FindFirstFileA(pattern.c_str(), &data);
    // A folder that cannot be searched gives an empty list, just as an empty folder does.
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    std::sort(names.begin(), names.end());
    return names;
}

FileTimes timesOf(const std::string &path)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder, so this works for files
    // and folders alike.
    HANDLE hFile = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    check(hFile != INVALID_HANDLE_VALUE, "open " + path);
    FileTimes times;
    const BOOL bRead = GetFileTime(hFile, &times.ftCreation, &times.ftAccess, &times.ftWrite);
    CloseHandle(hFile);
    check(bRead != 0, "times of " + path);
    return times;
}

uint64_t ticksOf(const FILETIME &ft)
{
    // The cast must come first, since a 32-bit value cannot be shifted by 32. High 1 and low 5
    // give 4294967301.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Call this only while a test runs, because current_test_info is null otherwise. makeFolder
// refuses an existing folder, so a second call in one test throws.
std::string testFolder()
{
    const ::testing::TestInfo *pTest = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(pTest->test_suite_name()) + "." + pTest->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string folder = "E:\\" + name;
    makeFolder(folder);
    return folder;
}

// Both conditions must hold: the letter is listed, in the same case, and the whole drive is at
// most 16 MiB. An unset variable or a failed size query gives false.
bool isScratchDisk(char cDrive)
{
    const char *szDisks = getenv("PURGIXD_TEST_DISKS");
    if (szDisks == nullptr || strchr(szDisks, cDrive) == nullptr)
        return false;
    const char szRoot[] = { cDrive, ':', '\\', '\0' };
    ULARGE_INTEGER uliAvailable;
    ULARGE_INTEGER uliTotal;
    return GetDiskFreeSpaceExA(szRoot, &uliAvailable, &uliTotal, nullptr) && uliTotal.QuadPart <= MAX_SCRATCH_DISK;
}

uint64_t availableBytes(char cDrive)
{
    const char szRoot[] = { cDrive, ':', '\\', '\0' };
    ULARGE_INTEGER uliAvailable;
    check(GetDiskFreeSpaceExA(szRoot, &uliAvailable, nullptr, nullptr) != 0, std::string("free space of ") + szRoot);
    return uliAvailable.QuadPart;
}

uint64_t availableClusterBytes(char cDrive)
{
    const char szRoot[] = { cDrive, ':', '\\', '\0' };
    DWORD dwSectorsPerCluster = 0;
    DWORD dwBytesPerSector = 0;
    DWORD dwFree = 0;
    DWORD dwTotal = 0;
    // Only the cluster size is taken from this call. With 8 sectors of 512 bytes, 10000 available
    // bytes count as two clusters, 8192.
    check(GetDiskFreeSpaceA(szRoot, &dwSectorsPerCluster, &dwBytesPerSector, &dwFree, &dwTotal) != 0,
        std::string("geometry of ") + szRoot);
    const uint64_t uCluster = static_cast<uint64_t>(dwSectorsPerCluster) * dwBytesPerSector;
    return availableBytes(cDrive) / uCluster * uCluster;
}

std::string targetContents(const std::string &name)
{
    return "link target " + name + "\n";
}

} // namespace wine
