// The DOS services on 32-bit Windows. Drive letters, attributes and file
// times are the system's own; what this file adds is the behaviour of the
// other hosts: only regular disk files are opened, a folder search is a
// sorted snapshot filtered by the DOS wildcard rules, and reparse points
// (symbolic links, junctions, mount points) are never handed to the core as
// files or folders, nor passed through on the way to one.
//
// The core's paths are ANSI strings; every call here goes through the wide
// functions on the "\\?\" form of the full path, which the system takes as
// it is. Windows would otherwise normalise a path (strip a trailing dot or
// space, turn a device name into the device) and act on another object than
// the one the core names. So a path whose meaning normalisation would change
// is refused, and a listed name the ANSI code page cannot hold exactly is
// handed over in a form that no call here accepts: the core reports it as
// failed, and it never becomes another name or a path.
#include "dosio.h"
#include "find_results.h"
#include "windows_support.h"

#include <winioctl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

// The core's paths fit 260 characters. The wide paths built here are
// longer: "\\?\", the current folder in front of a relative path, and short
// names spelled out long.
enum { HOST_MAX_PATH = MAX_PATH, WIDE_MAX_PATH = 2048 };

// DOS hands out handles from 5 on; 0 to 4 are the standard devices. The
// tool holds one file open at a time.
enum { FIRST_HANDLE = 5, MAX_OPEN_FILES = 16 };

// 1970-01-01 in FILETIME ticks, the 100 ns since 1601-01-01.
const uint64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000ULL;
const uint64_t FILETIME_TICKS_PER_SECOND = 10000000ULL;

const DWORD NOT_REGULAR = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
const DWORD NOT_AN_ITEM = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
const DWORD DOS_ATTRIBUTE_BITS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
const DWORD DOS_SETTABLE_BITS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE;
// Settable attributes that DOS does not know; they survive a change of the
// DOS bits.
const DWORD HOST_ONLY_BITS = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Opens the object a path names itself, folders included, never what a
// reparse point at it leads to.
const DWORD OPEN_ITSELF = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

struct WidePath {
    WCHAR wsz[WIDE_MAX_PATH];
};

// An open file, with the sizes of the volume that holds it (0 when the
// system did not tell): its clusters for the length of the cluster tip, its
// sectors for the reads of dosReadStored. Those go through a second handle
// that does not buffer, opened by the file's full path at the first read.
// A file opened unshared admits no second handle.
struct OpenedFile {
    HANDLE hFile;
    HANDLE hStored;
    bool bSharesReading;
    ufsize uClusterBytes;
    ufsize uSectorBytes;
    WidePath path;
};

OpenedFile aOpenFiles[MAX_OPEN_FILES];

// The bounce buffer of the unbuffered reads: page-aligned, so aligned to
// every sector size up to its own.
enum { BOUNCE_BYTES = 65536 };

// Closes a handle when it goes out of scope.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE hHandle) : m_hHandle(hHandle) {}
    ~ScopedHandle()
    {
        if (isOpen())
            CloseHandle(m_hHandle);
    }
    ScopedHandle(const ScopedHandle &) = delete;
    ScopedHandle &operator=(const ScopedHandle &) = delete;
    bool isOpen() const { return m_hHandle != INVALID_HANDLE_VALUE && m_hHandle != nullptr; }
    HANDLE get() const { return m_hHandle; }
    HANDLE release()
    {
        HANDLE hHandle = m_hHandle;
        m_hHandle = INVALID_HANDLE_VALUE;
        return hHandle;
    }

private:
    HANDLE m_hHandle;
};

bool isSeparator(WCHAR c)
{
    return c == L'\\' || c == L'/';
}

bool isDriveLetter(WCHAR c)
{
    return c < 0x80 && dosIsDriveLetter(static_cast<char>(c));
}

// Device names are ASCII, so the case rule of dosio.h serves them.
WCHAR upperCase(WCHAR c)
{
    return c < 0x80 ? static_cast<WCHAR>(dosUpperCase(static_cast<char>(c))) : c;
}

// Characters that no name may hold on Windows.
bool isNameCharacter(WCHAR c)
{
    return c >= 0x20 && wcschr(L"<>:\"/\\|?*", c) == nullptr;
}

// CON, NUL, COM1, LPT1 and the others name devices in every folder, also
// with an extension (NUL.TXT) and trailing spaces before it.
bool isDeviceName(const WCHAR *wszName, size_t uLength)
{
    static const WCHAR *const aDevices[] = { L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"COM1", L"COM2",
        L"COM3", L"COM4", L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5",
        L"LPT6", L"LPT7", L"LPT8", L"LPT9" };
    size_t uBase = 0;
    while (uBase < uLength && wszName[uBase] != L'.')
        ++uBase;
    while (uBase > 0 && wszName[uBase - 1] == L' ')
        --uBase;
    for (const WCHAR *wszDevice : aDevices) {
        size_t i = 0;
        while (i < uBase && wszDevice[i] != L'\0' && upperCase(wszName[i]) == wszDevice[i])
            ++i;
        if (i == uBase && wszDevice[i] == L'\0')
            return true;
    }
    return false;
}

// A name that means the same to every Win32 call: only characters a name
// may hold, no trailing dot or space (the system strips them), and no
// device. "." and ".." are no names.
bool isPlainName(const WCHAR *wszName, size_t uLength)
{
    if (uLength == 0 || wszName[uLength - 1] == L'.' || wszName[uLength - 1] == L' ')
        return false;
    for (size_t i = 0; i < uLength; ++i) {
        if (!isNameCharacter(wszName[i]))
            return false;
    }
    return !isDeviceName(wszName, uLength);
}

bool isDotName(const WCHAR *wszName, size_t uLength)
{
    return (uLength == 1 && wszName[0] == L'.') || (uLength == 2 && wszName[0] == L'.' && wszName[1] == L'.');
}

// A path as typed: an optional drive "X:" or a share "\\server\share",
// then components that are plain names, "." or "..". Device namespaces
// (\\.\, \\?\, \??\), which name raw disks, volumes and pipes, never a DOS
// file, fail here too: their "." or "?" is no server name.
bool isPlainSpelling(const WCHAR *wszPath)
{
    size_t i = 0;
    if (isDriveLetter(wszPath[0]) && wszPath[1] == L':')
        i = 2;
    bool bShare = i == 0 && isSeparator(wszPath[0]) && isSeparator(wszPath[1]);
    size_t uComponent = 0;
    while (wszPath[i] != L'\0') {
        while (isSeparator(wszPath[i]))
            ++i;
        size_t uStart = i;
        while (wszPath[i] != L'\0' && !isSeparator(wszPath[i]))
            ++i;
        size_t uLength = i - uStart;
        if (uLength == 0)
            continue;
        bool bDots = isDotName(wszPath + uStart, uLength);
        if (bShare && uComponent < 2 && bDots)
            return false;
        if (!bDots && !isPlainName(wszPath + uStart, uLength))
            return false;
        ++uComponent;
    }
    return !bShare || uComponent >= 2;
}

bool toWide(const char *szText, WCHAR *wszText, size_t uCapacity)
{
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, szText, -1, wszText, static_cast<int>(uCapacity)) != 0;
}

// The ANSI form of a wide text; what the code page lacks becomes '?',
// never a look-alike ("best fit" turns a fullwidth backslash into a
// backslash). *pbExact tells that it converts back to the very same text.
bool toAnsi(const WCHAR *wszText, char *szText, size_t uCapacity, bool *pbExact)
{
    const bool bUtf8 = GetACP() == CP_UTF8;
    BOOL bUsedDefault = FALSE;
    int iLength = WideCharToMultiByte(CP_ACP, bUtf8 ? 0 : WC_NO_BEST_FIT_CHARS, wszText, -1, szText,
        static_cast<int>(uCapacity), bUtf8 ? nullptr : "?", bUtf8 ? nullptr : &bUsedDefault);
    if (iLength == 0)
        return false;
    WCHAR wszBack[DOS_MAX_PATH];
    *pbExact = !bUsedDefault && toWide(szText, wszBack, DOS_MAX_PATH) && wcscmp(wszBack, wszText) == 0;
    return true;
}

