// The test folder on Windows: a fresh folder in the temporary folder, and
// drive letters mapped to it for a while.
#include "test_folder.h"

#include "dosio/windows_support.h"

#include <winioctl.h>

#include <string.h>

#include <stdexcept>

namespace test {

namespace {

void check(bool bOk, const std::string &what)
{
    if (!bOk)
        throw std::runtime_error("test folder: " + what + ", error " + std::to_string(GetLastError()));
}

// Removes a folder with everything in it, read-only, hidden and system
// items included. Reparse points are left alone: under Wine removing one
// would reach its target.
void removeTree(const std::string &folder)
{
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string item = folder + "\\" + name;
            const DWORD dwAttributes = data.dwFileAttributes;
            if ((dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                continue;
            SetFileAttributesA(item.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeTree(item);
            else
                DeleteFileA(item.c_str());
        } while (FindNextFileA(hFind, &data));
        FindClose(hFind);
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

std::string readWhole(HANDLE hFile)
{
    std::string contents;
    char buffer[4096];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof buffer, &dwRead, nullptr) && dwRead > 0)
        contents.append(buffer, dwRead);
    return contents;
}

// Wine resolves drive letters through its mount manager only (it keeps
// what DefineDosDevice defines but does not open files through it), so
// there a drive is made as winecfg makes one: from the folder's Unix path.
// The request layout is Wine's.
struct WineUnixDrive {
    ULONG uSize;
    ULONG uType;
    ULONG uFileSystemType;
    DWORD dwSerial;
    ULONGLONG uUnixDevice;
    WCHAR wcLetter;
    USHORT uMountPointOffset;
    USHORT uDeviceOffset;
    USHORT uLabelOffset;
};
const DWORD IOCTL_WINE_DEFINE_UNIX_DRIVE = CTL_CODE(0x6d, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
typedef char *(CDECL *UnixFileNameFunction)(LPCWSTR);

UnixFileNameFunction wineUnixFileName()
{
    FARPROC pfnFound = GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    return reinterpret_cast<UnixFileNameFunction>(reinterpret_cast<void (*)()>(pfnFound));
}

// Maps cLetter to szFolder, or removes the mapping when szFolder is null.
bool mapDrive(char cLetter, const char *szFolder)
{
    const char szDrive[] = { cLetter, ':', '\0' };
    UnixFileNameFunction pfnUnixFileName = wineUnixFileName();
    if (pfnUnixFileName == nullptr)
        return szFolder != nullptr ? DefineDosDeviceA(0, szDrive, szFolder) != 0
                                   : DefineDosDeviceA(DDD_REMOVE_DEFINITION, szDrive, nullptr) != 0;
    std::string request(sizeof(WineUnixDrive), '\0');
    if (szFolder != nullptr) {
        WCHAR wszFolder[MAX_PATH];
        char *szUnix = MultiByteToWideChar(CP_ACP, 0, szFolder, -1, wszFolder, MAX_PATH) != 0
            ? pfnUnixFileName(wszFolder) : nullptr;
        if (szUnix == nullptr)
            return false;
        request.append(szUnix, strlen(szUnix) + 1);
        HeapFree(GetProcessHeap(), 0, szUnix);
    }
    WineUnixDrive drive = {};
    drive.uSize = static_cast<ULONG>(request.size());
    drive.uType = szFolder != nullptr ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
    drive.wcLetter = static_cast<WCHAR>((cLetter >= 'A' && cLetter <= 'Z') ? cLetter - 'A' + 'a' : cLetter);
    drive.uMountPointOffset = szFolder != nullptr ? static_cast<USHORT>(sizeof drive) : 0;
    memcpy(&request[0], &drive, sizeof drive);
    HANDLE hManager = CreateFileA("\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    if (hManager == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwReturned = 0;
    const bool bOk = DeviceIoControl(hManager, IOCTL_WINE_DEFINE_UNIX_DRIVE, &request[0], drive.uSize, nullptr, 0,
        &dwReturned, nullptr) != 0;
    CloseHandle(hManager);
    return bOk;
}

} // namespace

Folder::Folder()
{
    char szTemp[MAX_PATH];
    char szName[MAX_PATH];
    check(GetTempPathA(sizeof szTemp, szTemp) != 0, "GetTempPath");
    check(GetTempFileNameA(szTemp, "prx", 0, szName) != 0, "GetTempFileName");
    // The unique name becomes the folder's.
    DeleteFileA(szName);
    check(CreateDirectoryA(szName, nullptr) != 0, "CreateDirectory");
    m_root = szName;
}

Folder::~Folder()
{
    removeTree(m_root);
}

std::string Folder::path(const std::string &name) const
{
    return m_root + "\\" + name;
}

std::string Folder::write(const std::string &name, const std::string &contents)
{
    const std::string file = path(name);
    HANDLE hFile = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(hFile != INVALID_HANDLE_VALUE, "create " + name);
    DWORD dwWritten = 0;
    const bool bOk = WriteFile(hFile, contents.data(), static_cast<DWORD>(contents.size()), &dwWritten, nullptr)
        && dwWritten == contents.size();
    CloseHandle(hFile);
    check(bOk, "write " + name);
    return file;
}

std::string Folder::mkdir(const std::string &name)
{
    check(CreateDirectoryA(path(name).c_str(), nullptr) != 0, "mkdir " + name);
    return path(name);
}

std::string Folder::read(const std::string &name) const
{
    HANDLE hFile = CreateFileA(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::string();
    const std::string contents = readWhole(hFile);
    CloseHandle(hFile);
    return contents;
}

bool Folder::exists(const std::string &name) const
{
    return GetFileAttributesA(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Folder::makeHidden(const std::string &fullPath)
{
    const DWORD dwAttributes = GetFileAttributesA(fullPath.c_str());
    check(dwAttributes != INVALID_FILE_ATTRIBUTES
            && SetFileAttributesA(fullPath.c_str(), (dwAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN) != 0,
        "hide " + fullPath);
}

ScopedDrive::ScopedDrive(char cLetter, const std::string &folder) : m_variable(1, cLetter)
{
    m_variable += ':';
    check(mapDrive(cLetter, folder.c_str()), "map " + m_variable);
}

ScopedDrive::~ScopedDrive()
{
    mapDrive(m_variable[0], nullptr);
}

} // namespace test