// The tool's path as the full "\\?\" path the wide calls act on. Fails for
// a path that does not fit, that is no plain spelling (see
// isPlainSpelling) or that the code page cannot hold; "." and ".." are
// resolved, relative paths taken from the current folder.
bool toWidePath(const char *szPath, WidePath *pWide)
{
    if (szPath == nullptr || strlen(szPath) >= HOST_MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    WCHAR wszTyped[HOST_MAX_PATH];
    if (!toWide(szPath, wszTyped, HOST_MAX_PATH) || wszTyped[0] == L'\0' || !isPlainSpelling(wszTyped)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    WCHAR wszFull[WIDE_MAX_PATH];
    DWORD dwLength = GetFullPathNameW(wszTyped, WIDE_MAX_PATH, wszFull, nullptr);
    if (dwLength == 0 || dwLength >= WIDE_MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    bool bDrive = isDriveLetter(wszFull[0]) && wszFull[1] == L':' && wszFull[2] == L'\\';
    bool bShare = wszFull[0] == L'\\' && wszFull[1] == L'\\';
    const WCHAR *wszPrefix = bDrive ? L"\\\\?\\" : L"\\\\?\\UNC";
    const WCHAR *wszRest = bDrive ? wszFull : wszFull + 1;
    if ((!bDrive && !bShare) || wcslen(wszPrefix) + wcslen(wszRest) >= WIDE_MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    wcscpy(pWide->wsz, wszPrefix);
    wcscat(pWide->wsz, wszRest);
    return true;
}

// Where the root of a "\\?\" path ends: after "\\?\X:\" or after
// "\\?\UNC\server\share\" (or at its end).
size_t rootLength(const WCHAR *wszPath)
{
    if (wcsncmp(wszPath, L"\\\\?\\UNC\\", 8) != 0)
        return wcslen(wszPath) < 7 ? wcslen(wszPath) : 7;
    size_t i = 8;
    for (int iPart = 0; iPart < 2 && wszPath[i] != L'\0'; ++iPart) {
        while (wszPath[i] != L'\0' && wszPath[i] != L'\\')
            ++i;
        if (wszPath[i] == L'\\')
            ++i;
    }
    return i;
}

// Drops separators at the end, the root's own aside.
void trimSeparators(WCHAR *wszPath)
{
    size_t uRoot = rootLength(wszPath);
    size_t uLength = wcslen(wszPath);
    while (uLength > uRoot && wszPath[uLength - 1] == L'\\')
        wszPath[--uLength] = L'\0';
}

bool append(WidePath *pPath, const WCHAR *wszMore, size_t uLength)
{
    size_t uHave = wcslen(pPath->wsz);
    if (uHave + uLength >= WIDE_MAX_PATH)
        return false;
    wmemcpy(pPath->wsz + uHave, wszMore, uLength);
    pPath->wsz[uHave + uLength] = L'\0';
    return true;
}

bool appendName(WidePath *pPath, const WCHAR *wszName)
{
    size_t uHave = wcslen(pPath->wsz);
    bool bSeparator = uHave > 0 && pPath->wsz[uHave - 1] != L'\\';
    return (!bSeparator || append(pPath, L"\\", 1)) && append(pPath, wszName, wcslen(wszName));
}

// The path with every component as the folder lists it: a short (8.3)
// name spelled out long, the case as stored. The search of a component
// holds no wildcard (the spelling has none), so it finds that entry alone.
// GetLongPathNameW is no help: Wine gives a "\\?\" path back unchanged.
bool spelledOut(const WidePath &path, WidePath *pLong)
{
    size_t uRoot = rootLength(path.wsz);
    wcsncpy(pLong->wsz, path.wsz, uRoot);
    pLong->wsz[uRoot] = L'\0';
    for (size_t i = uRoot; path.wsz[i] != L'\0';) {
        size_t uStart = i;
        while (path.wsz[i] != L'\0' && path.wsz[i] != L'\\')
            ++i;
        WidePath component;
        wcscpy(component.wsz, pLong->wsz);
        if (!append(&component, path.wsz + uStart, i - uStart))
            return false;
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW(component.wsz, &data);
        if (hFind == INVALID_HANDLE_VALUE)
            return false;
        FindClose(hFind);
        if (!append(pLong, data.cFileName, wcslen(data.cFileName)))
            return false;
        while (path.wsz[i] == L'\\')
            ++i;
        if (path.wsz[i] != L'\0' && !append(pLong, L"\\", 1))
            return false;
    }
    return true;
}

// What KERNEL32 gained after Windows 95 and NT 4.0 is looked up when it is
// needed, never named in the import table: the loader of those systems
// refuses a program that imports a function they do not export. Null where
// the system lacks it.
template <typename Function>
Function kernelFunction(const char *szName)
{
    FARPROC pfnFound = GetProcAddress(GetModuleHandleA("kernel32.dll"), szName);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(pfnFound));
}

typedef DWORD(WINAPI *FinalPathFunction)(HANDLE, LPWSTR, DWORD, DWORD);

FinalPathFunction finalPathFunction()
{
    static FinalPathFunction pfnFinalPath = nullptr;
    if (pfnFinalPath == nullptr)
        pfnFinalPath = kernelFunction<FinalPathFunction>("GetFinalPathNameByHandleW");
    return pfnFinalPath;
}

typedef BOOL(WINAPI *VolumePathFunction)(LPCWSTR, LPWSTR, DWORD);

// The root of the volume that holds a full path. Volumes mounted in folders
// came with Windows 2000, and GetVolumePathNameW with them; before, every
// volume is a drive or a share, whose root begins the path.
bool volumeRootOf(const WidePath &path, WidePath *pVolume)
{
    static VolumePathFunction pfnVolumePath = nullptr;
    if (pfnVolumePath == nullptr)
        pfnVolumePath = kernelFunction<VolumePathFunction>("GetVolumePathNameW");
    if (pfnVolumePath != nullptr)
        return pfnVolumePath(path.wsz, pVolume->wsz, WIDE_MAX_PATH) != 0;
    size_t uRoot = rootLength(path.wsz);
    wmemcpy(pVolume->wsz, path.wsz, uRoot);
    pVolume->wsz[uRoot] = L'\0';
    return uRoot > 0 && path.wsz[uRoot - 1] == L'\\';
}

// The "\\?\" path an open object resolves to.
bool finalPathOf(FinalPathFunction pfnFinalPath, HANDLE hObject, WidePath *pFinal)
{
    DWORD dwLength = pfnFinalPath(hObject, pFinal->wsz, WIDE_MAX_PATH, 0);
    if (dwLength == 0 || dwLength >= WIDE_MAX_PATH)
        return false;
    trimSeparators(pFinal->wsz);
    return true;
}

bool upperCased(const WCHAR *wszText, size_t uLength, WidePath *pUpper)
{
    int iLength = static_cast<int>(uLength);
    return uLength == 0
        || LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wszText, iLength, pUpper->wsz, WIDE_MAX_PATH) == iLength;
}

// Compares ignoring case as the file system does.
bool sameObjectPath(const WCHAR *wszLeft, const WCHAR *wszRight)
{
    size_t uLength = wcslen(wszLeft);
    WidePath left;
    WidePath right;
    return uLength == wcslen(wszRight) && upperCased(wszLeft, uLength, &left) && upperCased(wszRight, uLength, &right)
        && wmemcmp(left.wsz, right.wsz, uLength) == 0;
}

// True when hObject, opened through path, is the object the path names and
// was reached through no link: it resolves to the path spelled out, below
// where its drive resolves to (a substituted drive or Wine's drive folder
// is the drive's own mapping). A symbolic link, junction or mount point in
// any part of the path resolves elsewhere. Under Wine this is also what
// gives a Unix link away, which it shows as a plain file. Windows before
// Vista cannot tell the final path; it has no symbolic links, and the
// reparse attributes tell the rest.
bool resolvesToItself(HANDLE hObject, const WidePath &path)
{
    FinalPathFunction pfnFinalPath = finalPathFunction();
    if (pfnFinalPath == nullptr)
        return true;
    WidePath trimmed;
    wcscpy(trimmed.wsz, path.wsz);
    trimSeparators(trimmed.wsz);
    WidePath expected;
    WidePath longPath;
    WidePath root;
    WidePath final;
    size_t uRoot = rootLength(trimmed.wsz);
    wcsncpy(root.wsz, trimmed.wsz, uRoot);
    root.wsz[uRoot] = L'\0';
    ScopedHandle rootHandle(CreateFileW(root.wsz, FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING, OPEN_ITSELF, nullptr));
    if (!rootHandle.isOpen() || !finalPathOf(pfnFinalPath, rootHandle.get(), &expected) || !spelledOut(trimmed, &longPath)
        || !finalPathOf(pfnFinalPath, hObject, &final))
        return false;
    if (longPath.wsz[uRoot] != L'\0' && !appendName(&expected, longPath.wsz + uRoot))
        return false;
    return sameObjectPath(expected.wsz, final.wsz);
}

// Opens what a path names itself and refuses it, closed, unless it is a
// file or real folder the path reaches through no link. *pInfo receives
// what the handle tells of it.
HANDLE openItem(const WidePath &path, DWORD dwAccess, DWORD dwShare, DWORD dwFlags, BY_HANDLE_FILE_INFORMATION *pInfo)
{
    ScopedHandle item(CreateFileW(path.wsz, dwAccess, dwShare, nullptr, OPEN_EXISTING, dwFlags, nullptr));
    if (!item.isOpen())
        return nullptr;
    if (!GetFileInformationByHandle(item.get(), pInfo) || (pInfo->dwFileAttributes & NOT_AN_ITEM) != 0
        || !resolvesToItself(item.get(), path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return item.release();
}

// Checks what a path names before the caller changes it by path: a file or
// real folder reached through no link. *pdwAttributes, when given,
// receives its attributes.
bool checkItem(const char *szPath, WidePath *pPath, DWORD *pdwAttributes)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!toWidePath(szPath, pPath))
        return false;
    ScopedHandle item(openItem(*pPath, FILE_READ_ATTRIBUTES, SHARE_ALL, OPEN_ITSELF, &info));
    if (!item.isOpen())
        return false;
    if (pdwAttributes != nullptr)
        *pdwAttributes = info.dwFileAttributes;
    return true;
}

// The folder part of a full path, for a look at where a new name goes.
void parentOf(const WidePath &path, WidePath *pParent)
{
    wcscpy(pParent->wsz, path.wsz);
    trimSeparators(pParent->wsz);
    size_t uRoot = rootLength(pParent->wsz);
    size_t uLength = wcslen(pParent->wsz);
    while (uLength > uRoot && pParent->wsz[uLength - 1] != L'\\')
        --uLength;
    pParent->wsz[uLength] = L'\0';
    trimSeparators(pParent->wsz);
}

// A folder, opened so that it cannot be renamed or deleted while it is
// open, and refused unless it is a real folder reached through no link.
HANDLE openFolder(const WidePath &folder)
{
    BY_HANDLE_FILE_INFORMATION info;
    ScopedHandle handle(openItem(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ITSELF, &info));
    if (!handle.isOpen())
        return nullptr;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return nullptr;
    }
    return handle.release();
}

// The bytes of one cluster and of one sector of the volume that holds the
// file's path; both 0 when the system does not tell.
void setGeometry(OpenedFile *pOpen)
{
    WidePath volume;
    DWORD dwSectorsPerCluster;
    DWORD dwBytesPerSector;
    DWORD dwFreeClusters;
    DWORD dwTotalClusters;
    pOpen->uClusterBytes = 0;
    pOpen->uSectorBytes = 0;
    if (!volumeRootOf(pOpen->path, &volume)
        || !GetDiskFreeSpaceW(volume.wsz, &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters, &dwTotalClusters))
        return;
    pOpen->uClusterBytes = static_cast<ufsize>(dwSectorsPerCluster) * dwBytesPerSector;
    pOpen->uSectorBytes = dwBytesPerSector;
}

// Takes a free entry of the handle table for a file opened by path with
// the sharing dwShare.
int16_t toHandle(HANDLE hFile, const WidePath &path, DWORD dwShare)
{
    for (int i = 0; i < MAX_OPEN_FILES; ++i) {
        OpenedFile *pOpen = &aOpenFiles[i];
        if (pOpen->hFile == nullptr) {
            pOpen->hFile = hFile;
            pOpen->hStored = nullptr;
            pOpen->bSharesReading = (dwShare & FILE_SHARE_READ) != 0;
            wcscpy(pOpen->path.wsz, path.wsz);
            setGeometry(pOpen);
            return static_cast<int16_t>(FIRST_HANDLE + i);
        }
    }
    CloseHandle(hFile);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return -1;
}

// The entry of the handle table behind a handle, null for a number that
// is no handle.
OpenedFile *openedFileOf(int16_t iFile)
{
    if (iFile < FIRST_HANDLE || iFile >= FIRST_HANDLE + MAX_OPEN_FILES)
        return nullptr;
    return &aOpenFiles[iFile - FIRST_HANDLE];
}

// The open file behind a handle, null for a handle that is not open.
HANDLE fromHandle(int16_t iFile)
{
    const OpenedFile *pOpen = openedFileOf(iFile);
    return pOpen != nullptr ? pOpen->hFile : nullptr;
}

// Opens an existing regular disk file for reading and writing, itself and
// reached through no link. With bSingleLink a file with more than one hard
// link is refused: its data belongs to names outside the target too.
// *pPath receives the full path it was opened by.
HANDLE openRegularFile(const char *szPath, DWORD dwShare, bool bSingleLink, WidePath *pPath)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!toWidePath(szPath, pPath))
        return nullptr;
    ScopedHandle file(openItem(*pPath, GENERIC_READ | GENERIC_WRITE, dwShare, FILE_FLAG_OPEN_REPARSE_POINT, &info));
    if (!file.isOpen())
        return nullptr;
    if (GetFileType(file.get()) != FILE_TYPE_DISK || (info.dwFileAttributes & NOT_REGULAR) != 0
        || (bSingleLink && info.nNumberOfLinks != 1)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file.release();
}

// Positions and lengths go in two 32-bit halves, the form every Win32
// system takes (SetFilePointerEx and GetFileSizeEx came with Windows 2000).
// A result of all ones in the low half is a failure only when the system
// says so.
bool movePosition(HANDLE hFile, int64_t iDistance, DWORD dwMethod, ufsize *puPosition)
{
    LONG lHigh = static_cast<LONG>(iDistance >> 32);
    SetLastError(NO_ERROR);
    DWORD dwLow = SetFilePointer(hFile, static_cast<LONG>(iDistance & 0xFFFFFFFF), &lHigh, dwMethod);
    if (dwLow == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return false;
    if (puPosition != nullptr)
        *puPosition = (static_cast<ufsize>(static_cast<DWORD>(lHigh)) << 32) | dwLow;
    return true;
}

bool fileLength(HANDLE hFile, ufsize *puLength)
{
    DWORD dwHigh = 0;
    SetLastError(NO_ERROR);
    DWORD dwLow = GetFileSize(hFile, &dwHigh);
    if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    *puLength = (static_cast<ufsize>(dwHigh) << 32) | dwLow;
    return true;
}

bool setPosition(HANDLE hFile, ufsize uOffset)
{
    return uOffset <= static_cast<ufsize>(INT64_MAX)
        && movePosition(hFile, static_cast<int64_t>(uOffset), FILE_BEGIN, nullptr);
}

// Sets the length and leaves the position where it was, as ftruncate does.
// A file already of that length is left alone: on a full disk Wine fails
// even to set a length that does not change.
bool setLength(HANDLE hFile, ufsize uLength)
{
    ufsize uPresent;
    if (fileLength(hFile, &uPresent) && uPresent == uLength)
        return true;
    ufsize uPosition;
    if (!movePosition(hFile, 0, FILE_CURRENT, &uPosition) || !setPosition(hFile, uLength))
        return false;
    bool bOk = SetEndOfFile(hFile) != 0;
    return setPosition(hFile, uPosition) && bOk;
}

bool isDiskFull(DWORD dwError)
{
    return dwError == ERROR_DISK_FULL || dwError == ERROR_HANDLE_DISK_FULL || dwError == ERROR_FILE_TOO_LARGE;
}

int64_t ticksOf(const FILETIME &ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME fileTimeOf(uint64_t uTicks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(uTicks);
    ft.dwHighDateTime = static_cast<DWORD>(uTicks >> 32);
    return ft;
}

// The DOS stamp of a file time in local time. DOS counts from 1980 to 2107;
// times outside get the nearest end.
void dosStampOf(const FILETIME &ftUniversal, uint16_t *puDate, uint16_t *puTime)
{
    FILETIME ftLocal;
    WORD wDate;
    WORD wTime;
    if (FileTimeToLocalFileTime(&ftUniversal, &ftLocal) && FileTimeToDosDateTime(&ftLocal, &wDate, &wTime)) {
        *puDate = wDate;
        *puTime = wTime;
        return;
    }
    SYSTEMTIME st;
    bool bLate = FileTimeToSystemTime(&ftUniversal, &st) && st.wYear > 2107;
    *puDate = bLate ? static_cast<uint16_t>((127 << 9) | (12 << 5) | 31) : static_cast<uint16_t>((1 << 5) | 1);
    *puTime = bLate ? static_cast<uint16_t>((23 << 11) | (59 << 5) | 29) : 0;
}

// The handle of dosReadStored, opened at the first read: reading only, and
// sharing the reading and writing of the file's own handle. It must reach
// the file that was opened.
HANDLE storedHandle(OpenedFile *pOpen)
{
    if (pOpen->hStored != nullptr)
        return pOpen->hStored;
    ScopedHandle stored(CreateFileW(pOpen->path.wsz, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_NO_BUFFERING | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION own;
    BY_HANDLE_FILE_INFORMATION other;
    if (!stored.isOpen() || !GetFileInformationByHandle(pOpen->hFile, &own) || !GetFileInformationByHandle(stored.get(), &other)
        || own.dwVolumeSerialNumber != other.dwVolumeSerialNumber || own.nFileIndexHigh != other.nFileIndexHigh
        || own.nFileIndexLow != other.nFileIndexLow)
        return nullptr;
    pOpen->hStored = stored.release();
    return pOpen->hStored;
}

// Allocated once and kept: VirtualAlloc gives whole pages.
uint8_t *bounceBuffer()
{
    static void *pBounce = nullptr;
    if (pBounce == nullptr)
        pBounce = VirtualAlloc(nullptr, BOUNCE_BYTES, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    return static_cast<uint8_t *>(pBounce);
}

// Reads uLength bytes at uOffset through an unbuffered handle, at most the
// bounce buffer at a time, from the sector boundary before the range to the
// one after it. A sector size the system did not tell, or that the bounce
// buffer cannot hold aligned, fails.
bool readSectors(HANDLE hStored, ufsize uSector, ufsize uOffset, uint8_t *pData, uint16_t uLength, uint16_t *puRead)
{
    uint8_t *pBounce = bounceBuffer();
    if (pBounce == nullptr || uSector == 0 || (uSector & (uSector - 1)) != 0 || uSector > BOUNCE_BYTES)
        return false;
    DWORD dwDone = 0;
    while (dwDone < uLength) {
        const ufsize uAt = uOffset + dwDone;
        const DWORD dwLead = static_cast<DWORD>(uAt % uSector);
        const DWORD dwWant = uLength - dwDone < BOUNCE_BYTES - dwLead ? uLength - dwDone : BOUNCE_BYTES - dwLead;
        const DWORD dwSector = static_cast<DWORD>(uSector);
        const DWORD dwAsk = (dwLead + dwWant + dwSector - 1) / dwSector * dwSector;
        DWORD dwGot = 0;
        if (!setPosition(hStored, uAt - dwLead) || !ReadFile(hStored, pBounce, dwAsk, &dwGot, nullptr))
            return false;
        const DWORD dwHeld = dwGot > dwLead ? dwGot - dwLead : 0;
        const DWORD dwCopied = dwHeld < dwWant ? dwHeld : dwWant;
        memcpy(pData + dwDone, pBounce + dwLead, dwCopied);
        dwDone += dwCopied;
        *puRead = static_cast<uint16_t>(dwDone);
        if (dwCopied < dwWant)
            break;
    }
    return true;
}

bool runningOnWine()
{
    static int iWine = -1;
    if (iWine < 0)
        iWine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr ? 1 : 0;
    return iWine == 1;
}

// The name of a listed entry as the core gets it; true when that is the
// name itself. A name that is no plain name (see isPlainName) or that the
// code page cannot hold exactly comes with '?' for each character that is
// no name character or has no ANSI form, so that it still shows in
// messages; and whatever it becomes, it is no plain name, so every call
// here refuses it and the core reports it as failed.
bool listedName(const WCHAR *wszName, char *szName)
{
    size_t uLength = wcslen(wszName);
    if (isDotName(wszName, uLength)) {
        szName[0] = '.';
        szName[1] = uLength == 2 ? '.' : '\0';
        szName[2] = '\0';
        return true;
    }
    bool bExact = false;
    if (isPlainName(wszName, uLength) && toAnsi(wszName, szName, DOS_MAX_PATH, &bExact) && bExact)
        return true;
    WCHAR wszShown[DOS_MAX_PATH];
    size_t uShown = uLength < DOS_MAX_PATH - 2 ? uLength : DOS_MAX_PATH - 2;
    for (size_t i = 0; i < uShown; ++i)
        wszShown[i] = isNameCharacter(wszName[i]) ? wszName[i] : L'?';
    wszShown[uShown] = L'\0';
    if (!toAnsi(wszShown, szName, DOS_MAX_PATH - 1, &bExact))
        strcpy(szName, "?");
    WCHAR wszBack[DOS_MAX_PATH];
    size_t uName = strlen(szName);
    if (toWide(szName, wszBack, DOS_MAX_PATH) && isPlainName(wszBack, wcslen(wszBack))) {
        szName[uName] = '?';
        szName[uName + 1] = '\0';
    }
    return false;
}

// Under Wine a Unix symbolic link to a file is no reparse point to a Win32
// program, and every call on it acts on its target; it resolves elsewhere
// than to its folder and its own name. What cannot be looked at is kept:
// the core's own calls refuse it then, and it is reported.
bool isWineFileLink(const WidePath &folder, const WidePath &folderFinal, const WCHAR *wszName)
{
    FinalPathFunction pfnFinalPath = finalPathFunction();
    WidePath entry;
    WidePath expected;
    WidePath final;
    if (pfnFinalPath == nullptr)
        return false;
    wcscpy(entry.wsz, folder.wsz);
    wcscpy(expected.wsz, folderFinal.wsz);
    if (!appendName(&entry, wszName) || !appendName(&expected, wszName))
        return false;
    ScopedHandle item(CreateFileW(entry.wsz, FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING, OPEN_ITSELF, nullptr));
    return item.isOpen() && finalPathOf(pfnFinalPath, item.get(), &final) && !sameObjectPath(expected.wsz, final.wsz);
}

// One listing of a folder: its entries as FindFirstFileW returns them.
struct FolderSnapshot {
    WIN32_FIND_DATAW *pEntries;
    size_t uCount;
};

bool appendEntry(FolderSnapshot *pSnapshot, size_t *puCapacity, const WIN32_FIND_DATAW &data)
{
    if (pSnapshot->uCount == *puCapacity) {
        size_t uCapacity = *puCapacity == 0 ? 16 : *puCapacity * 2;
        void *pGrown = realloc(pSnapshot->pEntries, uCapacity * sizeof(WIN32_FIND_DATAW));
        if (pGrown == nullptr)
            return false;
        pSnapshot->pEntries = static_cast<WIN32_FIND_DATAW *>(pGrown);
        *puCapacity = uCapacity;
    }
    WIN32_FIND_DATAW *pEntry = &pSnapshot->pEntries[pSnapshot->uCount++];
    *pEntry = data;
    // The find data carries the reparse tag only for reparse points, and
    // Wine leaves it out even then (the caller clears it, so it reads 0).
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        pEntry->dwReserved0 = 0;
    return true;
}

// Reads every entry of a folder once, so that what the caller does to the
// folder afterwards cannot disturb the walk. An empty folder (a drive root
// without "." and "..") gives an empty snapshot.
bool takeSnapshot(const WidePath &folder, FolderSnapshot *pSnapshot)
{
    WidePath search;
    wcscpy(search.wsz, folder.wsz);
    if (!appendName(&search, L"*"))
        return false;
    WIN32_FIND_DATAW data = {};
    HANDLE hFind = FindFirstFileW(search.wsz, &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    size_t uCapacity = 0;
    bool bOk = true;
    do {
        bOk = appendEntry(pSnapshot, &uCapacity, data);
        memset(&data, 0, sizeof data);
    } while (bOk && FindNextFileW(hFind, &data));
    if (bOk && GetLastError() != ERROR_NO_MORE_FILES)
        bOk = false;
    FindClose(hFind);
    return bOk;
}

void freeSnapshot(FolderSnapshot *pSnapshot)
{
    free(pSnapshot->pEntries);
    pSnapshot->pEntries = nullptr;
    pSnapshot->uCount = 0;
}

// A folder being listed: its full path, and where it resolves to.
struct ListedFolder {
    WidePath path;
    WidePath final;
};

// Adds an entry of a listing to the results when it is a regular file or
// real folder whose hidden, system and folder bits are all in the mask and
// whose name matches: its long name, or else, for a pattern without
// wildcards, its short (8.3) name, which the result then carries. The
// system's own search lets a wildcard match short names too, so that *.txt
// takes a.txt2 by A~1.TXT and *.doc every .docx; here it matches long
// names only.
bool addFindResult(DosFind *pFind, const ListedFolder &folder, const WIN32_FIND_DATAW &entry, const char *szWildcard,
    uint8_t uMask)
{
    const uint8_t uNeedsMask = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    uint8_t uAttrib = static_cast<uint8_t>(entry.dwFileAttributes & DOS_ATTRIBUTE_BITS);
    if ((entry.dwFileAttributes & NOT_AN_ITEM) != 0 || (uAttrib & uNeedsMask & ~uMask) != 0)
        return true;
    char szLong[DOS_MAX_PATH];
    char szShort[DOS_MAX_PATH];
    bool bPlain = listedName(entry.cFileName, szLong);
    bool bShort = bPlain && entry.cAlternateFileName[0] != L'\0' && listedName(entry.cAlternateFileName, szShort);
    const char *szName = nullptr;
    if (dosMatchWildcard(szWildcard, szLong))
        szName = szLong;
    else if (bShort && strpbrk(szWildcard, "*?") == nullptr && dosMatchWildcard(szWildcard, szShort))
        szName = szShort;
    if (szName == nullptr)
        return true;
    if (bPlain && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && runningOnWine()
        && isWineFileLink(folder.path, folder.final, entry.cFileName))
        return true;
    return findResultsAdd(pFind, szName, uAttrib);
}

// Where the folder part of a pattern ends: after its last separator, or
// after a bare drive "X:".
size_t folderPartLength(const char *szPattern)
{
    size_t uLength = 0;
    for (size_t i = 0; szPattern[i] != '\0'; ++i) {
        if (szPattern[i] == '\\' || szPattern[i] == '/')
            uLength = i + 1;
    }
    if (uLength == 0 && szPattern[0] != '\0' && szPattern[1] == ':')
        uLength = 2;
    return uLength;
}

// The search of dosFindFirst from the folder on; false when the folder
// cannot be listed. The folder is held open meanwhile, so that it stays
// the folder that was checked.
bool listMatches(const char *szFolder, const char *szWildcard, uint8_t uMask, DosFind *pFind)
{
    ListedFolder folder;
    if (!toWidePath(szFolder, &folder.path))
        return false;
    trimSeparators(folder.path.wsz);
    ScopedHandle handle(openFolder(folder.path));
    FinalPathFunction pfnFinalPath = finalPathFunction();
    if (!handle.isOpen() || (pfnFinalPath != nullptr && !finalPathOf(pfnFinalPath, handle.get(), &folder.final)))
        return false;
    FolderSnapshot snapshot = {};
    bool bOk = takeSnapshot(folder.path, &snapshot) && findResultsStart(pFind);
    for (size_t i = 0; bOk && i < snapshot.uCount; ++i)
        bOk = addFindResult(pFind, folder, snapshot.pEntries[i], szWildcard, uMask);
    freeSnapshot(&snapshot);
    return bOk;
}

} // namespace

// Standard handles are no numbers that a file opened later could take.
void dosOpenStandardStreams()
{
}

// Sharing only reading keeps other writers out while the file is open, and
// makes the open fail while another process has it open for writing. A
// process that only reads the file does not stop the erase: it cannot
// change what is overwritten, and from then on it reads the new data. If
// it does not share deletion, the renames and the deletion fail and the
// core reports the file as wiped but not deleted.
int16_t dosOpen(const char *szPath)
{
    WidePath path;
    HANDLE hFile = openRegularFile(szPath, FILE_SHARE_READ, true, &path);
    return hFile != nullptr ? toHandle(hFile, path, FILE_SHARE_READ) : -1;
}

// The sharing mode of dosOpen and dosOpenUnshared holds for as long as the
// handle is open.
bool dosHeldExclusively(int16_t)
{
    return true;
}

// Without sharing, the open fails while any other handle to the file is
// open, in this process or another.
int16_t dosOpenUnshared(const char *szPath, bool *pbInUse)
{
    *pbInUse = false;
    WidePath path;
    HANDLE hFile = openRegularFile(szPath, 0, false, &path);
    if (hFile == nullptr) {
        *pbInUse = GetLastError() == ERROR_SHARING_VIOLATION;
        return -1;
    }
    return toHandle(hFile, path, 0);
}

// CREATE_NEW fails for any existing name, a link included, so nothing is
// truncated or followed; the folder it goes into is looked at first.
int16_t dosCreateNew(const char *szPath, bool *pbExists)
{
    *pbExists = false;
    WidePath path;
    WidePath parent;
    if (!toWidePath(szPath, &path))
        return -1;
    parentOf(path, &parent);
    ScopedHandle folder(openFolder(parent));
    if (!folder.isOpen())
        return -1;
    const DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE hFile
        = CreateFileW(path.wsz, GENERIC_READ | GENERIC_WRITE, dwShare, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD dwError = GetLastError();
        *pbExists = dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS;
        return -1;
    }
    return toHandle(hFile, path, dwShare);
}

bool dosClose(int16_t iFile)
{
    OpenedFile *pOpen = openedFileOf(iFile);
    if (pOpen == nullptr || pOpen->hFile == nullptr)
        return false;
    const bool bStoredClosed = pOpen->hStored == nullptr || CloseHandle(pOpen->hStored) != 0;
    const bool bClosed = CloseHandle(pOpen->hFile) != 0;
    pOpen->hFile = nullptr;
    pOpen->hStored = nullptr;
    return bClosed && bStoredClosed;
}

// A full disk makes Windows refuse the whole request, where DOS writes what
// fits: the rest is offered in ever smaller pieces until not even one byte
// goes in, so that the last free cluster and the slack of the file's last
// cluster get covered too.
bool dosWrite(int16_t iFile, const void *pData, uint16_t uLength, uint16_t *puWritten)
{
    const char *pBytes = static_cast<const char *>(pData);
    HANDLE hFile = fromHandle(iFile);
    ufsize uStart = 0;
    bool bOk = hFile != nullptr && movePosition(hFile, 0, FILE_CURRENT, &uStart);
    DWORD dwDone = 0;
    DWORD dwPiece = uLength;
    while (bOk && dwDone < uLength && dwPiece > 0) {
        DWORD dwRequest = uLength - dwDone < dwPiece ? uLength - dwDone : dwPiece;
        DWORD dwWritten = 0;
        BOOL bWritten = WriteFile(hFile, pBytes + dwDone, dwRequest, &dwWritten, nullptr);
        dwDone += dwWritten <= dwRequest ? dwWritten : 0;
        if (bWritten) {
            if (dwWritten == 0)
                break;
            continue;
        }
        if (!isDiskFull(GetLastError())) {
            bOk = false;
            break;
        }
        // Systems differ in where a refused write leaves the position.
        bOk = setPosition(hFile, uStart + dwDone);
        dwPiece /= 2;
    }
    if (puWritten != nullptr)
        *puWritten = static_cast<uint16_t>(dwDone);
    return bOk;
}

bool dosCommit(int16_t iFile)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && FlushFileBuffers(hFile) != 0;
}

// Read through a second handle that does not buffer (FILE_FLAG_NO_BUFFERING),
// so that the disk answers, not the system's cache; the file's own handle,
// and so its position, is not touched. Such a handle reads whole sectors into
// sector-aligned memory: the sectors around the asked range go into the
// bounce buffer and the range is copied out. Wine 8 ignores the flag
// (measured): it opens the Unix file without O_DIRECT, takes unaligned reads,
// and what such a handle read stays in the host's page cache (fincore), so
// under Wine that cache may answer. A file opened unshared (the cluster tip)
// admits no second handle, from this process neither: it is read through its
// own handle, which the cache may answer, and its position is put back.
bool dosReadStored(int16_t iFile, ufsize uOffset, void *pData, uint16_t uLength, uint16_t *puRead)
{
    *puRead = 0;
    OpenedFile *pOpen = openedFileOf(iFile);
    if (pOpen == nullptr || pOpen->hFile == nullptr)
        return false;
    if (pOpen->bSharesReading) {
        HANDLE hStored = storedHandle(pOpen);
        return hStored != nullptr
            && readSectors(hStored, pOpen->uSectorBytes, uOffset, static_cast<uint8_t *>(pData), uLength, puRead);
    }
    ufsize uPosition = 0;
    if (!movePosition(pOpen->hFile, 0, FILE_CURRENT, &uPosition) || !setPosition(pOpen->hFile, uOffset))
        return false;
    DWORD dwRead = 0;
    const bool bRead = ReadFile(pOpen->hFile, pData, uLength, &dwRead, nullptr) != 0;
    *puRead = static_cast<uint16_t>(dwRead);
    return setPosition(pOpen->hFile, uPosition) && bRead;
}

bool dosSeekSet(int16_t iFile, ufsize uOffset)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && setPosition(hFile, uOffset);
}

bool dosSeekEnd(int16_t iFile, ufsize *puLength)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && movePosition(hFile, 0, FILE_END, puLength);
}

bool dosSetLength(int16_t iFile, ufsize uLength)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && setLength(hFile, uLength);
}

// iHost holds the creation, access and write times as FILETIME ticks.
bool dosGetFileStamp(int16_t iFile, DosFileStamp *pStamp)
{
    HANDLE hFile = fromHandle(iFile);
    FILETIME ftCreation;
    FILETIME ftAccess;
    FILETIME ftWrite;
    if (hFile == nullptr || !GetFileTime(hFile, &ftCreation, &ftAccess, &ftWrite))
        return false;
    memset(pStamp->iHost, 0, sizeof pStamp->iHost);
    pStamp->iHost[0] = ticksOf(ftCreation);
    pStamp->iHost[1] = ticksOf(ftAccess);
    pStamp->iHost[2] = ticksOf(ftWrite);
    dosStampOf(ftWrite, &pStamp->uDate, &pStamp->uTime);
    return true;
}

bool dosSetFileStamp(int16_t iFile, const DosFileStamp *pStamp)
{
    HANDLE hFile = fromHandle(iFile);
    if (hFile == nullptr)
        return false;
    FILETIME ftCreation = fileTimeOf(static_cast<uint64_t>(pStamp->iHost[0]));
    FILETIME ftAccess = fileTimeOf(static_cast<uint64_t>(pStamp->iHost[1]));
    FILETIME ftWrite = fileTimeOf(static_cast<uint64_t>(pStamp->iHost[2]));
    return SetFileTime(hFile, &ftCreation, &ftAccess, &ftWrite) != 0;
}

// All three times of the file, creation included, so that none of them
// tells when it was made or used.
bool dosSetTimes(int16_t iFile, uint32_t uTime)
{
    HANDLE hFile = fromHandle(iFile);
    FILETIME ft = fileTimeOf(UNIX_EPOCH_IN_FILETIME + uTime * FILETIME_TICKS_PER_SECOND);
    return hFile != nullptr && SetFileTime(hFile, &ft, &ft, &ft) != 0;
}

bool dosGetFileId(int16_t iFile, DosFileId *pId)
{
    HANDLE hFile = fromHandle(iFile);
    BY_HANDLE_FILE_INFORMATION info;
    if (hFile == nullptr || !GetFileInformationByHandle(hFile, &info))
        return false;
    pId->uVolume = info.dwVolumeSerialNumber;
    pId->uIndex = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool dosIsSameFile(const char *szPath, const DosFileId *pId)
{
    WidePath path;
    BY_HANDLE_FILE_INFORMATION info;
    if (!toWidePath(szPath, &path))
        return false;
    ScopedHandle item(openItem(path, FILE_READ_ATTRIBUTES, SHARE_ALL, OPEN_ITSELF, &info));
    return item.isOpen() && (info.dwFileAttributes & NOT_REGULAR) == 0 && info.dwVolumeSerialNumber == pId->uVolume
        && ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == pId->uIndex;
}

// Sparse files are rare on Windows and their holes cost nothing to write
// over in the fill's sizes, so all of the file counts as data.
bool dosFindData(int16_t, ufsize uFrom, ufsize *puStart, ufsize *puEnd)
{
    *puStart = uFrom;
    *puEnd = UINT64_MAX;
    return true;
}

// The rest of the file's last cluster: a length on a cluster boundary has
// none, and neither has a file whose volume did not tell its clusters.
ufsize dosTipLength(int16_t iFile)
{
    const OpenedFile *pOpen = openedFileOf(iFile);
    ufsize uLength;
    if (pOpen == nullptr || pOpen->hFile == nullptr || pOpen->uClusterBytes == 0
        || !fileLength(pOpen->hFile, &uLength))
        return 0;
    const ufsize uUsed = uLength % pOpen->uClusterBytes;
    return uUsed != 0 ? pOpen->uClusterBytes - uUsed : 0;
}

// NTFS keeps a small file's data in the file's record in the MFT, where no
// cluster holds it: the volume gives no retrieval pointers for it and
// answers that the file has no clusters to map (ERROR_HANDLE_EOF), as it
// does for a file without data. A record holds less than a cluster, so only
// files shorter than one are asked about; Wine, which maps no clusters,
// answers no for every file.
bool dosDataInRecord(int16_t iFile)
{
    const OpenedFile *pOpen = openedFileOf(iFile);
    ufsize uLength = 0;
    if (pOpen == nullptr || pOpen->hFile == nullptr || !fileLength(pOpen->hFile, &uLength) || uLength == 0
        || uLength >= pOpen->uClusterBytes)
        return false;
    STARTING_VCN_INPUT_BUFFER start;
    start.StartingVcn.QuadPart = 0;
    RETRIEVAL_POINTERS_BUFFER pointers;
    DWORD dwReturned = 0;
    return !DeviceIoControl(pOpen->hFile, FSCTL_GET_RETRIEVAL_POINTERS, &start, sizeof start, &pointers, sizeof pointers,
                            &dwReturned, nullptr)
        && GetLastError() == ERROR_HANDLE_EOF;
}

// The alternate data streams of NTFS are not overwritten (see the README's
// limits): Wine, where this build is tested, keeps none, so no erasure of
// them could be checked.
bool dosEraseExtraData(int16_t)
{
    return true;
}

bool dosGetAttributes(const char *szPath, uint8_t *puAttrib)
{
    WidePath path;
    DWORD dwAttributes;
    if (!checkItem(szPath, &path, &dwAttributes))
        return false;
    *puAttrib = static_cast<uint8_t>(dwAttributes & DOS_ATTRIBUTE_BITS);
    return true;
}

// Replaces the DOS bits only; the folder bit and the host's own attributes
// stay as they are.
bool dosSetAttributes(const char *szPath, uint8_t uAttrib)
{
    WidePath path;
    DWORD dwAttributes;
    if (!checkItem(szPath, &path, &dwAttributes))
        return false;
    DWORD dwNew = (dwAttributes & HOST_ONLY_BITS) | (uAttrib & DOS_SETTABLE_BITS);
    return SetFileAttributesW(path.wsz, dwNew != 0 ? dwNew : FILE_ATTRIBUTE_NORMAL) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING an existing new name makes the call
// fail, and without MOVEFILE_COPY_ALLOWED nothing is copied to another
// drive.
bool dosRename(const char *szOldPath, const char *szNewPath)
{
    WidePath oldPath;
    WidePath newPath;
    return checkItem(szOldPath, &oldPath, nullptr) && toWidePath(szNewPath, &newPath)
        && MoveFileExW(oldPath.wsz, newPath.wsz, 0) != 0;
}

bool dosDelete(const char *szPath)
{
    WidePath path;
    return checkItem(szPath, &path, nullptr) && DeleteFileW(path.wsz) != 0;
}

bool dosRemoveFolder(const char *szPath)
{
    WidePath path;
    return checkItem(szPath, &path, nullptr) && RemoveDirectoryW(path.wsz) != 0;
}

// A folder handle opened for writing can be flushed: the system writes out
// the folder's entries. Windows may refuse a user who is no administrator
// the open or the flush, and offers no other way to force the entries out;
// a commit refused for rights (ERROR_ACCESS_DENIED) is left to the file
// system, which writes them out itself, and counts as done, or no erase by
// an ordinary user could succeed. Any other failure is one.
bool dosCommitFolder(const char *szPath)
{
    WidePath path;
    WidePath parent;
    if (!toWidePath(szPath, &path))
        return false;
    parentOf(path, &parent);
    ScopedHandle folder(CreateFileW(parent.wsz, GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING, OPEN_ITSELF, nullptr));
    if (folder.isOpen() && FlushFileBuffers(folder.get()))
        return true;
    return GetLastError() == ERROR_ACCESS_DENIED;
}

// Only reparse points that stand for another name (symbolic links,
// junctions, mount points) are links. Removing one removes the link, never
// its target. Other reparse points hold data of their own; they stay, and
// so does the folder.
bool dosRemoveLinks(const char *szFolder)
{
    WidePath folder;
    FolderSnapshot snapshot = {};
    if (!toWidePath(szFolder, &folder))
        return false;
    trimSeparators(folder.wsz);
    ScopedHandle handle(openFolder(folder));
    bool bOk = handle.isOpen() && takeSnapshot(folder, &snapshot);
    // Every link is tried, also after one could not be removed.
    for (size_t i = 0; i < snapshot.uCount; ++i) {
        const WIN32_FIND_DATAW &entry = snapshot.pEntries[i];
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsReparseTagNameSurrogate(entry.dwReserved0))
            continue;
        WidePath link;
        wcscpy(link.wsz, folder.wsz);
        bool bRemoved = appendName(&link, entry.cFileName)
            && ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(link.wsz) : DeleteFileW(link.wsz));
        bOk = bOk && bRemoved;
    }
    freeSnapshot(&snapshot);
    return bOk;
}

uint8_t dosNamesReach(const char *, char *)
{
    return DOS_NAMES_REACHED;
}

namespace {

typedef BOOL(WINAPI *VolumeInformationFunction)(LPCWSTR, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);

// The name of the file system that holds szPath ("NTFS", "FAT32", "ReFS"),
// with szPath as a wide path; false when it cannot be learnt. The wide
// volume query is bound at run time: Windows 95 has only a stub of it.
bool volumeFileSystem(const char *szPath, WidePath *pPath, WCHAR (&wszFileSystem)[MAX_PATH + 1])
{
    static VolumeInformationFunction pfnVolumeInformation = nullptr;
    if (pfnVolumeInformation == nullptr)
        pfnVolumeInformation = kernelFunction<VolumeInformationFunction>("GetVolumeInformationW");
    WidePath volume;
    return pfnVolumeInformation != nullptr && toWidePath(szPath, pPath) && volumeRootOf(*pPath, &volume)
        && pfnVolumeInformation(volume.wsz, nullptr, 0, nullptr, nullptr, nullptr, wszFileSystem, MAX_PATH + 1);
}

} // namespace

// ReFS writes new data beside the old; NTFS and FAT overwrite in place.
// ReFS came with Windows 8. A share names no drive letter.
uint8_t dosCopiesKept(const char *szPath, char *pcDrive)
{
    WidePath path;
    WCHAR wszFileSystem[MAX_PATH + 1];
    *pcDrive = '\0';
    if (!volumeFileSystem(szPath, &path, wszFileSystem))
        return DOS_COPIES_NONE;
    if (path.wsz[5] == L':')
        *pcDrive = dosUpperCase(static_cast<char>(path.wsz[4]));
    return wcscmp(wszFileSystem, L"ReFS") == 0 ? DOS_COPIES_COPY_ON_WRITE : DOS_COPIES_NONE;
}

// NTFS keeps alternate data streams, which this build leaves (the README).
uint8_t dosCoverage(const char *szPath)
{
    WidePath path;
    WCHAR wszFileSystem[MAX_PATH + 1];
    if (!volumeFileSystem(szPath, &path, wszFileSystem))
        return 0;
    return wcscmp(wszFileSystem, L"NTFS") == 0 ? DOS_COVERAGE_STREAMS_KEPT : 0;
}

// The long name is the name Windows goes by, and renaming it replaces it;
// the raw entries of a folder, where FAT keeps deleted names, are out of
// reach of a program that works through files, as the README says.
bool dosEraseLongName(const char *)
{
    return true;
}

bool dosEraseFreeNames(const char *)
{
    return true;
}

bool dosRootFolderFull(uint8_t)
{
    return false;
}

bool dosFindFirst(const char *szPattern, uint8_t uMask, DosFind *pFind)
{
    pFind->pHost = nullptr;
    pFind->bFailed = true;
    if (szPattern == nullptr || strlen(szPattern) >= HOST_MAX_PATH)
        return false;
    char szFolder[HOST_MAX_PATH];
    size_t uFolderLength = folderPartLength(szPattern);
    memcpy(szFolder, szPattern, uFolderLength);
    szFolder[uFolderLength] = '\0';
    if (uFolderLength == 0)
        strcpy(szFolder, ".");
    const bool bListed = listMatches(szFolder, szPattern + uFolderLength, uMask, pFind);
    pFind->bFailed = !bListed;
    return findResultsFirst(pFind, bListed);
}

// A drive's root, or a share's, by whatever spelling: T:\, t:, T:\A\..
bool dosIsRootFolder(const char *szPath)
{
    WidePath path;
    if (!toWidePath(szPath, &path))
        return false;
    trimSeparators(path.wsz);
    return wcslen(path.wsz) == rootLength(path.wsz);
}

typedef BOOL(WINAPI *FreeBytesFunction)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// The cluster geometry from GetDiskFreeSpaceW, the byte counts from
// GetDiskFreeSpaceExW, whose figures are not capped at 2 GB and tell what
// this user may fill. That call came with Windows 95 OSR2 and NT 4.0; where
// it is missing the cluster counts are all there is, and no quota holds
// back part of the free space.
bool dosGetDiskFree(uint8_t uDrive, DosDiskFree *pFree)
{
    if (uDrive < 1 || uDrive > 26)
        return false;
    WCHAR wszRoot[] = L"A:\\";
    wszRoot[0] = static_cast<WCHAR>(L'A' + uDrive - 1);
    DWORD dwSectorsPerCluster;
    DWORD dwBytesPerSector;
    DWORD dwFreeClusters;
    DWORD dwTotalClusters;
    ULARGE_INTEGER uliAvailable;
    ULARGE_INTEGER uliTotal;
    ULARGE_INTEGER uliFree;
    static FreeBytesFunction pfnFreeBytes = nullptr;
    if (pfnFreeBytes == nullptr)
        pfnFreeBytes = kernelFunction<FreeBytesFunction>("GetDiskFreeSpaceExW");
    if (!GetDiskFreeSpaceW(wszRoot, &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters, &dwTotalClusters))
        return false;
    ufsize uClusterBytes = static_cast<ufsize>(dwSectorsPerCluster) * dwBytesPerSector;
    if (uClusterBytes == 0)
        return false;
    if (pfnFreeBytes == nullptr) {
        uliTotal.QuadPart = dwTotalClusters * uClusterBytes;
        uliFree.QuadPart = dwFreeClusters * uClusterBytes;
        uliAvailable = uliFree;
    } else if (!pfnFreeBytes(wszRoot, &uliAvailable, &uliTotal, &uliFree))
        return false;
    pFree->uTotalClusters = uliTotal.QuadPart / uClusterBytes;
    pFree->uAvailClusters = uliAvailable.QuadPart / uClusterBytes;
    pFree->uSectorsPerCluster = dwSectorsPerCluster;
    pFree->uBytesPerSector = dwBytesPerSector;
    const ufsize uAllFree = uliFree.QuadPart / uClusterBytes;
    pFree->uReservedClusters = uAllFree > pFree->uAvailClusters ? uAllFree - pFree->uAvailClusters : 0;
    pFree->uReserveOwner = pFree->uReservedClusters != 0 ? DOS_RESERVE_QUOTA : DOS_RESERVE_NONE;
    return true;
}

// What Windows keeps back from files (the MFT zone, quotas) cannot be lent
// to the fill.
// Windows offers no way to have a file system write its bookkeeping to its
// place; where a fill file took clusters for it, the fill is made again.
bool dosSettleBookkeeping(uint8_t)
{
    return false;
}

bool dosReleaseReserve(uint8_t)
{
    return false;
}

void dosRestoreReserve()
{
}

uint16_t dosGetProcessId()
{
    return static_cast<uint16_t>(GetCurrentProcessId());
}

void dosNow(DosClock *pClock)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    *pClock = DosClock { now.wYear, static_cast<uint8_t>(now.wMonth), static_cast<uint8_t>(now.wDay),
                         static_cast<uint8_t>(now.wHour), static_cast<uint8_t>(now.wMinute),
                         static_cast<uint8_t>(now.wSecond), true };
}

uint32_t dosMilliseconds()
{
    return GetTickCount();
}

bool dosHostName(char *szName, uint16_t uSize)
{
    DWORD dwSize = uSize;
    if (GetComputerNameA(szName, &dwSize) != 0)
        return true;
    szName[0] = '\0';
    return false;
}

// Windows 95, 98 and ME report platform 1, the NT family 2.
void dosHostOs(char *szOs, uint16_t uSize)
{
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) == 0) {
        szOs[0] = '\0';
        return;
    }
    snprintf(szOs, uSize, "%s %lu.%lu build %lu", version.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Windows NT" : "Windows",
             version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber & 0xFFFF);
}

uint32_t dosLastError()
{
    return GetLastError();
}

// Through UTF-16 by hand: WideCharToMultiByte knows no UTF-8 on Windows 95.
bool dosNameToUtf8(const char *szName, DosTextSink pSink, void *pTarget)
{
    WCHAR wszName[HOST_MAX_PATH];
    const bool bValid = toWide(szName, wszName, HOST_MAX_PATH);
    if (!bValid && MultiByteToWideChar(CP_ACP, 0, szName, -1, wszName, HOST_MAX_PATH) == 0)
        wszName[0] = L'\0';
    for (const WCHAR *p = wszName; *p != L'\0'; ++p) {
        uint32_t uCode = *p;
        if (uCode >= 0xD800 && uCode <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            uCode = 0x10000 + ((uCode - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (uCode >= 0xD800 && uCode <= 0xDFFF) {
            uCode = 0xFFFD;
        }
        char acUtf8[4];
        uint16_t uLength = 0;
        if (uCode < 0x80) {
            acUtf8[uLength++] = static_cast<char>(uCode);
        } else if (uCode < 0x800) {
            acUtf8[uLength++] = static_cast<char>(0xC0 | uCode >> 6);
            acUtf8[uLength++] = static_cast<char>(0x80 | (uCode & 0x3F));
        } else if (uCode < 0x10000) {
            acUtf8[uLength++] = static_cast<char>(0xE0 | uCode >> 12);
            acUtf8[uLength++] = static_cast<char>(0x80 | (uCode >> 6 & 0x3F));
            acUtf8[uLength++] = static_cast<char>(0x80 | (uCode & 0x3F));
        } else {
            acUtf8[uLength++] = static_cast<char>(0xF0 | uCode >> 18);
            acUtf8[uLength++] = static_cast<char>(0x80 | (uCode >> 12 & 0x3F));
            acUtf8[uLength++] = static_cast<char>(0x80 | (uCode >> 6 & 0x3F));
            acUtf8[uLength++] = static_cast<char>(0x80 | (uCode & 0x3F));
        }
        pSink(pTarget, acUtf8, uLength);
    }
    return bValid;
}

bool dosFullPath(const char *szPath, char *szFull)
{
    WCHAR wszTyped[DOS_MAX_PATH];
    WCHAR wszFull[DOS_MAX_PATH];
    bool bExact = false;
    if (!toWide(szPath, wszTyped, DOS_MAX_PATH))
        return false;
    const DWORD dwLength = GetFullPathNameW(wszTyped, DOS_MAX_PATH, wszFull, nullptr);
    return dwLength != 0 && dwLength < DOS_MAX_PATH && toAnsi(wszFull, szFull, DOS_MAX_PATH, &bExact) && bExact;
}

// MoveFileEx with MOVEFILE_REPLACE_EXISTING is a stub on Windows 95, 98
// and ME: there the old file goes first, as on DOS.
bool dosReplace(const char *szOldPath, const char *szNewPath)
{
    WidePath oldPath;
    WidePath newPath;
    if (!checkItem(szOldPath, &oldPath, nullptr) || !toWidePath(szNewPath, &newPath))
        return false;
    if (MoveFileExW(oldPath.wsz, newPath.wsz, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    DeleteFileW(newPath.wsz);
    return MoveFileExW(oldPath.wsz, newPath.wsz, 0) != 0;
}
